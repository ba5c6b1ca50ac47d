// What the client puts on the wire: the request line, Host, User-Agent, the
// caller's header lines in their order, its cookies, Range and If-Range for
// a resumed request, Content-Length with a body, and nothing else; and
// requests that cannot go out, which fail before anything is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"

using namespace kavoro;

namespace {

using net::ErrorCode;
using net::Header;

// Every wire case gets this answer: a two-byte body, "ok", with its length stated.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// These lines must go out in this order, after Host and User-Agent.
const std::vector<Header> kFormHeaders = {{"Referer", "http://kavoro.test/downcode.php"},
                                          {"Accept", "*/*"},
                                          {"Accept-Language", "zh-cn"},
                                          {"Content-Type", "application/x-www-form-urlencoded"}};

// Each search resumes after the inserted text, so a replacement that contains from is never
// replaced again. For example, Replace("{host}/{host}", "{host}", "h") gives "h/h".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// clientAgent goes into the client's settings. A case that sets it to "" leaves the client with no
// agent of its own.
struct WireCase {
  const char* name;
  net::Request request;  // to 127.0.0.1, its port made the server's
  std::string head;      // "{host}" stands for the server's host and port
  std::string body;
  std::string clientAgent = "TestAgent/1.0";
};

TEST(InetWireTest, SendsExactlyTheRequestItIsGiven) {
  net::Request get = Get("http://127.0.0.1/dd.php?file_key=aeea4f9608859d09&p=0", kFormHeaders);

  net::Request post = Post("http://127.0.0.1/downcode.php", "action=yz&id=aeea4f9608859d09&code=ab12", kFormHeaders);

  // An empty body and no body at all are separate states here, yet both must send Content-Length:
  // 0 on a POST.
  net::Request emptyPost = post;
  emptyPost.body = "";

  net::Request postWithoutBody = post;
  postWithoutBody.body.reset();

  // A GET that is given a body still sends it, along with its Content-Length.
  net::Request getWithBody = get;
  getWithBody.body = "a=1";

  net::Request head = get;
  // For HEAD, the server's Content-Length: 2 must not make the client wait for a body, so the
  // answer's body stays empty.
  head.method = net::Method::Head;
  head.headers = {{"X-A", "1"}};

  net::Request ownAgent = get;
  // The caller's User-Agent goes first in its list, yet it is sent once, right after Host, and the
  // client's agent is left out.
  ownAgent.headers.insert(ownAgent.headers.begin(), Header{"User-Agent", "Own/2.0"});

  net::Request lowerCaseAgent = get;
  // The name is matched regardless of case: the line goes out as written, and no second User-Agent
  // is added.
  lowerCaseAgent.headers = {{"user-agent", "Own/2.0"}};

  net::Request requestAgent = get;
  // An agent set on the request replaces the one in the client's settings.
  requestAgent.agent = "Request/3.0";
  requestAgent.headers = {{"X-A", "1"}};

  net::Request noAgent = get;
  noAgent.headers = {{"X-A", "1"}};

  net::Request brokenAgent = get;
  // Only the text before the line break is sent, so the injected line never appears.
  brokenAgent.agent = "Broken/1.0\r\nX-Injected: 1";
  brokenAgent.headers = {};

  net::Request untidy = get;
  // Empty and space-only values go out as a bare "Name:". A value with spaces around it is written
  // after ": " unchanged, which gives "X-B:  2 ".
  untidy.headers = {{"X-A", "1"}, {"X-Empty", ""}, {"X-Blank", "  "}, {"X-B", " 2 "}};

  net::Request noHeaders = get;
  noHeaders.headers = {};

  net::Request ownHost = get;
  // A caller's Host line replaces the one built from the URL.
  ownHost.headers = {{"Host", "kavoro.test"}};

  net::Request odd = get;
  // The space, tab, DEL and the two bytes above 0x7f become uppercase percent escapes. %41 and the
  // listed punctuation pass through as written.
  odd.url = Url("http://127.0.0.1/a b\t\x7f/\xd6\xd0?q=%41&r=\"<>{}|\\^`'");
  odd.headers = {{"X-A", "1"}};

  net::Request fragment = get;
  // The "#" is escaped as %23, keeping the rest of the target instead of dropping it.
  fragment.url = Url("http://127.0.0.1/a?b=1#part");
  fragment.headers = {{"X-A", "1"}};

  net::Request noPath = get;
  // A URL with no path is sent with "/" as its path, before the query.
  noPath.url = Url("http://127.0.0.1?y=1");
  noPath.headers = {{"X-A", "1"}};

  net::Request withCookies = get;
  withCookies.headers = {{"X-A", "1"}};
  // Cookies go after the caller's lines. The secure one is left out over plain http. The empty
  // entry still leaves its place, which gives "a=1; ; b=3".
  withCookies.cookies = {{"a=1", false}, {"s=2", true}, {"", false}, {"b=3", false}};

  net::Request onlySecureCookies = withCookies;
  onlySecureCookies.cookies = {{"s=2", true}};

  net::Request bigPost = post;
  // Even a 2 MiB body goes out at once, with no Expect line.
  bigPost.body = std::string(2 * 1024 * 1024, 'b');

  net::Request resumed = get;
  resumed.headers = {{"X-A", "1"}};
  // resumeFrom 1048576 becomes "Range: bytes=1048576-". Any If-Range value is copied as given, and
  // an empty one leaves the line out.
  resumed.resumeFrom = 1048576;
  resumed.ifRange = "\"etag-1\"";

  net::Request resumedByDate = resumed;
  resumedByDate.ifRange = "Sat, 12 Dec 2026 10:00:00 GMT";

  net::Request resumedUnconditionally = resumed;
  resumedUnconditionally.ifRange = "";

  const std::string form =
      "Referer: http://kavoro.test/downcode.php\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string getLine = "GET /dd.php?file_key=aeea4f9608859d09&p=0 HTTP/1.1\r\nHost: {host}\r\n";
  // The POST requests carry the form lines only, so the client's agent goes out right after Host.
  const std::string postLine = "POST /downcode.php HTTP/1.1\r\nHost: {host}\r\nUser-Agent: TestAgent/1.0\r\n";
  const WireCase cases[] = {
      {"GET with the form headers", get, getLine + "User-Agent: TestAgent/1.0\r\n" + form + "\r\n", ""},
      {"POST with a body", post, postLine + form + "Content-Length: 39\r\n\r\n",
       "action=yz&id=aeea4f9608859d09&code=ab12"},
      {"POST with an empty body", emptyPost, postLine + form + "Content-Length: 0\r\n\r\n", ""},
      {"POST without a body", postWithoutBody, postLine + form + "Content-Length: 0\r\n\r\n", ""},
      {"GET with a body", getWithBody, getLine + "User-Agent: TestAgent/1.0\r\n" + form + "Content-Length: 3\r\n\r\n",
       "a=1"},
      {"HEAD", head, "HEAD /dd.php?file_key=aeea4f9608859d09&p=0 HTTP/1.1\r\nHost: {host}\r\n"
                     "User-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n",
       ""},
      {"the lines' own User-Agent", ownAgent, getLine + "User-Agent: Own/2.0\r\n" + form + "\r\n", ""},
      {"a User-Agent line in lower case", lowerCaseAgent, getLine + "user-agent: Own/2.0\r\n\r\n", ""},
      {"the request's agent over the client's", requestAgent,
       getLine + "User-Agent: Request/3.0\r\nX-A: 1\r\n\r\n", ""},
      {"no agent at all", noAgent, getLine + "X-A: 1\r\n\r\n", "", ""},
      {"an agent with a line break stops at it", brokenAgent, getLine + "User-Agent: Broken/1.0\r\n\r\n", ""},
      {"empty and blank values, spaces around a value", untidy,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\nX-Empty:\r\nX-Blank:\r\nX-B:  2 \r\n\r\n", ""},
      {"no header lines", noHeaders, getLine + "User-Agent: TestAgent/1.0\r\n\r\n", ""},
      {"the lines' own Host", ownHost,
       "GET /dd.php?file_key=aeea4f9608859d09&p=0 HTTP/1.1\r\nHost: kavoro.test\r\nUser-Agent: TestAgent/1.0\r\n\r\n",
       ""},
      {"bytes that may not stand in a request line", odd,
       "GET /a%20b%09%7F/%D6%D0?q=%41&r=\"<>{}|\\^`' HTTP/1.1\r\nHost: {host}\r\n"
       "User-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n",
       ""},
      {"a \"#\" in the target", fragment,
       "GET /a?b=1%23part HTTP/1.1\r\nHost: {host}\r\nUser-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n", ""},
      {"a URL without a path", noPath, "GET /?y=1 HTTP/1.1\r\nHost: {host}\r\nUser-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n",
       ""},
      {"the caller's cookies last, those marked secure left out over http", withCookies,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\nCookie: a=1; ; b=3\r\n\r\n", ""},
      {"no Cookie line when every cookie is secure", onlySecureCookies,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n", ""},
      {"a body over a megabyte, without Expect", bigPost, postLine + form + "Content-Length: 2097152\r\n\r\n",
       bigPost.body.value()},
      {"resumed while the ETag holds", resumed,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\nRange: bytes=1048576-\r\nIf-Range: \"etag-1\"\r\n\r\n", ""},
      {"resumed while the date holds", resumedByDate,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\nRange: bytes=1048576-\r\n"
                 "If-Range: Sat, 12 Dec 2026 10:00:00 GMT\r\n\r\n",
       ""},
      {"resumed without a condition", resumedUnconditionally,
       getLine + "User-Agent: TestAgent/1.0\r\nX-A: 1\r\nRange: bytes=1048576-\r\n\r\n", ""},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(kOk));
    net::Request request = c.request;
    request.url.port = server.Port();
    net::ClientSettings settings = TestSettings();
    settings.agent = c.clientAgent;
    net::Result result = Fetch(request, settings);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, request.method == net::Method::Head ? "" : "ok");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head, Replace(c.head, "{host}", "127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_TRUE(requests[0].body == c.body) << "body of " << requests[0].body.size() << " bytes";
  }
}

// Where a line break or a bad URL would have changed what the server reads,
// nothing goes out at all. (Text that no URL reads is refused by the
// reader: url_test.cpp.)
TEST(InetWireTest, ARequestThatCannotGoOutFailsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    // A port of -1 stands for an empty host, and still connects to the server's port.
    std::string host;  // empty: 127.0.0.1
    int port;          // 0: the server's
    std::string target;
    std::vector<Header> headers;
    std::string ifRange;
    std::vector<net::Cookie> cookies;
  };
  const Case cases[] = {
      {"a user in the host", "user@127.0.0.1", 0, "/", {}, "", {}},
      {"a space in the host", "a b", 0, "/", {}, "", {}},
      {"a host of GBK bytes", "\xd6\xd0.test", 0, "/", {}, "", {}},
      {"an empty host", "", -1, "/", {}, "", {}},
      {"port 65536", "", 65536, "/", {}, "", {}},
      {"a target without its slash", "", 0, "a", {}, "", {}},
      {"an empty target", "", 0, "", {}, "", {}},
      {"CR LF in the target", "", 0, "/a\r\nX-Injected: 1", {}, "", {}},
      {"a space in the target", "", 0, "/a b", {}, "", {}},
      {"a fragment in the target", "", 0, "/a#b", {}, "", {}},
      {"CR LF in a value", "", 0, "/", {{"X-A", "1\r\nX-Injected: 1"}}, "", {}},
      {"a lone LF in a value", "", 0, "/", {{"X-A", "1\nX-Injected: 1"}}, "", {}},
      {"a lone CR in a value", "", 0, "/", {{"X-A", "1\r"}}, "", {}},
      {"NUL in a value", "", 0, "/", {{"X-A", std::string("1\0" "2", 3)}}, "", {}},
      {"an empty name", "", 0, "/", {{"", "1"}}, "", {}},
      {"a name with a space", "", 0, "/", {{"X A", "1"}}, "", {}},
      {"a name with a colon", "", 0, "/", {{"X-A:", "1"}}, "", {}},
      {"a name with a line break", "", 0, "/", {{"X-A\r\nX-B", "1"}}, "", {}},
      {"a line break in If-Range", "", 0, "/", {}, "\"e\"\r\nX-Injected: 1", {}},
      {"a line break in a cookie", "", 0, "/", {}, "", {{"a=1\r\nX-Injected: 1", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(kOk));
    net::Request request;
    // Ports of zero or below fall back to the server's port, so only the 65536 case gives a port
    // out of range.
    request.url = {false, c.port == -1 ? "" : c.host.empty() ? "127.0.0.1" : c.host,
                   c.port <= 0 ? server.Port() : c.port, c.target};
    request.headers = c.headers;
    request.cookies = c.cookies;
    // If-Range goes out only on a resumed request, so resumeFrom is set to make the line reach the
    // wire.
    if (!c.ifRange.empty()) {
      request.resumeFrom = 10;
      request.ifRange = c.ifRange;
    }
    net::Result result = Fetch(request);
    EXPECT_EQ(Failure(result), ErrorCode::BadRequest) << Outcome(result);
    // No connection at all shows that each refusal happened before connecting, not after part of
    // the request was written.
    EXPECT_EQ(server.Connections(), 0u);
  }
}

TEST(InetWireTest, PlainHttpGoesThroughTheProxyOfTheList) {
  struct ProxyCase {
    const char* name;
    std::string list;  // "{proxy}" stands for the proxy's host and port
    std::string url;
    std::string requestLine;
    std::string host;
  };
  const ProxyCase cases[] = {
      {"http entry, default port", "http={proxy}", "http://kavoro.test/a?b=1", "GET http://kavoro.test/a?b=1 HTTP/1.1",
       "kavoro.test"},
      {"http entry, other port", "http={proxy}", "http://kavoro.test:8080/a?b=1",
       "GET http://kavoro.test:8080/a?b=1 HTTP/1.1", "kavoro.test:8080"},
      {"bare entry", "{proxy}", "http://kavoro.test/a?b=1", "GET http://kavoro.test/a?b=1 HTTP/1.1", "kavoro.test"},
      {"among other entries", "ftp=10.0.0.1:21; http=http://{proxy} https=", "http://kavoro.test/a?b=1",
       "GET http://kavoro.test/a?b=1 HTTP/1.1", "kavoro.test"},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer proxy(RawHttpServer::Answer(kOk));
    net::ClientSettings settings = TestSettings();
    // The list text is given as it stands, with {proxy} replaced by the proxy's address.
    settings.proxy = {net::ProxyRule::Kind::Given,
                      Replace(c.list, "{proxy}", "127.0.0.1:" + std::to_string(proxy.Port()))};
    net::Result result = Fetch(Get(c.url, {{"X-A", "1"}}), settings);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The proxy receives the absolute URL in the request line, with the usual Host, agent and
    // caller's lines after it.
    EXPECT_EQ(requests[0].head, c.requestLine + "\r\nHost: " + c.host +
                                    "\r\nUser-Agent: TestAgent/1.0\r\nX-A: 1\r\n\r\n");
  }
}

TEST(InetWireTest, AnEmptyProxyEntryMeansADirectConnection) {
  // An empty or blank http entry, an empty list, or a list with only an https entry all leave
  // plain http going straight to the server.
  for (const char* list : {"http=", "http= ", "", "https=127.0.0.1:1"}) {
    SCOPED_TRACE(list);
    RawHttpServer server(RawHttpServer::Answer(kOk));
    net::ClientSettings settings = TestSettings();
    settings.proxy = {net::ProxyRule::Kind::Given, list};
    net::Result result = Fetch(Get(server.Url("/x")), settings);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A direct request uses the path alone in its request line, not the absolute URL that a proxy
    // receives.
    EXPECT_EQ(requests[0].RequestLine(), "GET /x HTTP/1.1");
  }
}

}  // namespace
