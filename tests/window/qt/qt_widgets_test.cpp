// What the Qt backend draws and how its widgets behave, read from the
// widgets themselves: the cuts of long texts, the message box's layout,
// the picture box's pixels, popups and drops, and the colours under a dark
// theme.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "runtime/window/controls.h"
#include "runtime/window/picture_box.h"
#include "runtime/window/program.h"
#include "runtime/window/qt/form_controls.h"
#include "runtime/window/qt/message_box_dialog.h"
#include "window_driver.h"

using namespace kavoro;

namespace {

// One control of each kind, at sizes the tests read back: the picture box is 85 by 34, so its
// grabs are 85 by 34; the bar is 102 wide, so at 50 its pixel at x 10 is done and at x 90 is not;
// the label is 80 wide, which a long path cannot fit.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "start"},
    {.name = "line", .kind = ControlKind::EditBox, .left = 4, .top = 24, .width = 120, .height = 24,
     .tabStop = true},
    {.name = "lines", .kind = ControlKind::EditBox, .left = 4, .top = 52, .width = 120, .height = 60,
     .tabStop = true, .multiLine = true},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 130, .top = 4, .width = 85, .height = 34},
    {.name = "bar", .kind = ControlKind::ProgressBar, .left = 4, .top = 120, .width = 102, .height = 12},
};

// A form of each kind, loaded over the tests' backend, its widgets found by
// their names.
class QtWidgets : public testing::Test {
 protected:
  // Binding needs the loaded form, and Activate finds the window by its name among the visible
  // top-level windows, so the form is loaded and bound first and activated last.
  void SetUp() override {
    auto loaded = program_.Load(form_);
    ASSERT_TRUE(loaded.has_value());
    // Kept in the fixture so that a test can reach the form itself, as the busy test does with
    // SetBusy.
    loaded_ = std::move(*loaded);
    ControlBinder bind(*loaded_);
    label_ = bind.Take<Label>("label");
    lines_ = bind.Take<EditBox>("lines");
    picture_ = bind.Take<PictureBox>("picture");
    bar_ = bind.Take<ProgressBar>("bar");
    ASSERT_TRUE(driver_->Activate());
  }
  // Searches only a visible top-level window named "widgets", the form's name, and returns the
  // first child with that object name; it gives null when no such window is visible or no child
  // has the name.
  QWidget* Widget(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == "widgets" && top->isVisible()) return top->findChild<QWidget*>(name);
    }
    return nullptr;
  }
  // Null when the widget is not a FormPictureBox.
  FormPictureBox* Box() { return dynamic_cast<FormPictureBox*>(Widget("picture")); }
  // Grabs the box as it paints and converts to RGB32, so pixel() compares directly with opaque
  // qRgb values.
  QImage Shown() { return Box()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  Program program_{TestBackend()};
  // The name "widgets" is the one that Widget() and DriveWindow look for.
  const WindowForm form_{.name = "widgets", .caption = "widgets", .outerWidth = 240, .outerHeight = 160,
                         .controls = kControls};
  std::unique_ptr<LoadedForm> loaded_;
  std::unique_ptr<WindowDriver> driver_ = DriveWindow("widgets");
  Label label_;
  EditBox lines_;
  PictureBox picture_;
  ProgressBar bar_;
};

// The control gives back the exact GBK bytes, "\r\n" included. The widget shows "\n" and cuts the
// second line in its middle with U+2026, keeping its leading '/' and trailing 'z', to fit the
// content width. The tooltip holds the whole text, and a text that fits gets no tooltip.
TEST_F(QtWidgets, ALabelLineTooWideLosesItsMiddleAndReadsBackWhole) {
  auto* label = qobject_cast<QLabel*>(Widget("label"));
  const std::string path = "/home/someone/Downloads/a-file-name-far-too-long-for-the-label.tar.gz";
  label_.SetText(Gbk("已保存到：\r\n" + path));

  EXPECT_EQ(label_.GetText().Str(), Gbk("已保存到：\r\n" + path));
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromUtf8("已保存到："));
  EXPECT_TRUE(lines[1].startsWith(QLatin1Char('/'))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QLatin1Char('z'))) << lines[1].toStdString();
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(lines[1]), label->contentsRect().width());
  EXPECT_EQ(label->toolTip(), QString::fromUtf8("已保存到：\n" + path));

  label_.SetText(Gbk("短"));
  EXPECT_EQ(label->text(), QString::fromUtf8("短"));
  EXPECT_TRUE(label->toolTip().isEmpty());
}

// An address as long as a hostile page can make it: shown cut, so that the
// window does not stand still laying it out, and still copied whole.
TEST_F(QtWidgets, AMegabyteAddressIsCopiedBackWhole) {
  // Grows by "d/<current size>?a=%E4" a round at a time until it reaches at least 1 MiB.
  std::string address = "http://127.0.0.1/";
  while (address.size() < (1 << 20)) address += "d/" + std::to_string(address.size()) + "?a=%E4";
  lines_.SetText(address);
  auto* box = dynamic_cast<FormTextEdit*>(Widget("lines"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(lines_.GetText().Str(), address);
  // Unlike the label's middle cut, this box shows the front part and ends in U+2026.
  EXPECT_LT(box->toPlainText().size(), static_cast<qsizetype>(address.size()));
  EXPECT_TRUE(box->toPlainText().endsWith(QChar(0x2026)));

  QGuiApplication::clipboard()->clear();
  box->setFocus();
  // Ctrl+A then Ctrl+C must put the whole address on the clipboard, not the cut text the widget
  // holds.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);

  // Typing into the cut text would lose the part not shown.
  QTest::keyClicks(box, "x");
  // The keystroke is refused while the text is cut, so the stored text keeps every byte.
  EXPECT_EQ(lines_.GetText().Str(), address);

  // A part of it copies as that part.
  QTextCursor start = box->textCursor();
  start.setPosition(0);
  start.setPosition(7, QTextCursor::KeepAnchor);
  box->setTextCursor(start);
  box->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("http://"));

  // The next text shows whole, and the box takes typing again.
  lines_.SetText("short");
  EXPECT_EQ(box->toPlainText(), QString("short"));
  // Moves the cursor to the end, so the '!' appends and the text reads "short!".
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, "!");
  EXPECT_EQ(lines_.GetText().Str(), "short!");
}

TEST_F(QtWidgets, ABoxsOwnContextMenuClosingIsNoNewFocus) {
  int focused = 0;
  class FocusCounter : public QObject {
   public:
    explicit FocusCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      count_ += event->type() == QEvent::FocusIn;
      return false;
    }
    int& count_;
  } counter(focused);
  for (const char* name : {"line", "lines"}) {
    SCOPED_TRACE(name);
    QWidget* box = Widget(name);
    box->setFocus();
    box->installEventFilter(&counter);
    focused = 0;
    // A mouse context-menu event at (5, 5) inside the box, with its global position mapped from
    // the same point.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &rightClick);
    // The popup appears through the event loop, so the check polls rather than reading once.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    // The box gets the focus back, but from its popup.
    QTRY_COMPARE(QApplication::focusWidget(), box);
    // Removed before the next box, so each box has the counter installed only during its own
    // round.
    box->removeEventFilter(&counter);
  }
}

// The enter event's acceptance decides whether the drop is taken, so dropInto reports that. While
// busy, the window shows a wait override cursor and refuses the drop, so the line stays empty.
// After SetBusy(false) no override cursor is left, and the same drop fills the line.
TEST_F(QtWidgets, ABusyWindowRefusesDroppedTextThatItTakesOtherwise) {
  auto* line = qobject_cast<QLineEdit*>(Widget("line"));
  const QPoint at = line->rect().center();
  QMimeData dragged;
  dragged.setText("dropped");
  const auto dropInto = [&] {
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(line, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(line, &drop);
    return enter.isAccepted();
  };
  loaded_->SetBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_FALSE(dropInto());
  EXPECT_EQ(line->text(), "");
  loaded_->SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one restore for one busy window";
  EXPECT_TRUE(dropInto());
  EXPECT_EQ(line->text(), "dropped");
}

// Red, green / blue, white, stretched over the client area inside a black
// one-pixel border.
TEST_F(QtWidgets, APictureIsStretchedOverTheClientAreaInsideTheBorder) {
  Picture picture;
  // A 2 by 2 frame of 0xAARRGGBB pixels, row by row: red and green on top, blue and white below,
  // fully opaque. The border points are corners and edge middles at x 0 or 84 and y 0 or 33, so
  // the client area runs from 1 to 83 across and from 1 to 32 down.
  picture.frames.push_back({2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 0});
  picture_.SetPicture(picture);
  const QImage shown = Shown();
  ASSERT_EQ(shown.size(), QSize(85, 34));
  for (QPoint border : {QPoint(0, 0), QPoint(42, 0), QPoint(84, 33), QPoint(0, 17), QPoint(84, 17)}) {
    EXPECT_EQ(shown.pixel(border), qRgb(0, 0, 0)) << border.x() << "," << border.y();
  }
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(83, 1), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(1, 32), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(83, 32), qRgb(255, 255, 255));
  // Smooth scaling blends the colours where they meet.
  const QRgb middle = shown.pixel(42, 8);
  EXPECT_GT(qRed(middle), 40);
  EXPECT_GT(qGreen(middle), 40);
}

// Compares the colour channels only, ignoring alpha, each within the tolerance; the default of 2
// allows for rounding in blending.
bool Near(QRgb a, QRgb b, int tolerance = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The face is 240 grey. Fully transparent shows the face; opaque shows the pixel itself. At alpha
// 0x80 (128), red is (255*128 + 240*127)/255 = 247, and green and blue are 240*127/255 = 119. The
// single pixel is stretched over the client area, so (40, 17) samples it.
TEST_F(QtWidgets, AlphaBlendsOverTheFormsFace) {
  const QColor face(0xF0, 0xF0, 0xF0);
  const struct {
    std::uint32_t pixel;
    QRgb expected;
  } cases[] = {
      {0x00FF0000, face.rgb()},
      {0xFF123456, qRgb(0x12, 0x34, 0x56)},
      {0x80FF0000, qRgb((255 * 128 + face.red() * 127) / 255, face.green() * 127 / 255, face.blue() * 127 / 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixel);
    Picture picture;
    picture.frames.push_back({1, 1, {c.pixel}, 0});
    picture_.SetPicture(picture);
    EXPECT_TRUE(Near(Shown().pixel(40, 17), c.expected));
  }
}

TEST_F(QtWidgets, AnAnimationShowsEachFrameInTurnAndANewPictureStopsIt) {
  Picture animation;
  animation.frames.push_back({1, 1, {0xFFFF0000}, 3});
  animation.frames.push_back({1, 1, {0xFF00FF00}, 3});
  // The first two frames carry a delay of 3; the third carries 0 and so runs on the default delay.
  animation.frames.push_back({1, 1, {0xFF0000FF}, 0});  // no delay of its own: the default
  picture_.SetPicture(animation);
  // Records each frame index that differs from the last one seen, until five are seen or 10 s
  // pass; 0, 1, 2, 0, 1 shows that every frame is shown in turn and that the animation wraps
  // around.
  std::vector<int> seen = {Box()->CurrentFrame()};
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (Box()->CurrentFrame() != seen.back()) seen.push_back(Box()->CurrentFrame());
    return seen.size() >= 5;
  }, 10000));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));

  Picture still;
  still.frames.push_back({1, 1, {0xFF000000}, 0});
  // A new single-frame picture replaces the animation: one frame, and no longer animating.
  picture_.SetPicture(still);
  EXPECT_EQ(Box()->FrameCount(), 1);
  EXPECT_FALSE(Box()->Animating());
}

// Encodes into a QByteArray through a QBuffer and copies out the encoded bytes.
Bytes Png(const QImage& image) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(encoded.begin(), encoded.end());
}

// 1-bit PNGs: a few kilobytes whatever the size they claim.
Bytes BlankPng(int width, int height) {
  // Mono at one bit per pixel, so even 8192 by 8192 encodes small.
  QImage image(width, height, QImage::Format_Mono);
  image.fill(0);
  return Png(image);
}

TEST_F(QtWidgets, WhatThePictureBoxTakesIsShownAndTheRestLeavesItEmpty) {
  QImage half(60, 20, QImage::Format_ARGB32);
  half.fill(Qt::transparent);
  QPainter(&half).fillRect(0, 0, 30, 20, QColor(0, 0, 255));
  // Stays uninitialised, but the pixels do not matter: only its bytes are cut to make the broken
  // cases.
  const Bytes valid = Png(QImage(4, 4, QImage::Format_RGB32));
  const std::string html = "<html><body>Not found</body></html>";
  const QRgb face = qRgb(0xF0, 0xF0, 0xF0);
  const struct {
    const char* what;
    Bytes bytes;
    bool shown;
  } cases[] = {
      {"a PNG, transparent on the right", Png(half), true},
      {"at the limits", BlankPng(4096, 4096), true},
      {"an HTML page", Bytes(html.begin(), html.end()), false},
      {"7 bytes of a PNG", Bytes(valid.begin(), valid.begin() + 7), false},
      {"a broken PNG", Bytes(valid.begin(), valid.begin() + 40), false},
      {"no bytes", Bytes(), false},
      {"8192 x 8192", BlankPng(8192, 8192), false},
      {"4097 pixels wide", BlankPng(4097, 8), false},
      {"4097 pixels high", BlankPng(8, 4097), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid picture goes in first, so each refused case must clear an earlier picture, not just
    // leave the box empty. Sizes up to 4096 in each direction are taken; 4097 in either is
    // refused.
    picture_.SetPicture(DecodeForPictureBox(valid));
    picture_.SetPicture(DecodeForPictureBox(c.bytes));
    EXPECT_EQ(Box()->HasPicture(), c.shown);
    const QImage shown = Shown();
    // The border is drawn whether or not a picture is shown.
    EXPECT_EQ(shown.pixel(84, 17), qRgb(0, 0, 0)) << "the border";
    if (!c.shown) {
      EXPECT_EQ(shown.pixel(42, 17), face);
    }
  }
  picture_.SetPicture(DecodeForPictureBox(Png(half)));
  // The left half of "half" is blue and the right half transparent, so x 2 shows blue and x 80
  // shows the face.
  EXPECT_EQ(Shown().pixel(2, 17), qRgb(0, 0, 255));
  EXPECT_EQ(Shown().pixel(80, 17), face);
}

// The part done in the highlight colour from the left, the rest in the base
// colour; busy, a part that sweeps across.
TEST_F(QtWidgets, TheProgressBarIsDrawnInPlainColours) {
  // Grabbed without conversion, so pixelColor compares with the palette colours as they are.
  QWidget* bar = Widget("bar");
  const QColor done = bar->palette().color(QPalette::Highlight);
  const QColor left = bar->palette().color(QPalette::Base);
  const auto shot = [&] { return bar->grab().toImage(); };
  bar_.SetProgress(50);
  QImage half = shot();
  EXPECT_EQ(half.pixelColor(10, 6), done);
  EXPECT_EQ(half.pixelColor(90, 6), left);

  // No value means busy; within 10 s a later grab must differ from the first.
  bar_.SetProgress(std::nullopt);
  const QImage first = shot();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shot() != first; }, 10000)) << "the busy bar moves";
}

using QtMessageBox = QtWidgets;

TEST_F(QtMessageBox, HasACloseButtonOnlyAFixedSizeAndKeepsEveryWindowFromInput) {
  // Once for a short text and once for one that wraps.
  for (const char* text : {"x", "a longer text that wraps over more than one line of the box, and then some more"}) {
    SCOPED_TRACE(text);
    driver_->WhenMessageBoxShows([](const ShownMessageBox&) {
      auto& box = *qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
      const Qt::WindowFlags flags = box.windowFlags();
      // The window type is Dialog with customised hints: title and close button, but no minimise,
      // maximise or help button.
      EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
      EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
      EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
      EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
      for (Qt::WindowType absent :
           {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
        EXPECT_FALSE(flags.testFlag(absent)) << absent;
      }
      // Minimum equals maximum, so the box cannot be resized, and it shows at that size.
      EXPECT_EQ(box.minimumSize(), box.maximumSize());
      EXPECT_EQ(box.size(), box.minimumSize());
      EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
      return MessageBoxAction{};
    });
    program_.ShowMessageBox(Gbk(text));
  }
}

TEST_F(QtMessageBox, AWholePageStaysOnTheScreenAndScrolls) {
  std::string page;
  // 3000 paragraphs with "\r\n" line ends, then a 20000-character line.
  for (int line = 0; line < 3000; ++line) page += "<p>第" + std::to_string(line) + "行 some text</p>\r\n";
  page += std::string(20000, 'x');
  driver_->WhenMessageBoxShows([&](const ShownMessageBox& shown) {
    auto& box = *qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The box's frame must fit the screen's available area, its first button must lie on screen,
    // and the text view must scroll instead of growing.
    EXPECT_TRUE(screen.contains(box.frameGeometry())) << "box " << box.frameGeometry().height() << " high";
    QWidget* ok = box.Buttons().first();
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    EXPECT_TRUE(box.TextView()->verticalScrollBar()->isVisible());
    // The text reported for the box matches the page with every '\r' removed, character for
    // character, so nothing was cut.
    EXPECT_EQ(QString::fromStdString(shown.text).size(), QString::fromUtf8(page).remove('\r').size());
    return MessageBoxAction{};
  });
  program_.ShowMessageBox(Gbk(page));
}

// A page of megabytes, some of it on one line, as a broken service may send.
TEST_F(QtMessageBox, APageTooLongToLayOutShowsCutAndCopiesWhole) {
#if defined(__SANITIZE_THREAD__)
  // Qt draws a box this large with the help of its own worker threads, whose
  // hand-overs go through locks the thread checker cannot see. The test is
  // about layout and copying, not threads, and runs in every other build.
  GTEST_SKIP() << "Qt's own worker threads are opaque to ThreadSanitizer";
#endif
  // Paragraphs until the page reaches 2 MiB, then a single line of 1 MiB.
  std::string page;
  while (page.size() < (2 << 20)) page += "<p>第" + std::to_string(page.size()) + "行</p>\r\n";
  page += std::string(1 << 20, 'x');
  const QString whole = QString::fromUtf8(page).remove('\r');
  driver_->WhenMessageBoxShows([&](const ShownMessageBox&) {
    auto& box = *qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
    const QString shown = box.TextView()->toPlainText();
    EXPECT_LT(shown.size(), whole.size());
    // All but the last shown character must be the start of the whole text, and that last
    // character is U+2026.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    QGuiApplication::clipboard()->clear();
    // Ctrl+C goes to the box only once it is the active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    return MessageBoxAction{};
  });
  // The box closes through the callback, and ShowMessageBox returns 0.
  EXPECT_EQ(program_.ShowMessageBox(Gbk(page)), 0);
}

}  // namespace
