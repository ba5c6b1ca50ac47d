// kavoro-cli: the window's job in a terminal. The captcha and the prompt go
// to the terminal, the messages to standard error; standard output carries
// only the addresses (or JSON), so that the program's output can feed
// another.

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/options.h"
#include "cli/terminal_picture.h"
#include "cli/terminal_text.h"
#include "inet/http_client.h"
#include "runtime/picture/picture.h"
#include "runtime/text/runtime_error.h"
#include "runtime/text/utf8.h"
#include "workflow/download.h"
#include "workflow/download_folder.h"
#include "workflow/download_text.h"
#include "workflow/error_reasons.h"
#include "workflow/folder_check.h"
#include "workflow/outcome_messages.h"
#include "workflow/service_hosts.h"
#include "workflow/service_session.h"
#include "workflow/session_download.h"

extern char** environ;

namespace kavoro::cli {

namespace {

// All of text; false when the descriptor fails.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A line read from fd, without its line break; nullopt at its end.
std::optional<std::string> ReadLine(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

// The bytes as they are, in place of what the file held; the system's
// reason when they cannot be written.
std::optional<std::string> WriteFile(const std::string& path, const Bytes& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  const bool written = WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const int error = errno;
  if (close(fd) != 0 && written) return std::strerror(errno);
  if (!written) return std::strerror(error);
  return std::nullopt;
}

// The size of the terminal on fd; none when fd is no terminal or says none.
std::optional<winsize> WindowSize(int fd) {
  winsize window{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0) return std::nullopt;
  return window;
}

// The controlling terminal, for the captcha and the prompt; standard error
// where there is none.
class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }

  void Write(std::string_view text) const { WriteAll(fd_ >= 0 ? fd_ : STDERR_FILENO, text); }

  TerminalSize Size() const {
    TerminalSize size;
    if (const auto window = WindowSize(fd_); window && window->ws_row > 0) {
      size = {window->ws_col, window->ws_row, window->ws_xpixel, window->ws_ypixel};
    }
    return size;
  }

  // A line typed on the terminal; nullopt at its end.
  std::optional<std::string> ReadLine() const { return kavoro::cli::ReadLine(fd_); }

 private:
  int fd_;
};

std::string Trim(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(start, end - start + 1));
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

struct Result {
  CliStatus status = kCliResolved;
  std::string address;
  std::string error;   // a key for scripts: "rejected", "page-without-address", "no-id" or the client's
  std::string reason;  // Chinese, for people
  std::string file;    // the downloaded file's path
};

Result NetworkFailure(const net::Error& error, std::string_view what) {
  return {kCliUnreachable, {}, std::string(net::CodeName(error.code)), std::string(what) + TerminalReasonText(error),
          {}};
}

// Where the codes come from: once from the command line, typed on the
// terminal, or a line of standard input for each captcha written to a file.
enum class CodeSource { Given, Terminal, StandardInput };

// A busy service's wait, on standard error as it begins.
void ShowBusyWait(const BusyWait& wait) { WriteAll(STDERR_FILENO, Utf8FromGbk(BusyWaitText(wait).View()) + "\n"); }

class Resolver {
 public:
  // `abilities`: what the terminal shows, found while the first captcha is
  // on its way (the drawing library's first call sets up its tables).
  Resolver(const Options& options, CodeSource source, const Terminal& terminal,
           std::shared_future<TerminalAbilities> abilities)
      : options_(options), source_(source), terminal_(terminal), abilities_(std::move(abilities)) {}

  // `prompt`: what each code is asked with.
  Result Resolve(ServiceSession& session, const std::string& id, const std::string& prompt) {
    const ServiceCall busyShown{.cancel = nullptr, .busy = ShowBusyWait};
    for (int attempt = 1; attempt <= options_.tries; ++attempt) {
      std::string code;
      for (;;) {
        auto captcha = session.RefreshCaptcha(busyShown);
        if (!captcha) return NetworkFailure(captcha.error(), "无法获取验证码：");
        if (auto unwritten = Show(*captcha)) return *unwritten;
        if (source_ == CodeSource::Given) {
          code = *options_.code;
          break;
        }
        terminal_.Write(prompt);
        if (source_ == CodeSource::Terminal) {
          const std::optional<std::string> typed = terminal_.ReadLine();
          if (!typed) return {kCliUsage, {}, "no-terminal", "终端已关闭，没有输入验证码", {}};
          code = Trim(*typed);
        } else {
          const std::optional<std::string> line = ReadLine(STDIN_FILENO);
          if (!line) return {kCliUsage, {}, "no-code", "标准输入已结束，没有读到验证码", {}};
          code = Trim(*line);
        }
        if (!code.empty() && code != "r" && code != "R") break;
      }
      const ResolutionOutcome outcome = session.ResolveDownloadAddress(Text(id), Text(code), busyShown);
      const CliOutcome told = CliOutcomeOf(outcome);
      if (told.status == kCliResolved) return {kCliResolved, outcome.detail.Str(), {}, {}, {}};
      // Only a refused code is worth another captcha, and only for a person.
      if (told.status != kCliRejected || source_ == CodeSource::Given) {
        return {told.status, {}, told.key, told.reason, {}};
      }
      terminal_.Write(told.reason + (attempt < options_.tries ? "，请重新输入。\n" : "。\n"));
    }
    const CliOutcome told = CliOutcomeOf({ResolutionKind::CodeRejected, Text(), std::nullopt});
    return {told.status, {}, told.key, told.reason + "，已试 " + std::to_string(options_.tries) + " 次", {}};
  }

 private:
  // A captcha that cannot be written to its file ends the ID: no one would
  // see what the code is read for.
  std::optional<Result> Show(const Bytes& captcha) const {
    if (options_.captchaFile) {
      if (const auto reason = WriteFile(*options_.captchaFile, captcha)) {
        return Result{kCliUsage, {}, "captcha-file", "无法写入验证码文件 " + *options_.captchaFile + "（" + *reason + "）",
                      {}};
      }
    }
    // Escape codes only for a terminal.
    if (!terminal_.Present()) return std::nullopt;
    const std::optional<Picture> picture = DecodePicture(captcha.data(), captcha.size(), kCaptchaLimits);
    if (!picture || picture->frames.empty()) {
      terminal_.Write("验证码图片无法显示（输入 r 换一张）\n");
      return std::nullopt;
    }
    const PictureFrame& frame = picture->frames.front();
    const TerminalSize size = terminal_.Size();
    terminal_.Write(DrawPicture(frame, abilities_.get(), size, ChooseCanvas(frame.width, frame.height, size), environ));
    return std::nullopt;
  }

  const Options& options_;
  const CodeSource source_;
  const Terminal& terminal_;
  const std::shared_future<TerminalAbilities> abilities_;
};

// Ctrl+C and SIGTERM, taken by a thread of their own: during a download
// they cancel it, so that its .part is kept and the user told where; at
// any other time they end the program as they would have. Made before any
// other thread, so that every thread inherits them blocked.
class Interruptions {
 public:
  Interruptions() {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, kStop}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~Interruptions() {
    pthread_kill(watcher_.native_handle(), kStop);
    watcher_.join();
  }
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  // The download to cancel; null once it has ended.
  void Guard(net::CancelToken* download) {
    std::lock_guard lock(mutex_);
    download_ = download;
  }

 private:
  // Sent by the destructor to the watcher alone.
  static constexpr int kStop = SIGUSR2;

  void Watch() {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0 || signal == kStop) return;
      std::lock_guard lock(mutex_);
      if (download_) {
        download_->Cancel();
        continue;
      }
      std::signal(signal, SIG_DFL);
      sigset_t taken;
      sigemptyset(&taken);
      sigaddset(&taken, signal);
      pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
      raise(signal);
    }
  }

  sigset_t signals_;
  std::mutex mutex_;
  net::CancelToken* download_ = nullptr;
  std::thread watcher_;
};

void WriteErr(std::string_view text) { WriteAll(STDERR_FILENO, text); }

// The project's GBK lines for the terminal: UTF-8, lines ending in "\n".
std::string TerminalLines(const Text& gbk) {
  std::string utf8 = Utf8FromGbk(gbk.View());
  std::erase(utf8, '\r');
  return utf8;
}

// A download's progress on standard error: on a terminal one line redrawn
// to fit its width (the engine calls at most ten times a second); else a
// plain line each time another tenth is done.
class ProgressLine {
 public:
  ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

  void Show(const DownloadProgress& progress) {
    const std::optional<int> percent = PercentDone(progress);
    const std::string text = TerminalLines(ProgressText(progress));
    if (!terminal_) {
      if (percent && *percent / 10 > tenths_) {
        tenths_ = *percent / 10;
        WriteErr(text + "\n");
      }
      return;
    }
    std::string line = text;
    if (percent) {
      constexpr int kBar = 20;
      const int filled = *percent * kBar / 100;
      line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
             std::string(static_cast<std::size_t>(kBar - filled), '-') + "] " + text;
    }
    // One column short of the width: a line that fills it would wrap
    // before the next redraw on some terminals.
    WriteErr("\r" + std::string(FitColumns(line, Columns() - 1)) + "\x1b[K");
    drawn_ = true;
  }

  // Leaves the redrawn line as it last was.
  void End() {
    if (drawn_) WriteErr("\n");
    drawn_ = false;
  }

 private:
  static int Columns() {
    const auto window = WindowSize(STDERR_FILENO);
    return window ? window->ws_col : 80;
  }

  const bool terminal_;
  int tenths_ = -1;
  bool drawn_ = false;
};

// Downloads a resolved address with the session that resolved it.
Result DownloadResolved(const ServiceSession& session, Result resolved, const std::string& folder,
                        Interruptions& interruptions) {
  WriteErr("下载 " + resolved.address + "\n");
  ProgressLine line;
  net::CancelToken cancel;
  interruptions.Guard(&cancel);
  const auto done = DownloadWithSession(
      session, resolved.address, folder, [&line](const DownloadProgress& progress) { line.Show(progress); }, cancel);
  interruptions.Guard(nullptr);
  line.End();
  if (done) {
    WriteErr("已保存：" + done->path + "（" + TerminalLines(SizeText(done->bytes)) + "）\n");
    resolved.file = done->path;
    return resolved;
  }
  const DownloadError& error = done.error();
  resolved.status = error.code == DownloadErrorCode::Cancelled ? kCliInterrupted : kCliDownloadFailed;
  resolved.error = std::string(DownloadErrorName(error.code));
  resolved.reason = TerminalLines(DownloadFailureText(error));
  if (error.code != DownloadErrorCode::Cancelled) resolved.reason = "下载失败：" + resolved.reason;
  if (!error.partPath.empty()) resolved.reason += "\n未完成的文件：" + error.partPath;
  return resolved;
}

std::vector<std::string> IdsToResolve(const Options& options) {
  std::vector<std::string> ids;
  for (const std::string& id : options.ids) {
    if (id != "-") {
      ids.push_back(id);
      continue;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
      std::string trimmed = Trim(line);
      if (!trimmed.empty()) ids.push_back(std::move(trimmed));
    }
  }
  return ids;
}

// Where the codes come from; none without a terminal, a file or a code.
std::optional<CodeSource> ChooseCodeSource(const Options& options, const Terminal& terminal) {
  if (options.code) return CodeSource::Given;
  // Even with a terminal: a script run from one gives its codes on
  // standard input, and must not wait on a person at the terminal.
  if (options.captchaFile) return CodeSource::StandardInput;
  if (terminal.Present()) return CodeSource::Terminal;
  return std::nullopt;
}

int Run(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  const Options options = ParseOptions(arguments, ServiceHost, ServiceWwwHost);
  switch (options.action) {
    case Options::Action::ShowHelp: std::cout << UsageText(ServiceHost, ServiceWwwHost); return kCliResolved;
    case Options::Action::ShowVersion: std::cout << "kavoro-cli " KAVORO_VERSION "\n"; return kCliResolved;
    case Options::Action::Refuse:
      std::cerr << "kavoro-cli: " << options.error << "\nTry 'kavoro-cli --help'.\n";
      return kCliUsage;
    case Options::Action::Run: break;
  }
  // Before any other thread.
  std::optional<Interruptions> interruptions;
  if (options.download) interruptions.emplace();
  const Terminal terminal;
  const std::optional<CodeSource> source = ChooseCodeSource(options, terminal);
  if (!source) {
    std::cerr << "kavoro-cli: 没有可以输入验证码的终端（/dev/tty）；脚本请用 --captcha-file 文件 "
                 "把验证码图片写给人看，再从标准输入读入验证码。\n"
                 "kavoro-cli: no terminal to ask for the code on; a script writes each captcha with "
                 "--captcha-file PATH for a person to read and gives the code on standard input.\n";
    return kCliUsage;
  }
  const std::string folder = !options.download || !options.downloadFolder.empty()
                                 ? options.downloadFolder
                                 : DefaultDownloadFolder(FolderEnvironmentOfProcess());
  // Before any captcha is spent on a file that could not be saved.
  if (options.download) {
    if (const auto refusal = CheckDownloadFolder(folder)) {
      std::cerr << "kavoro-cli: " << FolderRefusalText(folder, *refusal) << "\n";
      return kCliUsage;
    }
  }
  // The drawing library sets up its tables on its first drawing: a pixel
  // drawn here, while the first captcha is on its way, spares the captcha.
  std::shared_future<TerminalAbilities> abilities =
      std::async(terminal.Present() ? std::launch::async : std::launch::deferred, [] {
        const TerminalAbilities found = DetectTerminal(environ);
        DrawPicture(PictureFrame{1, 1, {0xFF000000u}, 0}, found, {}, {1, 1}, environ);
        return found;
      }).share();
  Resolver resolver(options, *source, terminal, abilities);
  const std::vector<std::string> ids = IdsToResolve(options);
  int status = kCliResolved;
  for (const std::string& id : ids) {
    // Without a terminal a script reads the prompt: a line of its own.
    const std::string prompt = (ids.size() > 1 ? id + " 的验证码：" : "验证码：") + (terminal.Present() ? "" : "\n");
    ServiceSession session(Text(options.serviceHost), Text(options.serviceWwwHost), net::MakeHttpClient);
    Result result = resolver.Resolve(session, id, prompt);
    // The address as soon as it is known, the download after it.
    if (!options.json && result.status == kCliResolved) std::cout << result.address << std::endl;
    if (options.download && result.status == kCliResolved) {
      result = DownloadResolved(session, std::move(result), folder, *interruptions);
    }
    if (options.json) {
      std::cout << "{\"id\":" << JsonString(id);
      if (!result.address.empty()) std::cout << ",\"address\":" << JsonString(result.address);
      if (!result.file.empty()) std::cout << ",\"file\":" << JsonString(result.file);
      if (result.status != kCliResolved) {
        std::cout << ",\"error\":" << JsonString(result.error) << ",\"reason\":" << JsonString(result.reason);
      }
      std::cout << "}" << std::endl;
    }
    if (result.status != kCliResolved) WriteErr(id + "：" + result.reason + "\n");
    status = std::max(status, static_cast<int>(result.status));
    if (result.status == kCliInterrupted) break;
  }
  return status;
}

}  // namespace

}  // namespace kavoro::cli

// A runtime error goes to standard error with its status, as the window's
// report box would tell it.
int main(int argc, char** argv) {
  int status = 0;
  const auto error = kavoro::CatchRuntimeError([&] { status = kavoro::cli::Run(argc, argv); });
  if (!error) return status;
  const std::string report = kavoro::Utf8FromGbk(error->Report().View());
  std::fwrite(report.data(), 1, report.size(), stderr);
  return kavoro::kRuntimeErrorStatus;
}
