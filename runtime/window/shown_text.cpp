#include "runtime/window/shown_text.h"

bool IsTooLongToShow(const QString& text) { return text.size() > kShownTextLimit; }

QString ShownPart(const QString& text) {
  if (!IsTooLongToShow(text)) return text;
  qsizetype end = kShownTextLimit;
  // Never half of a character outside the basic plane.
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + QChar(0x2026);
}
