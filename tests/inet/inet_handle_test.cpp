// Handles are checked on every call: null, closed and wrong-kind handles
// and bad arguments fail with a reason instead of being used.

#include <gtest/gtest.h>

#include <string>

#include "inet/inet.h"
#include "tests/support/raw_http_server.h"

namespace {

// A complete answer whose Content-Length of 2 matches the two body bytes, so after one send a read
// yields exactly "ok" and the next read a count of zero.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Opens the chain root, connection and request against one local port and closes them child first
// when it goes out of scope. The request is opened but never sent here, so each test decides when
// sending happens.
class Handles {
 public:
  explicit Handles(int port) {
    root = InetOpen("a", INTERNET_OPEN_TYPE_DIRECT, nullptr);
    // Each call takes the handle made on the line before; if one fails, the next gets a null
    // parent, which is why tests assert all three are set before using them.
    connection = InetConnect(root, "127.0.0.1", port);
    request = InetOpenRequest(connection, "GET", "/", "HTTP/1.1", 0);
  }
  ~Handles() {
    InetCloseHandle(request);
    InetCloseHandle(connection);
    InetCloseHandle(root);
  }
  InetHandle root, connection, request;
};

// True only when the call reported failure and InetLastError holds some text. Calls that return a
// handle are passed as handle != nullptr, so a null handle counts as the failure.
bool FailsWithReason(bool succeeded) { return !succeeded && !InetLastError().empty(); }

TEST(InetHandleTest, CallsOnNullClosedOrWrongHandlesFail) {
  RawHttpServer server(RawHttpServer::Answer(kOk));
  Handles h(server.Port());
  ASSERT_TRUE(h.root && h.connection && h.request);
  // A root handle that is opened and closed at once, standing for a closed handle in the loops
  // below.
  InetHandle closed = InetOpen("a", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  ASSERT_TRUE(InetCloseHandle(closed));
  char buffer[64];
  // Starts at 99, not 0, so the check after each failed read shows that InetReadFile sets the
  // count to 0 even when it fails.
  std::size_t count = 99;
  std::size_t length = sizeof buffer;

  // Each loop passes a null handle, the closed one and the two live handles of the wrong kind.
  // InetConnect must be given a root.
  for (InetHandle wrong : {InetHandle{}, closed, h.connection, h.request}) {
    EXPECT_TRUE(FailsWithReason(InetConnect(wrong, "127.0.0.1", server.Port()) != nullptr));
  }
  for (InetHandle wrong : {InetHandle{}, closed, h.root, h.request}) {
    EXPECT_TRUE(FailsWithReason(InetOpenRequest(wrong, "GET", "/", nullptr, 0) != nullptr));
  }
  // Sending, reading and querying headers all want a request handle, so root and connection must
  // be refused here.
  for (InetHandle wrong : {InetHandle{}, closed, h.root, h.connection}) {
    EXPECT_TRUE(FailsWithReason(InetSendRequest(wrong, nullptr, 0, nullptr, 0)));
    EXPECT_TRUE(FailsWithReason(InetReadFile(wrong, buffer, sizeof buffer, &count)));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(FailsWithReason(InetQueryRawHeaders(wrong, buffer, &length)));
  }
  // A second close fails: the handle is no longer known once it has been closed.
  EXPECT_TRUE(FailsWithReason(InetCloseHandle(closed)));
  EXPECT_TRUE(FailsWithReason(InetCloseHandle(nullptr)));
  // The failures above are reported through InetLastError; a handle that has been closed keeps no
  // error text of its own.
  EXPECT_EQ(InetHandleError(closed), "");
  // None of the refused calls reached the server, and h.request is never sent in this test.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(InetHandleTest, BadArgumentsGiveNoHandle) {
  InetHandle root = InetOpen("a", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  // No server is needed, because this test sends no request.
  InetHandle connection = InetConnect(root, "127.0.0.1", 80);
  ASSERT_TRUE(root && connection);

  // Access types given as the raw numbers 2 and 4 must be refused.
  EXPECT_TRUE(FailsWithReason(InetOpen("a", 2, nullptr) != nullptr));
  EXPECT_TRUE(FailsWithReason(InetOpen("a", 4, nullptr) != nullptr));
  // Each list is malformed: a port that is not a number, port 0, a port above 65535, a host with
  // '?', and a host with '^' and no scheme label.
  for (const char* list : {"http=127.0.0.1:port", "http=127.0.0.1:0", "http=127.0.0.1:65536", "http=bad?host:80",
                           "bad^host"}) {
    SCOPED_TRACE(list);
    EXPECT_TRUE(FailsWithReason(InetOpen("a", INTERNET_OPEN_TYPE_PROXY, list) != nullptr));
  }
  // Nothing after "http=" is accepted and still gives a handle.
  InetHandle empty = InetOpen("a", INTERNET_OPEN_TYPE_PROXY, "http=");
  EXPECT_NE(empty, nullptr);
  InetCloseHandle(empty);

  // An empty or null host and the ports -1 and 65536, which lie outside 0..65535, give no
  // connection.
  EXPECT_TRUE(FailsWithReason(InetConnect(root, "", 80) != nullptr));
  EXPECT_TRUE(FailsWithReason(InetConnect(root, nullptr, 80) != nullptr));
  EXPECT_TRUE(FailsWithReason(InetConnect(root, "127.0.0.1", -1) != nullptr));
  EXPECT_TRUE(FailsWithReason(InetConnect(root, "127.0.0.1", 65536) != nullptr));
  // Unlike a closed handle, a live root keeps the text of its children's failed opens.
  EXPECT_FALSE(InetHandleError(root).empty());

  // The verbs are empty, hold a space, hold a CRLF that would add a header line, and hold a '/'.
  for (const char* verb : {"", "G T", "GET\r\nX: 1", "G/T"}) {
    SCOPED_TRACE(verb);
    EXPECT_TRUE(FailsWithReason(InetOpenRequest(connection, verb, "/", "HTTP/1.1", 0) != nullptr));
  }
  EXPECT_TRUE(FailsWithReason(InetOpenRequest(connection, nullptr, "/", "HTTP/1.1", 0) != nullptr));
  // Only the version string is wrong here. A null version is accepted, as the request opened later
  // in this file shows.
  EXPECT_TRUE(FailsWithReason(InetOpenRequest(connection, "GET", "/", "HTTP/2", 0) != nullptr));

  InetCloseHandle(connection);
  InetCloseHandle(root);
}

TEST(InetHandleTest, ARequestIsSentOnceAndReadOnlyAfterItWasSent) {
  RawHttpServer server(RawHttpServer::Answer(kOk));
  Handles h(server.Port());
  char buffer[64];
  std::size_t count = 99;
  std::size_t length = sizeof buffer;
  // Before the send, both reads fail, the count is reset to 0, and the request handle keeps the
  // error text.
  EXPECT_TRUE(FailsWithReason(InetReadFile(h.request, buffer, sizeof buffer, &count)));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(FailsWithReason(InetQueryRawHeaders(h.request, buffer, &length)));
  EXPECT_FALSE(InetHandleError(h.request).empty());

  // Sends the extra header "X: 1" with its length of 4.
  EXPECT_TRUE(InetSendRequest(h.request, "X: 1", 4, nullptr, 0)) << InetLastError();
  // A request goes out only once, so a repeated send is refused.
  EXPECT_TRUE(FailsWithReason(InetSendRequest(h.request, "X: 1", 4, nullptr, 0)));
  // Null headers with a nonzero length are also refused, here on a request that was already sent.
  EXPECT_TRUE(FailsWithReason(InetSendRequest(h.request, nullptr, 3, nullptr, 0)));
  EXPECT_TRUE(InetReadFile(h.request, buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "ok");
  // The end of the body is a success with a count of 0, not a failure.
  EXPECT_TRUE(InetReadFile(h.request, buffer, sizeof buffer, &count));
  EXPECT_EQ(count, 0u);
  // Exactly one request reached the server: the refused sends put nothing on the wire.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(InetHandleTest, AHostThatCannotBeAHostFailsTheSend) {
  RawHttpServer server(RawHttpServer::Answer(kOk));
  // InetConnect and InetOpenRequest accept each of these, as the assert below checks. The send
  // must refuse a query, a path, user info, a space, and bytes above 0x7f.
  for (const char* host : {"127.0.0.1?x=1", "127.0.0.1/x", "user@127.0.0.1", "a b", "\xd6\xd0.test"}) {
    SCOPED_TRACE(host);
    InetHandle root = InetOpen("a", INTERNET_OPEN_TYPE_DIRECT, nullptr);
    InetHandle connection = InetConnect(root, host, server.Port());
    InetHandle request = InetOpenRequest(connection, "GET", "/", "HTTP/1.1", 0);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(FailsWithReason(InetSendRequest(request, nullptr, 0, nullptr, 0)));
    InetCloseHandle(request);
    InetCloseHandle(connection);
    InetCloseHandle(root);
  }
  // No refused send carried a request to the server.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(InetHandleTest, ClosingParentsFirstLeavesTheRequestWorking) {
  RawHttpServer server(RawHttpServer::Answer(kOk));
  InetHandle root = InetOpen("a", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  InetHandle connection = InetConnect(root, "127.0.0.1", server.Port());
  InetHandle request = InetOpenRequest(connection, "GET", "/", nullptr, 0);
  // Both parents close successfully while their request is still open. The request then still
  // sends and reads, so it does not rely on its parents staying open.
  EXPECT_TRUE(InetCloseHandle(root));
  EXPECT_TRUE(InetCloseHandle(connection));
  EXPECT_TRUE(InetSendRequest(request, nullptr, 0, nullptr, 0)) << InetLastError();
  char buffer[8];
  std::size_t count = 0;
  EXPECT_TRUE(InetReadFile(request, buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "ok");
  EXPECT_TRUE(InetCloseHandle(request));
}

TEST(InetHandleTest, ClosingARequestMidBodyEndsTheExchange) {
  RawHttpServer server([](const RecordedRequest&, RawConnection& connection) {
    // Promises 1,000,000 bytes but sends 1000 of them, then stalls. The exchange stays open in the
    // middle of the body.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'x'));
    connection.Stall();
    connection.Close();
  });
  Handles h(server.Port());
  ASSERT_TRUE(InetSendRequest(h.request, nullptr, 0, nullptr, 0)) << InetLastError();
  char buffer[100];
  std::size_t count = 0;
  EXPECT_TRUE(InetReadFile(h.request, buffer, sizeof buffer, &count));
  // The 100-byte buffer is filled from the 1000 bytes already sent.
  EXPECT_EQ(count, 100u);
  EXPECT_TRUE(InetCloseHandle(h.request));
  // Cleared so that the destructor's close is a close of null, which fails without effect, instead
  // of a second close of this handle.
  h.request = nullptr;
}

}  // namespace
