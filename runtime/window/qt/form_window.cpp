#include "runtime/window/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "runtime/text/utf8.h"
#include "runtime/window/classic_frame.h"
#include "runtime/window/qt/form_controls.h"
#include "runtime/window/qt/qt_text.h"

namespace kavoro {

namespace {

Qt::WindowFlags FrameFlags(const WindowForm& form) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (form.minimiseBox) flags |= Qt::WindowMinimizeButtonHint;
  if (form.maximiseBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// The program's icon, built in from the same files that are installed in the
// icon theme, so that a program run from its build folder carries it too.
QIcon ProgramIcon() {
  QIcon icon;
  for (const QString& size : QDir(QStringLiteral(":/icons/hicolor")).entryList(QDir::Dirs)) {
    icon.addFile(QStringLiteral(":/icons/hicolor/%1/apps/kavoro.png").arg(size));
  }
  return icon;
}

int KeyState(Qt::KeyboardModifiers keys) {
  return (keys & Qt::ControlModifier ? 1 : 0) | (keys & Qt::ShiftModifier ? 2 : 0) | (keys & Qt::AltModifier ? 4 : 0);
}

}  // namespace

FormWindow::FormWindow(const WindowPlan& plan, WindowEvents& events) : plan_(plan), events_(events) {
  const WindowForm& form = *plan_.form;
  setWindowFlags(FrameFlags(form));
  setWindowTitle(ToQString(plan_.caption));
  setWindowIcon(ProgramIcon());
  setObjectName(ToQString(Utf8FromGbk(form.name)));
  QPalette colours = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Window, QColor::fromRgb(plan_.face));
  }
  setPalette(colours);
  setAutoFillBackground(true);
  for (std::size_t i = 0; i < plan_.controls.size(); ++i) {
    QWidget* control = CreateControl(plan_.controls[i], i, form.guiFontPixelHeight, this);
    control->installEventFilter(this);
    controls_.push_back(control);
  }
  for (std::size_t i = 1; i < plan_.tabChain.size(); ++i) {
    QWidget::setTabOrder(controls_[plan_.tabChain[i - 1]], controls_[plan_.tabChain[i]]);
  }
  // A caption labels its control for screen readers as the label's buddy.
  for (std::size_t i = 0; i < plan_.controls.size(); ++i) {
    if (const auto caption = plan_.controls[i].caption) {
      static_cast<QLabel*>(controls_[*caption])->setBuddy(controls_[i]);
    }
  }
  winId();  // the frame margins are known once the window exists
  PlaceCentred();
}

FormWindow::~FormWindow() {
  ending_ = true;
  SetBusy(false);
}

void FormWindow::Show() { show(); }

void FormWindow::SetText(std::size_t control, std::string_view utf8) {
  QWidget* widget = Widget(control);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    line->setText(ToQString(utf8));
  } else if (auto* box = dynamic_cast<FormTextEdit*>(widget)) {
    box->ShowText(utf8);
  } else if (auto* label = dynamic_cast<FormLabel*>(widget)) {
    label->ShowText(ToQString(utf8));
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(ToQString(utf8));
  }
}

std::string FormWindow::Text(std::size_t control) const {
  QWidget* widget = Widget(control);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return ToUtf8(line->text());
  if (auto* box = dynamic_cast<FormTextEdit*>(widget)) return ToUtf8(box->WholeText());
  if (auto* label = dynamic_cast<FormLabel*>(widget)) return ToUtf8(label->WholeText());
  if (auto* button = qobject_cast<QPushButton*>(widget)) return ToUtf8(button->text());
  return {};
}

void FormWindow::SetProgress(std::size_t control, std::optional<int> percent) {
  auto* bar = qobject_cast<QProgressBar*>(Widget(control));
  if (!bar) return;
  // A range of nothing is the toolkit's busy bar.
  bar->setRange(0, percent ? 100 : 0);
  bar->setValue(percent.value_or(0));
}

void FormWindow::SetPicture(std::size_t control, std::optional<Picture> picture) {
  if (auto* box = dynamic_cast<FormPictureBox*>(Widget(control))) box->SetPicture(std::move(picture));
}

void FormWindow::Focus(std::size_t control, bool selectAll) {
  QWidget* widget = Widget(control);
  if (selectAll) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->selectAll();
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) box->selectAll();
  }
  widget->setFocus(isActiveWindow() ? Qt::OtherFocusReason : Qt::ActiveWindowFocusReason);
}

std::optional<std::size_t> FormWindow::Focused() const { return IndexOf(focusWidget()); }

std::optional<std::size_t> FormWindow::IndexOf(const QObject* widget) const {
  const auto found = std::find(controls_.begin(), controls_.end(), widget);
  if (found == controls_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - controls_.begin());
}

void FormWindow::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
  }
}

void FormWindow::ReportPress(std::size_t control, const QMouseEvent& press, QPoint clientOrigin) {
  if (press.button() != Qt::LeftButton) return;
  const QPoint at = press.position().toPoint() - clientOrigin;
  if (WindowEvents* events = Events()) events->LeftButtonPressed(control, at.x(), at.y(), KeyState(press.modifiers()));
}

void FormWindow::ReportClicked(std::size_t control) {
  if (WindowEvents* events = Events()) events->Clicked(control);
}

void FormWindow::ReportGotFocus(std::size_t control) {
  if (WindowEvents* events = Events()) events->GotFocus(control);
}

void FormWindow::ReportEnter(std::size_t control) {
  if (WindowEvents* events = Events()) events->EnterPressed(control);
}

void FormWindow::PlaceCentred() {
  const WindowForm& form = *plan_.form;
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  frameKnown_ = !frame.isNull();
  if (!frameKnown_) frame = QMargins(kClassicFrame.left, kClassicFrame.top, kClassicFrame.right, kClassicFrame.bottom);
  const QSize client(form.outerWidth - frame.left() - frame.right(), form.outerHeight - frame.top() - frame.bottom());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int left = screen.x() + (screen.width() - form.outerWidth) / 2;
  const int top = screen.y() + (screen.height() - form.outerHeight) / 2;
  setFixedSize(client);
  setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), client));
}

// Some window systems tell the frame only once the window is on screen.
void FormWindow::PlaceOnceTheFrameIsKnown() {
  if (!frameKnown_ && isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull()) PlaceCentred();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const int functionKey = event->key() - Qt::Key_F1 + 1;
  WindowEvents* events = Events();
  if (functionKey >= 1 && functionKey <= 12 && event->modifiers() == Qt::NoModifier && events &&
      events->FunctionKeyPressed(functionKey)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool FormWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      // Ahead of the toolkit's own choice, which would be the first control
      // of the TAB chain.
      if (WindowEvents* events = Events()) events->Activated();
      PlaceOnceTheFrameIsKnown();
      break;
    case QEvent::WindowDeactivate:
      if (WindowEvents* events = Events()) events->Deactivated(IndexOf(focusWidget()));
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      PlaceOnceTheFrameIsKnown();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

// Input bound for a busy window's widgets, dragged data included; everything
// else (paint, move, close, focus, timers) goes on.
bool FormWindow::BlocksInput(QObject* watched, const QEvent& event) const {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    // A drop refused at its entry: the cursor tells the user so.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      break;
    default:
      return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && widget->window() == this;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (busy_ && BlocksInput(watched, *event)) return true;
  // A click into the inactive window activates it, and the clicked control
  // keeps the focus: the activation must not hand it to the remembered or
  // first control after the click. Where the window system reports the
  // activation only after the press, the press names the control to focus.
  if (event->type() == QEvent::MouseButtonPress && !isActiveWindow()) {
    const auto control = IndexOf(watched);
    WindowEvents* events = Events();
    if (control && events) events->PressedWhileInactive(*control);
  }
  return QWidget::eventFilter(watched, event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // Asked before anything of the window goes; a question box shown meanwhile
  // keeps the window as it is.
  WindowEvents* events = Events();
  if (events && !events->Closing()) {
    event->ignore();
    return;
  }
  event->accept();
  SetBusy(false);
  if ((events = Events())) events->Closed();
}

}  // namespace kavoro
