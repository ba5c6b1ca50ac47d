#pragma once
// The backend's texts are UTF-8; the toolkit's are QString.

#include <QString>
#include <string>
#include <string_view>

namespace kavoro {

inline QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kavoro
