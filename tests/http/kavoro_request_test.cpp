// kavoro-request: one call per URL, each body on stdout, the outputs on stderr.

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/test_http_server.h"

using namespace kavoro;

// Runs the kavoro-request binary as a child process and checks its exit status, stdout and stderr
// against local servers. Spawn starts it with posix_spawn, sends stdout and stderr to per-process
// temporary files, waits for it, then reads and removes both files. RunTool puts the binary's path
// first, while RunToolInShell starts it through /bin/sh so a script can apply ulimit or time. On
// stderr the tool prints one "name: value" line per output, with CR and LF escaped, and ends with
// an "error:" line when the exchange fails.
extern char** environ;

namespace {

struct ToolRun {
  // status stays -1 when the spawn fails or the child ends by a signal, so neither can pass as
  // exit 0.
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  // A file that could not be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The environment of this process with the given variables set.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& variables) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // An entry is kept only if its name, the text before '=', is not one being set. So each given
    // variable appears exactly once, with the new value.
    if (!variables.count(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

// Runs argv with stdout and stderr caught in files.
ToolRun Spawn(std::vector<std::string> args, std::vector<std::string> environment) {
  // ctest runs the cases as processes side by side.
  const std::string stem = testing::TempDir() + "kavoro_request_" + std::to_string(getpid());
  const std::string outPath = stem + "_out";
  const std::string errPath = stem + "_err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC empties any file left by an earlier run that had the same pid.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  ToolRun run;
  pid_t pid;
  // posix_spawn does no PATH search, so argv[0] must be a full path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return run;
}

ToolRun RunTool(std::vector<std::string> args, const std::map<std::string, std::string>& variables = {}) {
  // KAVORO_REQUEST_PATH serves both as the program spawned and as its argv[0].
  args.insert(args.begin(), KAVORO_REQUEST_PATH);
  return Spawn(std::move(args), EnvironmentWith(variables));
}

// Runs the tool from a shell script, which finds it as "$0".
ToolRun RunToolInShell(const std::string& script, std::vector<std::string> args) {
  // sh -c takes the script, then $0, then the positional arguments. The tool's path becomes $0 and
  // the test's args become $1 onward.
  args.insert(args.begin(), {"/bin/sh", "-c", script, KAVORO_REQUEST_PATH});
  return Spawn(std::move(args), EnvironmentWith({}));
}

// A limit on address space or a reading of resident memory says nothing
// about the tool under AddressSanitizer, which reserves terabytes of shadow
// and keeps freed memory in quarantine.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);  // npos + 1 is 0
}

TEST(KavoroRequestTest, WritesTheBodyAndTheOutputs) {
  // The body is 7 bytes: x, backslash, y, CR, LF, z and NUL. Constructing from the literal stops
  // at the NUL, so answer.size() + 1 brings it back into the answer.
  const std::string answer = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 7\r\n\r\nx\\y\r\nz\0";
  RawHttpServer server(RawHttpServer::Answer(std::string(answer.data(), answer.size() + 1)));
  const std::string url = server.Url("/p");
  // The tool expands the \r\n escapes in --headers into real breaks, so X-A and X-B go out as
  // separate lines.
  ToolRun run = RunTool({"--cookies", "", "--headers", "X-A: 1\\r\\nX-B: 2", url});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("x\\y\r\nz\0", 7));
  const std::string raw = "HTTP/1.1 200 OK\\r\\nSet-Cookie: a=1; path=/\\r\\nContent-Length: 7\\r\\n\\r\\n";
  // location repeats the raw headers when the answer has no Location header. A cookies line
  // appears because --cookies was given; the next test, without it, has none.
  EXPECT_EQ(run.err, "rawHeaders: " + raw + "\nnewCookies: a=1\nlocation: " + raw +
                         "\ncookies: a=1\nextraHeaders: X-A: 1\\r\\nX-B: 2\\r\\nReferer: " + url +
                         "\\r\\nAccept: */*\\r\\nAccept-Language: zh-cn\\r\\n"
                         "Content-Type: application/x-www-form-urlencoded\n");
  ASSERT_EQ(server.Requests().size(), 1u);
  // Index 2 is the first line after Host and User-Agent.
  EXPECT_EQ(server.Requests()[0].HeaderLines()[2], "X-A: 1");
}

TEST(KavoroRequestTest, PostsWithoutFollowingTheRedirect) {
  RawHttpServer server(RawHttpServer::Answer("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"));
  // The --post text reaches the server as given, backslash included.
  ToolRun run = RunTool({"--post", "a=1&b=\\2", "--no-redirect", "--headers", "Referer: r", server.Url("/form")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "rawHeaders: HTTP/1.1 302 Found\\r\\nLocation: /next\\r\\nContent-Length: 0\\r\\n\\r\\n\n"
            "newCookies: \nlocation: /next\nextraHeaders: Referer: r\\r\\nAccept: */*\\r\\n"
            "Accept-Language: zh-cn\\r\\nContent-Type: application/x-www-form-urlencoded\n");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].RequestLine(), "POST /form HTTP/1.1");
  EXPECT_EQ(server.Requests()[0].body, "a=1&b=\\2");
}

TEST(KavoroRequestTest, GoesThroughTheProxy) {
  RawHttpServer proxy(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  ToolRun run = RunTool({"--proxy", "127.0.0.1:" + std::to_string(proxy.Port()), "http://kavoro.test/a"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ok");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].RequestLine(), "GET http://kavoro.test/a HTTP/1.1");
}

TEST(KavoroRequestTest, AFailedExchangeStillEndsWithStatusZero) {
  RefusingPort refusing;
  ToolRun run = RunTool({"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  const std::string blanks(5000, ' ');
  // A failed exchange still exits 0 and prints 5000 spaces for rawHeaders and location; only the
  // lines before extraHeaders are compared.
  EXPECT_EQ(run.err.substr(0, run.err.find("\nextraHeaders: ")),
            "rawHeaders: " + blanks + "\nnewCookies: \nlocation: " + blanks);
}

TEST(KavoroRequestTest, AFailedExchangeSaysWhy) {
  RefusingPort refusing;
  RawHttpServer silent([](const RecordedRequest&, RawConnection& connection) { connection.Stall(); });
  RawHttpServer reset([](const RecordedRequest&, RawConnection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nX-A: 1\r\n");
    connection.Reset();
  });
  RawHttpServer endless([](const RecordedRequest&, RawConnection& connection) {
    // Send returns false once the peer is gone, which ends the loop after the tool gives up.
    if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n")) return;
    const std::string page(64 * 1024, 'x');
    while (connection.Send(page)) {
    }
    connection.Close();
  });
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  };
  // --timeout is in milliseconds and bounds the wait for data. The endless server trips
  // --max-bytes instead, since it never stops sending.
  const Case cases[] = {
      {"a refused port", {"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"},
       "error: connection refused by 127.0.0.1"},
      {"a silent server", {"--timeout", "300", silent.Url("/")}, "error: nothing received for 300 ms"},
      {"a reset in the headers", {"--timeout", "5000", reset.Url("/")}, "error: connection reset by 127.0.0.1"},
      {"a bad host name", {"http://kavoro!test/"}, "error: bad host name \"kavoro!test\""},
      {"an endless body past the ceiling", {"--max-bytes", "100000", endless.Url("/")},
       "error: answer larger than 100000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LastLine(run.err), c.line) << run.err;
  }
}

TEST(KavoroRequestTest, ABodyWithinTheCeilingIsWhole) {
  const std::string body(100000, 'b');
  RawHttpServer server(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body));
  // A body of exactly the ceiling is accepted: 100000 bytes with --max-bytes 100000 gives no
  // error.
  ToolRun run = RunTool({"--max-bytes", "100000", server.Url("/")});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == body) << run.out.size() << " bytes";
  EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
}

TEST(KavoroRequestTest, ALyingLengthUnderAMemoryLimitGivesWhatArrived) {
  if (kSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  struct Case {
    const char* length;
    std::string body;
  };
  // Past the first reservation, the body grows with what arrives, not to
  // the length.
  const Case cases[] = {
      {"2000000000", "ten bytes!"},
      {"99999999999999", "ten bytes!"},
      {"2000000000", std::string(3u << 20, 'm')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.length) + ", " + std::to_string(c.body.size()) + " bytes sent");
    RawHttpServer server(
        RawHttpServer::Answer(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.length + "\r\n\r\n" + c.body));
    // 1 GiB of address space: room for the tool, not for the length stated.
    ToolRun run = RunToolInShell("ulimit -v 1048576 && exec \"$0\" \"$@\"", {server.Url("/")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == c.body) << run.out.size() << " bytes";
    EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
  }
}

TEST(KavoroRequestTest, A200MegabyteBodyNeedsLittleMoreMemoryThanItself) {
  if (kSanitized) GTEST_SKIP() << "resident memory means nothing under AddressSanitizer";
  constexpr std::size_t kSize = 200u << 20;
  TestHttpServer server([&](httplib::Server& http) {
    http.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kSize, "application/octet-stream",
                                    [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                      // Each call writes at most 64 KiB, so the server never
                                      // builds the whole 200 MiB body.
                                      const std::string chunk(std::min<std::size_t>(length, 1 << 16), 'z');
                                      return sink.write(chunk.data(), chunk.size());
                                    });
    });
  });
  const std::string peakPath = testing::TempDir() + "kavoro_request_peak_" + std::to_string(getpid());
  // time writes the tool's peak resident size in KB to $1, and wc -c counts stdout, so run.out
  // holds only the byte count.
  ToolRun run = RunToolInShell("/usr/bin/time -f %M -o \"$1\" \"$0\" \"$2\" | wc -c", {peakPath, server.Url("/big")});
  const std::string peak = ReadFile(peakPath);
  unlink(peakPath.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::stoull(run.out), kSize);
  // A generous bound, not a measurement: the body and 32 MB.
  EXPECT_LT(std::stoull(peak) * 1024, kSize + (32u << 20)) << peak << " KB";
}

TEST(KavoroRequestTest, ASuppliedProxyServesEveryHostAndNoneMeansTheEnvironment) {
  RawHttpServer proxy(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  // no_proxy=* is set, yet the supplied --proxy still carries the request. The second run gives no
  // --proxy and so goes through http_proxy.
  ToolRun supplied = RunTool({"--proxy", address, "http://kavoro.test/a"}, {{"no_proxy", "*"}});
  EXPECT_EQ(supplied.out, "ok") << supplied.err;
  ToolRun fromEnvironment = RunTool({"http://kavoro.test/b"}, {{"http_proxy", "http://" + address}});
  EXPECT_EQ(fromEnvironment.out, "ok") << fromEnvironment.err;
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RequestLine(), "GET http://kavoro.test/a HTTP/1.1");
  EXPECT_EQ(requests[1].RequestLine(), "GET http://kavoro.test/b HTTP/1.1");
}

TEST(KavoroRequestTest, RequestsEachUrlInTurnOverOneConnection) {
  RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
    // substr(5, 2) takes the two characters after "GET /", so /p1 answers body p1 and sets cookie
    // p1=1.
    const std::string body = request.RequestLine().substr(5, 2);
    connection.Send("HTTP/1.1 200 OK\r\nSet-Cookie: " + body + "=1; path=/\r\nContent-Length: 2\r\n\r\n" + body);
  });
  ToolRun run = RunTool({"--cookies", "", server.Url("/p1"), server.Url("/p2"), server.Url("/p3")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "p1p2p3");
  std::istringstream err(run.err);
  std::vector<std::string> cookieLines;
  for (std::string line; std::getline(err, line);) {
    if (line.compare(0, 9, "cookies: ") == 0) cookieLines.push_back(line);
  }
  // The jar carries each answer's cookies into the next request.
  EXPECT_EQ(cookieLines, (std::vector<std::string>{"cookies: p1=1", "cookies: p2=1; p1=1", "cookies: p3=1; p2=1; p1=1"}));
  // A single accepted connection shows the tool reused it for all three URLs.
  EXPECT_EQ(server.Connections(), 1u);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // The third request sends p2 and p1 but not p3, which only its own answer sets; the newest
  // cookie comes first.
  EXPECT_EQ(requests[2].HeaderLines().back(), "Cookie: p2=1; p1=1");
  EXPECT_EQ(requests[2].HeaderLines()[2], "Referer: " + server.Url("/p3"));
}

TEST(KavoroRequestTest, DownloadsIntoAFolderAndTellsAFailure) {
  const std::string file = "0123456789abcdef";
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().find("/missing") != std::string::npos) {
      connection.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
      return;
    }
    const bool head = request.RequestLine().starts_with("HEAD");
    // A HEAD is answered with the same headers and Content-Length but no body.
    connection.Send("HTTP/1.1 200 OK\r\nETag: \"1\"\r\nContent-Length: 16\r\n\r\n" + (head ? "" : file));
  });
  const std::string folder = testing::TempDir() + "kavoro_request_download_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

  ToolRun saved = RunTool({"--download-dir", folder, "--cookies", "s=1", server.Url("/files/data.bin")});
  ToolRun failed = RunTool({"--download-dir", folder, server.Url("/missing")});
  const std::string savedFile = ReadFile(folder + "/data.bin");
  unlink((folder + "/data.bin").c_str());
  // rmdir succeeds only on an empty folder, so it fails if the 404 run left a file behind.
  const int leftOver = rmdir(folder.c_str());

  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, folder + "/data.bin\nfetched twice: 0 bytes in 1 tries\n");
  EXPECT_EQ(savedFile, file);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "error: http-status: the server answered 404\n");
  EXPECT_EQ(leftOver, 0) << "the failure left a file in the folder";
  // Every request for /files/, whatever its method, must carry the cookie given by --cookies.
  for (const RecordedRequest& request : server.Requests()) {
    if (request.RequestLine().find("/files/") == std::string::npos) continue;
    const auto lines = request.HeaderLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cookie: s=1"), lines.end()) << request.head;
  }
}

TEST(KavoroRequestTest, RejectsABadCommandLine) {
  // Each must exit 2 and print usage: no URL, --post without a value, an unknown flag, and a zero,
  // negative, suffixed or overflowing --max-bytes. A zero --timeout is rejected as well.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"--post"},
           {"--bogus", "http://x/"},
           {"--max-bytes", "0", "http://x/"},
           {"--max-bytes", "-1", "http://x/"},
           {"--max-bytes", "12k", "http://x/"},
           {"--max-bytes", "99999999999999999999999", "http://x/"},
           {"--timeout", "0", "http://x/"}}) {
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: kavoro-request"), std::string::npos);
  }
}

}  // namespace
