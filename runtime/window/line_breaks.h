#pragma once
// Line breaks between the program's texts (CR LF) and the toolkit's (LF), in
// one pass each. QString::replace moves the rest of the string again for
// every thousand or so matches when the lengths differ, which takes seconds
// on a page of megabytes.

#include <QString>

namespace kavoro {

// CR LF becomes LF; a lone CR stays. In place when `text` is not shared.
QString CrLfToLf(QString text);

QString LfToCrLf(const QString& text);

}  // namespace kavoro
