// The test driver over the Qt backend: widgets found by their object names,
// which the backend takes from the form's names, and played with QTest.

#include <gtest/gtest.h>
#include <iconv.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "runtime/window/qt/form_controls.h"
#include "runtime/window/qt/message_box_dialog.h"
#include "runtime/window/qt/qt_backend.h"
#include "runtime/window/qt/qt_text.h"
#include "window_driver.h"

namespace kavoro {

namespace {

// Ends the backend with the tests, while the process is whole.
class BackendEnvironment : public testing::Environment {
 public:
  // Made on first use, once per process, and reused by every test.
  WindowBackend& Backend() {
    if (!backend_) backend_ = MakeQtBackend();
    return *backend_;
  }
  // Runs as gtest's global environment tears down, so the backend ends after all tests and before
  // the process's own teardown.
  void TearDown() override { backend_.reset(); }

 private:
  std::unique_ptr<WindowBackend> backend_;
};

// Set when TestBackend first registers the environment with gtest, which owns it from then on.
BackendEnvironment* environment = nullptr;

// Maps each flag on its own, so kCtrl | kShift gives Control and Shift; other bits are ignored.
Qt::KeyboardModifiers Modifiers(int modifiers) {
  Qt::KeyboardModifiers keys;
  if (modifiers & kCtrl) keys |= Qt::ControlModifier;
  if (modifiers & kShift) keys |= Qt::ShiftModifier;
  if (modifiers & kAlt) keys |= Qt::AltModifier;
  return keys;
}

// Any standard button not listed, Ok included, maps to MessageButton::Ok.
MessageButton ButtonOf(QDialogButtonBox::StandardButton button) {
  using B = QDialogButtonBox;
  switch (button) {
    case B::Cancel: return MessageButton::Cancel;
    case B::Abort: return MessageButton::Abort;
    case B::Retry: return MessageButton::Retry;
    case B::Ignore: return MessageButton::Ignore;
    case B::Yes: return MessageButton::Yes;
    case B::No: return MessageButton::No;
    default: return MessageButton::Ok;
  }
}

class QtWindowDriver final : public WindowDriver {
 public:
  explicit QtWindowDriver(QString window) : windowName_(std::move(window)) {}

  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override {
    // Keeps handling events while it waits; the timeout is passed to Qt as an int of milliseconds.
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
  }

  void HandlePendingEvents() override {
    // Three rounds, so that events posted while earlier ones were handled are delivered too.
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  // Through the window system, as a person's click comes: a modal box or a
  // busy window keeps it from the control.
  void Click(std::string_view control) override {
    QWidget* widget = Widget(control);
    // The centre of the control, mapped into the window's coordinates and sent to the window's
    // handle rather than to the widget.
    QTest::mouseClick(Window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(Window(), widget->rect().center()));
  }

  void Press(std::string_view control, int x, int y, int modifiers) override {
    // x and y are in the control's coordinates; press and release both go to the window at the
    // same point.
    const QPoint at = Widget(control)->mapTo(Window(), QPoint(x, y));
    QTest::mousePress(Window()->windowHandle(), Qt::LeftButton, Modifiers(modifiers), at);
    QTest::mouseRelease(Window()->windowHandle(), Qt::LeftButton, Modifiers(modifiers), at);
  }

  void DoubleClick(std::string_view control, int x, int y) override {
    QTest::mouseDClick(Window()->windowHandle(), Qt::LeftButton, {}, Widget(control)->mapTo(Window(), QPoint(x, y)));
  }

  void PressKey(std::string_view control, Key key, int modifiers) override {
    Qt::KeyboardModifiers keys = Modifiers(modifiers);
    // Return unless the key is listed. KeypadEnter is Qt's Enter key with the keypad modifier.
    Qt::Key code = Qt::Key_Return;
    switch (key) {
      case Key::Enter: code = Qt::Key_Return; break;
      case Key::KeypadEnter: code = Qt::Key_Enter; keys |= Qt::KeypadModifier; break;
      case Key::Tab: code = Qt::Key_Tab; break;
      case Key::Escape: code = Qt::Key_Escape; break;
      case Key::Space: code = Qt::Key_Space; break;
      case Key::F1: code = Qt::Key_F1; break;
      case Key::F5: code = Qt::Key_F5; break;
      case Key::F6: code = Qt::Key_F6; break;
    }
    QTest::keyClick(Widget(control), code, keys);
  }

  void Type(std::string_view control, std::string_view utf8) override {
    QTest::keyClicks(Widget(control), ToQString(utf8));
  }

  // Replaces the whole text directly, without the clipboard; controls that are neither line edits
  // nor text boxes are left as they are.
  void Paste(std::string_view control, std::string_view utf8) override {
    QWidget* widget = Widget(control);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setText(ToQString(utf8));
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) box->setPlainText(ToQString(utf8));
  }

  void Focus(std::string_view control) override { Widget(control)->setFocus(); }

  std::string Text(std::string_view control) override {
    QWidget* widget = Widget(control);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return ToUtf8(line->text());
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) return ToUtf8(box->toPlainText());
    // A label gives its whole text, not the cut text it displays.
    if (auto* label = dynamic_cast<FormLabel*>(widget)) return ToUtf8(label->WholeText());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToUtf8(button->text());
    return {};
  }

  std::string SelectedText(std::string_view control) override {
    QWidget* widget = Widget(control);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return ToUtf8(line->selectedText());
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
      // QTextCursor separates paragraphs with U+2029; each becomes '\n'.
      return ToUtf8(box->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    }
    return {};
  }

  bool IsEnabled(std::string_view control) override { return Widget(control)->isEnabled(); }

  bool IsVisible(std::string_view control) override {
    QWidget* widget = Widget(control);
    // Visible as far as the window is concerned, whether or not the window itself is shown.
    return widget->isVisibleTo(widget->window());
  }

  std::optional<int> Progress(std::string_view control) override {
    auto* bar = qobject_cast<QProgressBar*>(Widget(control));
    // A maximum of 0 is Qt's busy range, so it reads as no progress; a control that is not a
    // progress bar gives none too.
    if (!bar || bar->maximum() == 0) return std::nullopt;
    return bar->value();
  }

  std::optional<PictureFrame> ShownFrame(std::string_view control) override {
    auto* box = dynamic_cast<FormPictureBox*>(Widget(control));
    auto shown = box ? box->ShownPicture() : std::nullopt;
    if (!shown) return std::nullopt;
    // Only the first frame of the shown picture is returned.
    return std::move(shown->frames.at(0));
  }

  std::optional<std::string> Focused() override {
    QWidget* focused = Window()->focusWidget();
    // No name when nothing has the focus, or when the window itself holds it.
    if (!focused || focused == Window()) return std::nullopt;
    return ToUtf8(focused->objectName());
  }

  PictureFrame Grab() override {
    const QImage image = Window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    PictureFrame frame{image.width(), image.height(), {}, 0};
    for (int y = 0; y < image.height(); ++y) {
      // ARGB32 rows are four bytes per pixel, so each row copies as width 32-bit words, skipping
      // any padding after the row.
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      frame.pixels.insert(frame.pixels.end(), row, row + image.width());
    }
    return frame;
  }

  // Uses FindWindow, which gives null rather than throwing when the window is not open.
  bool IsOpen() override { return FindWindow() != nullptr; }
  bool IsActive() override { return Window()->isActiveWindow(); }
  // Any override cursor counts as busy.
  bool IsBusy() override { return QApplication::overrideCursor() != nullptr; }

  bool Activate() override {
    Window()->activateWindow();
    return QTest::qWaitForWindowActive(Window());
  }

  bool ActivateAnotherWindow() override {
    // Made once at 50 by 50 and reused on later calls.
    if (!other_) {
      other_ = std::make_unique<QWidget>();
      other_->resize(50, 50);
    }
    other_->show();
    other_->activateWindow();
    return QTest::qWaitForWindowActive(other_.get());
  }

  void Close() override { Window()->close(); }

  void WhenMessageBoxShows(std::function<MessageBoxAction(const ShownMessageBox& box)> look) override {
    // A 5 ms timer owned by the application polls until a visible MessageBoxDialog is the active
    // modal widget. It then stops and deletes itself, so the callback runs once per call. It
    // builds the description from the box's plan, its shown text and its buttons, hands that to
    // the callback, and carries out the action returned.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look = std::move(look)] {
      auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      ShownMessageBox shown{box->Plan().title, ToUtf8(box->ShownText()), box->Plan().icon, {}};
      auto* buttons = box->findChild<QDialogButtonBox*>();
      for (QAbstractButton* button : box->Buttons()) {
        shown.buttons.push_back(ButtonOf(buttons->standardButton(button)));
      }
      const MessageBoxAction action = look(shown);
      switch (action.kind) {
        case MessageBoxAction::Kind::Press:
          // Clicks every button whose mapped kind matches the requested one.
          for (QAbstractButton* button : box->Buttons()) {
            if (ButtonOf(buttons->standardButton(button)) == action.button) button->click();
          }
          break;
        case MessageBoxAction::Kind::Enter:
          QTest::keyClick(box, Qt::Key_Return);
          break;
        case MessageBoxAction::Kind::Escape:
          QTest::keyClick(box, Qt::Key_Escape);
          break;
        case MessageBoxAction::Kind::CloseBox:
          box->close();
          break;
      }
    });
    poll->start(5);
  }

  bool IsMessageBoxShown() override {
    return qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget()) != nullptr;
  }

  std::string Clipboard() override { return ToUtf8(QGuiApplication::clipboard()->text()); }
  void ClearClipboard() override { QGuiApplication::clipboard()->clear(); }

 private:
  // The first visible top-level window with the driver's name, or null.
  QWidget* FindWindow() const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == windowName_ && widget->isVisible()) return widget;
    }
    return nullptr;
  }
  // Throws when the window is not open, naming the window.
  QWidget* Window() const {
    QWidget* window = FindWindow();
    if (!window) throw std::logic_error("no open window " + windowName_.toStdString());
    return window;
  }
  // Searches all descendants by object name; throws when no control has that name.
  QWidget* Widget(std::string_view control) const {
    auto* widget = Window()->findChild<QWidget*>(ToQString(control));
    if (!widget) throw std::logic_error("no control " + std::string(control));
    return widget;
  }

  QString windowName_;
  std::unique_ptr<QWidget> other_;
};

}  // namespace

// The first call creates the environment and registers it with gtest; later calls return the same
// backend.
WindowBackend& TestBackend() {
  if (!environment) {
    environment = new BackendEnvironment;
    testing::AddGlobalTestEnvironment(environment);
  }
  return environment->Backend();
}

std::unique_ptr<WindowDriver> DriveWindow(std::string_view windowName) {
  return std::make_unique<QtWindowDriver>(ToQString(windowName));
}

// Converts UTF-8 to CP936. Each character is at least one byte in, and no more than twice its
// input bytes out, so twice the input size plus one fits. The result is trimmed by the space left:
// "短" is 3 bytes in a 7-byte buffer, 5 are left, and 2 remain.
std::string Gbk(std::string_view utf8) {
  iconv_t converter = iconv_open("CP936", "UTF-8");
  std::string out(utf8.size() * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* next = out.data();
  std::size_t outLeft = out.size();
  iconv(converter, &in, &inLeft, &next, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

// The font library keeps caches for the life of the process, which the leak
// checker counts as leaks when a test process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

}  // namespace kavoro
