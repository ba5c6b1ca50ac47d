// The rules of a form that every backend inherits: the checks before a load,
// the TAB chain, the control chosen on activation, the colours, and the
// choices of a message box.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/window/control_colours.h"
#include "runtime/window/focus_rule.h"
#include "runtime/window/form_check.h"
#include "runtime/window/message_box.h"

using namespace kavoro;

namespace {

using K = ControlKind;

// Minimal controls reused by the checks below; only the box is a TAB stop.
constexpr ControlForm kLabel{.name = "label", .kind = K::Label, .width = 10, .height = 10};
constexpr ControlForm kBox{.name = "box", .kind = K::EditBox, .width = 10, .height = 10, .tabStop = true};

TEST(FormCheck, EachFaultFailsTheLoadNamingTheControl) {
  // Two copies of the label put the same name in the form twice.
  static constexpr ControlForm kTwins[] = {kLabel, kLabel};
  static constexpr ControlForm kUnnamed[] = {{.name = "", .kind = K::Label}};
  static constexpr ControlForm kNegative[] = {{.name = "negative", .kind = K::Label, .width = -1}};
  static constexpr ControlForm kCaptionedByABox[] = {
      kBox, {.name = "captioned", .kind = K::EditBox, .caption = "box"}};
  static constexpr ControlForm kCaptionedByNothing[] = {{.name = "captioned", .kind = K::EditBox, .caption = "nowhere"}};
  static const ControlEvents kStray[] = {{.control = "nowhere", .clicked = [] {}}};
  // A binding for function key 13 fails the whole window, with no control named.
  static const KeyEvents kF13[] = {{.functionKey = 13, .pressed = [] {}}};
  static constexpr ControlForm kOne[] = {kLabel};
  // Each case pairs a faulty form with the error code and control name its fault must carry.
  // Window-level faults carry an empty name; a caption fault names the caption's target, such as
  // "box" or "nowhere", not the captioned control.
  const struct {
    const char* what;
    WindowForm form;
    FormErrorCode code;
    const char* control;
  } cases[] = {
      {"no window name", {.name = "", .outerWidth = 50, .outerHeight = 50}, FormErrorCode::BadWindow, ""},
      {"no size", {.name = "w", .outerWidth = 0, .outerHeight = 50}, FormErrorCode::BadWindow, ""},
      {"F13", {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kOne, .keys = kF13},
       FormErrorCode::BadWindow, ""},
      {"a name used twice", {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kTwins},
       FormErrorCode::BadControl, "label"},
      {"a control without a name", {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kUnnamed},
       FormErrorCode::BadControl, ""},
      {"a negative size", {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kNegative},
       FormErrorCode::BadControl, "negative"},
      {"a caption that is no label",
       {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kCaptionedByABox}, FormErrorCode::WrongKind,
       "box"},
      {"a caption not in the form",
       {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kCaptionedByNothing},
       FormErrorCode::UnknownName, "nowhere"},
      {"events of a control not in the form",
       {.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kOne, .events = kStray},
       FormErrorCode::UnknownName, "nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // CheckForm returns an empty optional for a good form and a fault otherwise.
    const auto fault = CheckForm(c.form);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->code, c.code);
    EXPECT_EQ(fault->control, c.control);
    // When a control is named, the detail must contain that name in double quotes, such as "label"
    // in quotes for the twin case.
    if (*c.control) {
      EXPECT_THAT(fault->detail, testing::HasSubstr(std::string("\"") + c.control + "\""));
    }
  }
  // A window with one named label of non-negative size passes.
  const WindowForm good{.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kOne};
  EXPECT_FALSE(CheckForm(good).has_value());
}

// Equal tab orders, listed out of place: TAB reads the window top to bottom,
// left to right within a row; a lower tab order comes first wherever it is.
TEST(TabChain, VisitsTheStopsByTabOrderThenByPlace) {
  // Listed out of place. "no stop" lacks a TAB stop, and "label" is a label despite its flag, so
  // neither appears in the chain.
  static constexpr ControlForm kControls[] = {
      {.name = "top", .kind = K::EditBox, .left = 60, .top = 0, .tabStop = true},
      {.name = "bottom", .kind = K::EditBox, .left = 0, .top = 90, .tabStop = true},
      {.name = "middle right", .kind = K::EditBox, .left = 60, .top = 40, .tabStop = true},
      {.name = "button", .kind = K::PushButton, .left = 0, .top = 65, .tabStop = true},
      {.name = "middle left", .kind = K::EditBox, .left = 0, .top = 40, .tabStop = true},
      {.name = "no stop", .kind = K::EditBox, .left = 0, .top = 0},
      {.name = "label", .kind = K::Label, .left = 0, .top = 0, .tabStop = true},
      {.name = "first by order", .kind = K::PushButton, .left = 0, .top = 200, .tabStop = true, .tabOrder = -1},
  };
  const WindowForm form{.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kControls};
  std::vector<std::string_view> visited;
  // TabChain yields indices into the form's controls, which are mapped back to names here.
  for (std::size_t i : TabChain(form)) visited.push_back(kControls[i].name);
  // Tab order -1 puts "first by order" first even though it lies lowest, at top 200. The rest
  // share order 0 and sort by top and then by left, so at top 40 the left control comes before the
  // right one.
  EXPECT_THAT(visited, testing::ElementsAre("first by order", "top", "middle left", "middle right", "button",
                                            "bottom"));
}

// One case for the first-focus rule over a plain list of controls.
struct FocusCase {
  const char* what;
  std::vector<ControlForm> controls;
  std::vector<bool> disabled;  // by index; the rest enabled
  const char* chosen;          // null: none
};

TEST(FocusRule, TheLowestTabOrderLatestInControlOrderThatCanTakeTheFocusIsChosen) {
  // In the third case the disabled list marks index 2, "disabled". The fourth case shows that a
  // progress bar is passed over like labels and picture boxes.
  const FocusCase cases[] = {
      {"every kind, equal orders: the last",
       {{.name = "edit", .kind = K::EditBox, .tabStop = true},
        {.name = "button", .kind = K::PushButton, .tabStop = true},
        {.name = "last", .kind = K::EditBox, .tabStop = true},
        {.name = "label", .kind = K::Label}},
       {},
       "last"},
      {"the lowest order wherever it stands",
       {{.name = "two", .kind = K::EditBox, .tabStop = true, .tabOrder = 2},
        {.name = "one", .kind = K::EditBox, .tabStop = true, .tabOrder = 1},
        {.name = "three", .kind = K::PushButton, .tabStop = true, .tabOrder = 3}},
       {},
       "one"},
      {"hidden, disabled and no TAB stop are passed over",
       {{.name = "chosen", .kind = K::EditBox, .tabStop = true},
        {.name = "no tab stop", .kind = K::EditBox},
        {.name = "disabled", .kind = K::EditBox, .tabStop = true},
        {.name = "hidden", .kind = K::PushButton, .visible = false, .tabStop = true}},
       {false, false, true},
       "chosen"},
      {"labels and picture boxes never",
       {{.name = "label", .kind = K::Label, .tabStop = true},
        {.name = "picture", .kind = K::PictureBox, .tabStop = true},
        {.name = "bar", .kind = K::ProgressBar, .tabStop = true}},
       {},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowForm form{.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = c.controls};
    // The first callable reports whether a control is enabled, treating indices past the end of
    // the disabled list as enabled. The second reports each control's own visible flag.
    const ControlState state{[&](std::size_t i) { return i >= c.disabled.size() || !c.disabled[i]; },
                             [&](std::size_t i) { return c.controls[i].visible; }};
    FocusRule rule(form);
    const auto chosen = rule.FirstFocusControl(state);
    if (!c.chosen) {
      EXPECT_FALSE(chosen.has_value());
      continue;
    }
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(c.controls[*chosen].name, c.chosen);
    // With nothing remembered, activation falls back to the same first-focus choice.
    EXPECT_EQ(rule.OnActivated(state), chosen) << "nothing remembered";
  }
}

TEST(FocusRule, TheControlRememberedAtDeactivationComesBackOnceIfItStillCan) {
  static constexpr ControlForm kControls[] = {
      {.name = "a", .kind = K::EditBox, .tabStop = true},
      {.name = "b", .kind = K::EditBox, .tabStop = true},
      {.name = "label", .kind = K::Label},
  };
  const WindowForm form{.name = "w", .outerWidth = 50, .outerHeight = 50, .controls = kControls};
  bool aEnabled = true;
  // Only control 0 can be disabled, through aEnabled, and every control is visible.
  const ControlState state{[&](std::size_t i) { return i != 0 || aEnabled; }, [](std::size_t) { return true; }};
  FocusRule rule(form);
  // Deactivating while "a" has the focus remembers index 0.
  rule.OnDeactivated(0);
  EXPECT_EQ(rule.OnActivated(state), 0u);
  // The memory is used once. The second activation falls back to the first-focus rule, which picks
  // "b", the later of two equal orders.
  EXPECT_EQ(rule.OnActivated(state), 1u) << "forgotten once given back";

  rule.OnDeactivated(0);
  aEnabled = false;
  // A remembered control that cannot take the focus is skipped, and the rule's choice, index 1, is
  // used instead.
  EXPECT_EQ(rule.OnActivated(state), 1u) << "a disabled control is not given the focus";
  aEnabled = true;

  rule.OnDeactivated(std::nullopt);
  // With nothing remembered, a press on a control that can take the focus, made while the window
  // is inactive, decides the next activation.
  rule.OnPressedWhileInactive(0, state);
  EXPECT_EQ(rule.OnActivated(state), 0u) << "the pressed control";
  rule.OnDeactivated(1);
  rule.OnPressedWhileInactive(2, state);
  // Index 2 is the label, so the press leaves the remembered index 1 in place.
  EXPECT_EQ(rule.OnActivated(state), 1u) << "a press on a label moves no focus";
  // Remember sets the remembered control directly.
  rule.Remember(0);
  EXPECT_EQ(rule.OnActivated(state), 0u);
}

TEST(ControlColours, EveryFixedTextColourComesWithItsBackground) {
  const struct {
    ControlKind kind;
    std::uint32_t text;
    std::optional<Colour> background;
  } cases[] = {
      {K::Label, 0xFF0000, kClassicFace},
      {K::EditBox, 0x000000, kEditBoxBackground},
      {K::PictureBox, 0x000000, kClassicFace},
      {K::PushButton, 0x000000, std::nullopt},
      {K::ProgressBar, 0x000000, std::nullopt},
  };
  // Labels, edit boxes and picture boxes get a fixed background along with the text colour. Push
  // buttons and progress bars get none.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Only the kind and the text colour are set, so the result shows what each kind adds.
    const ControlColours colours = ColoursOf({.name = "x", .kind = c.kind, .textColour = c.text});
    EXPECT_EQ(colours.text, c.text);
    EXPECT_EQ(colours.background, c.background);
  }
}

TEST(MessageBoxPlan, TheStyleChoosesButtonsAnswersEscapeDefaultAndIcon) {
  using B = MessageButton;
  // The style is a bitwise or of a button set, a default-button flag and an icon flag.
  // defaultChoice is a zero-based index into the choices.
  const struct {
    int style;
    std::vector<B> buttons;
    std::vector<int> answers;
    std::optional<int> escape;
    std::size_t defaultChoice;
    MessageIcon icon;
  } cases[] = {
      {0, {B::Ok}, {kAnsweredOk}, kAnsweredOk, 0, MessageIcon::None},
      {kMessageBoxOkCancel | kMessageBoxDefaultButton2, {B::Ok, B::Cancel}, {kAnsweredOk, kAnsweredCancel},
       kAnsweredCancel, 1, MessageIcon::None},
      {kMessageBoxAbortRetryIgnore | kMessageBoxDefaultButton3, {B::Abort, B::Retry, B::Ignore},
       {kAnsweredAbort, kAnsweredRetry, kAnsweredIgnore}, std::nullopt, 2, MessageIcon::None},
      {kMessageBoxYesNoCancel | kMessageBoxIconQuestion, {B::Yes, B::No, B::Cancel},
       {kAnsweredYes, kAnsweredNo, kAnsweredCancel}, kAnsweredCancel, 0, MessageIcon::Question},
      {kMessageBoxYesNo | kMessageBoxIconStop, {B::Yes, B::No}, {kAnsweredYes, kAnsweredNo}, std::nullopt, 0,
       MessageIcon::Stop},
      {kMessageBoxRetryCancel | kMessageBoxIconExclamation, {B::Retry, B::Cancel}, {kAnsweredRetry, kAnsweredCancel},
       kAnsweredCancel, 0, MessageIcon::Exclamation},
      // A default past the last button is the last.
      {kMessageBoxIconInformation | kMessageBoxDefaultButton3, {B::Ok}, {kAnsweredOk}, kAnsweredOk, 0,
       MessageIcon::Information},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // No title is passed, so only the style decides the plan.
    const MessageBoxPlan plan = PlanMessageBox("x", c.style, std::nullopt);
    std::vector<B> buttons;
    std::vector<int> answers;
    for (const auto& choice : plan.choices) {
      buttons.push_back(choice.button);
      answers.push_back(choice.answer);
    }
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(answers, c.answers);
    // Escape answers Cancel where the box has a Cancel button, and OK in the OK-only box.
    // Abort/Retry/Ignore and Yes/No leave it empty.
    EXPECT_EQ(plan.escapeAnswer, c.escape);
    // DefaultButton2 gives index 1, and DefaultButton3 gives index 2 on a three-button box. A
    // one-button box is clamped to 0.
    EXPECT_EQ(plan.defaultChoice, c.defaultChoice);
    EXPECT_EQ(plan.icon, c.icon);
  }
}

TEST(MessageBoxPlan, TheTitleDefaultsAndTheTextComesInUtf8WithLf) {
  // "第一行\r\n第二行" in GBK, and the title "标题". The plan reads the
  // text, which outlives it, only when asked for the whole.
  const Text text("\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0");
  // No title is passed, so the plan uses its fixed default title.
  const MessageBoxPlan plan = PlanMessageBox(text, 0, std::nullopt);
  EXPECT_EQ(plan.title, "信息：");
  // The line break arrives as a lone LF, and here the converted text fills both shown and whole.
  EXPECT_EQ(plan.shown, "第一行\n第二行");
  EXPECT_EQ(plan.whole(), "第一行\n第二行");
  // A title given as Text is converted the same way as the message.
  EXPECT_EQ(PlanMessageBox("x", 0, Text("\xB1\xEA\xCC\xE2")).title, "标题");
}

}  // namespace
