// The whole program as main runs it, with the stand-in in a process of its
// own, and the process's threads counted through /proc: Linux's.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/start_program.h"
#include "inet/url.h"
#include "tests/support/scratch_folder.h"
#include "window_driver.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;

constexpr char kDownloadId[] = "aeea4f9608859d09";
constexpr char kWindow[] = "MainWindow";
constexpr char kIdBox[] = "编辑框3";
constexpr char kCodeBox[] = "编辑框1";
constexpr char kPicture[] = "图片框1";
constexpr char kResolve[] = "按钮1";
constexpr char kDownload[] = "按钮4";
constexpr char kCancel[] = "按钮5";
constexpr char kStatus[] = "标签5";

// The threads of this process, by id and name.
std::set<std::string> Threads() {
  std::set<std::string> threads;
  for (const auto &entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    threads.insert(entry.path().filename().string() + " " + name);
  }
  return threads;
}

// The stand-in in a process of its own, so that its threads are not counted
// among the program's; its log of requests is read back.
class StandinProcess {
public:
  explicit StandinProcess(const std::vector<std::string> &options) {
    std::vector<std::string> command = {KAVORO_STANDIN, "--port", "0"};
    command.insert(command.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &argument : command)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~StandinProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(log_);
  }
  std::string Log() const { return FileContents(log_); }
  // The port it listens on, once it says so; 0 when it does not.
  int Port(WindowDriver &waiter) const {
    const std::string said = "listening on 127.0.0.1:";
    waiter.WaitFor([&] { return Log().find(said) != std::string::npos; }, 30s);
    const std::string log = Log();
    const auto at = log.find(said);
    return at == std::string::npos ? 0
                                   : std::atoi(log.c_str() + at + said.size());
  }

private:
  static std::string FileContents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  std::string log_ = std::filesystem::temp_directory_path() /
                     ("kavoro-standin-" + std::to_string(getpid()) + ".log");
  pid_t pid_ = -1;
};

// The code of the captcha the stand-in drew last.
std::string CurrentCode(int port) {
  auto client = net::MakeHttpClient({});
  net::Request request;
  request.url = *net::ReadUrl("http://127.0.0.1:" + std::to_string(port) +
                              "/standin/code");
  auto answer = (*client)->Send(request);
  return answer ? answer->body : std::string();
}

// The whole program as main runs it: closing the window while a resolution
// waits on the service and a download stalls stops both, joins every thread
// the program started, and returns 0.
TEST(RunProgram,
     ClosingWhileAResolutionAndADownloadRunReturns0WithNoThreadLeft) {
  // Each verification held this long; the download stalls after 256 KiB.
  const int holdMs = 3000;
  StandinProcess standin({"--hold-verification", std::to_string(holdMs),
                          "--cut-after", "262144", "--stall", "--cuts",
                          "1000"});
  WindowBackend &backend = TestBackend();
  const int port = standin.Port(*DriveWindow(kWindow));
  ASSERT_GT(port, 0) << standin.Log();
  const ScratchFolder folder;
  const auto posts = [&] {
    const std::string log = standin.Log();
    std::size_t count = 0;
    for (auto at = log.find(" POST /downcode.php"); at != std::string::npos;
         at = log.find(" POST /downcode.php", at + 1)) {
      ++count;
    }
    return count;
  };
  std::chrono::steady_clock::time_point closed;
  bool played = false;

  // A thread checker starts a thread of its own with the process's first
  // other thread: started here, it is not the program's.
  std::thread([] {}).join();
  const std::set<std::string> before = Threads();
  // Runs once the program's loop runs.
  backend.Post([&] {
    auto window = DriveWindow(kWindow);
    const auto resolve = [&] {
      window->Press(kPicture);
      ASSERT_TRUE(window->WaitFor(
          [&] { return window->ShownFrame(kPicture).has_value(); }));
      window->Paste(kIdBox, kDownloadId);
      window->Paste(kCodeBox, CurrentCode(port));
      window->Click(kResolve);
    };
    const auto play = [&] {
      resolve();
      ASSERT_TRUE(
          window->WaitFor([&] { return window->IsEnabled(kDownload); }));
      window->Click(kDownload);
      ASSERT_TRUE(window->WaitFor([&] {
        return window->Text(kStatus).find(" / ") != std::string::npos;
      }));
      resolve();
      ASSERT_TRUE(window->WaitFor([&] { return posts() == 2; }));
      played = true;
    };
    play();
    // Closed whatever happened, so that the program ends; a download under
    // way makes the closing ask.
    if (window->IsVisible(kCancel) && window->IsEnabled(kCancel)) {
      window->WhenMessageBoxShows([](const ShownMessageBox &) {
        return MessageBoxAction{.button = MessageButton::Yes};
      });
    }
    closed = std::chrono::steady_clock::now();
    window->Close();
  });
  const int status = RunProgram(
      backend, {.serviceHost = Text("127.0.0.1:" + std::to_string(port)),
                .serviceWwwHost = Text("127.0.0.1:" + std::to_string(port)),
                .downloadFolder = folder.Path(),
                .makeClient = net::MakeHttpClient});
  const auto returned = std::chrono::steady_clock::now();
  const std::set<std::string> after = Threads();

  ASSERT_TRUE(played);
  EXPECT_EQ(status, 0);
  const auto closing =
      std::chrono::duration_cast<std::chrono::milliseconds>(returned - closed);
  RecordProperty("close_to_return_ms", std::to_string(closing.count()));
  EXPECT_LT(closing.count(), holdMs / 2)
      << "the held verification was waited for";
  std::vector<std::string> left;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(left));
  EXPECT_THAT(left, IsEmpty()) << "threads the program started still run";
  bool partKept = false;
  for (const auto &entry : std::filesystem::directory_iterator(folder.Path())) {
    partKept |= entry.path().extension() == ".part";
  }
  EXPECT_TRUE(partKept);
}

} // namespace
