// kavoro-request: HttpRequest calls from the command line, one per URL, for
// trying the request routine against a server by hand.

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_items.h"
#include "http/http_request.h"
#include "workflow/download.h"

namespace kavoro {

namespace {

// Parses the options into one set of settings, builds a single HttpClient from them, and then
// handles every URL in order with that client. With --download-dir each URL goes through Download
// and any failure gives exit status 1. Otherwise each URL goes through HttpRequest, and a failed
// exchange is only printed. The optional cookie text is passed by reference to every Request call,
// so what one answer leaves in it goes out with the next URL. Usage errors return 2, and a client
// that cannot be built returns 1.
constexpr char kUsage[] =
    "usage: kavoro-request [--post TEXT] [--cookies TEXT] [--headers TEXT] [--no-redirect]\n"
    "                      [--proxy HOST:PORT] [--max-bytes N] [--timeout MS] URL [URL...]\n"
    "       kavoro-request --download-dir DIR [--cookies TEXT] [--timeout MS] URL [URL...]\n"
    "Requests each URL in turn, with the same options, over the connections\n"
    "kept open from the requests before. For each, writes the body to stdout and\n"
    "the routine's outputs to stderr, then \"error: REASON\" when the exchange\n"
    "failed. The cookies of --cookies, merged with those each answer sets, go\n"
    "with the next request. In --headers, \\r\\n written as\n"
    "those four characters stands for a line break. --max-bytes fails an answer\n"
    "whose body is larger than N bytes; without it a body may be of any size.\n"
    "--timeout gives up on a connection or an answer silent for MS milliseconds.\n"
    "--download-dir saves each URL's file into DIR as the program's download\n"
    "does (its name from the answer, resumed after a cut, never replacing a\n"
    "file), prints the file's path and what was fetched twice to stdout, and\n"
    "the progress to stderr when it is a terminal; exit status 1 when one failed.\n";

// Turns the typed four characters into a real CR LF pair: for "a\\r\\nb" the match at i=1 appends
// CR LF, and the i += 3 plus the loop's ++i resume at 'b'. A lone "\\r" stays as typed.
std::string LineBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 4) == "\\r\\n") {
      out += "\r\n";
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// CR, LF and backslash are escaped so that each value stays on one stderr line. The backslash is
// doubled so that a typed "\\r" in a value can be told apart from a real CR.
void PrintValue(const char* name, const Text& value) {
  std::string line = std::string(name) + ": ";
  for (char c : value.View()) {
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\\') {
      line += "\\\\";
    } else {
      line += c;
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool ReadCount(std::string_view digits, std::size_t& count) {
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The count is rejected if it is empty, has a sign, has trailing text ("10k" stops at 'k'),
  // overflows size_t, or is 0.
  return code == std::errc() && end == digits.data() + digits.size() && count > 0;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "kavoro-request: %s\n%s", problem, kUsage);
  return 2;
}

// One call, printed: the body to stdout, the routine's outputs to stderr.
void Request(kavoro::net::HttpClient& client, const Text& url, int method, const Text& postText,
             std::optional<Text>& cookies, const Text& extraHeaders, int noRedirect,
             const std::optional<Text>& proxy) {
  // The copy is needed because HttpRequest takes the headers as an in/out argument; what it leaves
  // in them is printed below.
  Text headers = extraHeaders;
  Text newCookies, location, rawHeaders;
  std::optional<kavoro::net::Error> failure;
  Bytes body = HttpRequest(client, &failure, url, method, postText,
                           cookies ? OptionalRef<Text>(*cookies) : OptionalRef<Text>(), newCookies, headers, location,
                           noRedirect, {}, proxy, rawHeaders);

  // stdout is flushed before the stderr lines, so on a shared terminal the body appears before the
  // outputs.
  if (!body.empty()) std::fwrite(body.data(), 1, body.size(), stdout);
  std::fflush(stdout);
  PrintValue("rawHeaders", rawHeaders);
  PrintValue("newCookies", newCookies);
  PrintValue("location", location);
  if (cookies) PrintValue("cookies", *cookies);
  PrintValue("extraHeaders", headers);
  // A failed exchange is an answer of this tool, not a failure of it.
  if (failure) std::fprintf(stderr, "error: %s\n", failure->detail.c_str());
}

// One download into the folder; false when it failed.
bool DownloadInto(kavoro::net::HttpClient& client, const std::string& url, const std::string& folder,
                  const std::optional<Text>& cookies, std::chrono::milliseconds idle) {
  DownloadOptions options;
  options.url = url;
  options.folder = folder;
  if (cookies) {
    // Each item that SendableItems splits out of the cookie text becomes one entry of the
    // download's cookie list.
    for (const Text& item : SendableItems(*cookies, "; ")) options.cookies.push_back({item.Str(), false});
  }
  // A limit of 0 or less leaves the download's own idle limit in place.
  if (idle.count() > 0) options.idleLimit = idle;
  // The progress line is redrawn in place with '\r', which only makes sense on a terminal.
  if (isatty(STDERR_FILENO)) {
    options.progress = [](const DownloadProgress& p) {
      std::fprintf(stderr, "\r%llu", static_cast<unsigned long long>(p.received));
      // The total > 0 check skips the share when the size is unknown and avoids dividing by zero;
      // 50000 of 200000 prints 25%.
      if (p.total > 0) std::fprintf(stderr, " of %lld (%.0f%%)", static_cast<long long>(p.total), 100.0 * p.received / p.total);
      std::fprintf(stderr, ", %.1f MB/s", p.bytesPerSecond / 1e6);
      if (p.timeLeft) std::fprintf(stderr, ", %llds left", static_cast<long long>(p.timeLeft->count()));
      // The trailing spaces blank out what is left of a longer line drawn earlier.
      std::fputs("   ", stderr);
    };
  }
  auto done = Download(client, options);
  // Ends the redrawn progress line so the result or error starts on a line of its own.
  if (options.progress) std::fputc('\n', stderr);
  if (!done) {
    std::fprintf(stderr, "error: %s: %s\n", std::string(DownloadErrorName(done.error().code)).c_str(),
                 done.error().detail.c_str());
    // The part file is named so that it can be found again after a failed download.
    if (!done.error().partPath.empty()) std::fprintf(stderr, "kept: %s\n", done.error().partPath.c_str());
    return false;
  }
  // The amount fetched twice is received minus bytes: for example, 1200 received for a 1000-byte
  // file prints 200.
  std::printf("%s\nfetched twice: %llu bytes in %d tries\n", done->path.c_str(),
              static_cast<unsigned long long>(done->received - done->bytes), done->tries);
  std::fflush(stdout);
  return true;
}

}  // namespace

}  // namespace kavoro

using namespace kavoro;

int main(int argc, char** argv) {
  // As in the program, memory that cannot be had ends the run with a report
  // rather than an exception: an answer must never get this far.
  std::set_new_handler([] {
    std::fputs("kavoro-request: out of memory\n", stderr);
    std::_Exit(255);
  });
  int method = 0;
  Text postText;
  std::optional<Text> cookies;
  Text extraHeaders;
  int noRedirect = 0;
  std::optional<Text> proxy;
  std::vector<Text> urls;
  std::optional<std::string> downloadDir;
  kavoro::net::ClientSettings settings;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool takesValue =
        arg == "--post" || arg == "--cookies" || arg == "--headers" || arg == "--proxy" || arg == "--max-bytes" ||
                      arg == "--timeout" || arg == "--download-dir";
    // This check runs before any argv[++i], so reading an option's value never goes past argv.
    if (takesValue && i + 1 == argc) return Usage("an option lacks its value");
    if (arg == "--post") {
      method = 1;
      postText = Text(argv[++i]);
    } else if (arg == "--cookies") {
      cookies = Text(argv[++i]);
    } else if (arg == "--headers") {
      extraHeaders = Text(LineBreaks(argv[++i]));
    } else if (arg == "--proxy") {
      proxy = Text(argv[++i]);
    } else if (arg == "--max-bytes") {
      if (!ReadCount(argv[++i], settings.limits.maxBodyBytes)) {
        return Usage("--max-bytes takes a count of bytes above 0");
      }
    } else if (arg == "--timeout") {
      std::size_t ms = 0;
      // The upper bound is one day in milliseconds. The same value then becomes both the connect
      // limit and the idle limit.
      if (!ReadCount(argv[++i], ms) || ms > 86400000) return Usage("--timeout takes milliseconds above 0");
      settings.limits.connect = settings.limits.idle = std::chrono::milliseconds(ms);
    } else if (arg == "--download-dir") {
      downloadDir = argv[++i];
    } else if (arg == "--no-redirect") {
      noRedirect = 1;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg.substr(0, 2) == "--") {
      return Usage(("unexpected argument " + std::string(arg)).c_str());
    } else {
      urls.emplace_back(arg);
    }
  }
  if (urls.empty()) return Usage("no URL");

  // One client serves every URL, so later requests can reuse the connections that earlier ones
  // left open.
  auto client = kavoro::net::MakeHttpClient(settings);
  if (!client) {
    std::fprintf(stderr, "kavoro-request: %s\n", client.error().detail.c_str());
    return 1;
  }
  if (downloadDir) {
    bool allDone = true;
    for (const Text& url : urls) {
      // DownloadInto runs before the && so that a failure does not skip the URLs after it.
      allDone = DownloadInto(**client, url.Str(), *downloadDir, cookies, settings.limits.idle) && allDone;
    }
    return allDone ? 0 : 1;
  }
  // Failed exchanges are printed by Request but leave the exit status at 0.
  for (const Text& url : urls) Request(**client, url, method, postText, cookies, extraHeaders, noRedirect, proxy);
  return 0;
}

