/*
 * Converts line breaks between CR LF and LF, each in a single pass over the characters.
 */
#include "runtime/window/line_breaks.h"

namespace kavoro {

QString CrLfToLf(QString text) {
  const qsizetype first = text.indexOf(u"\r\n");
  if (first < 0) return text;
  QChar* data = text.data();
  const qsizetype size = text.size();
  qsizetype kept = first;
  // Characters before the first CR LF are already in place; the CR of each pair is dropped and the
  // rest slides left, so "a\r\nb" keeps 3 of its 4 characters.
  for (qsizetype i = first; i < size; ++i) {
    if (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n') continue;
    data[kept++] = data[i];
  }
  text.truncate(kept);
  return text;
}

QString LfToCrLf(const QString& text) {
  const qsizetype breaks = text.count(u'\n');
  if (breaks == 0) return text;
  // One extra slot for each LF, since each LF gets a CR written before it.
  QString out(text.size() + breaks, Qt::Uninitialized);
  QChar* next = out.data();
  for (QChar c : text) {
    if (c == u'\n') *next++ = u'\r';
    *next++ = c;
  }
  return out;
}

}  // namespace kavoro
