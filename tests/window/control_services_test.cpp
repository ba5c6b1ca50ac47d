/*
 * Drives the control services against a real window loaded from kForm. WriteControlText converts
 * GBK for display and ReadControlText gives GBK back. Multi-line boxes normalise line breaks, and
 * labels and long boxes cut what they show while reading back the whole text. Calls from other
 * threads are queued for the window's thread and take effect in the order made, yet a read right
 * after a write sees the new text. After the window closes, calls change nothing; a window never
 * loaded is a runtime error that ends the process.
 */
#include "runtime/window/control_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <optional>
#include <thread>

#include "runtime/window/form_controls.h"
#include "runtime/window/program.h"
#include "window_testing.h"

using namespace kavoro;

namespace {

// Six controls on the window "texts": a label, a single-line and a multi-line edit box, a button,
// a picture box and a progress bar.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "start"},
    {.name = "line", .kind = ControlKind::EditBox, .left = 4, .top = 24, .width = 120, .height = 24, .text = "",
     .tabStop = true},
    {.name = "lines", .kind = ControlKind::EditBox, .left = 4, .top = 52, .width = 120, .height = 60, .text = "",
     .tabStop = true, .multiLine = true},
    {.name = "button", .kind = ControlKind::PushButton, .left = 4, .top = 116, .width = 80, .height = 24,
     .text = "press", .tabStop = true},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 130, .top = 4, .width = 40, .height = 20,
     .text = ""},
    {.name = "progress", .kind = ControlKind::ProgressBar, .left = 4, .top = 144, .width = 120, .height = 16,
     .text = ""},
};
const WindowForm kForm{.name = "texts", .caption = "texts", .outerWidth = 200, .outerHeight = 180,
                       .controls = kControls, .events = {}};

// Controls are addressed by window name and control name, which must match the names in kForm.
constexpr Control kLabel{"texts", "label"};
constexpr Control kLine{"texts", "line"};
constexpr Control kLines{"texts", "lines"};
constexpr Control kButton{"texts", "button"};
constexpr Control kPicture{"texts", "picture"};
constexpr Control kProgress{"texts", "progress"};

class ControlServices : public FormTest {
 protected:
  // Each test starts with the form loaded as the start window, so FindControl finds its widgets.
  void SetUp() override { LoadStartWindow(kForm); }
  // qobject_cast gives null if the control is not a QLineEdit.
  QLineEdit* Line() { return qobject_cast<QLineEdit*>(FindControl("texts", "line")); }
};

TEST_F(ControlServices, WrittenTextReadsBackAsGbk) {
  // `read` is what ReadControlText gives back and `shown` is what the widget displays. A
  // multi-line box turns CR LF, a lone CR or a lone LF into one line break and reads each back as
  // CR LF. A label shows CR LF as a newline, and a single-line box keeps the bytes as written.
  struct Case {
    const char* what;
    Control control;
    const char* written;
    const char* read;
    const char* shown;
  } cases[] = {
      {"label", kLabel, "标签文字", "标签文字", "标签文字"},
      {"edit box", kLine, "中文 and € ￥", "中文 and € ￥", "中文 and € ￥"},
      {"button", kButton, "按下", "按下", "按下"},
      {"line breaks in a multi-line box", kLines, "a\r\nb\r\n", "a\r\nb\r\n", "a\nb\n"},
      {"lone CR and LF break lines too", kLines, "a\nb\rc", "a\r\nb\r\nc", "a\nb\nc"},
      {"line breaks in a label", kLabel, "a\r\nb", "a\r\nb", "a\nb"},
      {"a single-line box keeps them", kLine, "a\r\nb", "a\r\nb", "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteControlText(c.control, Gbk(c.written));
    EXPECT_EQ(ReadControlText(c.control).Str(), Gbk(c.read));
    QWidget* widget = FindControl("texts", QString::fromUtf8(c.control.name.data(), c.control.name.size()));
    // Plain-text edits hold their content in "plainText", the other widgets in "text".
    const QString shown = widget->property(qobject_cast<QPlainTextEdit*>(widget) ? "plainText" : "text").toString();
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
  }
}

TEST_F(ControlServices, ALabelLineTooWideLosesItsMiddleAndReadsBackWhole) {
  auto* label = qobject_cast<QLabel*>(FindControl("texts", "label"));
  const std::string path = "/home/someone/Downloads/a-file-name-far-too-long-for-the-label.tar.gz";
  // The second line is wider than the label and must be cut in the middle, keeping its first and
  // last characters.
  WriteControlText(kLabel, Gbk("已保存到：\r\n" + path));

  EXPECT_EQ(ReadControlText(kLabel).Str(), Gbk("已保存到：\r\n" + path));
  const QStringList lines = label->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromUtf8("已保存到："));
  EXPECT_TRUE(lines[1].startsWith(QLatin1Char('/'))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QLatin1Char('z'))) << lines[1].toStdString();
  // The cut line must fit the label's content width when measured in the label's own font.
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(lines[1]), label->contentsRect().width());
  // The tooltip holds the whole text, with CR LF shown as a single LF.
  EXPECT_EQ(label->toolTip(), QString::fromUtf8("已保存到：\n" + path));

  WriteControlText(kLabel, Gbk("短"));
  EXPECT_EQ(label->text(), QString::fromUtf8("短"));
  // A text that fits clears the tooltip left by the long one.
  EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(ControlServices, EmptyControlsReadAsTheAbsentText) {
  // A freshly loaded box with no text reads as absent, not as a present empty text.
  EXPECT_TRUE(ReadControlText(kLine).IsAbsent());
  EXPECT_TRUE(ReadControlText(kLines).IsAbsent());
  WriteControlText(kLabel, "x");
  // Both a present empty text and the absent text clear a control and read back as absent.
  WriteControlText(kLabel, Text(""));
  EXPECT_TRUE(ReadControlText(kLabel).IsAbsent());
  WriteControlText(kLine, "x");
  WriteControlText(kLine, Text());
  EXPECT_TRUE(ReadControlText(kLine).IsAbsent());
  EXPECT_EQ(Line()->text(), QString());
}

TEST_F(ControlServices, ReadsWhatTheUserTyped) {
  QLineEdit* line = Line();
  line->setFocus();
  QTest::keyClicks(line, "ab c");
  EXPECT_EQ(ReadControlText(kLine).Str(), "ab c");
  line->insert(QString::fromUtf8("😀中"));
  // The emoji has no GBK form and becomes '?', while the Chinese character converts to its GBK
  // bytes.
  EXPECT_EQ(ReadControlText(kLine).Str(), Gbk("ab c?中"));
}

// An address as long as a hostile page can make it: shown cut, so that the
// window does not stand still laying it out, and still copied whole.
TEST_F(ControlServices, AMegabyteAddressIsCopiedBackWhole) {
  std::string address = "http://127.0.0.1/";
  while (address.size() < (1 << 20)) address += "d/" + std::to_string(address.size()) + "?a=%E4";
  WriteControlText(kLines, address);
  auto* box = dynamic_cast<FormTextEdit*>(FindControl("texts", "lines"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ReadControlText(kLines).Str(), address);
  // The box displays less than the whole text, ending in an ellipsis (U+2026), while
  // ReadControlText still gives all of it.
  EXPECT_LT(box->toPlainText().size(), static_cast<qsizetype>(address.size()));
  EXPECT_TRUE(box->toPlainText().endsWith(QChar(0x2026)));

  QGuiApplication::clipboard()->clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  // Select-all then copy puts the whole address on the clipboard, not the cut display.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), address);

  // Typing into the cut text would lose the part not shown.
  QTest::keyClicks(box, "x");
  // The typed "x" is not taken while the text is cut, so the text reads back unchanged.
  EXPECT_EQ(ReadControlText(kLines).Str(), address);

  // A part of it copies as that part.
  QTextCursor start = box->textCursor();
  start.setPosition(0);
  start.setPosition(7, QTextCursor::KeepAnchor);
  box->setTextCursor(start);
  box->copy();
  // A selection inside the shown part copies only its 7 characters.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("http://"));

  // The next text shows whole, and the box takes typing again.
  WriteControlText(kLines, "short");
  // Writing a short text lifts the cut, and typing at its end then goes into the text.
  EXPECT_EQ(box->toPlainText(), QString("short"));
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, "!");
  EXPECT_EQ(ReadControlText(kLines).Str(), "short!");
}

TEST_F(ControlServices, PictureBoxesHoldNoText) {
  WriteControlText(kPicture, "x");
  EXPECT_TRUE(ReadControlText(kPicture).IsAbsent());
}

TEST_F(ControlServices, WriteFromAnotherThreadLandsOnTheWindowThread) {
  // Records which thread applied the change; it stays null until the queued write runs.
  QThread* changedOn = nullptr;
  QObject::connect(Line(), &QLineEdit::textChanged, [&] { changedOn = QThread::currentThread(); });
  Text readBack;
  // The window's thread waits in join(): the worker must not need it.
  std::thread worker([&] {
    WriteControlText(kLine, Gbk("来自线程"));
    // Read on the worker right after its write, and it already gives the new text, although the
    // widget has not changed yet.
    readBack = ReadControlText(kLine);
  });
  worker.join();
  EXPECT_EQ(readBack.Str(), Gbk("来自线程"));
  EXPECT_EQ(changedOn, nullptr);
  // QTRY_COMPARE runs the event loop until the queued write lands or the wait times out.
  QTRY_COMPARE(Line()->text(), QString::fromUtf8("来自线程"));
  // The change was applied on the test's own thread, which is the window's thread.
  EXPECT_EQ(changedOn, QThread::currentThread());
}

TEST_F(ControlServices, WritesTakeEffectInTheOrderTheyWereMade) {
  std::thread worker([] {
    // Fifty writes are queued for the window thread while it is blocked in join().
    for (int i = 1; i <= 50; ++i) WriteControlText(kLine, std::to_string(i));
  });
  worker.join();
  WriteControlText(kLine, "window");  // made last, though the worker's are still queued
  QTest::qWait(20);
  // After the event loop runs, none of the earlier queued writes may override the later one.
  EXPECT_EQ(Line()->text(), "window");

  std::thread later([] { WriteControlText(kLine, "worker"); });
  later.join();
  // A worker write made after the window thread's own write does land.
  QTRY_COMPARE(Line()->text(), QString("worker"));
  EXPECT_EQ(ReadControlText(kLine).Str(), "worker");
}

TEST_F(ControlServices, ThreadsThatOutliveTheWindowChangeNothing) {
  // Closing the window first means the worker's calls find no window.
  CloseFormWindow("texts");
  Text read = "unchanged";
  std::thread worker([&] {
    WriteControlText(kLine, "late");
    read = ReadControlText(kLine);
  });
  worker.join();
  QTest::qWait(10);
  // A window that was loaded and then closed gives the absent text, replacing "unchanged", rather
  // than the runtime error of a window never loaded.
  EXPECT_TRUE(read.IsAbsent());
}

TEST_F(ControlServices, ProgressBarsShowThePercentOrBusy) {
  auto* bar = qobject_cast<QProgressBar*>(FindControl("texts", "progress"));
  ASSERT_NE(bar, nullptr);
  // A new bar starts at 0 of 100.
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  // An absent percent sets maximum 0, which Qt shows as a busy bar. A percent is clamped into
  // 0..100, so 130 shows 100 and -5 shows 0, and a later percent restores maximum 100.
  struct Case {
    const char* what;
    std::optional<int> percent;
    int maximum;  // 0: the toolkit's busy bar
    int value;
  } cases[] = {
      {"unknown", std::nullopt, 0, 0},
      {"part done", 40, 100, 40},
      {"done", 100, 100, 100},
      {"over", 130, 100, 100},
      {"under", -5, 100, 0},
      {"unknown again", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteControlProgress(kProgress, c.percent);
    EXPECT_EQ(bar->maximum(), c.maximum);
    EXPECT_EQ(bar->value(), c.value);
  }
  // Other kinds hold no progress.
  WriteControlProgress(kLine, 50);
  // Progress written to an edit box is ignored and leaves its text empty.
  EXPECT_EQ(Line()->text(), "");
}

TEST_F(ControlServices, EnablingShowingAndProgressFromAnotherThreadLandOnTheWindowThread) {
  auto* bar = qobject_cast<QProgressBar*>(FindControl("texts", "progress"));
  QWidget* button = FindControl("texts", "button");
  std::thread worker([] {
    EnableControl(kButton, false);
    ShowControl(kProgress, false);
    WriteControlProgress(kProgress, 70);
  });
  worker.join();
  // Not before the window's thread takes them.
  EXPECT_TRUE(button->isEnabled());
  QTRY_COMPARE(bar->value(), 70);
  EXPECT_FALSE(button->isEnabled());
  // isVisibleTo(window) checks the bar's own hidden state, whether or not the window is shown.
  EXPECT_FALSE(bar->isVisibleTo(bar->window()));

  // On the window thread the same calls take effect at once, without a pass of the event loop.
  EnableControl(kButton, true);
  ShowControl(kProgress, true);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(bar->isVisibleTo(bar->window()));
}

TEST_F(ControlServices, TheFocusedControlIsTheOneThatHasTheFocus) {
  // The window is activated first so that focus changes can be observed.
  ASSERT_TRUE(ActivateAndWait(FindFormWindow("texts")));
  FocusControl(kLine);
  EXPECT_TRUE(ControlHasFocus(kLine));
  EXPECT_FALSE(ControlHasFocus(kButton));
  FocusControl(kButton);
  EXPECT_TRUE(ControlHasFocus(kButton));
  EXPECT_FALSE(ControlHasFocus(kLine));
}

TEST_F(ControlServices, SystemTextsInUtf8BecomeGbkWithAQuestionMarkForTheRest) {
  EXPECT_EQ(GbkFromUtf8("/home/用户/下载/file.bin").Str(), Gbk("/home/用户/下载/file.bin"));
  EXPECT_EQ(GbkFromUtf8("a\xF0\x9F\x98\x80" "b").Str(), "a?b");
  // GbkFromUtf8 here returns a Text, so an empty input gives the absent text.
  EXPECT_TRUE(GbkFromUtf8("").IsAbsent());
}

using ControlServicesDeathTest = ControlServices;

TEST_F(ControlServicesDeathTest, ControlOfAWindowNeverLoadedIsARuntimeError) {
  // In the death test's child process, the first button of the message box is clicked when the box
  // appears. The process then exits with code 255, and its stderr must contain the report.
  EXPECT_EXIT(
      {
        WhenMessageBoxShows([](MessageBoxDialog& box) { box.Buttons().first()->click(); });
        ReadControlText(Control{"elsewhere", "line"});
      },
      testing::ExitedWithCode(255), testing::HasSubstr("运行时出错!\r\n\r\n错误信息：未载入欲访问窗口组件所在的窗口\r\n"));
}

}  // namespace
