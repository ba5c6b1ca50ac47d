/*
 * Turns what a user types or pastes into an ID box into a download ID. IdBoxLine keeps the first
 * line that holds more than blanks. DownloadIdFromInput then checks that line against the
 * file-page address form, first on the service host and then on its www host, and takes the
 * hexadecimal key when one matches.
 */
#include "workflow/download_id.h"

#include <optional>
#include <string_view>

namespace kavoro {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The KEY of "http://HOST/file/KEY.html" (https too), or nothing.
std::optional<std::string_view> PageKeyOn(std::string_view address, std::string_view host) {
  constexpr std::string_view kFile = "/file/";
  constexpr std::string_view kSuffix = ".html";
  constexpr std::size_t kKeyLength = 16;
  // An empty host would match any address, so it matches none.
  if (host.empty()) return std::nullopt;
  bool schemeFound = false;
  // The scheme is matched exactly as written, so a capitalised scheme gives nothing.
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) {
      address.remove_prefix(scheme.size());
      schemeFound = true;
      break;
    }
  }
  if (!schemeFound) return std::nullopt;
  if (!address.starts_with(host)) return std::nullopt;
  address.remove_prefix(host.size());
  if (!address.starts_with(kFile) || !address.ends_with(kSuffix)) return std::nullopt;
  const std::string_view key = address.substr(kFile.size(), address.size() - kFile.size() - kSuffix.size());
  if (key.size() != kKeyLength) return std::nullopt;
  for (char c : key) {
    // Hex letters of either case are accepted and returned as typed.
    if (!IsHexDigit(c)) return std::nullopt;
  }
  return key;
}

}  // namespace

Text IdBoxLine(const Text& typed) {
  std::string_view rest = typed.View();
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    Text line = TrimBothEnds(Text(rest.substr(0, end)));
    if (TextLength(line) != 0) return line;
    // CR and LF are each a break, so "\r\n" leaves an empty line between them, which is skipped:
    // "\r\n  ab \nxy" gives "ab".
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return Text("");
}

Text DownloadIdFromInput(const Text& typed, const Text& serviceHost, const Text& serviceWwwHost) {
  Text trimmed = IdBoxLine(typed);
  for (const Text* host : {&serviceHost, &serviceWwwHost}) {
    if (auto key = PageKeyOn(trimmed.View(), host->View())) return Text(*key);
  }
  // A line that is not a page address on either host is itself the ID.
  return trimmed;
}

}  // namespace kavoro
