// The download engine against a scripted file server on loopback: cuts,
// stalls, a server that ignores ranges or changes its file, error answers,
// a write that fails; the file must end whole and right, or the .part kept
// with what is good and nothing else in the folder touched.

#include "workflow/download.h"
#include "workflow/folder_check.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inet/url.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/remove_tree.h"
#include "tests/workflow/download_file_server.h"
#include "tools/standin/standin_server.h"
#include "workflow/download_resume.h"

using namespace kavoro;
using namespace kavoro::download_test;

namespace {

class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name give each test its own folder. RemoveTree clears what an
    // earlier run left.
    folder_ = fs::temp_directory_path() / ("kavoro-download-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoveTree(folder_);
    fs::create_directories(folder_);
    net::ClientSettings settings;
    // A direct proxy rule sends every request straight to the loopback server. The dereference
    // assumes the client was made.
    settings.proxy.kind = net::ProxyRule::Kind::Direct;
    client_ = std::move(*net::MakeHttpClient(settings));
  }
  void TearDown() override { RemoveTree(folder_); }

  DownloadOptions Options(const FileServer& server, std::string_view path = "/files/data.bin") {
    DownloadOptions options;
    options.url = server.Url(path);
    options.folder = folder_.string();
    // A 10 ms first wait keeps the pauses before retries short, so the tests with cuts run
    // quickly.
    options.firstWait = std::chrono::milliseconds(10);
    return options;
  }

  fs::path folder_;
  std::unique_ptr<net::HttpClient> client_;
};

TEST_F(DownloadTest, ACutTwiceAndResumedDownloadEndsIdenticalFetchingLittleTwice) {
  // The cuts count bytes within each answer: 700000 in the first, then 1500000 in the resume. That
  // is why the third GET asks from 2200000.
  const std::string content = Pattern(3 * 1024 * 1024 + 77, 1);
  FileServer server({.content = content, .cuts = {700000, 1500000}});
  DownloadOptions options = Options(server);
  options.cookies = {{"session=abc", false}};
  std::vector<DownloadProgress> reports;
  options.progress = [&](const DownloadProgress& p) { reports.push_back(p); };

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (folder_ / "data.bin").string());
  EXPECT_EQ(std::hash<std::string>{}(ReadFile(done->path)), std::hash<std::string>{}(content));
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
  // Each cut may waste at most one read buffer, so two cuts fetch no more than the file plus two
  // buffers.
  EXPECT_LE(server.BodyBytesSent(), content.size() + 2 * kReadBuffer);
  EXPECT_LE(done->received, content.size() + 2 * kReadBuffer);
  EXPECT_EQ(done->tries, 3);
  const auto gets = server.Gets();
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(HeaderOf(gets[0], "Range"), "");
  EXPECT_EQ(HeaderOf(gets[1], "Range"), "bytes=700000-");
  // The If-Range carries the ETag the server gave, so a changed file would come back whole instead
  // of as a range.
  EXPECT_EQ(HeaderOf(gets[1], "If-Range"), "\"v1\"");
  EXPECT_EQ(HeaderOf(gets[2], "Range"), "bytes=" + std::to_string(700000 + 1500000) + "-");
  for (const auto& get : gets) EXPECT_EQ(HeaderOf(get, "Cookie"), "session=abc");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().received, content.size());
  EXPECT_EQ(reports.back().total, static_cast<std::int64_t>(content.size()));
  // Progress never goes backwards, even across the two resumes.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].received, reports[i - 1].received);
}

TEST_F(DownloadTest, AServerThatIgnoresRangesGivesTheWholeFileNeverSpliced) {
  const std::string content = Pattern(2 * 1024 * 1024, 2);
  // After the cut at 900000 the resume is answered with the whole file. The engine writes it from
  // the start instead of after the bytes it had.
  FileServer server({.content = content, .cuts = {900000}, .ignoreRange = true});

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
  // The whole file that came instead of the rest is kept, not asked for again.
  EXPECT_EQ(server.Gets().size(), 2u);
  // received counts the bytes of both answers: 900000 plus the whole file.
  EXPECT_EQ(done->received, 900000 + content.size());
}

TEST_F(DownloadTest, AFileChangedBetweenTriesIsFetchedAgainFromZero) {
  const std::string first = Pattern(2 * 1024 * 1024, 3);
  const std::string second = Pattern(2 * 1024 * 1024 + 5, 4);
  // After the cut the served file changes, so the If-Range no longer matches and the second
  // version comes whole. received is 1000000 plus its size.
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
  // At the cut the server stops sending without closing. Only the 300 ms idle limit ends the try,
  // and the resume asks from 300000.
  FileServer server({.content = content, .cuts = {300000}, .stall = true});
  DownloadOptions options = Options(server);
  options.idleLimit = std::chrono::milliseconds(300);

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(HeaderOf(server.Gets().at(1), "Range"), "bytes=300000-");
}

TEST_F(DownloadTest, AKeptPartIsResumedByTheNextDownloadOfTheAddress) {
  const std::string content = Pattern(2 * 1024 * 1024, 7);
  FileServer server({.content = content, .cuts = {800000}});
  DownloadOptions options = Options(server);
  // With no retries the first call fails on the reset and keeps 800000 bytes in data.bin.part. The
  // second call finds that .part and asks only for the rest.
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
  // The .part and its sidecar say the whole file is already held. The range asked for starts at
  // the file's end, the server sends no body bytes, and the .part becomes the file.
  KeepPart(folder_, "data.bin.part", content, {"\"v1\"", static_cast<std::int64_t>(content.size()), content.size()});

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(server.BodyBytesSent(), 0u);
}

TEST_F(DownloadTest, APartWithoutItsVersionStartsAgainFromZero) {
  const std::string content = Pattern(500000, 9);
  FileServer server({.content = content});
  // A .part with no sidecar is not trusted: the first GET asks for the whole file with no Range.
  std::ofstream(folder_ / "data.bin.part", std::ios::binary) << std::string(1000, 'x');

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(HeaderOf(server.Gets().at(0), "Range"), "");
}

TEST_F(DownloadTest, NeverReplacesAFileAndNamesFromTheHeader) {
  const std::string content = Pattern(1000, 10);
  // The filename* value decodes %20 to a blank. Since "report final.pdf" already exists, the
  // download takes the first free number and the older file stays as it was.
  FileServer server({.content = content, .disposition = "attachment; filename*=UTF-8''report%20final.pdf"});
  std::ofstream(folder_ / "report final.pdf") << "older";

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (folder_ / "report final (1).pdf").string());
  EXPECT_EQ(ReadFile(done->path), content);
  EXPECT_EQ(ReadFile(folder_ / "report final.pdf"), "older");
}

TEST_F(DownloadTest, AnErrorAnswerIsToldAndItsBodyNotSaved) {
  // For each status the body is not saved and no .part is kept. partPath is empty and the folder
  // stays empty.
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
  // The HEAD and the first GET each get a 200 with ETag "v1", and the first GET is cut at 400000
  // bytes. Every later GET is answered 503.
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
  // After the resumes are refused, the .part still holds exactly the 400000 good bytes. Neither
  // the 503 body nor anything else is written into it.
  EXPECT_EQ(done.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(ReadFile(folder_ / "data.bin.part"), content.substr(0, 400000));
}

TEST_F(DownloadTest, EndlessRedirectsAreTold) {
  RawHttpServer server([](const RecordedRequest&, RawConnection& connection) {
    // Every answer redirects to /again itself, so the chain never ends until the engine gives up.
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
  // A missing folder and a path that is a plain file are both FolderUnusable, and the error names
  // the folder. For each, CheckDownloadFolder returns a value, while for a usable folder it
  // returns none.
  for (const fs::path& folder : {folder_ / "missing", folder_ / "plain"}) {
    DownloadOptions options = Options(server);
    options.folder = folder.string();
    auto done = Download(*client_, options);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::FolderUnusable);
    EXPECT_EQ(done.error().folder, folder.string());
    // The check at a program's start says the same, before anything is fetched.
    EXPECT_TRUE(CheckDownloadFolder(folder.string()).has_value());
  }
  EXPECT_FALSE(CheckDownloadFolder(folder_.string()).has_value());
  // No request reaches the server for either unusable folder: the folder is checked before
  // anything is fetched.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DownloadTest, ACancelKeepsThePart) {
  const std::string content = Pattern(4 * 1024 * 1024, 12);
  // The server stalls after 1 MiB. A progress interval of zero reports every write, so the cancel
  // comes as soon as the cut point is reached.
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
  // The kept .part holds exactly the bytes that came before the cancel.
  EXPECT_EQ(ReadFile(done.error().partPath), content.substr(0, 1024 * 1024));
}

// The wait before a retry is a long one here: only the cancel ends it.
TEST_F(DownloadTest, ACancelEndsTheWaitBeforeARetry) {
  const std::string content = Pattern(1024 * 1024, 25);
  FileServer server({.content = content, .cuts = {300000}});
  net::CancelToken token;
  DownloadOptions options = Options(server);
  // An hour's wait before the first retry means that only the cancel can end the call in time.
  options.firstWait = std::chrono::hours(1);
  options.cancel = &token;
  options.progressInterval = std::chrono::milliseconds(0);
  std::promise<void> cutReached;
  // told makes set_value run only once; a second set_value on a std::promise throws.
  bool told = false;
  options.progress = [&](const DownloadProgress& p) {
    if (p.received == 300000 && !told) {
      told = true;
      cutReached.set_value();
    }
  };
  // Once all that came before the cut is in: the engine is at the end of the
  // try, or already waiting.
  std::thread canceller([&, reached = cutReached.get_future()]() mutable {
    reached.wait();
    token.Cancel();
  });

  auto done = Download(*client_, options);

  canceller.join();
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::Cancelled);
  EXPECT_EQ(ReadFile(done.error().partPath), content.substr(0, 300000));
  // A single GET shows the cancel ended the wait before any retry started.
  EXPECT_EQ(server.Gets().size(), 1u);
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
    // Later GETs answer 206 from the asked offset. substr(6) skips "bytes=" so stoul reads the
    // start.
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
    // Send returns false once the client has closed, which ends this slow loop.
    for (std::size_t at = 0; at < content.size(); ++at) {
      if (!connection.Send(content.substr(at, 1))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  DownloadOptions options;
  options.url = server.Url("/data.bin");
  options.folder = folder_.string();
  options.firstWait = std::chrono::milliseconds(10);
  // One byte every 20 ms is about 15 bytes per 300 ms window, far below 1000. The slow-speed limit
  // ends the try although it is never idle.
  options.lowSpeedBytes = 1000;
  options.lowSpeedWindow = std::chrono::milliseconds(300);

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(ReadFile(done->path), content);
  // Exactly two GETs: the slow one, and the ranged resume that finishes the file.
  EXPECT_EQ(gets.load(), 2);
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
  // The HEAD either gives no name or is refused with 405, 501 or 403. In each case the single GET
  // names the file, and no file under the URL's name is left beside it.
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
    // The HEAD gives no name here, so the .part is looked for under the URL's name, data.bin. It
    // is resumed from 500000 and saved under that name, although the GET says report.pdf.
    KeepPart(folder_, "data.bin.part", content.substr(0, 500000),
             {"\"v1\"", static_cast<std::int64_t>(content.size()), 500000});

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
    // With no retries, the first run's GET named the file, so its .part is report.pdf.part. The
    // next run learns that name only from its own unranged GET, which it drops to ask for the rest
    // from 700000.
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
  // Each case starts from a file of 3 MiB plus 3 bytes and applies its own change. The commas
  // inside the lambdas set two fields in one statement.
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
    // Only GETs are counted; the HEAD is not part of the gets column.
    for (const auto& request : standin.Requests()) gets += request.method == "GET";
    EXPECT_EQ(gets, c.gets);
    fs::remove(done->path);
  }
}

// What a .part holds is kept beside it while it is unfinished, and only as
// far as it was flushed; whatever the sidecar does not vouch for is fetched
// again, never trusted.
TEST_F(DownloadTest, APartIsTakenUpAsFarAsItsSidecarSays) {
  const std::string content = Pattern(1024 * 1024, 20);
  const auto total = static_cast<std::int64_t>(content.size());
  struct Case {
    const char* name;
    std::string part;                      // the .part's bytes
    std::optional<ResumeState> state;      // beside it
    std::optional<std::string> sidecarText;  // in place of a state
    std::string range;                     // asked for by the first GET
  };
  // The first 200000 bytes are right and the next 100000 are zeros. The sidecar vouches for
  // 200000, so the zeros are fetched again and written over.
  std::string garbled = content.substr(0, 300000);
  garbled.replace(200000, 100000, std::string(100000, '\0'));
  // The sidecar must parse, hold no more than the .part, and its .part must be no longer than the
  // total. Otherwise the first GET has no Range and the file is fetched whole.
  const Case cases[] = {
      {"as far as it says", content.substr(0, 300000), ResumeState{"\"v1\"", total, 300000}, {}, "bytes=300000-"},
      {"bytes past what was flushed are written over", garbled, ResumeState{"\"v1\"", total, 200000}, {},
       "bytes=200000-"},
      {"no validator: the total alone", content.substr(0, 300000), ResumeState{"", total, 300000}, {},
       "bytes=300000-"},
      {"a sidecar that is not one", content.substr(0, 300000), {}, "kavoro resume 1\n\"v1\"\n1048576\n", ""},
      {"a sidecar saying more than the .part holds", content.substr(0, 300000), ResumeState{"\"v1\"", total, 400000},
       {}, ""},
      {"a .part longer than the file", content + "tail", ResumeState{"\"v1\"", total, 300000}, {}, ""},
      {"no sidecar", content.substr(0, 300000), {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileServer server({.content = content});
    if (c.state) {
      KeepPart(folder_, "data.bin.part", c.part, *c.state);
    } else {
      std::ofstream(folder_ / "data.bin.part", std::ios::binary) << c.part;
      if (c.sidecarText) std::ofstream(folder_ / "data.bin.part.resume", std::ios::binary) << *c.sidecarText;
    }

    auto done = Download(*client_, Options(server));

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    // Comparing with == inside EXPECT_TRUE avoids printing megabyte strings when the check fails.
    EXPECT_TRUE(ReadFile(done->path) == content);
    EXPECT_EQ(HeaderOf(server.Gets().at(0), "Range"), c.range);
    EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
    fs::remove(done->path);
  }
}

// A run that fails leaves beside the .part what a later run needs; the
// finished file leaves nothing beside it.
TEST_F(DownloadTest, TheSidecarTellsWhatAKeptPartHoldsAndGoesWithIt) {
  const std::string content = Pattern(1024 * 1024, 21);
  FileServer server({.content = content, .cuts = {600000}});
  DownloadOptions options = Options(server);
  // With no retries the cut at 600000 ends the run, leaving the .part and its sidecar. The sidecar
  // records the ETag, the total and the 600000 bytes held.
  options.retries = 0;

  auto failed = Download(*client_, options);

  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(Listing(folder_), (std::set<std::string>{"data.bin.part", "data.bin.part.resume"}));
  EXPECT_EQ(ParseResumeState(ReadFile(folder_ / "data.bin.part.resume")),
            (ResumeState{"\"v1\"", static_cast<std::int64_t>(content.size()), 600000}));

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_TRUE(ReadFile(done->path) == content);
  // After the finished run only the file is left; the .part and the sidecar go with it.
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"data.bin"});
}

TEST_F(DownloadTest, EveryRequestOfADownloadCarriesTheClientsAgent) {
  const std::string content = Pattern(800000, 22);
  FileServer server({.content = content, .cuts = {300000}});
  net::ClientSettings settings;
  settings.proxy.kind = net::ProxyRule::Kind::Direct;
  // The agent is set on the client and not in DownloadOptions. Every request must still carry it.
  settings.agent = "KavoroTest/2.0 (agent)";
  auto client = net::MakeHttpClient(settings);
  ASSERT_TRUE(client.has_value());

  auto done = Download(**client, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);  // the HEAD, the cut GET and its resume
  for (const auto& request : requests) {
    SCOPED_TRACE(request.RequestLine());
    EXPECT_EQ(HeaderOf(request, "User-Agent"), "KavoroTest/2.0 (agent)");
  }
}

// The service's two hosts share its cookies: a file moved from one to the
// other still gets them; moved to a host that is not the site's, none.
TEST_F(DownloadTest, CookiesFollowTheFileToAnotherHostOfTheSiteAlone) {
  const std::string content = Pattern(5000, 25);
  // A request for /moved is sent on to the same server under the host name localhost. The cookie
  // is tied to the first host.
  FileServer server({.content = content, .movedToHost = "localhost"});
  const int port = net::ReadUrl(server.Url("/"))->port;
  struct Case {
    std::vector<net::Authority> site;
    std::string cookie;
  };
  // A site listing localhost with the server's port gets the cookie on both hosts. An empty site,
  // or one whose port differs, gets the cookie only on the first host's request.
  const Case cases[] = {
      {{{"localhost", port}}, "session=abc"},
      {{}, ""},
      {{{"localhost", port + 1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site.empty() ? "no other host" : c.site[0].host + ":" + std::to_string(c.site[0].port));
    DownloadOptions options = Options(server, "/moved");
    options.cookies = {{"session=abc", false}};
    options.site = c.site;
    const std::size_t before = server.Requests().size();

    auto done = Download(*client_, options);

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(ReadFile(done->path), content);
    fs::remove(done->path);
    const auto requests = server.Requests();
    ASSERT_GT(requests.size(), before);
    for (std::size_t i = before; i < requests.size(); ++i) {
      const RecordedRequest& request = requests[i];
      SCOPED_TRACE(request.RequestLine());
      // The request for /moved goes to the first host and carries the cookie in every case. Every
      // other request goes to the moved-to host and expects the row's cookie.
      const bool moved = request.RequestLine().find(" /moved ") != std::string::npos;
      EXPECT_EQ(HeaderOf(request, "Cookie"), moved ? "session=abc" : c.cookie);
    }
  }
}

// A folder deeper than Windows' 260 characters takes its files as any other.
TEST_F(DownloadTest, AFolderWithALongPathTakesTheFile) {
  const std::string content = Pattern(200000, 23);
  FileServer server({.content = content, .cuts = {100000}});
  fs::path deep = folder_;
  // Six components of 60 characters put the path above 360 characters. The cut at 100000 makes the
  // engine also resume inside it.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 360u);
  DownloadOptions options = Options(server);
  options.folder = deep.string();

  auto done = Download(*client_, options);

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (deep / "data.bin").string());
  EXPECT_TRUE(ReadFile(done->path) == content);
}

// "name (1)" to "name (9999)": past that the file is not named, and the
// .part waits, whole, for a folder with room for its name.
TEST_F(DownloadTest, NumberingEndsAtItsBoundWithAnError) {
  const std::string content = Pattern(1000, 24);
  FileServer server({.content = content, .disposition = "attachment; filename=\"a.bin\""});
  std::ofstream(folder_ / "a.bin") << "taken";
  // a.bin and a (1).bin to a (9999).bin are all taken, as empty files.
  for (int n = 1; n <= 9999; ++n) std::ofstream(folder_ / ("a (" + std::to_string(n) + ").bin"));

  auto full = Download(*client_, Options(server));

  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().code, DownloadErrorCode::NoFreeName);
  EXPECT_NE(full.error().detail.find("a (9999).bin"), std::string::npos) << full.error().detail;
  // No GET is made: the name is settled before any body is fetched, and with none free the error
  // names the last one tried.
  EXPECT_TRUE(server.Gets().empty());

  fs::remove(folder_ / "a (1234).bin");
  // With a (1234).bin freed, the lowest free number is taken and a.bin is left untouched.
  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_EQ(done->path, (folder_ / "a (1234).bin").string());
  EXPECT_EQ(ReadFile(folder_ / "a.bin"), "taken");
}

}  // namespace
