/*
 * Splits a label's text at each LF and measures every line with the given font in a memory device
 * context. A line wider than the label keeps as many UTF-16 units as fit around a single ellipsis,
 * found by halving. An empty text gives one empty line, and a trailing LF gives a last empty line.
 */
#include "runtime/window/win32/label_lines.h"

namespace kavoro {

namespace {

constexpr wchar_t kEllipsis = L'\u2026';

bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int WidthOf(HDC dc, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The head and tail of `line` that keep `kept` units between them, never
// splitting a surrogate pair.
std::wstring Elided(std::wstring_view line, std::size_t kept) {
  // The head gets the extra unit when the count is odd. For example, kept 5 on a 10-unit line
  // keeps units 0–2, then the ellipsis, then units 8–9.
  std::size_t head = (kept + 1) / 2;
  std::size_t tail = kept - head;
  // A head ending just before a low surrogate would cut a pair, so the head drops the high half. A
  // tail starting on a low surrogate skips it.
  if (head < line.size() && IsLowSurrogate(line[head])) --head;
  std::size_t tailStart = line.size() - tail;
  if (tailStart < line.size() && IsLowSurrogate(line[tailStart])) ++tailStart;
  std::wstring shown(line.substr(0, head));
  shown += kEllipsis;
  shown += line.substr(tailStart);
  return shown;
}

std::wstring FitLine(HDC dc, std::wstring_view line, int width) {
  if (WidthOf(dc, line) <= width) return std::wstring(line);
  // The most units that still fit with the ellipsis, by halving.
  std::size_t fits = 0;
  std::size_t tooMany = line.size();
  // Invariant: Elided(fits) fits the width, or fits is 0. tooMany starts at the line's size, so
  // kept is always less than the size.
  while (tooMany - fits > 1) {
    const std::size_t middle = (fits + tooMany) / 2;
    if (WidthOf(dc, Elided(line, middle)) <= width) {
      fits = middle;
    } else {
      tooMany = middle;
    }
  }
  return Elided(line, fits);
}

}  // namespace

std::vector<std::wstring> LabelLines(std::wstring_view text, HFONT font, int width) {
  // The device context is compatible with the screen and is only used to measure text. The font it
  // had before is put back before the context is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L'\n', start);
    lines.push_back(FitLine(dc, text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start),
                            width));
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  return lines;
}

}  // namespace kavoro
