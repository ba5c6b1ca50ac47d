#include "runtime/window/shown_text.h"

#include <algorithm>

#include "runtime/window/gbk_conversion.h"
#include "runtime/window/line_breaks.h"

namespace kavoro {

namespace {

QString CutShown(const QString& text) {
  qsizetype end = std::min(text.size(), kShownTextLimit);
  // Never half of a character outside the basic plane.
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + QChar(0x2026);
}

// A GBK character is one byte, or two when the first is 0x81 to 0xFE.
std::size_t CharactersEnd(std::string_view gbk, qsizetype characters) {
  std::size_t end = 0;
  for (; end < gbk.size() && characters > 0; --characters) {
    const auto byte = static_cast<unsigned char>(gbk[end]);
    end += byte >= 0x81 && byte <= 0xFE && end + 1 < gbk.size() ? 2 : 1;
  }
  return end;
}

}  // namespace

bool IsTooLongToShow(const QString& text) { return text.size() > kShownTextLimit; }

QString ShownPart(const QString& text) { return IsTooLongToShow(text) ? CutShown(text) : text; }

QString ShownPartOfGbk(std::string_view gbk) {
  // One character more than is shown tells whether there is more.
  const std::size_t end = CharactersEnd(gbk, kShownTextLimit + 1);
  const QString start = CrLfToLf(GbkToQString(gbk.substr(0, end)));
  return end < gbk.size() ? CutShown(start) : ShownPart(start);
}

}  // namespace kavoro
