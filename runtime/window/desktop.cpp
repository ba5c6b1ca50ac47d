#include "runtime/window/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "runtime/window/gbk_conversion.h"

namespace kavoro {

void CopyToClipboard(const Text& text) {
  const QString unicode = GbkToQString(text.View());
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(unicode, QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->setText(unicode, QClipboard::Selection);
}

bool OpenAddress(const Text& address) {
  // Tolerant: an address as the service gives it may carry spaces or
  // characters that a strict reading refuses.
  return QDesktopServices::openUrl(QUrl(GbkToQString(address.View()), QUrl::TolerantMode));
}

}  // namespace kavoro
