#include "runtime/window/text_boundary.h"

#include <algorithm>

#include "runtime/text/utf8.h"

namespace kavoro {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The end of the first `characters` UTF-8 characters (continuation bytes
// never start one).
std::size_t Utf8CharactersEnd(std::string_view utf8, std::size_t characters) {
  std::size_t end = 0;
  for (; end < utf8.size(); ++end) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) continue;
    if (characters == 0) break;
    --characters;
  }
  return end;
}

// A GBK character is one byte, or two when the first is 0x81 to 0xFE.
std::size_t GbkCharactersEnd(std::string_view gbk, std::size_t characters) {
  std::size_t end = 0;
  for (; end < gbk.size() && characters > 0; --characters) {
    const auto byte = static_cast<unsigned char>(gbk[end]);
    end += byte >= 0x81 && byte <= 0xFE && end + 1 < gbk.size() ? 2 : 1;
  }
  return end;
}

std::string Cut(std::string_view utf8) {
  std::string shown(utf8.substr(0, Utf8CharactersEnd(utf8, kShownTextLimit)));
  shown += kEllipsis;
  return shown;
}

}  // namespace

bool BreaksLines(const ControlForm& control) {
  return (control.kind == ControlKind::EditBox && control.multiLine) || control.kind == ControlKind::Label;
}

// Whole runs between the breaks are appended at once: a page of megabytes
// is one pass.
std::string CrLfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", start)) {
    out.append(text.substr(start, at - start));
    start = at + 1;  // the LF stays
  }
  out.append(text.substr(start));
  return out;
}

std::string LfToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
    out.append(text.substr(start, at - start));
    out += "\r\n";
    start = at + 1;
  }
  out.append(text.substr(start));
  return out;
}

std::string ToControlText(std::string_view gbk, const ControlForm& control) {
  std::string utf8 = Utf8FromGbk(gbk);
  if (!BreaksLines(control)) return utf8;
  std::string shown = CrLfToLf(utf8);
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  return shown;
}

Text FromControlText(std::string_view utf8, const ControlForm& control) {
  if (utf8.empty()) return Text();
  if (!BreaksLines(control)) return Text(GbkFromUtf8(utf8));
  return Text(GbkFromUtf8(LfToCrLf(utf8)));
}

bool IsTooLongToShow(std::string_view utf8) { return Utf8CharactersEnd(utf8, kShownTextLimit) < utf8.size(); }

std::string ShownPart(std::string_view utf8) {
  if (!IsTooLongToShow(utf8)) return std::string(utf8);
  return Cut(utf8);
}

std::string ShownPartOfGbk(std::string_view gbk) {
  // One character more than is shown tells whether there is more.
  const std::size_t end = GbkCharactersEnd(gbk, kShownTextLimit + 1);
  const std::string start = CrLfToLf(Utf8FromGbk(gbk.substr(0, end)));
  return end < gbk.size() ? Cut(start) : ShownPart(start);
}

}  // namespace kavoro
