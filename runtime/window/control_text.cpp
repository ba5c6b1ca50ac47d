#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "runtime/window/control_entry.h"
#include "runtime/window/control_services.h"
#include "runtime/window/form_controls.h"
#include "runtime/window/gbk_conversion.h"
#include "runtime/window/line_breaks.h"
#include "runtime/window/window_registry.h"

namespace kavoro {

namespace {

// Labels break their lines too, for a status of more than one line.
bool IsMultiLine(const ControlForm& form) {
  return (form.kind == ControlKind::EditBox && form.multiLine) || form.kind == ControlKind::Label;
}

// A multi-line box or a label holds its line breaks as LF; the program's
// texts use CR LF, and a lone CR or LF breaks the line too.
QString ToShownText(QString text, const ControlForm& form) {
  if (!IsMultiLine(form)) return text;
  QString shown = CrLfToLf(std::move(text));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString FromShownText(const QString& shown, const ControlForm& form) {
  if (!IsMultiLine(form)) return shown;
  return LfToCrLf(shown);
}

// A line wider than the label loses its middle to "…", so that both ends
// (a path's folder and file name) stay in sight; the whole text is then the
// label's tool tip. Reads of the control keep the whole text.
void ShowInLabel(QLabel* label, const QString& text) {
  const QFontMetrics metrics(label->font());
  const int width = label->contentsRect().width();
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, width);
  const QString shown = lines.join(QLatin1Char('\n'));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

void SetWidgetText(QWidget* widget, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(text);
  } else if (auto* box = dynamic_cast<FormTextEdit*>(widget)) {
    box->ShowText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    ShowInLabel(label, text);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text);
  }
}

}  // namespace

Text ReadControlText(const Control& control) {
  QString shown;
  const ControlForm* form = nullptr;
  WithControl(control, [&](const std::shared_ptr<ControlEntry>& entry) {
    shown = entry->Text();
    form = &entry->Form();
  });
  return form ? QStringToGbk(FromShownText(shown, *form)) : Text();
}

void WriteControlText(const Control& control, const Text& text) {
  QString unicode = GbkToQString(text.View());
  WithControl(control, [&](const std::shared_ptr<ControlEntry>& entry) {
    if (entry->Form().kind == ControlKind::PictureBox) return;
    const QString shown = ToShownText(std::move(unicode), entry->Form());
    ChangeControl(entry, entry->IssueWrite(shown), [shown](QWidget* widget) { SetWidgetText(widget, shown); });
  });
}

Text GbkFromUtf8(std::string_view utf8) {
  return QStringToGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace kavoro
