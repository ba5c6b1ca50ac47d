// What the Win32 backend draws and how its controls behave, read from the
// controls and the window's pixels: the cuts of long texts, the pictures,
// the message box's buttons and its copy, fonts at the window's DPI, and
// the focus along the TAB chain.

#include "runtime/window/win32/windows_api.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "runtime/text/wide_text.h"
#include "runtime/window/controls.h"
#include "runtime/window/message_box.h"
#include "runtime/window/program.h"
#include "runtime/window/win32/form_window.h"
#include "runtime/window/win32/message_box_window.h"
#include "runtime/window/win32/posted_calls.h"
#include "window_driver.h"

using namespace kavoro;

namespace {

using testing::ElementsAre;

// The tests take controls by their place in this array, as Control(5) for code or ShownLines(0)
// for label. Places are in form pixels, which are client pixels at 96 DPI. Only code and link set
// a font height, and link also sets a colour, underline and the hand cursor.
constexpr ControlForm kControls[] = {
    {.name = "label", .kind = ControlKind::Label, .left = 4, .top = 4, .width = 80, .height = 16, .text = "start"},
    {.name = "line", .kind = ControlKind::EditBox, .left = 4, .top = 24, .width = 120, .height = 24,
     .tabStop = true},
    {.name = "lines", .kind = ControlKind::EditBox, .left = 4, .top = 52, .width = 120, .height = 60,
     .tabStop = true, .multiLine = true},
    {.name = "picture", .kind = ControlKind::PictureBox, .left = 130, .top = 4, .width = 85, .height = 34},
    {.name = "bar", .kind = ControlKind::ProgressBar, .left = 4, .top = 116, .width = 102, .height = 12},
    {.name = "code", .kind = ControlKind::EditBox, .left = 130, .top = 44, .width = 86, .height = 32,
     .tabStop = true, .fontPixelHeight = 19},
    {.name = "link", .kind = ControlKind::Label, .left = 130, .top = 80, .width = 88, .height = 16,
     .text = "link", .textColour = 0xFF0000, .fontPixelHeight = 12, .underline = true, .handCursor = true},
    {.name = "button", .kind = ControlKind::PushButton, .left = 130, .top = 100, .width = 80, .height = 24,
     .text = "a&b", .tabStop = true},
};

// Each pair is a virtual key and whether this is its release. All of them go to SendInput in one
// call, so they enter the system's input queue together and in order, and they reach whichever
// window has the focus.
void Keys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> inputs;
  for (const auto& [key, up] : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Ctrl held around one tap of key, as for Ctrl+A or Ctrl+C.
void CtrlKey(WORD key) { Keys({{VK_CONTROL, false}, {key, false}, {key, true}, {VK_CONTROL, true}}); }

std::wstring WindowText(HWND window) {
  // The extra unit leaves room for the terminating null that GetWindowTextW writes. The string is
  // then cut to the count of units the call reports copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The clipboard's UTF-16 text exactly as the system holds it, without the driver's conversion.
// Gives nullopt when the clipboard cannot be opened or holds no Unicode text.
std::optional<std::wstring> RawClipboard() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(memory));
    GlobalUnlock(memory);
  }
  CloseClipboard();
  return text;
}

// A form of each kind over the tests' backend.
class Win32Widgets : public testing::Test {
 protected:
  // Loads the form through the program, binds the five controls the tests use by name, then checks
  // the binder for any failure and brings the window to the front. A fatal assertion here keeps
  // the test body from running.
  void SetUp() override {
    auto loaded = program_.Load(form_);
    ASSERT_TRUE(loaded.has_value());
    loaded_ = std::move(*loaded);
    ControlBinder bind(*loaded_);
    label_ = bind.Take<Label>("label");
    line_ = bind.Take<EditBox>("line");
    lines_ = bind.Take<EditBox>("lines");
    picture_ = bind.Take<PictureBox>("picture");
    button_ = bind.Take<PushButton>("button");
    ASSERT_FALSE(bind.Failure().has_value());
    ASSERT_TRUE(driver_->Activate());
  }

  // Walks the top-level windows of the form class and returns the visible one whose plan points at
  // this fixture's form_, passing over windows of other forms. Throws when none is open.
  Win32FormWindow& Window() {
    for (HWND handle = FindWindowExW(nullptr, nullptr, L"KavoroForm", nullptr); handle;
         handle = FindWindowExW(nullptr, handle, L"KavoroForm", nullptr)) {
      Win32FormWindow* window = Win32FormWindow::FromHandle(handle);
      if (window && IsWindowVisible(handle) && window->Plan().form == &form_) return *window;
    }
    throw std::logic_error("the form's window is not open");
  }
  HWND Control(std::size_t index) { return Window().ControlHandle(index); }

  // Each call grabs the whole client area again. The mask drops the alpha byte the grab sets,
  // leaving 0xRRGGBB.
  std::uint32_t Pixel(int x, int y) {
    const PictureFrame shot = driver_->Grab();
    return shot.pixels.at(static_cast<std::size_t>(y * shot.width + x)) & 0xFFFFFF;
  }

  // Members are built in this order and destroyed in reverse, so driver_ and loaded_ go before
  // program_.
  Program program_{TestBackend()};
  const WindowForm form_{.name = "widgets", .caption = "widgets", .outerWidth = 240, .outerHeight = 170,
                         .controls = kControls};
  std::unique_ptr<LoadedForm> loaded_;
  // The driver finds the window by name, which must match form_.name.
  std::unique_ptr<WindowDriver> driver_ = DriveWindow("widgets");
  Label label_;
  EditBox line_;
  EditBox lines_;
  PictureBox picture_;
  PushButton button_;
};

TEST_F(Win32Widgets, ALabelLineTooWideLosesItsMiddleAndItsToolTipTellsTheWhole) {
  const std::string path = "C:\\Users\\someone\\Downloads\\a-file-name-far-too-long-for-the-label.tar.gz";
  // Two lines with CR LF between them. The second line is far wider than the label's 80 form
  // pixels.
  label_.SetText(Gbk("已保存到：\r\n" + path));

  // GetText still returns the whole text, CR LF included; only the drawing is cut.
  EXPECT_EQ(label_.GetText().Str(), Gbk("已保存到：\r\n" + path));
  // The label's lines as drawn: the first whole, and the second kept at its start and its end with
  // an ellipsis between.
  const std::vector<std::wstring>& lines = Window().ShownLines(0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"已保存到：");
  EXPECT_TRUE(lines[1].starts_with(L"C:\\")) << Utf8FromWide(lines[1]);
  EXPECT_NE(lines[1].find(L'\u2026'), std::wstring::npos) << Utf8FromWide(lines[1]);
  EXPECT_TRUE(lines[1].ends_with(L".gz")) << Utf8FromWide(lines[1]);
  // Measures the shown second line in the label's own font, selecting the font into the label's DC
  // and putting the previous one back before the DC is released. The width must fit the client
  // area.
  HDC dc = GetDC(Control(0));
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Control(0), WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, lines[1].c_str(), static_cast<int>(lines[1].size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(Control(0), dc);
  RECT client{};
  GetClientRect(Control(0), &client);
  EXPECT_LE(size.cx, client.right);

  // The whole text is the label's tool tip, and no longer once it fits.
  const auto tipText = [&]() -> std::optional<std::wstring> {
    for (HWND tips = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tips;
         tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) {
      if (GetWindow(tips, GW_OWNER) != Window().Handle()) continue;
      // A 4096-unit buffer that TTM_GETTEXTW fills through lpszText, then cut at its first null.
      std::wstring text(4096, L'\0');
      TOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.hwnd = Window().Handle();
      tool.uId = reinterpret_cast<UINT_PTR>(Control(0));
      tool.uFlags = TTF_IDISHWND;
      tool.lpszText = text.data();
      // TTM_GETTOOLINFOW fails when no tool is registered for the label, and that is how a fitting
      // text shows here.
      if (!SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return std::nullopt;
      SendMessageW(tips, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
      text.resize(wcslen(text.c_str()));
      return text;
    }
    return std::nullopt;
  };
  // The tip holds the whole text with LF, the toolkit's form.
  EXPECT_EQ(tipText(), WideFromUtf8("已保存到：\n" + path));
  label_.SetText(Gbk("短"));
  EXPECT_THAT(Window().ShownLines(0), ElementsAre(L"短"));
  EXPECT_EQ(tipText(), std::nullopt);
}

// An address as long as a hostile page can make it: shown cut, so that the
// window does not stand still laying it out, and still copied whole.
TEST_F(Win32Widgets, AMegabyteAddressIsCopiedBackWhole) {
  // Numbered path pieces are appended until the address passes 1 << 20 bytes.
  std::string address = "http://127.0.0.1/";
  while (address.size() < (1 << 20)) address += "d/" + std::to_string(address.size()) + "?a=%E4";
  lines_.SetText(address);
  HWND box = Control(2);
  EXPECT_EQ(lines_.GetText().Str(), address);
  // The box's own text is shorter than the address and ends with the ellipsis, while GetText
  // returns the address whole.
  const std::wstring shown = WindowText(box);
  EXPECT_LT(shown.size(), address.size());
  EXPECT_TRUE(shown.ends_with(L'\u2026'));

  // Ctrl+A and Ctrl+C go through the system to the focused box. What is copied must be the whole
  // address, not the shown part.
  driver_->ClearClipboard();
  driver_->Focus("lines");
  CtrlKey('A');
  CtrlKey('C');
  driver_->HandlePendingEvents();
  EXPECT_EQ(driver_->Clipboard(), address);

  // Typing into the cut text would lose the part not shown.
  driver_->Type("lines", "x");
  EXPECT_EQ(lines_.GetText().Str(), address);

  // A part of it copies as that part.
  SendMessageW(box, EM_SETSEL, 0, 7);
  SendMessageW(box, WM_COPY, 0, 0);
  EXPECT_EQ(driver_->Clipboard(), "http://");

  // The next text shows whole, and the box takes typing again.
  lines_.SetText("short");
  EXPECT_EQ(WindowText(box), L"short");
  SendMessageW(box, EM_SETSEL, 5, 5);
  driver_->Type("lines", "!");
  EXPECT_EQ(lines_.GetText().Str(), "short!");
}

TEST_F(Win32Widgets, TheClipboardTakesCrLfAndTheTextReadsBackWithLf) {
  // The raw clipboard is expected to hold CR LF in UTF-16, while the driver's Clipboard reads it
  // back as UTF-8 with LF.
  program_.CopyToClipboard(Gbk("第一行\r\n第二行"));
  EXPECT_EQ(RawClipboard(), L"第一行\r\n第二行");
  EXPECT_EQ(driver_->Clipboard(), "第一行\n第二行");
}

// Red, green / blue, white, stretched over the client area inside a
// one-pixel border.
TEST_F(Win32Widgets, APictureIsStretchedOverTheClientAreaInsideTheBorder) {
  Picture picture;
  // A 2 by 2 frame with its pixels in rows as 0xAARRGGBB and no delay.
  picture.frames.push_back({2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 0});
  picture_.SetPicture(picture);
  const PictureFrame shot = driver_->Grab();
  // A point of the picture box, counted from its outer corner at (130, 4) in the client area; this
  // holds at 96 DPI.
  const auto at = [&](int x, int y) {
    return shot.pixels.at(static_cast<std::size_t>((4 + y) * shot.width + 130 + x)) & 0xFFFFFF;
  };
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // COLORREF keeps red in its low byte, so the channels are rebuilt in the grab's 0xRRGGBB order.
  const std::uint32_t border = (GetRValue(frame) << 16) | (GetGValue(frame) << 8) | GetBValue(frame);
  // Corners, the middle of the top edge and the middles of both sides of the 85 by 34 box all show
  // the border.
  for (POINT edge : {POINT{0, 0}, POINT{42, 0}, POINT{84, 33}, POINT{0, 17}, POINT{84, 17}}) {
    EXPECT_EQ(at(edge.x, edge.y), border) << edge.x << "," << edge.y;
  }
  // Just inside the border, each corner shows its own source pixel.
  EXPECT_EQ(at(1, 1), 0xFF0000u);
  EXPECT_EQ(at(83, 1), 0x00FF00u);
  EXPECT_EQ(at(1, 32), 0x0000FFu);
  EXPECT_EQ(at(83, 32), 0xFFFFFFu);
  // Smooth scaling blends the colours where they meet.
  const std::uint32_t middle = at(42, 8);
  // At (42, 8), in the top row between red and green, both channels show through the blend.
  EXPECT_GT((middle >> 16) & 0xFF, 40u);
  EXPECT_GT((middle >> 8) & 0xFF, 40u);
}

// Each of the three colour bytes lies within 2 of the other's. The alpha byte is not compared.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  }
  return true;
}

TEST_F(Win32Widgets, AlphaBlendsOverTheFormsFace) {
  // Pixels are 0xAARRGGBB over a face of 0xF0F0F0. Alpha 0 leaves the face and 0xFF the pixel.
  // 0x80 mixes them as channel × 128/255 plus face × 127/255: red gives (255·128 + 240·127)/255 =
  // 247, and green and blue give 240·127/255 = 119.
  const struct {
    std::uint32_t pixel;
    std::uint32_t expected;
  } cases[] = {
      {0x00FF0000, 0xF0F0F0},
      {0xFF123456, 0x123456},
      {0x80FF0000, (((255 * 128 + 0xF0 * 127) / 255) << 16) | ((0xF0 * 127 / 255) << 8) | (0xF0 * 127 / 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixel);
    Picture picture;
    picture.frames.push_back({1, 1, {c.pixel}, 0});
    picture_.SetPicture(picture);
    // The box's middle, at (172, 21) in the client area.
    EXPECT_TRUE(Near(Pixel(130 + 42, 4 + 17), c.expected)) << std::hex << Pixel(130 + 42, 4 + 17);
    const auto shown = driver_->ShownFrame("picture");
    ASSERT_TRUE(shown.has_value());
    // ShownFrame must give the pixel as it was set, except that a pixel with alpha 0 is expected
    // back with no colour.
    EXPECT_TRUE(Near(shown->pixels.at(0), c.pixel & (c.pixel >> 24 ? 0xFFFFFFFF : 0))) << "read back straight";
  }
}

TEST_F(Win32Widgets, AnAnimationShowsEachFrameInTurn) {
  Picture animation;
  // The first two frames carry a delay of 3, and the third takes the default.
  animation.frames.push_back({1, 1, {0xFFFF0000}, 3});
  animation.frames.push_back({1, 1, {0xFF00FF00}, 3});
  animation.frames.push_back({1, 1, {0xFF0000FF}, 0});  // no delay of its own: the default
  picture_.SetPicture(animation);
  // As drawn, in the box's middle.
  const auto drawn = [&] { return Pixel(130 + 42, 4 + 17); };
  // The drawn colour is expected to go red, green, blue, then red and green again, so the
  // animation loops and shows each frame in its turn.
  std::vector<std::uint32_t> seen = {drawn()};
  ASSERT_TRUE(driver_->WaitFor([&] {
    // A colour is recorded only when it differs from the last, so a frame held over many polls
    // counts once.
    if (drawn() != seen.back()) seen.push_back(drawn());
    return seen.size() >= 5;
  }, std::chrono::seconds(10)));
  EXPECT_THAT(seen, ElementsAre(0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFF0000u, 0x00FF00u));
}

// The form's heights at 96 DPI, and at 144 once the window's monitor has it:
// places and fonts grow by half.
TEST_F(Win32Widgets, PlacesAndFontsFollowTheWindowsDpi) {
  // LOGFONT keeps a character height in pixels as a negative number. At 144 DPI, 19 × 1.5 = 28.5
  // rounds to 29 and 12 gives 18. The picture's 130, 4, 215, 38 become 195, 6, 323, 57, with 322.5
  // rounded up.
  const auto fontOf = [&](std::size_t control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control(control), WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
  };
  const auto placeOf = [&](std::size_t control) {
    RECT place{};
    GetWindowRect(Control(control), &place);
    // Maps the window rectangle from screen to the form window's client coordinates, both POINTs
    // of the RECT in one call.
    MapWindowPoints(nullptr, Window().Handle(), reinterpret_cast<POINT*>(&place), 2);
    return place;
  };
  const struct {
    UINT dpi;
    int codeHeight;
    int linkHeight;
    RECT picture;
  } cases[] = {
      {96, -19, -12, {130, 4, 215, 38}},
      {144, -29, -18, {195, 6, 323, 57}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    RECT window{};
    GetWindowRect(Window().Handle(), &window);
    // WM_DPICHANGED is sent only when the window is at another DPI. It carries the window's
    // current rectangle, so only the DPI changes.
    if (Window().Dpi() != c.dpi) {
      SendMessageW(Window().Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&window));
    }
    EXPECT_EQ(fontOf(5).lfHeight, c.codeHeight);
    EXPECT_EQ(fontOf(5).lfWeight, FW_NORMAL);
    EXPECT_EQ(fontOf(6).lfHeight, c.linkHeight);
    EXPECT_TRUE(fontOf(6).lfUnderline);
    EXPECT_FALSE(fontOf(5).lfUnderline);
    const RECT picture = placeOf(3);
    EXPECT_EQ(picture.left, c.picture.left);
    EXPECT_EQ(picture.top, c.picture.top);
    EXPECT_EQ(picture.right, c.picture.right);
    EXPECT_EQ(picture.bottom, c.picture.bottom);
  }
}

// A single line box shows its line in the middle of its height; a press
// anywhere in the box, border and all, puts the focus into it.
TEST_F(Win32Widgets, ASingleLineSitsInTheMiddleOfItsBoxAndTheWholeBoxTakesPresses) {
  RECT row{};
  GetWindowRect(Control(5), &row);
  MapWindowPoints(nullptr, Window().Handle(), reinterpret_cast<POINT*>(&row), 2);
  // The gaps between the box's form rectangle (top 44, bottom 44 + 32 at 96 DPI) and the control's
  // own window. The control must sit more than a pixel inside and be centred to within one.
  const int above = row.top - 44;
  const int below = 44 + 32 - row.bottom;
  EXPECT_GT(above, 1);
  EXPECT_LE(std::abs(above - below), 1);
  EXPECT_EQ(Pixel(130, 44), Pixel(130, 60)) << "the border runs down the box's side";
  EXPECT_EQ(Pixel(140, 46), 0xFFFFFFu) << "white above the line";

  driver_->Focus("line");
  // Focus starts in line. (131, 45) lies inside the box's border but above the control's own
  // window, which starts at least two pixels lower, yet the press must still focus code.
  POINT corner{131, 45};
  ClientToScreen(Window().Handle(), &corner);
  SetCursorPos(corner.x, corner.y);
  // A left press and release with no coordinates, so they land where SetCursorPos put the cursor.
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, press, sizeof(INPUT));
  driver_->HandlePendingEvents();
  EXPECT_EQ(driver_->Focused(), "code");
}

TEST_F(Win32Widgets, TabAndShiftTabWalkTheChainPastWhatCannotTakeTheFocus) {
  driver_->Focus("line");
  // PressKey ignores the control name and sends Tab to whatever has the focus.
  const auto tab = [&](int modifiers) {
    driver_->PressKey("", Key::Tab, modifiers);
    return driver_->Focused().value_or("");
  };
  // The chain goes line, code, lines, button: the tab stops in order of their tops, not of
  // kControls.
  EXPECT_EQ(tab(0), "code");
  EXPECT_EQ(tab(0), "lines");
  EXPECT_EQ(tab(0), "button");
  EXPECT_EQ(tab(kShift), "lines");
  lines_.SetEnabled(false);
  // On the way back from button, the disabled box is passed over.
  EXPECT_EQ(tab(kShift), "code") << "from the button, past the disabled box";
  lines_.SetEnabled(true);

  // A control that cannot keep the focus hands it down the chain.
  driver_->Focus("code");
  // A second binder over the loaded form, for a control the fixture does not keep.
  EditBox code = ControlBinder(*loaded_).Take<EditBox>("code");
  // Hiding the focused box must move the focus on to lines, the next in the chain.
  code.SetVisible(false);
  EXPECT_EQ(driver_->Focused(), "lines");
  code.SetVisible(true);
  EXPECT_EQ(driver_->Text("button"), "a&b") << "an ampersand is no access key";
}

// The system's box would name its buttons in the system's language.
TEST_F(Win32Widgets, TheMessageBoxesButtonsAreChineseAndAnUncancellableBoxHasNoCloseBox) {
  // For each style: the captions of the box's buttons in order, and whether the system menu's
  // Close stays enabled. Abort/retry/ignore and yes/no have no Cancel, and their Close is greyed.
  const struct {
    int style;
    std::vector<std::wstring> captions;
    bool closes;
  } cases[] = {
      {kMessageBoxOk, {L"确定"}, true},
      {kMessageBoxOkCancel, {L"确定", L"取消"}, true},
      {kMessageBoxAbortRetryIgnore, {L"中止", L"重试", L"忽略"}, false},
      {kMessageBoxYesNoCancel, {L"是", L"否", L"取消"}, true},
      {kMessageBoxYesNo, {L"是", L"否"}, false},
      {kMessageBoxRetryCancel, {L"重试", L"取消"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // The look runs while the box is up, so its checks see the box and the disabled form. It
    // answers with the first button.
    driver_->WhenMessageBoxShows([&](const ShownMessageBox& shown) {
      HWND box = GetActiveWindow();
      EXPECT_NE(MessageBoxWindow::FromHandle(box), nullptr);
      std::vector<std::wstring> captions;
      // Button children in Z order, which must match the caption order in the table.
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Button") == 0) captions.push_back(WindowText(child));
      }
      EXPECT_EQ(captions, c.captions);
      const UINT close = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
      EXPECT_EQ((close & MF_GRAYED) == 0, c.closes);
      EXPECT_FALSE(IsWindowEnabled(Window().Handle())) << "the window takes no input meanwhile";
      return MessageBoxAction{.button = shown.buttons.front()};
    });
    program_.ShowMessageBox(Gbk("x"), c.style);
    // Once ShowMessageBox returns, the form takes input again.
    EXPECT_TRUE(IsWindowEnabled(Window().Handle()));
  }
}

TEST_F(Win32Widgets, AWholePageStaysOnTheScreenScrollsAndCopiesWhole) {
  std::string page;
  while (page.size() < (2 << 20)) page += "<p>第" + std::to_string(page.size()) + "行</p>\r\n";
  page += std::string(1 << 20, 'x');
  // The page with every CR taken out, which is what the driver's Clipboard must give back.
  std::string whole;
  for (char c : page) {
    if (c != '\r') whole += c;
  }
  driver_->ClearClipboard();
  driver_->WhenMessageBoxShows([&](const ShownMessageBox&) {
    HWND box = GetActiveWindow();
    RECT place{};
    GetWindowRect(box, &place);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // However long the text, the box stays inside its monitor's work area.
    EXPECT_GE(place.top, monitor.rcWork.top);
    EXPECT_LE(place.bottom, monitor.rcWork.bottom);
    HWND text = GetDlgItem(box, 10);
    EXPECT_TRUE(GetWindowLongPtrW(text, GWL_STYLE) & WS_VSCROLL);
    const std::wstring shown = WindowText(text);
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(shown.ends_with(L'\u2026'));
    // Taken by the box's own loop before the Enter that closes it.
    CtrlKey('C');
    return MessageBoxAction{.kind = MessageBoxAction::Kind::Enter};
  });
  // Enter answers OK. The copy made inside the box must be the whole page, not its cut shown part.
  EXPECT_EQ(program_.ShowMessageBox(Gbk(page)), kAnsweredOk);
  EXPECT_EQ(driver_->Clipboard(), whole);
}

// Calls still queued when the queue goes are dropped, not run later.
TEST(PostedCalls, RunInOrderOnTheWindowsThreadAndGoWithTheirQueue) {
  std::vector<int> ran;
  auto calls = std::make_unique<PostedCalls>(GetModuleHandleW(nullptr));
  // Three calls posted from another thread, which must run on this one, in order, once its
  // messages are handled.
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) calls->Post([&, i] { ran.push_back(i); });
  });
  worker.join();
  // The driver's WaitFor handles this thread's messages, which is where the posted calls run.
  auto driver = DriveWindow("none");
  ASSERT_TRUE(driver->WaitFor([&] { return ran.size() == 3; }, std::chrono::seconds(10)));
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));

  // A call is posted and its queue destroyed before any message is handled. Once the marker posted
  // through the backend has run, 4 must still be absent.
  calls->Post([&] { ran.push_back(4); });
  calls.reset();
  bool marker = false;
  TestBackend().Post([&] { marker = true; });
  ASSERT_TRUE(driver->WaitFor([&] { return marker; }, std::chrono::seconds(10)));
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

}  // namespace
