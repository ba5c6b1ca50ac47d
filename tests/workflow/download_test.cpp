// The download engine against a scripted file server on loopback: cuts,
// stalls, a server that ignores ranges or changes its file, error answers,
// a write that fails; the file must end whole and right, or the .part kept
// with what is good and nothing else in the folder touched.

#include "workflow/download.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/raw_http_server.h"
#include "tools/standin/standin_server.h"

using namespace kavoro;
namespace fs = std::filesystem;

namespace {

// curl's receive buffer: the most one cut may make fetched twice.
constexpr std::uint64_t kReadBuffer = 128 * 1024;

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string HeaderOf(const RecordedRequest& request, std::string_view name) {
  for (const std::string& line : request.HeaderLines()) {
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0 &&
        line[name.size()] == ':') {
      return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
  }
  return {};
}

// A file server that a test scripts: each GET may be cut after some bytes
// or stalled, the file may change after a cut, ranges may be ignored.
class FileServer {
 public:
  struct Script {
    std::string content{};
    std::string etag = "\"v1\"";
    // Per GET in order: cut the body after this many bytes (then close).
    std::vector<std::size_t> cuts{};
    // Stall instead of closing at each cut.
    bool stall = false;
    bool ignoreRange = false;
    // After the first cut the file becomes this, with another ETag.
    std::optional<std::string> changeTo{};
    // Every answer is this status, with a body of its own.
    int status = 0;
    std::string disposition{};
    // The name goes only with a GET's answer.
    bool dispositionOnGetOnly = false;
    // Every HEAD is answered this status, without a body.
    int headStatus = 0;
  };

  explicit FileServer(Script script)
      : script_(std::move(script)),
        server_([this](const RecordedRequest& request, RawConnection& connection) { Serve(request, connection); }) {}

  std::string Url(std::string_view path) const { return server_.Url(path); }
  std::vector<RecordedRequest> Gets() const {
    std::vector<RecordedRequest> gets;
    for (auto& request : server_.Requests()) {
      if (request.RequestLine().starts_with("GET")) gets.push_back(request);
    }
    return gets;
  }
  std::uint64_t BodyBytesSent() const { return sent_; }
  std::string Content() {
    std::lock_guard lock(mutex_);
    return script_.content;
  }

 private:
  void Serve(const RecordedRequest& request, RawConnection& connection) {
    std::unique_lock lock(mutex_);
    const bool head = request.RequestLine().starts_with("HEAD");
    if (head && script_.headStatus != 0) {
      connection.Send("HTTP/1.1 " + std::to_string(script_.headStatus) + " No\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    std::string extra = "ETag: " + script_.etag + "\r\n";
    if (!script_.disposition.empty() && !(head && script_.dispositionOnGetOnly)) {
      extra += "Content-Disposition: " + script_.disposition + "\r\n";
    }
    if (script_.status != 0) {
      const std::string body = "<html>error</html>";
      connection.Send("HTTP/1.1 " + std::to_string(script_.status) + " No\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + (head ? "" : body));
      return;
    }
    const std::string& content = script_.content;
    std::size_t from = 0;
    const std::string range = HeaderOf(request, "Range");
    const std::string ifRange = HeaderOf(request, "If-Range");
    if (!script_.ignoreRange && range.starts_with("bytes=") && (ifRange.empty() || ifRange == script_.etag)) {
      from = std::stoul(range.substr(6));
    }
    std::string status_line = "HTTP/1.1 200 OK\r\n";
    if (from >= content.size() && from > 0) {
      connection.Send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                      std::to_string(content.size()) + "\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (from > 0) {
      status_line = "HTTP/1.1 206 Partial Content\r\n";
      extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) + "/" +
               std::to_string(content.size()) + "\r\n";
    }
    connection.Send(status_line + extra + "Content-Length: " + std::to_string(content.size() - from) + "\r\n\r\n");
    if (head) return;
    std::size_t end = content.size();
    std::optional<std::size_t> cut;
    if (gets_ < script_.cuts.size()) cut = script_.cuts[gets_];
    ++gets_;
    if (cut) end = std::min(end, from + *cut);
    const std::string body = content.substr(from, end - from);
    const bool stall = script_.stall;
    if (cut && script_.changeTo) {
      script_.content = *script_.changeTo;
      script_.etag = "\"v2\"";
      script_.changeTo.reset();
    }
    lock.unlock();
    for (std::size_t at = 0; at < body.size(); at += 64 * 1024) {
      const std::string_view piece = std::string_view(body).substr(at, 64 * 1024);
      if (!connection.Send(piece)) return;
      sent_ += piece.size();
    }
    if (cut) {
      if (stall) connection.Stall();
      connection.Close();
    }
  }

  std::mutex mutex_;
  Script script_;
  std::size_t gets_ = 0;
  std::atomic<std::uint64_t> sent_{0};
  RawHttpServer server_;
};

class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kavoro-download-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    net::ClientSettings settings;
    settings.proxy.kind = net::ProxyRule::Kind::Direct;
    client_ = std::move(*net::MakeHttpClient(settings));
  }
  void TearDown() override { fs::remove_all(folder_); }

  DownloadOptions Options(const FileServer& server, std::string_view path = "/files/data.bin") {
    DownloadOptions options;
    options.url = server.Url(path);
    options.folder = folder_.string();
    options.firstWait = std::chrono::milliseconds(10);
    return options;
  }

  fs::path folder_;
  std::unique_ptr<net::HttpClient> client_;
};

TEST_F(DownloadTest, ACutTwiceAndResumedDownloadEndsIdenticalFetchingLittleTwice) {
  const std::string content = Pattern(3 * 1024 * 1024 + 77, 1);
  FileServer server({.content = content, .cuts = {700000, 1500000}});
  DownloadOptions options = Options(server);
  options.cookies = "session=abc";
  std::vector<DownloadProgress> reports;
  options.progress = [&](const DownloadProgress& p) { reports.push_back(p); };

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (folder_ / "data.bin").string());
  EXPECT_EQ(std::hash<std::string>{}(ReadFile(done->path)), std::hash<std::string>{}(content));
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
  EXPECT_LE(server.BodyBytesSent(), content.size() + 2 * kReadBuffer);
  EXPECT_LE(done->received, content.size() + 2 * kReadBuffer);
  EXPECT_EQ(done->tries, 3);
  const auto gets = server.Gets();
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(HeaderOf(gets[0], "Range"), "");
  EXPECT_EQ(HeaderOf(gets[1], "Range"), "bytes=700000-");
  EXPECT_EQ(HeaderOf(gets[1], "If-Range"), "\"v1\"");
  EXPECT_EQ(HeaderOf(gets[2], "Range"), "bytes=" + std::to_string(700000 + 1500000) + "-");
  for (const auto& get : gets) EXPECT_EQ(HeaderOf(get, "Cookie"), "session=abc");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().received, content.size());
  EXPECT_EQ(reports.back().total, static_cast<std::int64_t>(content.size()));
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].received, reports[i - 1].received);
}

TEST_F(DownloadTest, AServerThatIgnoresRangesGivesTheWholeFileNeverSpliced) {
  const std::string content = Pattern(2 * 1024 * 1024, 2);
  FileServer server({.content = content, .cuts = {900000}, .ignoreRange = true});

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
  // The whole file that came instead of the rest is kept, not asked for again.
  EXPECT_EQ(server.Gets().size(), 2u);
  EXPECT_EQ(done->received, 900000 + content.size());
}

TEST_F(DownloadTest, AFileChangedBetweenTriesIsFetchedAgainFromZero) {
  const std::string first = Pattern(2 * 1024 * 1024, 3);
  const std::string second = Pattern(2 * 1024 * 1024 + 5, 4);
  FileServer server({.content = first, .cuts = {1000000}, .changeTo = second});

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), second);
  const auto gets = server.Gets();
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(HeaderOf(gets[1], "If-Range"), "\"v1\"");
  EXPECT_EQ(done->received, 1000000 + second.size());
}

TEST_F(DownloadTest, AStalledTransferIsResumedAfterTheIdleLimit) {
  const std::string content = Pattern(1024 * 1024, 5);
  FileServer server({.content = content, .cuts = {300000}, .stall = true});
  DownloadOptions options = Options(server);
  options.idleLimit = std::chrono::milliseconds(300);

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(HeaderOf(server.Gets().at(1), "Range"), "bytes=300000-");
}

TEST_F(DownloadTest, AWriteErrorKeepsThePartAndTouchesNothingElse) {
  const std::string content = Pattern(3 * 1024 * 1024, 6);
  FileServer server({.content = content});
  std::ofstream(folder_ / "other.txt") << "keep me";
  constexpr rlim_t kLimit = 1024 * 1024;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = kLimit;
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  auto done = Download(*client_, Options(server));

  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::WriteFailed);
  EXPECT_NE(done.error().detail.find(std::strerror(EFBIG)), std::string::npos) << done.error().detail;
  EXPECT_EQ(done.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(Listing(folder_), (std::set<std::string>{"data.bin.part", "other.txt"}));
  EXPECT_EQ(ReadFile(folder_ / "other.txt"), "keep me");
  EXPECT_EQ(ReadFile(folder_ / "data.bin.part"), content.substr(0, kLimit));
}

TEST_F(DownloadTest, AKeptPartIsResumedByTheNextDownloadOfTheAddress) {
  const std::string content = Pattern(2 * 1024 * 1024, 7);
  FileServer server({.content = content, .cuts = {800000}});
  DownloadOptions options = Options(server);
  options.retries = 0;

  auto failed = Download(*client_, options);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, DownloadErrorCode::Network);
  EXPECT_EQ(failed.error().netCode, net::ErrorCode::Reset);
  EXPECT_EQ(fs::file_size(folder_ / "data.bin.part"), 800000u);

  auto done = Download(*client_, options);
  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(HeaderOf(server.Gets().back(), "Range"), "bytes=800000-");
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
}

TEST_F(DownloadTest, AWholePartAnswered416IsFinished) {
  const std::string content = Pattern(500000, 8);
  FileServer server({.content = content});
  std::ofstream(folder_ / "data.bin.part", std::ios::binary) << content;
  const std::string version = "\"v1\"\n" + std::to_string(content.size());
  ASSERT_EQ(setxattr((folder_ / "data.bin.part").c_str(), "user.kavoro.version", version.data(), version.size(), 0),
            0);

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(server.BodyBytesSent(), 0u);
}

TEST_F(DownloadTest, APartWithoutItsVersionStartsAgainFromZero) {
  const std::string content = Pattern(500000, 9);
  FileServer server({.content = content});
  std::ofstream(folder_ / "data.bin.part", std::ios::binary) << std::string(1000, 'x');

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(HeaderOf(server.Gets().at(0), "Range"), "");
}

TEST_F(DownloadTest, NeverReplacesAFileAndNamesFromTheHeader) {
  const std::string content = Pattern(1000, 10);
  FileServer server({.content = content, .disposition = "attachment; filename*=UTF-8''report%20final.pdf"});
  std::ofstream(folder_ / "report final.pdf") << "older";

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (folder_ / "report final (1).pdf").string());
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(ReadFile(folder_ / "report final.pdf"), "older");
}

TEST_F(DownloadTest, AnErrorAnswerIsToldAndItsBodyNotSaved) {
  for (int status : {404, 500, 503}) {
    SCOPED_TRACE(status);
    FileServer server({.content = "x", .status = status});
    auto done = Download(*client_, Options(server));
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::HttpStatus);
    EXPECT_EQ(done.error().status, status);
    EXPECT_EQ(done.error().partPath, "");
    EXPECT_TRUE(Listing(folder_).empty());
  }
}

TEST_F(DownloadTest, AnErrorAnswerOnAResumeKeepsThePartAsItWas) {
  const std::string content = Pattern(1024 * 1024, 11);
  // Every GET after the first is refused: the server answers the HEAD and
  // the first GET, then only 503.
  std::atomic<int> gets{0};
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    const bool head = request.RequestLine().starts_with("HEAD");
    const std::string ok = "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(content.size()) +
                           "\r\n\r\n";
    if (head) {
      connection.Send(ok);
    } else if (gets++ == 0) {
      connection.Send(ok + content.substr(0, 400000));
      connection.Close();
    } else {
      connection.Send("HTTP/1.1 503 Busy\r\nContent-Length: 9\r\n\r\nnot today");
    }
  });
  DownloadOptions options;
  options.url = server.Url("/data.bin");
  options.folder = folder_.string();
  options.firstWait = std::chrono::milliseconds(10);

  auto done = Download(*client_, options);

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().status, 503);
  EXPECT_EQ(done.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(ReadFile(folder_ / "data.bin.part"), content.substr(0, 400000));
}

TEST_F(DownloadTest, EndlessRedirectsAreTold) {
  RawHttpServer server([](const RecordedRequest&, RawConnection& connection) {
    connection.Send("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
  });
  DownloadOptions options;
  options.url = server.Url("/again");
  options.folder = folder_.string();

  auto done = Download(*client_, options);

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::TooManyRedirects);
  EXPECT_TRUE(Listing(folder_).empty());
}

TEST_F(DownloadTest, AFolderThatCannotBeUsedIsTold) {
  FileServer server({.content = "x"});
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  for (const fs::path& folder : {folder_ / "missing", folder_ / "plain"}) {
    DownloadOptions options = Options(server);
    options.folder = folder.string();
    auto done = Download(*client_, options);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::FolderUnusable);
  }
  EXPECT_TRUE(server.Gets().empty());
}

TEST_F(DownloadTest, AFolderWithoutWritePermissionIsTold) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  FileServer server({.content = "x"});
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);

  auto done = Download(*client_, Options(server));

  fs::permissions(folder_, fs::perms::owner_all);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::FolderUnusable);
  EXPECT_NE(done.error().detail.find(std::strerror(EACCES)), std::string::npos) << done.error().detail;
}

TEST_F(DownloadTest, ACancelKeepsThePart) {
  const std::string content = Pattern(4 * 1024 * 1024, 12);
  FileServer server({.content = content, .cuts = {1024 * 1024}, .stall = true});
  net::CancelToken token;
  DownloadOptions options = Options(server);
  options.cancel = &token;
  options.progressInterval = std::chrono::milliseconds(0);
  options.progress = [&](const DownloadProgress& p) {
    if (p.received >= 1024 * 1024) token.Cancel();
  };

  auto done = Download(*client_, options);

  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::Cancelled);
  EXPECT_EQ(ReadFile(done.error().partPath), content.substr(0, 1024 * 1024));
}

TEST_F(DownloadTest, ATooSlowTransferEndsTheTryAndIsResumed) {
  const std::string content = Pattern(200000, 13);
  std::atomic<int> gets{0};
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    const std::string head = "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(content.size()) +
                             "\r\n\r\n";
    if (request.RequestLine().starts_with("HEAD")) {
      connection.Send(head);
      return;
    }
    if (gets++ > 0) {
      const std::size_t from = std::stoul(HeaderOf(request, "Range").substr(6));
      connection.Send("HTTP/1.1 206 Partial\r\nETag: \"v1\"\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                      std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) +
                      "\r\nContent-Length: " + std::to_string(content.size() - from) + "\r\n\r\n" +
                      content.substr(from));
      return;
    }
    // A byte every 20 ms, well within the idle limit.
    connection.Send(head);
    for (std::size_t at = 0; at < content.size(); ++at) {
      if (!connection.Send(content.substr(at, 1))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  DownloadOptions options;
  options.url = server.Url("/data.bin");
  options.folder = folder_.string();
  options.firstWait = std::chrono::milliseconds(10);
  options.lowSpeedBytes = 1000;
  options.lowSpeedWindow = std::chrono::milliseconds(300);

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(gets.load(), 2);
}

// With appends refused by the file size limit at the .part's length, any
// byte of a wrong body written to the .part, even for a moment, fails the
// download as a write error instead of what the answer was.
TEST_F(DownloadTest, AWrongAnswerToAResumeNeverTouchesThePart) {
  const std::string content = Pattern(1024 * 1024, 14);
  constexpr std::size_t kHeld = 400000;
  struct Case {
    const char* name;
    std::string resumed;  // the answer to the GET with Range
    int status;           // told at the end
    std::string part;     // what the .part holds then; none when gone
  };
  const std::string errorBody(600000, 'e');
  const Case cases[] = {
      {"an error page", "HTTP/1.1 503 Busy\r\nContent-Length: 600000\r\n\r\n" + errorBody, 503,
       content.substr(0, kHeld)},
      {"a range from another start, then an error",
       "HTTP/1.1 206 Partial\r\nETag: \"v1\"\r\nContent-Range: bytes 0-599999/" + std::to_string(content.size()) +
           "\r\nContent-Length: 600000\r\n\r\n" + content.substr(0, 600000),
       404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
      if (request.RequestLine().starts_with("HEAD")) {
        connection.Send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(content.size()) +
                        "\r\n\r\n");
      } else if (!HeaderOf(request, "Range").empty()) {
        connection.Send(c.resumed);
      } else {
        connection.Send("HTTP/1.1 404 Gone\r\nContent-Length: 600000\r\n\r\n" + errorBody);
      }
    });
    const fs::path part = folder_ / "data.bin.part";
    std::ofstream(part, std::ios::binary) << content.substr(0, kHeld);
    const std::string version = "\"v1\"\n" + std::to_string(content.size());
    ASSERT_EQ(setxattr(part.c_str(), "user.kavoro.version", version.data(), version.size(), 0), 0);
    DownloadOptions options;
    options.url = server.Url("/data.bin");
    options.folder = folder_.string();
    options.firstWait = std::chrono::milliseconds(10);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = kHeld;
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    auto done = Download(*client_, options);

    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::HttpStatus) << done.error().detail;
    EXPECT_EQ(done.error().status, c.status);
    if (c.part.empty()) {
      EXPECT_EQ(done.error().partPath, "");
      EXPECT_TRUE(Listing(folder_).empty());
    } else {
      EXPECT_EQ(done.error().partPath, part.string());
      EXPECT_TRUE(ReadFile(part) == c.part);
    }
    fs::remove(part);
  }
}

// A server that names the file only in the GET's answer, or takes no HEAD:
// the file gets the GET's name, and nothing of the URL's name is left.
TEST_F(DownloadTest, TheNameComesFromTheGetWhenTheHeadGivesNone) {
  const std::string content = Pattern(300000, 15);
  struct Case {
    const char* name;
    bool dispositionOnGetOnly;
    int headStatus;
    std::string saved;
  };
  const Case cases[] = {
      {"the name only on GET", true, 0, "report.pdf"},
      {"HEAD refused with 405", false, 405, "report.pdf"},
      {"HEAD refused with 501", false, 501, "report.pdf"},
      {"HEAD forbidden, for an address signed for GET", true, 403, "report.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileServer server({.content = content,
                       .disposition = "attachment; filename=\"report.pdf\"",
                       .dispositionOnGetOnly = c.dispositionOnGetOnly,
                       .headStatus = c.headStatus});

    auto done = Download(*client_, Options(server));

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(done->path, (folder_ / c.saved).string());
    EXPECT_EQ(ReadFile(done->path), content);
    EXPECT_EQ(Listing(folder_), std::set<std::string>{c.saved});
    EXPECT_EQ(server.Gets().size(), 1u);
    fs::remove(done->path);
  }
}

// A .part found under the HEAD's name is resumed under it, whatever the
// GET's answer calls the file; one named by a GET is resumed by the next
// run once that run's GET has named it, with a request for the rest.
TEST_F(DownloadTest, APartIsResumedUnderTheNameItWasStartedWith) {
  const std::string content = Pattern(2 * 1024 * 1024, 16);
  {
    SCOPED_TRACE("found by the HEAD's name");
    FileServer server({.content = content,
                       .disposition = "attachment; filename=\"report.pdf\"",
                       .dispositionOnGetOnly = true});
    std::ofstream(folder_ / "data.bin.part", std::ios::binary) << content.substr(0, 500000);
    const std::string version = "\"v1\"\n" + std::to_string(content.size());
    ASSERT_EQ(setxattr((folder_ / "data.bin.part").c_str(), "user.kavoro.version", version.data(), version.size(), 0),
              0);

    auto done = Download(*client_, Options(server));

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(done->path, (folder_ / "data.bin").string());
    EXPECT_EQ(ReadFile(done->path), content);
    ASSERT_EQ(server.Gets().size(), 1u);
    EXPECT_EQ(HeaderOf(server.Gets()[0], "Range"), "bytes=500000-");
    fs::remove(done->path);
  }
  {
    SCOPED_TRACE("named by the GET");
    FileServer server({.content = content,
                       .cuts = {700000},
                       .disposition = "attachment; filename=\"report.pdf\"",
                       .dispositionOnGetOnly = true});
    DownloadOptions options = Options(server);
    options.retries = 0;
    auto failed = Download(*client_, options);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().partPath, (folder_ / "report.pdf.part").string());

    auto done = Download(*client_, options);

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(done->path, (folder_ / "report.pdf").string());
    EXPECT_EQ(ReadFile(done->path), content);
    EXPECT_EQ(Listing(folder_), std::set<std::string>{"report.pdf"});
    const auto gets = server.Gets();
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(HeaderOf(gets[1], "Range"), "");
    EXPECT_EQ(HeaderOf(gets[2], "Range"), "bytes=700000-");
    // Of the whole answer that named the .part, at most a buffer came.
    EXPECT_LE(done->received, content.size() - 700000 + kReadBuffer);
  }
}

// The stand-in's file options, as the demo uses them, each ending in the
// right file: the version the stand-in serves last, byte for byte.
TEST_F(DownloadTest, TheStandinsFileOptionsEachEndInTheRightFile) {
  struct Case {
    const char* name;
    StandinBehaviour behaviour;
    std::uint64_t version;  // of the file that must be saved
    std::size_t gets;
  };
  const auto with = [](auto change) {
    StandinBehaviour b;
    b.fileBytes = 3 * 1024 * 1024 + 3;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"whole", with([](StandinBehaviour&) {}), 1, 1},
      {"cut twice", with([](StandinBehaviour& b) { b.cutAfterBytes = 1000000, b.cutAnswers = 2; }), 1, 3},
      {"stalled", with([](StandinBehaviour& b) { b.cutAfterBytes = 500000, b.stallAtCut = true; }), 1, 2},
      // The whole file that answers the resume is taken as it comes.
      {"ranges ignored", with([](StandinBehaviour& b) { b.cutAfterBytes = 700000, b.ignoreRange = true; }), 1, 2},
      {"changed", with([](StandinBehaviour& b) { b.cutAfterBytes = 800000, b.changeAtCut = true; }), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Standin standin;
    standin.SetBehaviour(c.behaviour);
    DownloadOptions options;
    options.url = standin.DirectAddress("127.0.0.1:" + std::to_string(standin.Port()), "aeea4f9608859d09");
    options.folder = folder_.string();
    options.firstWait = std::chrono::milliseconds(10);
    options.idleLimit = std::chrono::milliseconds(300);

    auto done = Download(*client_, options);

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    const std::string saved = ReadFile(done->path);
    ASSERT_EQ(saved.size(), c.behaviour.fileBytes);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) wrong += saved[i] != StandinFileByte(c.version, i);
    EXPECT_EQ(wrong, 0u);
    std::size_t gets = 0;
    for (const auto& request : standin.Requests()) gets += request.method == "GET";
    EXPECT_EQ(gets, c.gets);
    fs::remove(done->path);
  }
}

}  // namespace
