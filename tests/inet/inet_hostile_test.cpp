// Servers that misbehave: every exchange ends, with a code that says how and
// with what arrived until then, and never hangs.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using net::ErrorCode;

// A 1 s connect limit and a 300 ms idle limit. The stalling cases below then end after the idle
// limit.
net::ClientSettings ShortLimits() {
  net::ClientSettings settings = TestSettings();
  settings.limits.connect = 1000ms;
  settings.limits.idle = 300ms;
  return settings;
}

// Adds count lines of the form "X-Line-i: v" between a valid status line and a valid
// Content-Length and body, so that only the number of lines makes the answer bad.
std::string ManyHeaderLines(int count) {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < count; ++i) answer += "X-Line-" + std::to_string(i) + ": v\r\n";
  return answer + "Content-Length: 2\r\n\r\nok";
}

// The connection is closed only after Stall returns, so the client meets silence and ends on its
// own idle limit.
RawHttpServer::Reply SendThenStall(std::string bytes) {
  return [bytes](const RecordedRequest&, RawConnection& connection) {
    connection.Send(bytes);
    connection.Stall();
    connection.Close();
  };
}

struct HostileCase {
  const char* name;
  RawHttpServer::Reply reply;
  ErrorCode code;
  std::string body;         // what arrived of it
  std::string headerBlock;  // empty: no complete block arrived
};

// A fresh server for each case, so no case sees a connection left by the one before.
TEST(InetHostileTest, EveryExchangeEndsWithWhatArrived) {
  const std::string midBody = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
  const std::string midChunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string stalled = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
  // In "closed mid-chunk", "abcdefg" is the whole 5-byte chunk "abcde" plus "fg" from the 9-byte
  // chunk that was cut off. The partial body keeps bytes of an unfinished chunk.
  const HostileCase cases[] = {
      {"text instead of HTTP", RawHttpServer::Answer("this is no HTTP at all\r\n\r\n"), ErrorCode::BadAnswer, "",
       ""},
      {"binary garbage", RawHttpServer::Answer(std::string("\x00\xff\x13\x37\r\n\r\n\x01", 9)),
       ErrorCode::BadAnswer, "", ""},
      {"closed without an answer", RawHttpServer::Answer(""), ErrorCode::Reset, "", ""},
      {"closed after the status line", RawHttpServer::Answer("HTTP/1.1 200 OK\r\n"), ErrorCode::BadAnswer, "",
       ""},
      {"closed mid-body", RawHttpServer::Answer(midBody + "only part"), ErrorCode::Reset, "only part", midBody},
      {"closed mid-chunk", RawHttpServer::Answer(midChunk + "5\r\nabcde\r\n9\r\nfg"), ErrorCode::Reset, "abcdefg",
       midChunk},
      {"silent", SendThenStall(""), ErrorCode::IdleTimeout, "", ""},
      {"silent after the status line", SendThenStall("HTTP/1.1 200 OK\r\n"), ErrorCode::IdleTimeout, "", ""},
      {"silent mid-body", SendThenStall(stalled + "abc"), ErrorCode::IdleTimeout, "abc", stalled},
      {"100,000 header lines", RawHttpServer::Answer(ManyHeaderLines(100000)), ErrorCode::BadAnswer, "", ""},
      {"one header line of 300 KB",
       RawHttpServer::Answer("HTTP/1.1 200 OK\r\nX-Big: " + std::string(300 * 1024, 'h') + "\r\n\r\n"),
       ErrorCode::BadAnswer, "", ""},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(c.reply);
    net::Result result = Fetch(Get(server.Url("/")), ShortLimits());
    // A success would mean a bad answer was accepted, so the message prints its status.
    ASSERT_FALSE(result) << "status " << result->status;
    EXPECT_EQ(result.error().code, c.code) << result.error().detail;
    // Each failure must carry detail text as well as a code.
    EXPECT_FALSE(result.error().detail.empty());
    EXPECT_EQ(result.error().partial.body, c.body);
    // Compared whole, printed short: some blocks run to megabytes.
    const std::string& block = result.error().partial.headerBlock;
    EXPECT_TRUE(block == c.headerBlock) << block.size() << " bytes: " << block.substr(0, 200);
  }
}

}  // namespace
