// How the client reads answers: the header block of the final answer, its
// status, stated length and asked wait, redirects, and bodies of any size.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_http_server.h"

using namespace kavoro;

namespace {

// One canned answer and what the client must read from it. contentLength is -1 when the answer
// states no length, as with a chunked body or one ended by the connection. retryAfter is nullopt
// when the field is absent or unreadable.
struct HeaderCase {
  const char* name;
  std::string answer;
  std::string headerBlock;
  int status;
  std::int64_t contentLength;
  std::optional<std::chrono::seconds> retryAfter;
  std::string body;
};

TEST(InetAnswerTest, TheHeaderBlockIsTheFinalAnswersLinesEndedByCrLf) {
  const HeaderCase cases[] = {
      {"several lines, two Set-Cookie",
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX-Odd:  spaced  \r\n"
       "Content-Length: 4\r\n\r\nbody",
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX-Odd:  spaced  \r\n"
       "Content-Length: 4\r\n\r\n",
       200, 4, std::nullopt, "body"},
      {"Set-Cookie in any letter case, spaces around the value",
       "HTTP/1.1 200 OK\r\nset-cookie:   c=3  \r\nSET-COOKIE: d=4\r\nSet-Cookie2: no\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 200 OK\r\nset-cookie:   c=3  \r\nSET-COOKIE: d=4\r\nSet-Cookie2: no\r\nContent-Length: 0\r\n\r\n",
       200, 0, std::nullopt, ""},
      {"bare line feeds", "HTTP/1.1 404 Not Found\nA: 1\nContent-Length: 1\n\nx",
       "HTTP/1.1 404 Not Found\r\nA: 1\r\nContent-Length: 1\r\n\r\n", 404, 1, std::nullopt, "x"},
      {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\ny",
       "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n", 200, 1, std::nullopt, "y"},
      {"a chunked body with trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 200, -1, std::nullopt, "abcde"},
      {"a compressed body stays as sent",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nzzz",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n", 200, 3, std::nullopt, "zzz"},
      {"a body that ends with the connection", "HTTP/1.0 200 OK\r\nServer: old\r\n\r\nto the end",
       "HTTP/1.0 200 OK\r\nServer: old\r\n\r\n", 200, -1, std::nullopt, "to the end"},
      {"no header lines, no body", "HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n", 204, 0,
       std::nullopt, ""},
      {"an odd status", "HTTP/1.1 999 Whatever\r\nContent-Length: 1\r\n\r\n!",
       "HTTP/1.1 999 Whatever\r\nContent-Length: 1\r\n\r\n", 999, 1, std::nullopt, "!"},
      {"a wait in seconds", "HTTP/1.1 503 Busy\r\nretry-after:  120 \r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 503 Busy\r\nretry-after:  120 \r\nContent-Length: 0\r\n\r\n", 503, 0, std::chrono::seconds(120), ""},
      {"a wait that is neither seconds nor a date", "HTTP/1.1 429 Slow\r\nRetry-After: soon\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 429 Slow\r\nRetry-After: soon\r\nContent-Length: 0\r\n\r\n", 429, 0, std::nullopt, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // RawHttpServer sends the canned bytes exactly as written, so malformed framing such as bare
    // line feeds reaches the client unchanged.
    RawHttpServer server(RawHttpServer::Answer(c.answer));
    net::Result result = Fetch(Get(server.Url("/")));
    ASSERT_TRUE(result) << Outcome(result);
    // The block holds only the final answer. The 100 Continue is dropped, trailers are left out
    // and bare LFs become CRLF, while field letter case and spacing stay as sent.
    EXPECT_EQ(result->headerBlock, c.headerBlock);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->contentLength, c.contentLength);
    EXPECT_EQ(result->retryAfter, c.retryAfter);
    EXPECT_EQ(result->body, c.body);
    // No redirect is involved, so the final URL is the one requested.
    EXPECT_EQ(result->finalUrl, server.Url("/"));
  }
}

// Routes for redirects: every "/to/N" answers 302 to "/to/N-1", "/to/0"
// answers 302 to "/final"; "/post/CODE" answers CODE to "/echo", which
// tells the method and body it received.
void RedirectRoutes(httplib::Server& server) {
  // Each hop lowers N by one, so "/to/3" takes five requests: /to/3, /to/2, /to/1, /to/0, /final.
  // Every hop sets a cookie, so a client that kept cookies would send them on.
  server.Get(R"(/to/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    int n = std::stoi(request.matches[1]);
    response.status = 302;
    response.set_header("Location", n == 0 ? "/final" : "/to/" + std::to_string(n - 1));
    response.set_header("Set-Cookie", "hop=" + std::to_string(n));
    response.set_content("redirect body", "text/plain");
  });
  server.Get("/final", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Final", "yes");
    response.set_content("final body", "text/plain");
  });
  // The status comes from the path, so one route serves every redirect code the POST test tries.
  server.Post(R"(/post/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    response.set_header("Location", "/echo");
  });
  // The answer is the method, a colon and the body; a GET with no body answers "GET:".
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.method + ":" + request.body, "text/plain");
  };
  server.Get("/echo", echo);
  server.Post("/echo", echo);
  server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "/loop");
  });
  // A 302 with no Location gives the client nowhere to go.
  server.Get("/nowhere", [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_content("no Location", "text/plain");
  });
  // The target scheme is not HTTP, so the client must not follow it.
  server.Get("/ftp", [](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", "ftp://127.0.0.1/file");
    response.set_content("not followed", "text/plain");
  });
}

// Returns the text before the first CRLF, or the whole block when there is none.
std::string StatusLine(const std::string& headerBlock) { return headerBlock.substr(0, headerBlock.find("\r\n")); }

TEST(InetAnswerTest, FollowsRedirectsAndKeepsNoCookies) {
  TestHttpServer server(RedirectRoutes);
  net::Result result = Fetch(Get(server.Url("/to/3"), {{"Cookie", "mine=1"}}));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "final body");
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(StatusLine(result->headerBlock), "HTTP/1.1 200 OK");
  EXPECT_NE(result->headerBlock.find("X-Final: yes\r\n"), std::string::npos);
  // The hops' Set-Cookie lines are absent, which shows the block holds only the final answer's
  // lines.
  EXPECT_EQ(result->headerBlock.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(result->finalUrl, server.Url("/final"));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  const char* targets[] = {"/to/3", "/to/2", "/to/1", "/to/0", "/final"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    EXPECT_EQ(requests[i].target, targets[i]);
    // The caller's own Cookie line goes everywhere; the answers' cookies never.
    auto cookies = requests[i].headers.equal_range("Cookie");
    // Exactly one Cookie line reaches each hop: the caller's own. A hop cookie added to it would
    // appear as a second line or a changed value.
    ASSERT_EQ(std::distance(cookies.first, cookies.second), 1);
    EXPECT_EQ(cookies.first->second, "mine=1");
  }
}

TEST(InetAnswerTest, WithoutFollowingTheRedirectItselfIsTheAnswer) {
  TestHttpServer server(RedirectRoutes);
  net::Request request = Get(server.Url("/to/0"));
  // With following off, the 302 and its body become the successful answer.
  request.followRedirects = false;
  net::Result result = Fetch(request);
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "redirect body");
  EXPECT_EQ(result->status, 302);
  EXPECT_NE(result->headerBlock.find("Location: /final\r\n"), std::string::npos);
  EXPECT_NE(result->headerBlock.find("Set-Cookie: hop=0\r\n"), std::string::npos);
  EXPECT_EQ(result->finalUrl, server.Url("/to/0"));
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A 3xx with no Location, or with a Location the client will not follow, is returned as success
// after a single request.
TEST(InetAnswerTest, RedirectsThatCannotBeFollowedAreTheFinalAnswer) {
  struct Case {
    const char* path;
    std::string status;
    std::string body;
    std::size_t requests;
  };
  const Case cases[] = {
      {"/nowhere", "HTTP/1.1 302 Found", "no Location", 1},
      {"/ftp", "HTTP/1.1 301 Moved Permanently", "not followed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestHttpServer server(RedirectRoutes);
    net::Result result = Fetch(Get(server.Url(c.path)));
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(StatusLine(result->headerBlock), c.status);
    EXPECT_EQ(result->body, c.body);
    EXPECT_EQ(server.Requests().size(), c.requests);
  }
}

// Ten redirects are followed; the eleventh fails the request, its body
// never taken for the answer.
TEST(InetAnswerTest, AnEleventhRedirectFailsTheRequest) {
  // A loop whose redirects carry a body, to show that no redirect body ends up in the failure's
  // partial answer.
  TestHttpServer server([](httplib::Server& http) {
    RedirectRoutes(http);
    http.Get("/loop-with-body", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/loop-with-body");
      response.set_content("<a id=\"downs\" href=\"http://chosen/\">", "text/html");
    });
  });
  for (const char* path : {"/loop", "/loop-with-body"}) {
    SCOPED_TRACE(path);
    // Both paths share one server, so the count is taken as a difference.
    const std::size_t before = server.Requests().size();
    net::Result result = Fetch(Get(server.Url(path)));
    ASSERT_EQ(Failure(result), net::ErrorCode::TooManyRedirects) << Outcome(result);
    EXPECT_EQ(result.error().detail, "too many redirects");
    EXPECT_EQ(result.error().partial.status, 302);
    EXPECT_EQ(StatusLine(result.error().partial.headerBlock), "HTTP/1.1 302 Found");
    EXPECT_EQ(result.error().partial.body, "");
    // Eleven requests, each answered by a 302: ten redirects followed, and the eleventh would have
    // been one too many.
    EXPECT_EQ(server.Requests().size() - before, 11u);
  }
  // Ten are not too many.
  net::Result ten = Fetch(Get(server.Url("/to/9")));
  ASSERT_TRUE(ten) << Outcome(ten);
  EXPECT_EQ(ten->body, "final body");
}

// For 301, 302 and 303 the POST continues as a GET without a body, so the echo is "GET:". For 307
// and 308 the method and body are kept, so the echo is "POST:a=1".
TEST(InetAnswerTest, PostAnsweredBy301To303ContinuesAsGet) {
  struct Case {
    const char* status;
    std::string echo;
  };
  const Case cases[] = {
      {"301", "GET:"}, {"302", "GET:"}, {"303", "GET:"}, {"307", "POST:a=1"}, {"308", "POST:a=1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TestHttpServer server(RedirectRoutes);
    net::Result result = Fetch(Post(server.Url(std::string("/post/") + c.status), "a=1",
                                    {{"Content-Type", "application/x-www-form-urlencoded"}}));
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, c.echo);
  }
}

TEST(InetAnswerTest, FollowsARedirectToAnotherServer) {
  TestHttpServer target(RedirectRoutes);
  // The Location is an absolute URL on the other server's port.
  RawHttpServer first(RawHttpServer::Answer("HTTP/1.1 301 Moved\r\nLocation: " + target.Url("/final") +
                                            "\r\nContent-Length: 0\r\n\r\n"));
  net::Result result = Fetch(Get(first.Url("/")));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "final body");
  EXPECT_EQ(result->finalUrl, target.Url("/final"));
  auto requests = target.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The Host line carries the target's port, so the request was built anew for the new server and
  // not reused from the first.
  EXPECT_EQ(requests[0].headers.find("Host")->second, "127.0.0.1:" + std::to_string(target.Port()));
}

// Each byte is (i*7 + i/1000) & 0xFF; for example i=1000 gives 7001 & 255 = 89. The i/1000 term
// shifts the sequence every thousand bytes.
std::string Pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
  return body;
}

TEST(InetAnswerTest, ALargeBodyArrivesWholeAndInOrder) {
  // The body is 3,145,745 bytes.
  const std::string body = Pattern(3 * 1024 * 1024 + 17);
  TestHttpServer server([&](httplib::Server& http) {
    http.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "application/octet-stream");
    });
  });
  net::Result result = Fetch(Get(server.Url("/big")));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body.size(), body.size());
  // EXPECT_TRUE on == keeps a failure from printing megabytes of both strings.
  EXPECT_TRUE(result->body == body);
  // The stated length matches the bytes received.
  EXPECT_EQ(result->contentLength, static_cast<std::int64_t>(body.size()));
}

TEST(InetAnswerTest, OneClientServesSeveralThreadsAtOnce) {
  TestHttpServer server([](httplib::Server& http) {
    http.Get(R"(/n/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      // Path n answers 100000 copies of the letter 'a'+n, so an answer handed to the wrong thread
      // shows up.
      response.set_content(std::string(100000, static_cast<char>('a' + std::stoi(request.matches[1]))),
                           "text/plain");
    });
  });
  // One client is shared by every thread.
  auto client = TestClient();
  constexpr int kThreads = 6;
  std::vector<net::Result> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value, and each thread writes only its own slot of results.
    threads.emplace_back([&, i] { results[i] = client->Send(Get(server.Url("/n/" + std::to_string(i)))); });
  }
  // Every thread is joined before any result is read.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(results[i]) << Outcome(results[i]);
    EXPECT_TRUE(results[i]->body == std::string(100000, static_cast<char>('a' + i)));
  }
}

}  // namespace
