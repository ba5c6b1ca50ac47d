/*
 * Maps curl's transfer and multi failures, and system error numbers, to the client's ErrorCode.
 * ConnectErrorCode serves both a failed connect of the client's own and curl's
 * CURLE_COULDNT_CONNECT. Any code not listed becomes Internal.
 */
#include "inet/curl_errors.h"

#include "inet/socket_calls.h"

namespace kavoro::net {

// KindOfSystemError classifies the number; anything other than refused, no network or timed out
// counts as Unreachable.
ErrorCode ConnectErrorCode(long systemError) {
  switch (KindOfSystemError(systemError)) {
    case SystemError::Refused: return ErrorCode::Refused;
    case SystemError::NoNetwork: return ErrorCode::NoNetwork;
    case SystemError::TimedOut: return ErrorCode::ConnectTimeout;
    default: return ErrorCode::Unreachable;
  }
}

ErrorCode ErrorCodeOf(CURLcode code, long systemError) {
  switch (code) {
    // CURLE_OK is not a failure, so being asked to map it is an internal error.
    case CURLE_OK: return ErrorCode::Internal;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ErrorCode::NameNotFound;
    case CURLE_COULDNT_CONNECT: {
      // curl's own wait for the connect ends in CURLE_OPERATION_TIMEDOUT.
      const ErrorCode connect = ConnectErrorCode(systemError);
      // ConnectTimeout therefore comes only from CURLE_OPERATION_TIMEDOUT; a system time-out under
      // CURLE_COULDNT_CONNECT reads as Unreachable.
      return connect == ErrorCode::ConnectTimeout ? ErrorCode::Unreachable : connect;
    }
    case CURLE_PROXY:
    case CURLE_INTERFACE_FAILED: return ErrorCode::Unreachable;
    // The client gives curl a connect limit alone; its other limits are the client's.
    case CURLE_OPERATION_TIMEDOUT: return ErrorCode::ConnectTimeout;
    // Failures once connected all count as a reset connection: a send or receive error, no answer,
    // a short body, a body that could not be rewound, or an HTTP/2 stream error.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_HTTP2_STREAM: return ErrorCode::Reset;
    // Handshake, certificate, pinned key, cipher, engine and client certificate failures, and a
    // TLS upgrade that failed, all map to Tls.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED: return ErrorCode::Tls;
    case CURLE_OUT_OF_MEMORY: return ErrorCode::OutOfMemory;
    case CURLE_URL_MALFORMAT: return ErrorCode::BadRequest;
    case CURLE_FILESIZE_EXCEEDED: return ErrorCode::TooLarge;
    case CURLE_WRITE_ERROR: return ErrorCode::WriteFailed;
    case CURLE_ABORTED_BY_CALLBACK: return ErrorCode::Cancelled;
    case CURLE_TOO_MANY_REDIRECTS: return ErrorCode::TooManyRedirects;
    // Every URL here is http or https: curl says this of an answer without
    // a status line, which it takes for HTTP/0.9.
    case CURLE_UNSUPPORTED_PROTOCOL:
    // Odd replies, an error status curl itself rejected, a bad range, an unreadable content
    // encoding, HTTP/2 or HTTP/3 framing, and a failed resume all mean an unusable answer.
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
    case CURLE_BAD_DOWNLOAD_RESUME: return ErrorCode::BadAnswer;
    default: return ErrorCode::Internal;
  }
}

// Running out of memory is the only multi failure with its own code; every other becomes Internal.
ErrorCode ErrorCodeOf(CURLMcode code) {
  switch (code) {
    case CURLM_OUT_OF_MEMORY: return ErrorCode::OutOfMemory;
    default: return ErrorCode::Internal;
  }
}

}  // namespace kavoro::net
