// The control that gets the focus when the window does and none is
// remembered.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "runtime/window/program.h"
#include "window_testing.h"

using namespace kavoro;

namespace {

using K = ControlKind;

// Every control kind, all TAB stops of order 0: the last in control order.
constexpr ControlForm kEqualOrders[] = {
    {.name = "edit", .kind = K::EditBox, .left = 0, .top = 0, .width = 50, .height = 20, .text = "", .tabStop = true},
    {.name = "button", .kind = K::PushButton, .left = 0, .top = 30, .width = 50, .height = 20, .text = "b",
     .tabStop = true},
    {.name = "last", .kind = K::EditBox, .left = 0, .top = 60, .width = 50, .height = 20, .text = "", .tabStop = true},
    {.name = "label", .kind = K::Label, .left = 0, .top = 90, .width = 50, .height = 20, .text = "l"},
};

// The lowest tab order wins wherever it stands.
constexpr ControlForm kLowestOrder[] = {
    {.name = "two", .kind = K::EditBox, .left = 0, .top = 0, .width = 50, .height = 20, .text = "", .tabStop = true,
     .tabOrder = 2},
    {.name = "one", .kind = K::EditBox, .left = 0, .top = 30, .width = 50, .height = 20, .text = "", .tabStop = true,
     .tabOrder = 1},
    {.name = "three", .kind = K::PushButton, .left = 0, .top = 60, .width = 50, .height = 20, .text = "b",
     .tabStop = true, .tabOrder = 3},
};

// Hidden, disabled and non-TAB-stop controls are passed over.
constexpr ControlForm kPassedOver[] = {
    {.name = "chosen", .kind = K::EditBox, .left = 0, .top = 0, .width = 50, .height = 20, .text = "",
     .tabStop = true},
    {.name = "no tab stop", .kind = K::EditBox, .left = 0, .top = 30, .width = 50, .height = 20, .text = ""},
    {.name = "disabled", .kind = K::EditBox, .left = 0, .top = 60, .width = 50, .height = 20, .text = "",
     .enabled = false, .tabStop = true},
    {.name = "hidden", .kind = K::PushButton, .left = 0, .top = 90, .width = 50, .height = 20, .text = "b",
     .visible = false, .tabStop = true},
};

// Labels and picture boxes never take the focus.
constexpr ControlForm kNoCandidate[] = {
    {.name = "label", .kind = K::Label, .left = 0, .top = 0, .width = 50, .height = 20, .text = "l", .tabStop = true},
    {.name = "picture", .kind = K::PictureBox, .left = 0, .top = 30, .width = 50, .height = 20, .text = "",
     .tabStop = true},
};

// One expected result per form: the name of the control that has the focus after the first
// activation.
struct Case {
  WindowForm form;
  const char* focused;  // null: no control has the focus
};

// Each form uses one of the control lists above. The "lowest" form is reused by the TAB test
// below.
const Case kCases[] = {
    {{.name = "equal", .caption = "equal", .outerWidth = 120, .outerHeight = 150, .controls = kEqualOrders,
      .events = {}},
     "last"},
    {{.name = "lowest", .caption = "lowest", .outerWidth = 120, .outerHeight = 150, .controls = kLowestOrder,
      .events = {}},
     "one"},
    {{.name = "passed", .caption = "passed", .outerWidth = 120, .outerHeight = 150, .controls = kPassedOver,
      .events = {}},
     "chosen"},
    {{.name = "none", .caption = "none", .outerWidth = 120, .outerHeight = 150, .controls = kNoCandidate,
      .events = {}},
     nullptr},
};

using FocusRule = FormTest;

TEST_F(FocusRule, FirstActivationFocusesTheLowestTabOrderLatestInControlOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.form.name));
    LoadStartWindow(c.form);
    // The form name is passed by data and size so its length is kept explicitly.
    QWidget* window = FindFormWindow(QString::fromUtf8(c.form.name.data(), c.form.name.size()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* focused = QApplication::focusWidget();
    if (c.focused) {
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(focused->objectName(), c.focused);
    } else {
      // With no candidate, either nothing or the window itself may hold the focus.
      EXPECT_TRUE(focused == nullptr || focused == window);
    }
    // Closes every window so the next case loads from a fresh start.
    CloseAllFormWindows();
  }
}

TEST_F(FocusRule, TabVisitsTheTabStopsByTabOrder) {
  // kCases[1] is the "lowest" form, whose first focus is "one", the control with tab order 1.
  LoadStartWindow(kCases[1].form);
  QWidget* window = FindFormWindow("lowest");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  std::vector<QString> visited;
  // Each pass records the focused control and then presses TAB. The three entries therefore start
  // with the initial focus and follow tab orders 1, 2, 3, not the control order 2, 1, 3.
  for (int i = 0; i < 3; ++i) {
    visited.push_back(QApplication::focusWidget()->objectName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (std::vector<QString>{"one", "two", "three"}));
}

// Equal tab orders, listed out of place: TAB reads the window top to bottom,
// left to right within a row.
constexpr ControlForm kOutOfPlace[] = {
    {.name = "top", .kind = K::EditBox, .left = 60, .top = 0, .width = 50, .height = 20, .text = "", .tabStop = true},
    {.name = "bottom", .kind = K::EditBox, .left = 0, .top = 90, .width = 50, .height = 20, .text = "",
     .tabStop = true},
    {.name = "middle right", .kind = K::EditBox, .left = 60, .top = 40, .width = 50, .height = 20, .text = "",
     .tabStop = true},
    {.name = "button", .kind = K::PushButton, .left = 0, .top = 65, .width = 50, .height = 20, .text = "b",
     .tabStop = true},
    {.name = "middle left", .kind = K::EditBox, .left = 0, .top = 40, .width = 50, .height = 20, .text = "",
     .tabStop = true},
};

// All five controls share the default tab order, so only their places decide the TAB order.
const WindowForm kPlaces{.name = "places", .caption = "places", .outerWidth = 120, .outerHeight = 150,
                         .controls = kOutOfPlace, .events = {}};

TEST_F(FocusRule, TabVisitsEqualOrdersByPlaceWhileTheFirstFocusStaysTheLatest) {
  LoadStartWindow(kPlaces);
  ASSERT_TRUE(QTest::qWaitForWindowActive(FindFormWindow("places")));
  // Among equal orders the first focus goes to the last control listed, "middle left", not to the
  // topmost one.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "middle left") << "the latest in control order";
  // Focus is put on "top" so the chain is walked from its head.
  FindControl("places", "top")->setFocus();
  std::vector<QString> visited;
  // Six presses for five stops: the sixth entry shows TAB wrapping back to "top".
  for (int i = 0; i < 6; ++i) {
    visited.push_back(QApplication::focusWidget()->objectName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Two controls share the row at top 40, and "middle left" at x 0 comes before "middle right" at
  // x 60.
  EXPECT_EQ(visited, (std::vector<QString>{"top", "middle left", "middle right", "button", "bottom", "top"}));
}

}  // namespace
