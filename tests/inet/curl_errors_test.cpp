// Each of curl's failures as the client's code for it.

#include "inet/curl_errors.h"

#include <gtest/gtest.h>

#include "tests/inet/fetch.h"
#include "socket_error_numbers.h"  // tests/inet/posix/ or win32/

using namespace kavoro::net;
using namespace kavoro::net::socket_errors;

namespace {

// Each row pairs a curl result with the system error number that comes with it. Only
// CURLE_COULDNT_CONNECT rows vary that number, so the connect failure alone is split by it:
// refused gives Refused; an unreachable network, a network that is down or an address that is not
// available gives NoNetwork; anything else, including 0 and kTimedOut, gives Unreachable. A
// whole-transfer timeout, CURLE_OPERATION_TIMEDOUT, gives ConnectTimeout instead.
TEST(CurlErrorsTest, EachTransferFailureHasItsCode) {
  struct Case {
    CURLcode code;
    // The k-constants come from socket_error_numbers.h, which the include path picks per platform,
    // so the table holds on both.
    long systemError;
    ErrorCode expected;
  };
  const Case cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, 0, ErrorCode::NameNotFound},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, ErrorCode::NameNotFound},
      {CURLE_COULDNT_CONNECT, kRefused, ErrorCode::Refused},
      {CURLE_COULDNT_CONNECT, kNetworkUnreachable, ErrorCode::NoNetwork},
      {CURLE_COULDNT_CONNECT, kNetworkDown, ErrorCode::NoNetwork},
      {CURLE_COULDNT_CONNECT, kAddressNotAvailable, ErrorCode::NoNetwork},
      {CURLE_COULDNT_CONNECT, kHostUnreachable, ErrorCode::Unreachable},
      {CURLE_COULDNT_CONNECT, kTimedOut, ErrorCode::Unreachable},
      {CURLE_COULDNT_CONNECT, 0, ErrorCode::Unreachable},
      {CURLE_OPERATION_TIMEDOUT, 0, ErrorCode::ConnectTimeout},
      {CURLE_RECV_ERROR, kReset, ErrorCode::Reset},
      {CURLE_SEND_ERROR, kBrokenPipe, ErrorCode::Reset},
      {CURLE_GOT_NOTHING, 0, ErrorCode::Reset},
      {CURLE_PARTIAL_FILE, 0, ErrorCode::Reset},
      {CURLE_PEER_FAILED_VERIFICATION, 0, ErrorCode::Tls},
      {CURLE_SSL_CONNECT_ERROR, 0, ErrorCode::Tls},
      {CURLE_SSL_CACERT_BADFILE, 0, ErrorCode::Tls},
      {CURLE_OUT_OF_MEMORY, 0, ErrorCode::OutOfMemory},
      {CURLE_URL_MALFORMAT, 0, ErrorCode::BadRequest},
      {CURLE_FILESIZE_EXCEEDED, 0, ErrorCode::TooLarge},
      {CURLE_WRITE_ERROR, 0, ErrorCode::WriteFailed},
      {CURLE_ABORTED_BY_CALLBACK, 0, ErrorCode::Cancelled},
      {CURLE_TOO_MANY_REDIRECTS, 0, ErrorCode::TooManyRedirects},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, ErrorCode::BadAnswer},
      {CURLE_WEIRD_SERVER_REPLY, 0, ErrorCode::BadAnswer},
      {CURLE_BAD_CONTENT_ENCODING, 0, ErrorCode::BadAnswer},
      {CURLE_FAILED_INIT, 0, ErrorCode::Internal},
      {CURLE_BAD_FUNCTION_ARGUMENT, 0, ErrorCode::Internal},
      {CURLE_UNKNOWN_OPTION, 0, ErrorCode::Internal},
      {CURLE_NOT_BUILT_IN, 0, ErrorCode::Internal},
  };
  for (const Case& c : cases) {
    // curl's own text for the code names the row that failed.
    SCOPED_TRACE(curl_easy_strerror(c.code));
    EXPECT_EQ(ErrorCodeOf(c.code, c.systemError), c.expected);
  }
}

// A multi-handle result has no system error to consult. Out of memory is the one code told apart;
// each other listed CURLM code is a misuse or breakage and maps to Internal.
TEST(CurlErrorsTest, AMultiHandleOutOfMemoryIsToldApartFromAMisuse) {
  EXPECT_EQ(ErrorCodeOf(CURLM_OUT_OF_MEMORY), ErrorCode::OutOfMemory);
  for (const CURLMcode code : {CURLM_BAD_HANDLE, CURLM_BAD_EASY_HANDLE, CURLM_INTERNAL_ERROR, CURLM_ADDED_ALREADY,
                               CURLM_RECURSIVE_API_CALL, CURLM_WAKEUP_FAILURE}) {
    SCOPED_TRACE(curl_multi_strerror(code));
    EXPECT_EQ(ErrorCodeOf(code), ErrorCode::Internal);
  }
}

// A connect opened ahead has only the socket error to go by. Here kTimedOut gives ConnectTimeout,
// while the same number under CURLE_COULDNT_CONNECT gives Unreachable.
TEST(CurlErrorsTest, AConnectOpenedAheadTellsTheSameCodes) {
  EXPECT_EQ(ConnectErrorCode(kRefused), ErrorCode::Refused);
  EXPECT_EQ(ConnectErrorCode(kNetworkUnreachable), ErrorCode::NoNetwork);
  EXPECT_EQ(ConnectErrorCode(kTimedOut), ErrorCode::ConnectTimeout);
  EXPECT_EQ(ConnectErrorCode(kHostUnreachable), ErrorCode::Unreachable);
}

}  // namespace
