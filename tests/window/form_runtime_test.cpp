// A form loaded through a backend, played through the backend's test
// driver: its handles, the events that reach its routines, the focus rule,
// message boxes, the busy state, the runtime-error report and the way back
// to the window's thread. Toolkit-free: the same tests serve every backend.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/text/runtime_error.h"
#include "runtime/window/controls.h"
#include "runtime/window/mailbox.h"
#include "runtime/window/message_box.h"
#include "runtime/window/program.h"
#include "window_driver.h"

using namespace kavoro;

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The form's controls, in control order. Only the four edit boxes and the button are tab stops, so
// only they take focus or join the Tab chain. The first-focus and Tab tests expect "lines" first
// and then the chain first, lines, second, button. That chain follows the controls' positions and
// order, so moving a control or adding a tab stop changes those expectations.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "label"},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 90, .top = 4, .width = 40, .height = 20},
    {.name = "first", .kind = ControlKind::EditBox, .left = 4, .top = 30, .width = 120, .height = 24,
     .tabStop = true},
    {.name = "second", .kind = ControlKind::EditBox, .left = 4, .top = 60, .width = 120, .height = 24,
     .tabStop = true},
    {.name = "button", .kind = ControlKind::PushButton, .left = 4, .top = 90, .width = 80, .height = 24,
     .text = "press", .tabStop = true},
    {.name = "lines", .kind = ControlKind::EditBox, .left = 130, .top = 30, .width = 60, .height = 60,
     .tabStop = true, .multiLine = true},
    {.name = "progress", .kind = ControlKind::ProgressBar, .left = 4, .top = 120, .width = 120, .height = 16},
};

// Each test gets a new Program on the test backend, the "events" form loaded from kControls, a
// typed handle for each control a test reads, and an active window. Every routine appends a string
// to handled_, and the tests compare against that list.
class FormRuntime : public testing::Test {
 protected:
  // The order of steps matters. events_ and keys_ must be filled before form_ refers to them, and
  // form_ before Load. The handles can only be bound once the form is loaded. handled_ is cleared
  // last, so any focus event fired by Activate stays out of the tests.
  void SetUp() override {
    // Only these five controls have routines. "second" has gotFocus and no enterPressed, so Enter
    // there reaches nothing. "first" has both.
    events_ = {
        {.control = "label", .leftButtonPressed = [this](int x, int y, int keys) { Say("label", x, y, keys); }},
        {.control = "picture", .leftButtonPressed = [this](int x, int y, int keys) { Say("picture", x, y, keys); }},
        {.control = "first",
         .gotFocus = [this] { handled_.push_back("focus first"); },
         .enterPressed = [this] { handled_.push_back("enter first"); }},
        {.control = "second", .gotFocus = [this] { handled_.push_back("focus second"); }},
        {.control = "button", .clicked = [this] { OnClick(); }},
    };
    // F5 is the only key bound at form level. The key tests expect F6, and F5 with Shift, to reach
    // no routine.
    keys_ = {{.functionKey = 5, .pressed = [this] { handled_.push_back("F5"); }}};
    // The closing routine reads mayClose_ at the moment of the close, so a test can refuse a close
    // by setting it to false beforehand.
    form_ = {.name = "events", .caption = "events", .outerWidth = 200, .outerHeight = 170,
             .created = [] {}, .closing = [this] { return mayClose_; }, .controls = kControls, .events = events_,
             .keys = keys_};
    auto loaded = program_.Load(form_);
    // A failed Load stops SetUp and prints the error's detail, so no test runs against a missing
    // form.
    ASSERT_TRUE(loaded.has_value()) << loaded.error().detail;
    loaded_ = std::move(*loaded);
    // Every Take is made before Failure is read, so one check covers all six handles. "second"
    // gets no handle and is reached only by name through window_.
    ControlBinder bind(*loaded_);
    label_ = bind.Take<Label>("label");
    picture_ = bind.Take<PictureBox>("picture");
    first_ = bind.Take<EditBox>("first");
    lines_ = bind.Take<EditBox>("lines");
    button_ = bind.Take<PushButton>("button");
    progress_ = bind.Take<ProgressBar>("progress");
    ASSERT_FALSE(bind.Failure().has_value());
    ASSERT_TRUE(window_->Activate());
    handled_.clear();
  }

  // Builds "control x y keys". For example, Say("label", 1, 2, 3) records "label 1 2 3".
  void Say(const char* control, int x, int y, int keys) {
    handled_.push_back(std::string(control) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(keys));
  }
  // The click is recorded before the runtime error is raised, so "clicked" is there even when
  // raiseOnClick_ is set. Error code 1 is the code the runtime-error test expects in the report.
  void OnClick() {
    handled_.push_back("clicked");
    if (raiseOnClick_) RaiseRuntimeError(1);
  }

  Program program_{TestBackend()};
  std::vector<ControlEvents> events_;
  std::vector<KeyEvents> keys_;
  WindowForm form_;
  bool mayClose_ = true;
  bool raiseOnClick_ = false;
  // Members are destroyed in reverse order. The control handles therefore go before loaded_, and
  // loaded_ goes before program_.
  std::unique_ptr<LoadedForm> loaded_;
  std::unique_ptr<WindowDriver> window_ = DriveWindow("events");
  Label label_;
  PictureBox picture_;
  EditBox first_;
  EditBox lines_;
  PushButton button_;
  ProgressBar progress_;
  std::vector<std::string> handled_;
};

// In each case a good name is bound before the bad one and another after it. The later successful
// Take of "second" must not clear the failure. The failure must still name the bad control, and
// its detail must quote that name. "button" is a push button asked for as an edit box, and "first"
// is an edit box asked for as a label.
TEST_F(FormRuntime, AHandleOfANameNotInTheFormOrOfAnotherKindFailsTheLoadWithTheName) {
  const struct {
    const char* name;
    bool asLabel;  // else as an edit box
    FormErrorCode code;
  } cases[] = {
      {"nowhere", true, FormErrorCode::UnknownName},
      {"button", false, FormErrorCode::WrongKind},
      {"first", true, FormErrorCode::WrongKind},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlBinder bind(*loaded_);
    (void)bind.Take<Label>("label");
    if (c.asLabel) {
      (void)bind.Take<Label>(c.name);
    } else {
      (void)bind.Take<EditBox>(c.name);
    }
    (void)bind.Take<EditBox>("second");
    ASSERT_TRUE(bind.Failure().has_value());
    EXPECT_EQ(bind.Failure()->code, c.code);
    EXPECT_EQ(bind.Failure()->control, c.name);
    EXPECT_THAT(bind.Failure()->detail, testing::HasSubstr(std::string("\"") + c.name + "\""));
  }
}

// The two controls share the name "twin". Load refuses the form with BadControl, names that
// control, and no window named "twins" opens.
TEST_F(FormRuntime, AFormThatFailsItsChecksIsNotCreated) {
  static constexpr ControlForm kTwins[] = {
      {.name = "twin", .kind = ControlKind::Label, .width = 10, .height = 10},
      {.name = "twin", .kind = ControlKind::Label, .width = 10, .height = 10},
  };
  const WindowForm twins{.name = "twins", .caption = "", .outerWidth = 50, .outerHeight = 50, .controls = kTwins};
  const auto loaded = program_.Load(twins);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().code, FormErrorCode::BadControl);
  EXPECT_EQ(loaded.error().control, "twin");
  EXPECT_FALSE(DriveWindow("twins")->IsOpen());
}

// Texts go in as GBK, read back as GBK, and the driver reports what is shown in UTF-8. In the
// multi-line box, "a\r\nb\rc" reads back as "a\r\nb\r\nc", with its lone CR read back as a CR LF,
// and shows as "a\nb\nc".
TEST_F(FormRuntime, WrittenTextsReadBackAsGbkAndShowAsTheUserReadsThem) {
  const struct {
    const char* what;
    const TextControl& control;
    const char* name;
    const char* written;
    const char* read;
    const char* shown;
  } cases[] = {
      {"label", label_, "label", "标签文字", "标签文字", "标签文字"},
      {"edit box", first_, "first", "中文 and ￥", "中文 and ￥", "中文 and ￥"},
      {"button", button_, "button", "按下", "按下", "按下"},
      {"a multi-line box", lines_, "lines", "a\r\nb\rc", "a\r\nb\r\nc", "a\nb\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.control.SetText(Gbk(c.written));
    EXPECT_EQ(c.control.GetText().Str(), Gbk(c.read));
    EXPECT_EQ(window_->Text(c.name), c.shown);
  }
  // An empty text reads back as the absent text, not as an empty string. Text typed through the
  // window then reaches the handle's GetText.
  first_.SetText(Text(""));
  EXPECT_TRUE(first_.GetText().IsAbsent());
  window_->Focus("first");
  window_->Type("first", "ab c");
  EXPECT_EQ(first_.GetText().Str(), "ab c");
}

// Enabled and visible states set through a handle show in the window. The handle's IsEnabled reads
// the same state back.
TEST_F(FormRuntime, StateProgressAndPicturesReachTheControls) {
  button_.SetEnabled(false);
  progress_.SetVisible(false);
  EXPECT_FALSE(window_->IsEnabled("button"));
  EXPECT_FALSE(button_.IsEnabled());
  EXPECT_FALSE(window_->IsVisible("progress"));
  button_.SetEnabled(true);
  progress_.SetVisible(true);
  EXPECT_TRUE(window_->IsEnabled("button"));
  EXPECT_TRUE(window_->IsVisible("progress"));

  const struct {
    std::optional<int> percent;
    std::optional<int> shown;
  } bars[] = {{std::nullopt, std::nullopt}, {40, 40}, {100, 100}, {130, 100}, {-5, 0}};
  for (const auto& c : bars) {
    progress_.SetProgress(c.percent);
    EXPECT_EQ(window_->Progress("progress"), c.shown);
  }

  Picture picture;
  // A two-by-one frame. Its two pixels must come back from the window unchanged and in the same
  // order. Setting nullopt must leave no frame shown.
  picture.frames.push_back({2, 1, {0xFFFF0000, 0xFF0000FF}, 0});
  picture_.SetPicture(picture);
  const auto shown = window_->ShownFrame("picture");
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF}));
  picture_.SetPicture(std::nullopt);
  EXPECT_FALSE(window_->ShownFrame("picture").has_value());
}

// The rules' colours reach the window: its face is the classic light one,
// whatever the theme, and a label is filled with it too.
TEST_F(FormRuntime, TheWindowAndItsLabelsShowTheClassicFace) {
  const PictureFrame window = window_->Grab();
  // Right of and below every control, in the client area a window has
  // whatever frame its system draws.
  ASSERT_GT(window.width, 191);
  ASSERT_GT(window.height, 137);
  // Indexes the pixels row by row as y * width + x, and masks off the top byte so only the colour
  // bytes are compared.
  const auto at = [&](int x, int y) { return window.pixels[static_cast<std::size_t>(y * window.width + x)] & 0xFFFFFF; };
  EXPECT_EQ(at(191, 137), 0xF0F0F0u) << "a place without a control";
  // The label spans x from 4 to 84, so x 82 lies inside it, near its right edge.
  EXPECT_EQ(at(82, 5), 0xF0F0F0u) << "the label's right end, past its text";
}

// The expected strings show that kCtrl | kShift reaches the routine as keys 3 and kAlt as 4. For
// the picture box, the press position is shifted by the border, so 11, 6 becomes 10, 5.
TEST_F(FormRuntime, LeftButtonPressesCarryTheClientPositionAndKeys) {
  const struct {
    const char* control;
    int x, y, modifiers;
    const char* expected;
  } cases[] = {
      {"label", 5, 6, 0, "label 5 6 0"},
      {"label", 1, 2, kCtrl | kShift, "label 1 2 3"},
      {"label", 0, 1, kAlt, "label 0 1 4"},
      // The picture box's client area lies inside its one-pixel border.
      {"picture", 1, 1, 0, "picture 0 0 0"},
      {"picture", 11, 6, 0, "picture 10 5 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    handled_.clear();
    window_->Press(c.control, c.x, c.y, c.modifiers);
    EXPECT_THAT(handled_, ElementsAre(c.expected));
  }
  handled_.clear();
  // A double click reaches the routine as two presses, each at the same position with no keys.
  window_->DoubleClick("label", 3, 3);
  EXPECT_THAT(handled_, ElementsAre("label 3 3 0", "label 3 3 0")) << "each press of a double click";
}

// Enter and keypad Enter run the routine of "first" only without Ctrl. On the button, Enter,
// keypad Enter and Space each click. F5 runs the form's key routine whatever has focus, but not
// with Shift, and F6 runs nothing.
TEST_F(FormRuntime, ButtonsEnterAndFunctionKeysReachTheirRoutinesWhereverTheFocusIs) {
  const struct {
    const char* focused;
    Key key;
    int modifiers;
    std::vector<std::string> expected;
  } cases[] = {
      {"first", Key::Enter, 0, {"enter first"}},
      {"first", Key::KeypadEnter, 0, {"enter first"}},
      {"first", Key::Enter, kCtrl, {}},
      {"second", Key::Enter, 0, {}},  // no routine bound
      {"button", Key::Enter, 0, {"clicked"}},
      {"button", Key::KeypadEnter, 0, {"clicked"}},
      {"button", Key::Space, 0, {"clicked"}},
      {"first", Key::F5, 0, {"F5"}},
      {"button", Key::F5, 0, {"F5"}},
      {"first", Key::F5, kShift, {}},
      {"first", Key::F6, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.focused) + " key " + std::to_string(static_cast<int>(c.key)));
    // Focus is moved before handled_ is cleared, so gotFocus records stay out of each case's
    // expectation.
    window_->Focus(c.focused);
    handled_.clear();
    window_->PressKey(c.focused, c.key, c.modifiers);
    EXPECT_EQ(handled_, c.expected);
  }
  // Enter on "first" ran its routine and put no text into the box.
  EXPECT_EQ(window_->Text("first"), "") << "Enter typed nothing";
  handled_.clear();
  window_->Click("button");
  EXPECT_THAT(handled_, ElementsAre("clicked"));
}

TEST_F(FormRuntime, GotFocusFiresEachTimeTheFocusArrives) {
  window_->Focus("first");
  window_->Focus("second");
  window_->Focus("first");
  window_->Focus("button");
  // The button has no gotFocus routine, so the fourth focus move adds nothing to the list.
  EXPECT_THAT(handled_, ElementsAre("focus first", "focus second", "focus first"));
  first_.Focus();
  EXPECT_TRUE(first_.HasFocus());
  EXPECT_FALSE(button_.HasFocus());
  lines_.SetText("whole");
  // AllText selects the whole text when focus arrives, so the selection equals the text just set.
  lines_.Focus(FocusSelection::AllText);
  EXPECT_EQ(window_->SelectedText("lines"), "whole");
}

TEST_F(FormRuntime, TheFirstFocusFollowsTheRuleAndTabTheChain) {
  EXPECT_EQ(window_->Focused(), "lines") << "equal tab orders: the last in control order";
  std::vector<std::string> visited;
  window_->Focus("first");
  // Five reads starting from "first" pass all four tab stops and wrap back to "first".
  for (int i = 0; i < 5; ++i) {
    visited.push_back(window_->Focused().value_or(""));
    window_->PressKey(visited.back(), Key::Tab);
  }
  EXPECT_THAT(visited, ElementsAre("first", "lines", "second", "button", "first"));
}

// The focused control is remembered while another window is active. When the window is activated
// again, its gotFocus routine fires again.
TEST_F(FormRuntime, ReactivatingTheWindowGivesTheFocusBackAndFiresAgain) {
  window_->Focus("second");
  ASSERT_TRUE(window_->ActivateAnotherWindow());
  handled_.clear();
  ASSERT_TRUE(window_->Activate());
  EXPECT_EQ(window_->Focused(), "second");
  EXPECT_THAT(handled_, ElementsAre("focus second"));
}

// The callback runs while the box is open. The click sent through the window must reach no
// routine, so after the box closes handled_ holds only the focus record. The default action
// answers OK, the title is the default one, and CR LF in the text shows as LF.
TEST_F(FormRuntime, AMessageBoxTakesTheFocusAndGivesItBack) {
  window_->Focus("first");
  handled_.clear();
  ShownMessageBox seen;
  window_->WhenMessageBoxShows([&](const ShownMessageBox& box) {
    seen = box;
    // Through the window: the click goes nowhere while the box is open.
    window_->Click("button");
    return MessageBoxAction{};
  });
  EXPECT_EQ(program_.ShowMessageBox(Gbk("第一行\r\n第二行")), kAnsweredOk);
  EXPECT_EQ(seen.title, "信息：");
  EXPECT_EQ(seen.text, "第一行\n第二行");
  EXPECT_EQ(seen.icon, MessageIcon::None);
  EXPECT_THAT(seen.buttons, ElementsAre(MessageButton::Ok));
  // The window becomes active again and "first" regains focus possibly only after ShowMessageBox
  // returns. WaitFor polls until both hold.
  ASSERT_TRUE(window_->WaitFor([&] { return window_->IsActive() && window_->Focused() == "first"; }));
  EXPECT_THAT(handled_, ElementsAre("focus first"));
}

// The style picks the buttons, and the action is what the driver does to the box. With style 0
// only OK exists, so Enter, Esc and the close box all answer OK. DefaultButton2 and DefaultButton3
// move the choice made by Enter.
TEST_F(FormRuntime, AnswersTellTheChoiceThatClosedTheBox) {
  using A = MessageBoxAction::Kind;
  using B = MessageButton;
  const struct {
    int style;
    MessageBoxAction action;
    int answer;
  } cases[] = {
      {0, {A::Press, B::Ok}, kAnsweredOk},
      {0, {A::Enter}, kAnsweredOk},
      {0, {A::Escape}, kAnsweredOk},
      {0, {A::CloseBox}, kAnsweredOk},
      {kMessageBoxOkCancel, {A::Press, B::Cancel}, kAnsweredCancel},
      {kMessageBoxOkCancel, {A::Escape}, kAnsweredCancel},
      {kMessageBoxOkCancel | kMessageBoxDefaultButton2, {A::Enter}, kAnsweredCancel},
      {kMessageBoxAbortRetryIgnore, {A::Press, B::Retry}, kAnsweredRetry},
      {kMessageBoxAbortRetryIgnore | kMessageBoxDefaultButton3, {A::Enter}, kAnsweredIgnore},
      {kMessageBoxYesNoCancel, {A::Press, B::No}, kAnsweredNo},
      {kMessageBoxYesNoCancel, {A::CloseBox}, kAnsweredCancel},
      {kMessageBoxRetryCancel, {A::Press, B::Retry}, kAnsweredRetry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    window_->WhenMessageBoxShows([&](const ShownMessageBox&) { return c.action; });
    EXPECT_EQ(program_.ShowMessageBox("x", c.style), c.answer);
  }
  // Without a cancel choice, Esc and the close box do nothing.
  window_->WhenMessageBoxShows([&](const ShownMessageBox&) {
    // The first handler puts in a second one before answering Escape. The answer Yes can only come
    // from that second handler, so Escape must have left the box open.
    window_->WhenMessageBoxShows([](const ShownMessageBox&) { return MessageBoxAction{.button = B::Yes}; });
    return MessageBoxAction{A::Escape};
  });
  EXPECT_EQ(program_.ShowMessageBox("x", kMessageBoxYesNo), kAnsweredYes);
}

// While the window is busy, clicks, presses, typing, Enter and F5 reach no routine, and the typed
// text never enters the box. Clearing busy restores input, and closing a busy window ends the busy
// state.
TEST_F(FormRuntime, ABusyWindowTakesNoInputAndClosesAll) {
  window_->Focus("first");
  handled_.clear();
  loaded_->SetBusy(true);
  EXPECT_TRUE(loaded_->IsBusy());
  EXPECT_TRUE(window_->IsBusy());
  window_->Click("button");
  window_->Press("label");
  window_->Type("first", "typed");
  window_->PressKey("first", Key::Enter);
  window_->PressKey("first", Key::F5);
  EXPECT_THAT(handled_, IsEmpty());
  EXPECT_EQ(window_->Text("first"), "");

  loaded_->SetBusy(false);
  EXPECT_FALSE(window_->IsBusy());
  window_->Click("button");
  EXPECT_THAT(handled_, ElementsAre("clicked"));

  loaded_->SetBusy(true);
  window_->Close();
  EXPECT_FALSE(loaded_->IsOpen());
  EXPECT_FALSE(window_->IsBusy()) << "closing takes the busy state with the window";
}

// A closing routine that returns false keeps the window open. The close is posted before Run, so
// it happens inside the loop. When the last window closes, Run returns 0.
TEST_F(FormRuntime, TheClosingRoutineMayKeepTheWindowOpenAndTheLastWindowClosedEndsTheLoop) {
  mayClose_ = false;
  window_->Close();
  EXPECT_TRUE(loaded_->IsOpen());
  EXPECT_TRUE(window_->IsOpen());
  mayClose_ = true;
  TestBackend().Post([this] { window_->Close(); });
  EXPECT_EQ(program_.Run(), 0);
  EXPECT_FALSE(loaded_->IsOpen());
}

// A runtime error in the click routine shows a report box with the Stop icon and one OK button.
// The same report goes to stderr with CR LF breaks. While the report is open, a press and F5 reach
// no routine. Afterwards events stay stopped, and Run returns kRuntimeErrorStatus at once.
TEST_F(FormRuntime, ARuntimeErrorInARoutineIsReportedAndStopsEveryEvent) {
  raiseOnClick_ = true;
  ShownMessageBox report;
  // Starts at 99, so the check against 0 fails if the report callback never ran.
  std::size_t handledWhileReporting = 99;
  window_->WhenMessageBoxShows([&](const ShownMessageBox& box) {
    report = box;
    handled_.clear();
    window_->Press("label");
    window_->PressKey("first", Key::F5);
    handledWhileReporting = handled_.size();
    return MessageBoxAction{};
  });
  // stderr is captured only around the click that raises the error, because the report is written
  // there too.
  testing::internal::CaptureStderr();
  window_->Click("button");
  const std::string stderrText = testing::internal::GetCapturedStderr();

  EXPECT_EQ(report.title, "错误");
  EXPECT_EQ(report.icon, MessageIcon::Stop);
  EXPECT_THAT(report.buttons, ElementsAre(MessageButton::Ok));
  EXPECT_EQ(report.text, "运行时出错!\n\n错误代码：1\n\n错误信息：数组成员引用下标超出定义范围\n");
  EXPECT_EQ(stderrText, "运行时出错!\r\n\r\n错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n");
  EXPECT_EQ(handledWhileReporting, 0u);
  EXPECT_TRUE(program_.EventsStopped());
  handled_.clear();
  window_->Click("button");
  EXPECT_THAT(handled_, IsEmpty());
  EXPECT_EQ(program_.Run(), kRuntimeErrorStatus) << "ends at once";
}

TEST_F(FormRuntime, CallsPostedFromAnyThreadRunOnTheWindowsThreadInOrderAndGoWithTheirMailbox) {
  auto mailbox = std::make_unique<Mailbox>(TestBackend());
  std::vector<int> ran;
  std::atomic<bool> onWindowThread{true};
  // The worker posts 50 calls in order. Each one appends its number and folds into onWindowThread
  // whether it ran on the window's thread.
  std::thread worker([&] {
    for (int i = 1; i <= 50; ++i) {
      mailbox->Post([&, i] {
        ran.push_back(i);
        onWindowThread = onWindowThread && TestBackend().IsWindowThread();
      });
    }
  });
  worker.join();  // the window's thread is held meanwhile
  // Nothing has run yet, so Post only queued the calls. They run when WaitFor lets the window's
  // thread take them.
  EXPECT_THAT(ran, IsEmpty());
  ASSERT_TRUE(window_->WaitFor([&] { return ran.size() == 50; }));
  EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
  EXPECT_TRUE(onWindowThread);

  // Posted, then its owner goes before the window's thread takes it.
  bool late = false;
  std::thread last([&] { mailbox->Post([&] { late = true; }); });
  last.join();
  mailbox.reset();
  // The marker goes through the backend after the mailbox is gone. Waiting for it gives the
  // window's thread its turn at the call queued just before the reset.
  bool marker = false;
  TestBackend().Post([&] { marker = true; });
  ASSERT_TRUE(window_->WaitFor([&] { return marker; }));
  EXPECT_FALSE(late) << "a call whose mailbox has gone is dropped";
}

}  // namespace
