// A download started from the session that resolved its address, as both
// programs start one, against the stand-in in this process.

#include "workflow/session_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_folder.h"
#include "tools/standin/standin_server.h"

using namespace kavoro;

namespace {

// Each case gets a fresh scratch folder, whose path folder_ reads from scratch_, which is declared
// first and so is built first. The first case resolves an address from the in-process Standin with
// a ServiceSession and downloads it with that session. It then checks the saved bytes, the
// progress reports and the cookie that each file request sent. The second case gives the session a
// client factory that always fails, and checks how that error is reported and that nothing was
// written.
class SessionDownloadTest : public testing::Test {
 protected:
  const ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
};

TEST_F(SessionDownloadTest, TheFileComesWithTheCookiesOfTheSessionThatResolvedIt) {
  Standin standin;
  StandinBehaviour small;
  small.fileBytes = 100000;
  standin.SetBehaviour(small);
  const std::string host = "127.0.0.1:" + std::to_string(standin.Port());
  ServiceSession session{Text(host), Text(host), net::MakeHttpClient};
  ASSERT_TRUE(session.RefreshCaptcha());
  const ResolutionOutcome outcome = session.ResolveDownloadAddress("aeea4f9608859d09", Text(standin.CurrentCode()));
  ASSERT_EQ(outcome.kind, ResolutionKind::Address);

  int reports = 0;
  net::CancelToken cancel;
  const auto done = DownloadWithSession(
      session, outcome.detail.Str(), folder_, [&reports](const DownloadProgress&) { ++reports; }, cancel);

  ASSERT_TRUE(done) << done.error().detail;
  EXPECT_EQ(done->path, (std::filesystem::path(folder_) / "file.bin").string());
  std::ifstream file(done->path, std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(saved.size(), small.fileBytes);
  // Asserting byte by byte stops at the first mismatch and names its offset, rather than dumping
  // two 100000-byte strings.
  for (std::size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], StandinFileByte(1, i)) << "byte " << i;
  EXPECT_GE(reports, 1);
  // The jar is read after the download, so the comparison below checks that each file request
  // carried the session value the jar ends with.
  const std::string jarSession = SessionInCookies(session.CookieJar().View());
  ASSERT_FALSE(jarSession.empty());
  bool fileAsked = false;
  for (const StandinRequest& request : standin.Requests()) {
    // The log also holds the captcha and resolution requests, which are not part of this check.
    if (!request.target.starts_with("/download/")) continue;
    fileAsked = true;
    EXPECT_EQ(SessionInCookies(request.Header("Cookie").value_or("")), jarSession) << request.method;
  }
  // Without this, a log with no file request would let the loop above pass without checking
  // anything.
  EXPECT_TRUE(fileAsked);
}

TEST_F(SessionDownloadTest, AClientThatCannotBeMadeIsANetworkFailureWithItsCode) {
  // The factory fails on every call, so DownloadWithSession never gets a client to send with.
  ServiceSession session("kavoro.test", "www.kavoro.test", [](net::ClientSettings) {
    return std::expected<std::unique_ptr<net::HttpClient>, net::Error>(
        std::unexpected(net::Error{net::ErrorCode::NetworkMissing, "no module here", {}}));
  });
  net::CancelToken cancel;
  const auto done = DownloadWithSession(session, "http://kavoro.test/f.bin", folder_, nullptr, cancel);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, DownloadErrorCode::Network);
  EXPECT_EQ(done.error().netCode, net::ErrorCode::NetworkMissing);
  EXPECT_EQ(done.error().detail, "no module here");
  // Failing before any request must leave neither a finished file nor a part file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
