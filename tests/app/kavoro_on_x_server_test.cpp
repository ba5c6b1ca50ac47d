// The program itself on a real X server: its window appears with the Chinese
// texts drawn as glyphs, it stays alive while the service holds its answer,
// closing it ends the process with status 0, and closing it during a stalled
// download asks first and then ends at once.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tools/standin/standin_server.h"
#include "x_session.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;

// The dark pixels of one character cell, as a set of positions.
using Ink = std::set<std::pair<int, int>>;

// Splits the dark pixels inside `area` into `count` equal cells across the
// inked width. Rows that are dark all across (an underline) are left out.
std::vector<Ink> CharacterCells(const QImage& image, QRect area, int count) {
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  std::vector<int> rows;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    int inked = 0;
    for (int x = area.left(); x <= area.right(); ++x) inked += dark(x, y);
    if (inked > 0 && inked < area.width() / 2) rows.push_back(y);
  }
  int left = area.right(), right = area.left();
  for (int y : rows) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (dark(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  std::vector<Ink> cells(static_cast<std::size_t>(count));
  if (right <= left) return cells;
  const double width = double(right - left + 1) / count;
  for (int y : rows) {
    for (int x = left; x <= right; ++x) {
      if (!dark(x, y)) continue;
      const auto cell = std::min(count - 1, int((x - left) / width));
      cells[static_cast<std::size_t>(cell)].insert({int(x - left - cell * width), y});
    }
  }
  return cells;
}

// A font without the characters draws the same empty box for each; real
// glyphs differ from one character to the next.
::testing::AssertionResult HoldsDistinctGlyphs(const QImage& image, QRect area, int count) {
  const std::vector<Ink> cells = CharacterCells(image, area, count);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].size() < 8) return ::testing::AssertionFailure() << "character " << i << " has no ink";
    for (std::size_t j = 0; j < i; ++j) {
      if (cells[i] == cells[j]) return ::testing::AssertionFailure() << "characters " << j << " and " << i << " alike";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(KavoroOnAnXServer, ShowsItsWindowWithChineseGlyphsAndEndsWith0WhenClosed) {
  auto session = XSession::Start();
  ASSERT_TRUE(session) << "Xvfb did not start";
  const pid_t program = session->Launch({KAVORO_PROGRAM});
  ASSERT_GT(program, 0);
  const auto window = session->FindWindow("kavoro取下载地址", 30s);
  ASSERT_TRUE(window) << "no window titled kavoro取下载地址";

  // Without a window manager there is no frame: the client area alone.
  const std::string command = "import -display " + session->Display() + " -window " + std::to_string(*window) +
                              " " + KAVORO_SCREENSHOT;
  QImage shot;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(100ms);
    if (std::system(command.c_str()) != 0 || !shot.load(KAVORO_SCREENSHOT)) continue;
    if (HoldsDistinctGlyphs(shot, QRect(16, 128, 192, 40).adjusted(6, 6, -6, -6), 6)) break;
  }
  ASSERT_EQ(shot.size(), QSize(314, 368));
  EXPECT_TRUE(HoldsDistinctGlyphs(shot, QRect(16, 128, 192, 40).adjusted(6, 6, -6, -6), 6)) << "获取下载地址";
  EXPECT_TRUE(HoldsDistinctGlyphs(shot, QRect(20, 99, 68, 19), 5)) << "刷新验证码";
  EXPECT_TRUE(HoldsDistinctGlyphs(shot, QRect(80, 40, 60, 16), 5)) << "什么是下载";

  session->CloseWindow(*window);
  EXPECT_EQ(WaitForExit(program, 30s), 0);
}

// Whether the verification has reached the stand-in.
int RunCommand(const std::string& command) { return std::system(command.c_str()); }

// xdotool on the session's display, and at points of one window.
struct Pointer {
  Pointer(const XSession& session, std::uint32_t window)
      : xdotool("DISPLAY=" + session.Display() + " xdotool "),
        at(xdotool + "mousemove --window " + std::to_string(window) + " ") {}
  std::string xdotool;
  std::string at;
};

// Clicks into the ID box (whose focus fetches a captcha), types the ID and
// the code the stand-in shows, and clicks the button.
void ResolveAsAPersonWould(const Pointer& pointer, const Standin& standin) {
  ASSERT_EQ(RunCommand(pointer.at + "128 22 click 1"), 0);
  for (int i = 0; i < 100 && standin.CurrentCode().empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_NE(standin.CurrentCode(), "") << "the focus fetched a captcha";
  ASSERT_EQ(RunCommand(pointer.xdotool + "type --delay 20 aeea4f9608859d09"), 0);
  ASSERT_EQ(RunCommand(pointer.at + "160 79 click 1"), 0);
  ASSERT_EQ(RunCommand(pointer.xdotool + "type --delay 20 " + standin.CurrentCode()), 0);
  ASSERT_EQ(RunCommand(pointer.at + "112 148 click 1"), 0);
}

bool VerificationArrived(const Standin& standin) {
  for (const StandinRequest& request : standin.Requests()) {
    if (request.method == "POST") return true;
  }
  return false;
}

TEST(KavoroOnAnXServer, WhileTheServiceHoldsTheVerificationTheWindowLivesAndClosesAtOnce) {
  Standin standin;
  StandinBehaviour holding;
  holding.verificationDelayMilliseconds = 10000;
  standin.SetBehaviour(holding);
  const std::string port = std::to_string(standin.Port());
  auto session = XSession::Start();
  ASSERT_TRUE(session) << "Xvfb did not start";
  const pid_t program = session->Launch(
      {KAVORO_PROGRAM, "--service-host", "127.0.0.1:" + port, "--service-www-host", "localhost:" + port});
  ASSERT_GT(program, 0);
  const auto window = session->FindWindow("kavoro取下载地址", 30s);
  ASSERT_TRUE(window);
  const Pointer pointer(*session, *window);
  ASSERT_NO_FATAL_FAILURE(ResolveAsAPersonWould(pointer, standin));
  for (int i = 0; i < 100 && !VerificationArrived(standin); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(VerificationArrived(standin));
  const auto heldSince = std::chrono::steady_clock::now();

  // The event loop answers a window manager's ping at once, time and again.
  std::chrono::microseconds slowest{0};
  for (int i = 0; i < 10; ++i) {
    const auto answered = session->PingWindow(*window, 2s);
    ASSERT_TRUE(answered) << "ping " << i << " went unanswered";
    slowest = std::max(slowest, *answered);
    std::this_thread::sleep_for(100ms);
  }
  RecordProperty("slowest_ping_us", std::to_string(slowest.count()));
  EXPECT_LT(slowest, 100ms) << "slowest answer " << slowest.count() << " us";

  // Unmapped and mapped again, the window has lost its pixels: only a window
  // that repaints shows its glyphs again.
  const std::string id = std::to_string(*window);
  ASSERT_EQ(RunCommand(pointer.xdotool + "windowunmap --sync " + id + " windowmap --sync " + id), 0);
  const std::string screenshot =
      "import -display " + session->Display() + " -window " + id + " " + KAVORO_BUSY_SCREENSHOT;
  const QRect button = QRect(16, 128, 192, 40).adjusted(6, 6, -6, -6);
  QImage shot;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(100ms);
    if (RunCommand(screenshot) == 0 && shot.load(KAVORO_BUSY_SCREENSHOT) && HoldsDistinctGlyphs(shot, button, 6)) break;
  }
  EXPECT_TRUE(HoldsDistinctGlyphs(shot, button, 6)) << "获取下载地址 drawn again";
  ASSERT_LT(std::chrono::steady_clock::now() - heldSince, 8s) << "all of this happened during the hold";

  session->CloseWindow(*window);
  EXPECT_EQ(WaitForExit(program, 2s), 0);
}

// The .part in the folder, once it holds something; empty when none does.
std::filesystem::path PartHoldingBytes(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".part" && entry.file_size() > 0) return entry.path();
  }
  return {};
}

TEST(KavoroOnAnXServer, ClosingDuringAStalledDownloadAsksAndYesEndsTheProgramAtOnceKeepingThePart) {
  Standin standin;
  StandinBehaviour stalling;
  stalling.cutAfterBytes = 256 * 1024;
  stalling.stallAtCut = true;
  standin.SetBehaviour(stalling);
  const std::string port = std::to_string(standin.Port());
  char folderName[] = "/tmp/kavoro-downloads.XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder = folderName;
  auto session = XSession::Start();
  ASSERT_TRUE(session) << "Xvfb did not start";
  const pid_t program = session->Launch({KAVORO_PROGRAM, "--service-host", "127.0.0.1:" + port, "--service-www-host",
                                         "localhost:" + port, "--download-dir", folder.string()});
  ASSERT_GT(program, 0);
  const auto window = session->FindWindow("kavoro取下载地址", 30s);
  ASSERT_TRUE(window);
  const Pointer pointer(*session, *window);
  ASSERT_NO_FATAL_FAILURE(ResolveAsAPersonWould(pointer, standin));
  // 下载 takes the click once the address is there.
  std::filesystem::path part;
  for (int i = 0; i < 100 && part.empty(); ++i) {
    if (i % 10 == 0) {
      ASSERT_EQ(RunCommand(pointer.at + "272 242 click 1"), 0);
    }
    std::this_thread::sleep_for(100ms);
    part = PartHoldingBytes(folder);
  }
  ASSERT_FALSE(part.empty()) << "the download did not start";

  session->CloseWindow(*window);
  const auto question = session->FindWindow("信息：", 30s);
  ASSERT_TRUE(question) << "closing during a download did not ask";
  // 是, the default button.
  ASSERT_EQ(RunCommand(pointer.xdotool + "key Return"), 0);
  // Well inside the idle limit (30 s) after which the stalled transfer would
  // end on its own: the cancel woke it.
  EXPECT_EQ(WaitForExit(program, 15s), 0);
  EXPECT_TRUE(std::filesystem::exists(part)) << "the .part is kept";
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.insert(entry.path().filename());
  const std::string name = part.filename();
  EXPECT_EQ(files, (std::set<std::string>{name, name + ".resume"})) << "nothing but the .part and its sidecar";
  std::filesystem::remove_all(folder);
}

}  // namespace
