#include "runtime/window/message_box.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <utility>

#include "runtime/window/gbk_conversion.h"
#include "runtime/window/line_breaks.h"
#include "runtime/window/message_box_dialog.h"
#include "runtime/window/shown_text.h"
#include "runtime/window/window_thread.h"

namespace kavoro {

MessageText MessageTextOf(QString text) {
  const QString lf = CrLfToLf(std::move(text));
  return {ShownPart(lf), [lf] { return lf; }};
}

int AskWithMessageBox(const QString& title, const MessageText& text, int style) {
  if (!HasWindowThread()) {
    // No window system yet: the text goes where a user can still read it.
    std::fprintf(stderr, "%s\n%s\n", title.toLocal8Bit().constData(), text.whole().toLocal8Bit().constData());
    return kAnsweredOk;
  }
  int answer = kAnsweredOk;
  RunOnWindowThread([&] {
    QPointer<QWidget> active = QApplication::activeWindow();
    MessageBoxDialog box(title, text, style);
    box.exec();
    answer = box.Answer();
    // The window that was active before the box becomes active again, as the
    // user expects, whether or not a window manager sees to it.
    if (active && active->isVisible()) active->activateWindow();
  });
  return answer;
}

int ShowMessageBox(const Text& text, int style, const std::optional<Text>& title) {
  // The caller waits for the answer, so its text outlives the box.
  const std::string_view gbk = text.View();
  return AskWithMessageBox(title ? GbkToQString(title->View()) : QStringLiteral("信息："),
                           {ShownPartOfGbk(gbk), [gbk] { return CrLfToLf(GbkToQString(gbk)); }}, style);
}

}  // namespace kavoro
