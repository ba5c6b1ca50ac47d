// kavoro-cli: the window's job in a terminal. The captcha, the prompt and
// the messages go to the terminal; standard output carries only the
// addresses (or JSON), so that the program's output can feed another.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/terminal_picture.h"
#include "cli/terminal_text.h"
#include "inet/http_client.h"
#include "runtime/picture/picture.h"
#include "workflow/error_reasons.h"
#include "workflow/service_hosts.h"
#include "workflow/service_session.h"

extern char** environ;

namespace kavoro::cli {

namespace {

enum Status { kResolved = 0, kRejected = 1, kUsage = 2, kUnreachable = 3, kNoAddress = 4 };

// A captcha larger than this is an attack, not a captcha.
constexpr PictureLimits kCaptchaLimits{4096, 16LL * 1024 * 1024};

// The controlling terminal, for the captcha, the prompt and the messages;
// standard error where there is none.
class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }

  void Write(std::string_view text) const {
    const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    while (!text.empty()) {
      const ssize_t written = write(fd, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  TerminalSize Size() const {
    TerminalSize size;
    winsize window{};
    if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
      size = {window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel};
    }
    return size;
  }

  // A line typed on the terminal, without its line break; nullopt at its end.
  std::optional<std::string> ReadLine() const {
    std::string line;
    char c = 0;
    for (;;) {
      const ssize_t got = read(fd_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return line.empty() ? std::nullopt : std::optional(line);
      if (c == '\n') return line;
      if (c != '\r') line += c;
    }
  }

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
  Status status = kResolved;
  std::string address;
  std::string error;   // a code for scripts: "rejected", "page-without-address", "no-id" or the client's
  std::string reason;  // Chinese, for people
};

Result NetworkFailure(const net::Error& error, std::string_view what) {
  std::string reason = std::string(what) + Utf8FromGbk(ShortReason(error.code).View());
  if (!error.detail.empty()) reason += "（" + error.detail + "）";
  return {kUnreachable, {}, std::string(net::CodeName(error.code)), reason};
}

class Resolver {
 public:
  // `abilities`: what the terminal shows, found while the first captcha is
  // on its way (the drawing library's first call sets up its tables).
  Resolver(const Options& options, const Terminal& terminal, std::shared_future<TerminalAbilities> abilities)
      : options_(options), terminal_(terminal), abilities_(std::move(abilities)) {}

  Result Resolve(const std::string& id) {
    ServiceSession session(Text(options_.serviceHost), Text(options_.serviceWwwHost), net::MakeHttpClient);
    std::optional<std::string> given = options_.code;
    for (int attempt = 1; attempt <= options_.tries; ++attempt) {
      std::string code;
      for (;;) {
        auto captcha = session.RefreshCaptcha();
        if (!captcha) return NetworkFailure(captcha.error(), "无法获取验证码：");
        Show(*captcha);
        if (given) {
          code = *given;
          break;
        }
        terminal_.Write("验证码：");
        const std::optional<std::string> typed = terminal_.ReadLine();
        if (!typed) return {kUsage, {}, "no-terminal", "终端已关闭，没有输入验证码"};
        code = Trim(*typed);
        if (!code.empty() && code != "r" && code != "R") break;
      }
      const ResolutionOutcome outcome = session.ResolveDownloadAddress(Text(id), Text(code));
      switch (outcome.kind) {
        case ResolutionKind::Address: return {kResolved, outcome.detail.Str(), {}, {}};
        case ResolutionKind::NoDownloadId: return {kUsage, {}, "no-id", "没有下载 ID"};
        case ResolutionKind::NoCaptchaCode:
        case ResolutionKind::CodeRejected:
          if (given) return {kRejected, {}, "rejected", "验证码错误"};
          terminal_.Write(attempt < options_.tries ? "验证码错误，请重新输入。\n" : "验证码错误。\n");
          break;
        case ResolutionKind::PageWithoutAddress:
          return {kNoAddress, {}, "page-without-address", "下载页面中没有下载地址"};
        case ResolutionKind::Unreachable:
          return NetworkFailure(outcome.error.value_or(net::Error{}), "无法验证：");
        case ResolutionKind::PageFailed:
          return NetworkFailure(outcome.error.value_or(net::Error{}), "验证码已接受，但无法获取下载页面：");
      }
    }
    return {kRejected, {}, "rejected", "验证码错误，已试 " + std::to_string(options_.tries) + " 次"};
  }

 private:
  void Show(const Bytes& captcha) const {
    if (options_.captchaFile) {
      std::ofstream file(*options_.captchaFile, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(captcha.data()), static_cast<std::streamsize>(captcha.size()));
      if (!file) terminal_.Write("无法写入验证码文件 " + *options_.captchaFile + "\n");
    }
    // Escape codes only for a terminal.
    if (!terminal_.Present()) return;
    const std::optional<Picture> picture = DecodePicture(captcha.data(), captcha.size(), kCaptchaLimits);
    if (!picture || picture->frames.empty()) {
      terminal_.Write("验证码图片无法显示（输入 r 换一张）\n");
      return;
    }
    const PictureFrame& frame = picture->frames.front();
    const TerminalSize size = terminal_.Size();
    terminal_.Write(DrawPicture(frame, abilities_.get(), size, ChooseCanvas(frame.width, frame.height, size), environ));
  }

  const Options& options_;
  const Terminal& terminal_;
  const std::shared_future<TerminalAbilities> abilities_;
};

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

int Run(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  const Options options = ParseOptions(arguments, ServiceHost, ServiceWwwHost);
  switch (options.action) {
    case Options::Action::ShowHelp: std::cout << UsageText(ServiceHost, ServiceWwwHost); return kResolved;
    case Options::Action::ShowVersion: std::cout << "kavoro-cli " KAVORO_VERSION "\n"; return kResolved;
    case Options::Action::Refuse:
      std::cerr << "kavoro-cli: " << options.error << "\nTry 'kavoro-cli --help'.\n";
      return kUsage;
    case Options::Action::Run: break;
  }
  const Terminal terminal;
  if (!terminal.Present() && !options.code) {
    std::cerr << "kavoro-cli: 没有可以输入验证码的终端（/dev/tty）；脚本请用 --code 给出验证码。\n"
                 "kavoro-cli: no terminal to ask for the code on; scripts give it with --code.\n";
    return kUsage;
  }
  // The drawing library sets up its tables on its first drawing: a pixel
  // drawn here, while the first captcha is on its way, spares the captcha.
  std::shared_future<TerminalAbilities> abilities =
      std::async(terminal.Present() ? std::launch::async : std::launch::deferred, [] {
        const TerminalAbilities found = DetectTerminal(environ);
        DrawPicture(PictureFrame{1, 1, {0xFF000000u}, 0}, found, {}, {1, 1}, environ);
        return found;
      }).share();
  Resolver resolver(options, terminal, abilities);
  int status = kResolved;
  for (const std::string& id : IdsToResolve(options)) {
    const Result result = resolver.Resolve(id);
    if (options.json) {
      std::cout << "{\"id\":" << JsonString(id);
      if (result.status == kResolved) {
        std::cout << ",\"address\":" << JsonString(result.address);
      } else {
        std::cout << ",\"error\":" << JsonString(result.error) << ",\"reason\":" << JsonString(result.reason);
      }
      std::cout << "}\n";
    } else if (result.status == kResolved) {
      std::cout << result.address << "\n";
    }
    std::cout.flush();
    if (result.status != kResolved) terminal.Write(id + "：" + result.reason + "\n");
    status = std::max(status, static_cast<int>(result.status));
  }
  return status;
}

}  // namespace

}  // namespace kavoro::cli

int main(int argc, char** argv) { return kavoro::cli::Run(argc, argv); }
