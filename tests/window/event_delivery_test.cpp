// Which events reach the bound routines, when, and with which arguments.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "runtime/text/runtime_error.h"
#include "runtime/window/busy_window.h"
#include "runtime/window/message_box.h"
#include "runtime/window/program.h"
#include "window_testing.h"

using namespace kavoro;

namespace {

// Every bound routine appends one line here, so a test can read the order and arguments of the
// calls. Tests clear it right before the action under check, because setup and focus changes also
// append.
std::vector<std::string> handled;

void Created() { handled.push_back("created"); }
// Writes x, y and the keys number in decimal. The cases below show Control plus Shift arriving as
// 3 and Alt alone as 4.
void LabelPressed(int x, int y, int keys) { handled.push_back("label " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(keys)); }
void PicturePressed(int x, int y, int keys) { handled.push_back("picture " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(keys)); }
void FirstFocused() { handled.push_back("focus first"); }
void SecondFocused() { handled.push_back("focus second"); }
void Clicked() { handled.push_back("clicked"); }
void FirstEntered() { handled.push_back("enter first"); }
void F5Pressed() { handled.push_back("F5"); }

// Five controls of different kinds. Only the two edit boxes and the push button are TAB stops, and
// all three keep the default tab order.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "label"},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 90, .top = 4, .width = 40, .height = 20, .text = ""},
    {.name = "first", .kind = ControlKind::EditBox, .left = 4, .top = 30, .width = 120, .height = 24, .text = "",
     .tabStop = true},
    {.name = "second", .kind = ControlKind::EditBox, .left = 4, .top = 60, .width = 120, .height = 24, .text = "",
     .tabStop = true},
    {.name = "button", .kind = ControlKind::PushButton, .left = 4, .top = 90, .width = 80, .height = 24,
     .text = "press", .tabStop = true},
};
// Not every control binds every event: "second" has no Enter routine and only "button" binds a
// click. The Enter and focus cases depend on this.
const ControlEvents kEvents[] = {
    {.control = "label", .leftButtonPressed = LabelPressed},
    {.control = "picture", .leftButtonPressed = PicturePressed},
    {.control = "first", .gotFocus = FirstFocused, .enterPressed = FirstEntered},
    {.control = "second", .gotFocus = SecondFocused},
    {.control = "button", .clicked = Clicked},
};
// F5 is the only function key bound, so F6 and Shift+F5 must reach no routine.
const KeyEvents kKeys[] = {{.functionKey = 5, .pressed = F5Pressed}};
const WindowForm kForm{.name = "events", .caption = "events", .outerWidth = 200, .outerHeight = 160,
                       .created = Created, .controls = kControls, .events = kEvents, .keys = kKeys};

// Counts the paint events that pass through it. It returns false, so each paint still goes on to
// the widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(int& count) : count_(count) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  // Refers to the caller's counter, which must outlive this filter.
  int& count_;
};

class EventDelivery : public FormTest {
 protected:
  void SetUp() override {
    // Cleared before loading, so the created routine's entry is the only one present when a test
    // body starts.
    handled.clear();
    LoadStartWindow(kForm);
    window_ = FindFormWindow("events");
    // Keys and focus only reach the active window, so the tests must not start before it is
    // active. A failure here ends the test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  // Looks the control up again on every call, always in the window named "events".
  QWidget* Control(const char* name) { return FindControl("events", name); }
  QWidget* window_ = nullptr;
};

TEST_F(EventDelivery, CreatedFiresOnceWhileTheWindowLoads) {
  // Nothing has cleared the list since SetUp, so it holds exactly what loading recorded.
  EXPECT_THAT(handled, testing::ElementsAre("created"));
}

TEST_F(EventDelivery, LeftButtonPressesCarryTheClientPositionAndKeys) {
  struct Case {
    const char* control;
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;
    QPoint at;
    std::vector<std::string> expected;
  } cases[] = {
      {"label", Qt::LeftButton, {}, {5, 6}, {"label 5 6 0"}},
      {"label", Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, {1, 2}, {"label 1 2 3"}},
      {"label", Qt::LeftButton, Qt::AltModifier, {0, 1}, {"label 0 1 4"}},
      {"label", Qt::RightButton, {}, {5, 6}, {}},
      // The picture box's client area lies inside its one-pixel border.
      {"picture", Qt::LeftButton, {}, {1, 1}, {"picture 0 0 0"}},
      {"picture", Qt::LeftButton, {}, {11, 6}, {"picture 10 5 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    // Cleared per case so each case is judged on its own entries.
    handled.clear();
    QTest::mousePress(Control(c.control), c.button, c.keys, c.at);
    // Checked after the press and again after the release. The routine fires on the press, and the
    // release must add nothing; a right-button press adds nothing at all.
    EXPECT_EQ(handled, c.expected);
    QTest::mouseRelease(Control(c.control), c.button, c.keys, c.at);
    EXPECT_EQ(handled, c.expected);
  }
}

TEST_F(EventDelivery, EachPressOfADoubleClickCounts) {
  handled.clear();
  // The double click delivers two presses at (3,3), and both reach the routine with the same
  // arguments.
  QTest::mouseDClick(Control("label"), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_THAT(handled, testing::ElementsAre("label 3 3 0", "label 3 3 0"));
}

TEST_F(EventDelivery, ClickedFiresWhenTheButtonIsReleased) {
  handled.clear();
  QTest::mousePress(Control("button"), Qt::LeftButton);
  // The press alone fires nothing; the click comes with the release.
  EXPECT_TRUE(handled.empty());
  QTest::mouseRelease(Control("button"), Qt::LeftButton);
  EXPECT_THAT(handled, testing::ElementsAre("clicked"));
  // A Space key on the focused button clicks it too, which adds a second entry.
  QTest::keyClick(Control("button"), Qt::Key_Space);
  EXPECT_THAT(handled, testing::ElementsAre("clicked", "clicked"));
}

TEST_F(EventDelivery, EnterAndFunctionKeysReachTheirRoutinesWhereverTheFocusIs) {
  struct Case {
    const char* focused;
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    std::vector<std::string> expected;
  } cases[] = {
      {"first", Qt::Key_Return, {}, {"enter first"}},
      {"first", Qt::Key_Enter, Qt::KeypadModifier, {"enter first"}},
      {"first", Qt::Key_Return, Qt::ControlModifier, {}},
      {"second", Qt::Key_Return, {}, {}},  // no routine bound
      {"button", Qt::Key_Return, {}, {"clicked"}},
      {"button", Qt::Key_Enter, Qt::KeypadModifier, {"clicked"}},
      {"first", Qt::Key_F5, {}, {"F5"}},
      {"button", Qt::Key_F5, {}, {"F5"}},
      {"first", Qt::Key_F5, Qt::ShiftModifier, {}},
      {"first", Qt::Key_F6, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.focused) + " " + QKeySequence(c.key | c.keys).toString().toStdString());
    // Focus is moved before clearing, so any gotFocus entry caused by the move is dropped. Enter
    // with Control, and any Enter on "second", must call nothing, while Enter on the button clicks
    // it.
    Control(c.focused)->setFocus();
    handled.clear();
    QTest::keyClick(Control(c.focused), c.key, c.keys);
    EXPECT_EQ(handled, c.expected);
  }
  // The bound routine takes the Enter key instead of the box typing it, so the box still holds no
  // text after all the cases.
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control("first"))->text(), "") << "Enter typed nothing";
}

TEST_F(EventDelivery, GotFocusFiresEachTimeTheFocusArrives) {
  handled.clear();
  Control("first")->setFocus();
  Control("second")->setFocus();
  Control("first")->setFocus();
  // The button binds no gotFocus routine, so this last move adds nothing. The return to "first"
  // fires again.
  Control("button")->setFocus();
  EXPECT_THAT(handled, testing::ElementsAre("focus first", "focus second", "focus first"));
}

TEST_F(EventDelivery, ABoxsOwnContextMenuClosingIsNoNewFocus) {
  for (const char* box : {"first", "second"}) {
    SCOPED_TRACE(box);
    Control(box)->setFocus();
    handled.clear();
    // A context menu event with the mouse reason opens the edit box's own popup menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), Control(box)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Control(box), &rightClick);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    // Escape closes the popup, and the focus then goes back to the box. That return must not count
    // as a new arrival.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    // Flushes any focus events queued by the closing before the list is checked.
    QApplication::processEvents();
    EXPECT_THAT(handled, testing::IsEmpty());
  }
}

TEST_F(EventDelivery, ABusyWindowTakesNoInputButPaintsAndCloses) {
  // A name with no window is ignored and reports not busy.
  SetWindowBusy("nowhere", true);
  EXPECT_FALSE(IsWindowBusy("nowhere"));
  Control("first")->setFocus();
  handled.clear();
  SetWindowBusy("events", true);
  // Setting busy twice is allowed. The single restore further down shows that the wait cursor is
  // pushed only once.
  SetWindowBusy("events", true);
  EXPECT_TRUE(IsWindowBusy("events"));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // Mouse presses, typing, Space, Return and F5 are all swallowed: no routine runs and the edit
  // box stays empty.
  QTest::mouseClick(Control("button"), Qt::LeftButton);
  QTest::mousePress(Control("label"), Qt::LeftButton);
  QTest::keyClicks(Control("first"), "typed");
  QTest::keyClick(Control("button"), Qt::Key_Space);
  QTest::keyClick(Control("button"), Qt::Key_Return);
  QTest::keyClick(Control("first"), Qt::Key_Return);
  QTest::keyClick(Control("first"), Qt::Key_F5);
  EXPECT_THAT(handled, testing::IsEmpty());
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control("first"))->text(), "");
  int painted = 0;
  PaintCounter counter(painted);
  Control("button")->installEventFilter(&counter);
  // repaint paints at once, so the filter has seen at least one paint event by the next line.
  Control("button")->repaint();
  EXPECT_GT(painted, 0);

  SetWindowBusy("events", false);
  EXPECT_FALSE(IsWindowBusy("events"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one restore for one busy window";
  // With the busy state lifted, the same click goes through again.
  QTest::mouseClick(Control("button"), Qt::LeftButton);
  EXPECT_THAT(handled, testing::ElementsAre("clicked"));

  // Closing goes through, and takes the busy state with the window.
  SetWindowBusy("events", true);
  // Closing the window while it is busy clears both the busy flag and the wait cursor.
  CloseFormWindow("events");
  EXPECT_FALSE(IsWindowBusy("events"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EventDelivery, ABusyWindowRefusesDroppedTextThatItTakesOtherwise) {
  auto* first = qobject_cast<QLineEdit*>(Control("first"));
  const QPoint at = first->rect().center();
  QMimeData dragged;
  dragged.setText("dropped");
  // Whether the box takes the drag at its entry, and what the drop leaves.
  auto dropInto = [&] {
    // The drop is sent even when the entry was refused, so the text check after each call covers
    // both events. The return value tells whether the entry was accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(first, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(first, &drop);
    return enter.isAccepted();
  };

  SetWindowBusy("events", true);
  // While the window is busy, the drag entry is refused and the drop leaves the box empty.
  EXPECT_FALSE(dropInto());
  EXPECT_EQ(first->text(), "");

  SetWindowBusy("events", false);
  // Once the window is not busy, the same drag is taken and the text is dropped in.
  EXPECT_TRUE(dropInto());
  EXPECT_EQ(first->text(), "dropped");
}

TEST_F(EventDelivery, ReactivatingTheWindowGivesTheFocusBackAndFiresAgain) {
  Control("second")->setFocus();
  // A second top-level window that takes the activation away.
  QWidget other;
  other.resize(50, 50);
  other.show();
  ASSERT_TRUE(ActivateAndWait(&other));
  handled.clear();
  // Cleared before reactivation, so only the focus given back is recorded.
  ASSERT_TRUE(ActivateAndWait(window_));
  // The control that had the focus before deactivation gets it back, and its gotFocus routine
  // fires again.
  EXPECT_EQ(QApplication::focusWidget(), Control("second"));
  EXPECT_THAT(handled, testing::ElementsAre("focus second"));
}

TEST_F(EventDelivery, AClickIntoTheInactiveWindowFocusesTheClickedControl) {
  Control("first")->setFocus();
  QWidget other;
  other.resize(50, 50);
  other.show();
  ASSERT_TRUE(ActivateAndWait(&other));
  handled.clear();
  // Some window systems report the activation only after the press that
  // caused it.
  QTest::mousePress(Control("second"), Qt::LeftButton);
  // The activation is awaited only after the press, as such window systems would report it. The
  // pressed control gets the focus, not the remembered "first", and only its routine fires.
  ASSERT_TRUE(ActivateAndWait(window_));
  QTest::mouseRelease(Control("second"), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), Control("second"));
  EXPECT_THAT(handled, testing::ElementsAre("focus second"));
}

TEST_F(EventDelivery, AMessageBoxTakesTheFocusAndGivesItBack) {
  Control("first")->setFocus();
  handled.clear();
  // The callback clicks the first button as soon as the box shows, so ShowMessageBox returns
  // without user input.
  WhenMessageBoxShows([](MessageBoxDialog& box) { box.Buttons().first()->click(); });
  ShowMessageBox("x");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_)) << "the window system gives the activation back";
  // The focus reaches "first" some time after the activation, so it is polled. gotFocus fires
  // once, for the return.
  QTRY_COMPARE(QApplication::focusWidget(), Control("first"));
  EXPECT_THAT(handled, testing::ElementsAre("focus first"));
}

using EventDeliveryDeathTest = EventDelivery;

// Because of the DeathTest suffix, googletest runs this suite ahead of the other suites.
TEST_F(EventDeliveryDeathTest, NoEventReachesAHandlerWhileARuntimeErrorIsReported) {
  // The statement runs in a child process, so the count of handled events is written to stderr for
  // the parent to match. The box is then closed, and the process exits with 255.
  EXPECT_EXIT(
      {
        WhenMessageBoxShows([this](MessageBoxDialog& box) {
          // Cleared inside the callback, so entries from before the error do not count.
          handled.clear();
          QTest::mouseClick(Control("label"), Qt::LeftButton);
          QTest::mouseClick(Control("picture"), Qt::LeftButton);
          QTest::mouseClick(Control("button"), Qt::LeftButton);
          std::fprintf(stderr, "handled while reporting: %zu\n", handled.size());
          box.Buttons().first()->click();
        });
        RaiseRuntimeError(1);
      },
      testing::ExitedWithCode(255), testing::HasSubstr("handled while reporting: 0\n"));
}

}  // namespace
