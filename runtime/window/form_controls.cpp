#include "runtime/window/form_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTextDocument>
#include <limits>

#include "runtime/window/event_delivery.h"
#include "runtime/window/gbk_conversion.h"
#include "runtime/window/picture_box.h"
#include "runtime/window/shown_text.h"

namespace kavoro {

namespace {

QFont ControlFont(const ControlForm& form, int guiFontPixelHeight) {
  QFont font = QApplication::font();
  const int pixels = form.fontPixelHeight > 0 ? form.fontPixelHeight : guiFontPixelHeight;
  if (pixels > 0) font.setPixelSize(pixels);
  if (form.fontPixelHeight > 0) font.setWeight(QFont::Normal);
  font.setUnderline(form.underline);
  return font;
}

// White boxes whose selection shows only while they have the focus. Text
// and background are both the form's, in every colour group: a theme that
// set only one of them could make the text vanish.
void StyleEditBox(QWidget* box, const ControlForm& form) {
  QPalette colours = box->palette();
  const QColor text = QColor::fromRgb(form.textColour);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, Qt::white);
    colours.setColor(group, QPalette::Text, text);
  }
  for (auto group : {QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Highlight, Qt::white);
    colours.setColor(group, QPalette::HighlightedText, text);
  }
  box->setPalette(colours);
}

bool IsEnter(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         !(key.modifiers() & ~Qt::KeypadModifier);
}

QWidget* CreateEditBox(const ControlForm& form, const ControlEvents* events, QWidget* parent) {
  if (form.multiLine) {
    auto* box = new FormTextEdit(events, parent);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    box->ShowText(GbkToQString(form.text));
    StyleEditBox(box, form);
    return box;
  }
  auto* box = new FormLineEdit(events, parent);
  box->setMaxLength(std::numeric_limits<int>::max());
  box->setText(GbkToQString(form.text));
  StyleEditBox(box, form);
  return box;
}

QWidget* CreateLabel(const ControlForm& form, const ControlEvents* events, QWidget* parent) {
  auto* label = new FormLabel(events, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  label->setText(GbkToQString(form.text));
  return label;
}

QWidget* CreatePushButton(const ControlForm& form, const ControlEvents* events, QWidget* parent) {
  auto* button = new FormPushButton(GbkToQString(form.text), parent);
  button->setAutoDefault(false);
  button->setDefault(false);
  if (events && events->clicked) {
    QObject::connect(button, &QPushButton::clicked, button, [routine = events->clicked] { DeliverEvent(routine); });
  }
  return button;
}

// Empty until the program writes to it; the text beside it tells the
// figures. Drawn in plain colours by a style sheet: the styles' own bars
// (Fusion's striped gradient) are filled by the raster engine partly on a
// thread pool of the toolkit's, out of sight of the thread checker, while
// everything else in the window is drawn on the window's thread alone.
QWidget* CreateProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid palette(mid); border-radius: 2px; background: palette(base); }"
                     "QProgressBar::chunk { background-color: palette(highlight); }"));
  return bar;
}

}  // namespace

void FormLabel::mousePressEvent(QMouseEvent* event) {
  DeliverLeftButtonPressed(events_, *event, contentsRect().topLeft());
  QLabel::mousePressEvent(event);
}

// Each press of the button counts, the second of a double click too.
void FormLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  DeliverLeftButtonPressed(events_, *event, contentsRect().topLeft());
  QLabel::mouseDoubleClickEvent(event);
}

// Qt hands the focus back to a box when its own popup (the context menu)
// closes, although the box never lost it as far as the user can tell.
void FormLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (events_ && event->reason() != Qt::PopupFocusReason) DeliverEvent(events_->gotFocus);
}

void FormLineEdit::keyPressEvent(QKeyEvent* event) {
  if (events_ && events_->enterPressed && IsEnter(*event)) {
    event->accept();
    DeliverEvent(events_->enterPressed);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Enter presses the focused button as Space does.
void FormPushButton::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event)) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void FormTextEdit::ShowText(const QString& text) {
  if (!ShowsCut()) readOnlyUncut_ = isReadOnly();
  if (IsTooLongToShow(text)) {
    // Set first: the text-changed handlers read the whole text.
    wholeText_ = text;
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setPlainText(ShownPart(text));
    return;
  }
  wholeText_ = QString();
  setReadOnly(readOnlyUncut_);
  setPlainText(text);
}

QMimeData* FormTextEdit::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  const bool all = selection.selectionStart() == 0 && selection.selectionEnd() == document()->characterCount() - 1;
  if (!ShowsCut() || !all) return QPlainTextEdit::createMimeDataFromSelection();
  auto* data = new QMimeData;
  data->setText(wholeText_);
  return data;
}

void FormTextEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  if (events_ && event->reason() != Qt::PopupFocusReason) DeliverEvent(events_->gotFocus);
}

QWidget* CreateControl(const ControlForm& form, const ControlEvents* events, int guiFontPixelHeight,
                       QWidget* parent) {
  QWidget* control = nullptr;
  switch (form.kind) {
    case ControlKind::Label:
      control = CreateLabel(form, events, parent);
      break;
    case ControlKind::EditBox:
      control = CreateEditBox(form, events, parent);
      break;
    case ControlKind::PictureBox:
      control = new PictureBox(events, parent);
      break;
    case ControlKind::PushButton:
      control = CreatePushButton(form, events, parent);
      break;
    case ControlKind::ProgressBar:
      control = CreateProgressBar(parent);
      break;
  }
  control->setObjectName(GbkToQString(form.name));
  control->setGeometry(form.left, form.top, form.width, form.height);
  control->setFont(ControlFont(form, guiFontPixelHeight));
  control->setAccessibleName(GbkToQString(form.accessibleName));
  control->setAccessibleDescription(GbkToQString(form.accessibleDescription));
  QPalette colours = control->palette();
  colours.setColor(QPalette::WindowText, QColor::fromRgb(form.textColour));
  control->setPalette(colours);
  if (form.handCursor) control->setCursor(Qt::PointingHandCursor);
  const bool focusable = form.kind == ControlKind::EditBox || form.kind == ControlKind::PushButton;
  if (focusable) control->setFocusPolicy(form.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  control->setEnabled(form.enabled);
  control->setVisible(form.visible);
  return control;
}

}  // namespace kavoro
