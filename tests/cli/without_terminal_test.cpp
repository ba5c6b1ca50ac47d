// kavoro-cli run as a script runs it, with no terminal at all (a session of
// its own): the captcha written to a file and the code read from standard
// input, and the download folder checked before any captcha is spent.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tools/standin/standin_server.h"

extern char** environ;

using namespace kavoro;

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& sought) {
  std::size_t count = 0;
  for (std::size_t at = text.find(sought); at != std::string::npos; at = text.find(sought, at + sought.size())) {
    ++count;
  }
  return count;
}

// kavoro-cli in a session of its own, so that it has no terminal; its
// standard input, output and error are pipes of the test's.
class CliProcess {
 public:
  explicit CliProcess(std::vector<std::string> args) {
    args.insert(args.begin(), KAVORO_CLI);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~CliProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {in_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Reads standard error until `text` has appeared `times` times in all;
  // false if the program closed it first.
  bool WaitForError(const std::string& text, std::size_t times = 1) {
    while (Count(err_text_, text) < times) {
      if (!ReadSome(err_, err_text_)) return false;
    }
    return true;
  }

  void WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void CloseInput() {
    close(in_);
    in_ = -1;
  }

  // Ends the input, reads both outputs to their ends and reaps the program.
  int Wait() {
    if (in_ >= 0) CloseInput();
    while (ReadSome(out_, out_text_)) {
    }
    while (ReadSome(err_, err_text_)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Out() const { return out_text_; }
  const std::string& Err() const { return err_text_; }

 private:
  // One read's worth; false at the end. A program stuck for a minute is a
  // failure of the test, not a wait for something to happen.
  static bool ReadSome(int fd, std::string& into) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 60000) != 1) return false;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string out_text_, err_text_;
};

class CliWithoutTerminal : public testing::Test {
 protected:
  std::vector<std::string> Hosts() const {
    const std::string host = "127.0.0.1:" + std::to_string(standin_.Port());
    return {"--service-host", host, "--service-www-host", host};
  }

  std::size_t CaptchasServed() const {
    std::size_t served = 0;
    for (const StandinRequest& request : standin_.Requests()) {
      served += request.method == "GET" && request.target == "/downcode.php";
    }
    return served;
  }

  // The sessions whose codes were sent, in order.
  std::vector<std::string> VerifiedSessions() const {
    std::vector<std::string> sessions;
    for (const StandinRequest& request : standin_.Requests()) {
      if (request.method == "POST") sessions.push_back(SessionInCookies(request.Header("Cookie").value_or("")));
    }
    return sessions;
  }

  Standin standin_;
  const ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
};

// What the person behind the script answers to each captcha.
enum class Answer { RightCode, WrongCode, AnotherPicture };

TEST_F(CliWithoutTerminal, CaptchaFileTakesItsCodeFromStandardInput) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    bool inputEnds;  // standard input ends after the answers
    std::size_t captchas;
    int status;
    const char* inError;
  };
  const Case cases[] = {
      {"the right code", {Answer::RightCode}, false, 1, 0, nullptr},
      {"a wrong code, then the right one", {Answer::WrongCode, Answer::RightCode}, false, 2, 0,
       "验证码错误，请重新输入。"},
      {"another picture, then the right code", {Answer::AnotherPicture, Answer::RightCode}, false, 2, 0, nullptr},
      {"no line at all", {}, true, 1, 2, "abc123：标准输入已结束，没有读到验证码"},
      {"wrong codes until the tries run out", {Answer::WrongCode, Answer::WrongCode}, false, 2, 1,
       "abc123：验证码错误，已试 2 次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin_.ClearRequests();
    const std::string captchaFile = folder_ + "/captcha.png";
    std::vector<std::string> args = Hosts();
    for (const char* arg : {"--tries", "2", "--captcha-file"}) args.emplace_back(arg);
    args.push_back(captchaFile);
    args.emplace_back("abc123");
    CliProcess cli(args);
    ASSERT_TRUE(cli.Started());
    std::vector<std::string> captchasSent;  // the file as it was when each code was sent
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      // The prompt is a line of its own once the picture is in the file.
      ASSERT_TRUE(cli.WaitForError("验证码：\n", i + 1)) << cli.Err();
      switch (c.answers[i]) {
        case Answer::RightCode:
          captchasSent.push_back(ReadWholeFile(captchaFile));
          cli.WriteLine(standin_.CurrentCode());
          break;
        case Answer::WrongCode:
          captchasSent.push_back(ReadWholeFile(captchaFile));
          cli.WriteLine("WRONG");
          break;
        case Answer::AnotherPicture: cli.WriteLine("r"); break;
      }
    }
    if (c.inputEnds) {
      ASSERT_TRUE(cli.WaitForError("验证码：\n")) << cli.Err();
    }
    const int status = cli.Wait();
    EXPECT_EQ(status, c.status) << cli.Err();
    EXPECT_EQ(CaptchasServed(), c.captchas);
    if (c.status == 0) {
      EXPECT_EQ(cli.Out(), "http://127.0.0.1:" + std::to_string(standin_.Port()) + "/download/abc123/file.bin\n");
    } else {
      EXPECT_EQ(cli.Out(), "");
    }
    if (c.inError) {
      EXPECT_NE(cli.Err().find(c.inError), std::string::npos) << cli.Err();
    }
    // Each picture whose code went out is the one that session was served,
    // byte for byte.
    const std::vector<std::string> sessions = VerifiedSessions();
    ASSERT_EQ(sessions.size(), captchasSent.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      ASSERT_FALSE(captchasSent[i].empty());
      EXPECT_EQ(captchasSent[i], standin_.CaptchaOf(sessions[i])) << "captcha " << i + 1;
    }
  }
}

TEST_F(CliWithoutTerminal, WithSeveralIdsThePromptNamesEach) {
  std::vector<std::string> args = Hosts();
  args.emplace_back("--captcha-file");
  args.push_back(folder_ + "/captcha.png");
  args.emplace_back("first1");
  args.emplace_back("second2");
  CliProcess cli(args);
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(cli.WaitForError("first1 的验证码：\n")) << cli.Err();
  cli.WriteLine(standin_.CurrentCode());
  ASSERT_TRUE(cli.WaitForError("second2 的验证码：\n")) << cli.Err();
  cli.WriteLine(standin_.CurrentCode());
  EXPECT_EQ(cli.Wait(), 0) << cli.Err();
  const std::string base = "http://127.0.0.1:" + std::to_string(standin_.Port()) + "/download/";
  EXPECT_EQ(cli.Out(), base + "first1/file.bin\n" + base + "second2/file.bin\n");
}

// A folder that cannot take the file is refused before a captcha is
// fetched; so is a captcha file that cannot be written, once the first
// captcha has come.
TEST_F(CliWithoutTerminal, AFolderOrCaptchaFileThatCannotBeWrittenEndsWithStatus2) {
  const std::string file = folder_ + "/a-file";
  std::ofstream(file) << "not a folder";
  struct Case {
    std::vector<std::string> args;
    std::size_t captchas;
    std::string inError;
  };
  const Case cases[] = {
      {{"--code", "ABCD", "--download=" + folder_ + "/missing", "abc123"},
       0,
       "kavoro-cli: the download folder '" + folder_ + "/missing' does not exist\n"},
      {{"--code", "ABCD", "--download=" + file, "abc123"}, 0, "'" + file + "' is not a folder"},
      {{"--captcha-file", folder_ + "/missing/captcha.png", "--download=" + folder_, "abc123"},
       1,
       "abc123：无法写入验证码文件 " + folder_ + "/missing/captcha.png（No such file or directory）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    standin_.ClearRequests();
    std::vector<std::string> args = Hosts();
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliProcess cli(args);
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(), 2);
    EXPECT_NE(cli.Err().find(c.inError), std::string::npos) << cli.Err();
    EXPECT_EQ(CaptchasServed(), c.captchas);
    EXPECT_EQ(cli.Out(), "");
  }
}

}  // namespace
