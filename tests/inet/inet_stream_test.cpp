// Bodies handed to a sink as they arrive, the final answer's head before
// them, progress, resumed answers, and the limits that end an exchange from the client's side: cancellation, the
// total deadline and the body's ceiling.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_http_server.h"
#include "tests/support/unanswering_port.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using net::ErrorCode;
using Clock = std::chrono::steady_clock;

// Bytes whose order shows: a piece missing, repeated or swapped changes them.
std::string Pattern(std::size_t n) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return body;
}

// Holds the body by reference, so it must outlive the server. The 3 bytes past 5 MiB keep the
// length off a power-of-two boundary, so a short last piece must arrive and be kept as well.
TEST(InetStreamTest, ASinkGetsTheWholeBodyInOrder) {
  // Byte i is (7i + i/251) mod 256. For example, byte 1 is 7 and byte 251 is 1758 mod 256, which
  // is 222. The i/251 term shifts the 256-byte cycle of 7i, so a piece moved by one cycle no
  // longer matches.
  const std::string body = Pattern(5 * 1024 * 1024 + 3);
  TestHttpServer server([&](httplib::Server& http) {
    http.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "application/octet-stream");
    });
  });
  std::string streamed;
  std::size_t calls = 0;
  net::Request request = Get(server.Url("/big"));
  // Returning true asks for the next piece; every piece is appended in the order it arrives.
  request.sink = [&](std::string_view bytes) {
    streamed.append(bytes);
    ++calls;
    return true;
  };
  net::Result result = Fetch(request);
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_TRUE(streamed == body) << streamed.size() << " bytes";
  // More than one call shows that the body was handed over piece by piece rather than all at once
  // at the end.
  EXPECT_GT(calls, 1u);
  // Once a sink takes the bytes, the answer keeps no body of its own, though contentLength still
  // carries the stated length.
  EXPECT_TRUE(result->body.empty());
  EXPECT_EQ(result->contentLength, static_cast<std::int64_t>(body.size()));
}

TEST(InetStreamTest, ASinkThatRefusesEndsTheRequest) {
  const std::string body = Pattern(4 * 1024 * 1024);
  TestHttpServer server([&](httplib::Server& http) {
    http.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "application/octet-stream");
    });
  });
  std::size_t calls = 0;
  std::string kept;
  net::Request request = Get(server.Url("/big"));
  request.sink = [&](std::string_view bytes) {
    // The third call refuses without keeping its bytes, so kept holds exactly the first two
    // pieces.
    if (++calls > 2) return false;
    kept.append(bytes);
    return true;
  };
  net::Result result = Fetch(request);
  ASSERT_FALSE(result);
  // A refusing sink is reported as WriteFailed. The partial answer keeps the status but no body,
  // because the bytes went to the sink.
  EXPECT_EQ(result.error().code, ErrorCode::WriteFailed) << result.error().detail;
  // Nothing more is handed over once the sink has said no.
  EXPECT_EQ(calls, 3u);
  // Whatever was kept must be an exact prefix of the body: no gaps, repeats or swaps.
  EXPECT_TRUE(kept == body.substr(0, kept.size()));
  EXPECT_TRUE(result.error().partial.body.empty());
  EXPECT_EQ(result.error().partial.status, 200);
}

TEST(InetStreamTest, ProgressGrowsToTheBodysLength) {
  const std::string body = Pattern(1024 * 1024);
  const std::string length = std::to_string(body.size());
  struct Case {
    const char* name;
    std::string head;
    std::uint64_t resumeFrom;
    std::uint64_t last;       // received, at the end
    std::int64_t expected;    // in every report
  };
  // In the 206 case, received starts at resumeFrom and expected is the Content-Range total, 5000 +
  // 1048576 = 1053576. A 200 to a resumed request counts from zero against its own length. With no
  // Content-Length, expected is -1.
  const std::uint64_t size = body.size();
  const Case cases[] = {
      {"a stated length", "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n", 0, size,
       static_cast<std::int64_t>(size)},
      {"no stated length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 0, size, -1},
      {"a 206 to a resumed request",
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5000-" + std::to_string(5000 + size - 1) + "/" +
           std::to_string(5000 + size) + "\r\nContent-Length: " + length + "\r\n\r\n",
       5000, 5000 + size, static_cast<std::int64_t>(5000 + size)},
      {"the whole body instead, the version having changed",
       "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n", 5000, size, static_cast<std::int64_t>(size)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw server sends the case's head and the body exactly as written, byte for byte.
    RawHttpServer server(RawHttpServer::Answer(c.head + body));
    std::vector<net::Progress> reports;
    std::string streamed;
    net::Request request = Get(server.Url("/file"));
    request.resumeFrom = c.resumeFrom;
    // An If-Range value is set only for the resumed cases; a fresh request carries none.
    request.ifRange = c.resumeFrom ? "\"v1\"" : "";
    request.sink = [&](std::string_view bytes) {
      streamed.append(bytes);
      return true;
    };
    request.progress = [&](const net::Progress& progress) { reports.push_back(progress); };
    net::Result result = Fetch(request);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_TRUE(streamed == body);
    ASSERT_FALSE(reports.empty());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      SCOPED_TRACE(i);
      // The expected total must be the same in every report, not just the last one.
      EXPECT_EQ(reports[i].expected, c.expected);
      if (i > 0) {
        // Each report must show strictly more bytes than the one before it, never a repeat.
        EXPECT_GT(reports[i].received, reports[i - 1].received);
      }
    }
    // The first report must be above 5000 only for the 206 case. In the other cases, including a
    // 200 to a resumed request, it must be above zero.
    EXPECT_GT(reports.front().received, c.resumeFrom == 0 || result->status != 206 ? 0 : c.resumeFrom);
    // The final count equals the case's last value. For the 206 case that is 1053576, for the
    // others the body's 1048576.
    EXPECT_EQ(reports.back().received, c.last);
  }
}

// A body said to be a gigabyte, a few bytes at a time: only the token ends
// the wait, and it must not wait for the next piece or for a limit.
TEST(InetStreamTest, CancellingEndsATransferAtOnce) {
  struct Case {
    const char* name;
    bool untilBody;  // cancel once body bytes have arrived
  };
  const Case cases[] = {{"mid-body", true}, {"while waiting for the answer", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body case sends 16 bytes at a time, 500 ms apart, against a stated gigabyte, so the
    // transfer cannot end on its own. The other case stalls and never answers.
    RawHttpServer server(c.untilBody ? RawHttpServer::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n",
                                                              std::string(16, 'x'), 500ms)
                                     : RawHttpServer::Reply([](const RecordedRequest&, RawConnection& connection) {
                                         connection.Stall();
                                       }));
    net::CancelToken token;
    std::mutex mutex;
    std::condition_variable arrived;
    std::uint64_t received = 0;
    net::Request request = Get(server.Url("/big"));
    request.cancel = &token;
    // The progress callback runs inside Fetch on this thread, while the canceller reads received,
    // so the mutex guards it.
    request.progress = [&](const net::Progress& progress) {
      std::lock_guard lock(mutex);
      received = progress.received;
      arrived.notify_all();
    };
    Clock::time_point cancelled;
    // The canceller waits up to 10 s for body bytes, or until the server has recorded the request.
    // It then sleeps 100 ms, well inside the 500 ms gap between pieces.
    std::thread canceller([&] {
      if (c.untilBody) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, 10s, [&] { return received > 0; });
      } else {
        server.WaitForRequests(1);
      }
      // Between two pieces of the body, or long before any answer.
      std::this_thread::sleep_for(100ms);
      cancelled = Clock::now();
      token.Cancel();
    });
    net::Result result = Fetch(request);
    const Clock::time_point ended = Clock::now();
    // Joining before the checks makes sure cancelled has been written before it is read.
    canceller.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, ErrorCode::Cancelled) << result.error().detail;
    // Generous: the figure itself is the benchmark's.
    EXPECT_LT(ended - cancelled, 2s);
    if (c.untilBody) {
      // With no sink, the bytes that arrived before the cancel stay in the partial answer: at
      // least one 16-byte piece. The stated length is kept as well.
      EXPECT_GE(result.error().partial.body.size(), 16u);
      EXPECT_EQ(result.error().partial.contentLength, 1073741824);
    }
  }
}

TEST(InetStreamTest, CancellingEndsAConnectThatHangs) {
  UnansweringPort unanswering;
  net::CancelToken token;
  net::Request request = Get("http://127.0.0.1:" + std::to_string(unanswering.Port()) + "/");
  request.cancel = &token;
  Clock::time_point cancelled;
  std::thread canceller([&] {
    // The 300 ms head start lets Fetch reach its connect attempt before the token fires.
    std::this_thread::sleep_for(300ms);
    cancelled = Clock::now();
    token.Cancel();
  });
  // The connect limit is a minute: only the token ends this.
  net::Result result = Fetch(request);
  const Clock::time_point ended = Clock::now();
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ErrorCode::Cancelled) << result.error().detail;
  // The result must be Cancelled and come within 2 s of the cancel, not at the one-minute connect
  // limit.
  EXPECT_LT(ended - cancelled, 2s);
}

TEST(InetStreamTest, TheTotalDeadlineEndsABodyThatKeepsComing) {
  // One byte every 100 ms against a million-byte length cannot finish in 1 s. Every gap is far
  // below the 30 s idle limit, so only the total deadline can end the exchange.
  RawHttpServer server(
      RawHttpServer::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "x", 100ms));
  net::Request request = Get(server.Url("/slow"));
  request.limits = net::Limits{};
  request.limits->total = 1s;
  request.limits->idle = 30s;
  const Clock::time_point start = Clock::now();
  net::Result result = Fetch(request);
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ErrorCode::TotalTimeout) << result.error().detail;
  // The detail gives the total limit in milliseconds: 1 s appears as "1000 ms".
  EXPECT_EQ(result.error().detail, "no complete answer within 1000 ms");
  // The request must not end before the deadline, and the 10 s bound allows for a slow machine.
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 10s);
  // Bytes kept coming: the idle limit had nothing to do with it.
  EXPECT_GE(result.error().partial.body.size(), 2u);
}

TEST(InetStreamTest, ABodyPastTheCeilingFailsTheRequest) {
  const std::string small = Pattern(1000);
  const std::string large = Pattern(3u << 20);
  struct Case {
    const char* name;
    // The ceiling is compared with the body bytes received, not with the stated length.
    std::size_t ceiling;  // 0: none
    std::string head;
    std::string sent;
    std::optional<ErrorCode> code;
    std::string body;  // the answer's, or what had arrived when the request failed
  };
  // In the 5000-byte case, only 1000 bytes arrive before the connection closes. That fails as
  // Reset and keeps all 1000 bytes, so a stated length past the ceiling alone fails nothing. With
  // a ceiling of 999, a 1000-byte body fails. The chunked case sends one chunk of 0x3e8, which is
  // 1000 bytes.
  const Case cases[] = {
      {"no ceiling, a stated length", 0, "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n", large, std::nullopt,
       large},
      {"no ceiling, no length", 0, "HTTP/1.1 200 OK\r\n\r\n", large, std::nullopt, large},
      {"exactly the ceiling", 1000, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", small, std::nullopt, small},
      {"a stated length past it is no reason to fail", 1000, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n",
       small, ErrorCode::Reset, small},
      {"one byte past it", 999, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", small, ErrorCode::TooLarge, ""},
      {"past it without a length", 2u << 20, "HTTP/1.1 200 OK\r\n\r\n", large, ErrorCode::TooLarge, ""},
      {"past it in chunks", 999, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "3e8\r\n" + small + "\r\n0\r\n\r\n", ErrorCode::TooLarge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(c.head + c.sent));
    net::Request request = Get(server.Url("/"));
    request.limits = net::Limits{};
    request.limits->maxBodyBytes = c.ceiling;
    net::Result result = Fetch(request);
    // A nullopt code means the request must succeed.
    EXPECT_EQ(Failure(result), c.code) << Outcome(result);
    // Whether the request succeeded or failed, the head that was sent must come back unchanged as
    // headerBlock.
    EXPECT_EQ(Arrived(result).headerBlock, c.head);
    if (c.code == ErrorCode::TooLarge) {
      EXPECT_EQ(result.error().detail, "answer larger than " + std::to_string(c.ceiling) + " bytes");
      // Nothing past the ceiling is kept.
      EXPECT_LE(Arrived(result).body.size(), c.ceiling);
    } else {
      EXPECT_TRUE(Arrived(result).body == c.body) << Arrived(result).body.size() << " bytes";
    }
  }
}

TEST(InetStreamTest, AnEndlessBodyStopsAtTheCeiling) {
  // 64 KiB pieces with no pause and no stated length never end. A 1 MiB ceiling holds exactly 16
  // of them, so the 17th must fail the request.
  RawHttpServer endless(RawHttpServer::Trickle("HTTP/1.1 200 OK\r\n\r\n", std::string(64 * 1024, 'p'), 0ms));
  net::Request request = Get(endless.Url("/"));
  request.limits = net::Limits{};
  request.limits->maxBodyBytes = 1 << 20;
  net::Result result = Fetch(request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ErrorCode::TooLarge) << result.error().detail;
}

// Each hop of a chain marks its answer, so that a head from the wrong hop
// shows.
std::string Hop(std::string_view status, std::string_view mark, std::string_view more, const std::string& body) {
  // Content-Length always follows the body, so each hop's answer ends cleanly. The more argument
  // must bring its own trailing CRLF. For example, Hop("404 Not Found", "missing", "", b) gives
  // the status line, "X-Hop: missing", then Content-Length and b.
  return "HTTP/1.1 " + std::string(status) + "\r\nX-Hop: " + std::string(mark) + "\r\n" + std::string(more) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(InetHeadTest, TheFinalAnswersHeadComesOnceBeforeAnyOfItsBody) {
  const std::string body = Pattern(600 * 1024);
  // The server chooses the answer by request line. /one redirects to /two, /two to /file, and
  // /missing gives a 404. Every other path gets the 600 KiB body with a cookie.
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    const std::string line = request.RequestLine();
    if (line.starts_with("GET /one ")) {
      connection.Send(Hop("302 Found", "one", "Location: /two\r\n", "moved, this body is the redirect's"));
    } else if (line.starts_with("GET /two ")) {
      connection.Send(Hop("307 Temporary", "two", "Location: /file\r\n", "again"));
    } else if (line.starts_with("GET /missing ")) {
      connection.Send(Hop("404 Not Found", "missing", "", "<html>no such file</html>"));
    } else {
      connection.Send(Hop("200 OK", "file", "Set-Cookie: a=1\r\n", body));
    }
  });
  struct Case {
    const char* name;
    std::string path;
    bool followRedirects;
    int status;
    std::string mark;       // of the answer the head must come from
    std::string finalPath;  // of its URL
    std::string body;
  };
  // The chain cases check that the head comes from the /file hop, not from a redirect. When
  // redirects are not followed, the 302 and its own body are the final answer.
  const Case cases[] = {
      {"a plain answer", "/file", true, 200, "file", "/file", body},
      {"the end of a chain of redirects", "/one", true, 200, "file", "/file", body},
      {"a redirect not followed", "/one", false, 302, "one", "/one", "moved, this body is the redirect's"},
      {"an error answer", "/missing", true, 404, "missing", "/missing", "<html>no such file</html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    std::optional<net::Answer> head;
    std::string streamed;
    net::Request request = Get(server.Url(c.path));
    request.followRedirects = c.followRedirects;
    // Returning true lets the exchange go on to the body.
    request.head = [&](const net::Answer& answer) {
      events.push_back("head");
      head = answer;
      return true;
    };
    request.sink = [&](std::string_view bytes) {
      // A new "body" entry is added only after a head, so the list is exactly head then body only
      // when one head came before every piece and none after.
      if (events.empty() || events.back() != "body") events.push_back("body");
      streamed.append(bytes);
      return true;
    };
    net::Result result = Fetch(request);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(events, (std::vector<std::string>{"head", "body"}));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, c.status);
    EXPECT_NE(head->headerBlock.find("X-Hop: " + c.mark + "\r\n"), std::string::npos) << head->headerBlock;
    // The head handed to the callback must match the final result's head, URL and Retry-After, and
    // carry no body.
    EXPECT_EQ(head->headerBlock, result->headerBlock);
    EXPECT_EQ(head->contentLength, static_cast<std::int64_t>(c.body.size()));
    EXPECT_EQ(head->finalUrl, server.Url(c.finalPath));
    EXPECT_EQ(head->retryAfter, result->retryAfter);
    EXPECT_TRUE(head->body.empty());
    EXPECT_TRUE(streamed == c.body) << streamed.size() << " bytes";
  }
}

// A declined head ends the exchange: not one byte of the body is handed
// over or kept, and a body that never ends is not waited for.
TEST(InetHeadTest, ADeclinedHeadEndsTheRequestBeforeItsBody) {
  struct Case {
    const char* name;
    std::string head;
    bool sink;  // else the body would go into the answer
    int status;
  };
  const Case cases[] = {
      {"an endless body, to the sink", "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\n\r\n", true, 200},
      {"an endless body, to the answer", "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\n\r\n", false, 200},
      {"an error page", "HTTP/1.1 503 Busy\r\nETag: \"v2\"\r\nContent-Length: 1000000000\r\n\r\n", true, 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case sends 64 KiB pieces with no pause. The 200s state no length and never end, and
    // the 503 claims a gigabyte, so only declining the head can end these quickly.
    RawHttpServer server(RawHttpServer::Trickle(c.head, std::string(64 * 1024, 'b'), 0ms));
    std::size_t heads = 0;
    std::size_t sunk = 0;
    net::Request request = Get(server.Url("/file"));
    request.limits = net::Limits{};
    request.limits->total = 60s;  // a fault fails with TotalTimeout instead of hanging
    request.head = [&](const net::Answer&) {
      ++heads;
      // Returning false declines the answer after its head.
      return false;
    };
    // Without a sink, the body would be gathered into the answer, so the decline must stop that
    // path too.
    if (c.sink) {
      request.sink = [&](std::string_view bytes) {
        sunk += bytes.size();
        return true;
      };
    }
    net::Result result = Fetch(request);
    ASSERT_FALSE(result);
    // A declined head is reported as Cancelled. The partial answer keeps the status and header
    // lines but holds no body bytes.
    EXPECT_EQ(result.error().code, ErrorCode::Cancelled) << result.error().detail;
    EXPECT_EQ(heads, 1u);
    EXPECT_EQ(sunk, 0u);
    EXPECT_TRUE(result.error().partial.body.empty()) << result.error().partial.body.size() << " bytes";
    EXPECT_EQ(result.error().partial.status, c.status);
    EXPECT_NE(result.error().partial.headerBlock.find("ETag: \"v2\"\r\n"), std::string::npos);
  }
}

}  // namespace
