#include "app/main_window.h"

#include "app/error_reasons.h"
#include "app/help_text.h"
#include "app/main_window_controls.h"
#include "runtime/window/busy_window.h"
#include "runtime/window/control_services.h"
#include "runtime/window/message_box.h"

namespace kavoro {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;

// In control order, which the focus rule follows.
constexpr ControlForm kControls[] = {
    {.name = signatureLabel.name, .kind = ControlKind::Label, .left = 92, .top = 288, .width = 136, .height = 16,
     .text = "kavoro取下载地址 " KAVORO_VERSION},
    {.name = helpLabel.name, .kind = ControlKind::Label, .left = 80, .top = 40, .width = 88, .height = 16,
     .text = "什么是下载ID？", .textColour = kRed, .fontPixelHeight = 12, .underline = true, .handCursor = true},
    {.name = downloadIdCaption.name, .kind = ControlKind::Label, .left = 8, .top = 16, .width = 40, .height = 16,
     .text = "下载ID"},
    {.name = downloadIdBox.name, .kind = ControlKind::EditBox, .left = 51, .top = 10, .width = 155, .height = 25,
     .text = "", .tabStop = true, .accessibleName = "下载ID", .caption = downloadIdCaption.name},
    {.name = addressBox.name, .kind = ControlKind::EditBox, .left = 5, .top = 172, .width = 224, .height = 112,
     .text = "", .tabStop = true, .multiLine = true, .accessibleName = "下载地址"},
    {.name = refreshLabel.name, .kind = ControlKind::Label, .left = 20, .top = 99, .width = 68, .height = 19,
     .text = "刷新验证码", .fontPixelHeight = 12, .underline = true, .handCursor = true},
    {.name = captchaCodeBox.name, .kind = ControlKind::EditBox, .left = 117, .top = 63, .width = 86, .height = 32,
     .text = "", .tabStop = true, .fontPixelHeight = 19, .accessibleName = "验证码"},
    {.name = captchaPictureBox.name, .kind = ControlKind::PictureBox, .left = 19, .top = 64, .width = 85,
     .height = 34, .text = "", .handCursor = true, .accessibleName = "验证码图片",
     .accessibleDescription = "单击图片、单击“刷新验证码”或按 F5 可换一张验证码"},
    {.name = resolveButton.name, .kind = ControlKind::PushButton, .left = 16, .top = 128, .width = 192, .height = 40,
     .text = "获取下载地址", .tabStop = true},
};

}  // namespace

void OnMainWindowCreated() {}

MainWindow::MainWindow(ServiceSession& session) : session_(session) {
  const Text host = session.ServiceHost();
  events_ = {
      {.control = helpLabel.name, .leftButtonPressed = [host](int, int, int) { ShowDownloadIdHelp(host); }},
      {.control = downloadIdBox.name,
       .gotFocus = [this] { OnDownloadIdFocused(); },
       .enterPressed = [this] { ResolveDownloadAddress(); }},
      {.control = refreshLabel.name, .leftButtonPressed = [this](int, int, int) { RefreshCaptcha(); }},
      {.control = captchaCodeBox.name, .enterPressed = [this] { ResolveDownloadAddress(); }},
      {.control = captchaPictureBox.name, .leftButtonPressed = [this](int, int, int) { RefreshCaptcha(); }},
      {.control = resolveButton.name, .clicked = [this] { ResolveDownloadAddress(); }},
  };
  keys_ = {
      {.functionKey = 1, .pressed = [host] { ShowDownloadIdHelp(host); }},
      {.functionKey = 5, .pressed = [this] { RefreshCaptcha(); }},
  };
  form_ = {
      .name = kMainWindowName,
      .caption = "kavoro取下载地址",
      .outerWidth = 242,
      .outerHeight = 335,
      .minimiseBox = true,
      .maximiseBox = false,
      .created = OnMainWindowCreated,
      .controls = kControls,
      .events = events_,
      .keys = keys_,
      // The default GUI font the window was laid out for.
      .guiFontPixelHeight = 12,
  };
}

// A code typed belongs to the captcha shown: coming back to the ID box must
// not replace the picture under it.
void MainWindow::OnDownloadIdFocused() {
  if (TrimBothEnds(ReadControlText(captchaCodeBox)).View().empty()) RefreshCaptcha();
}

void MainWindow::RefreshCaptcha() {
  work_.PostReplaceable([this] {
    auto captcha = session_.RefreshCaptcha();
    // Decoded here: the window's thread only draws.
    auto picture = captcha ? DecodeForPictureBox(*captcha) : nullptr;
    const bool shown = picture != nullptr;
    // Handed over in the order the refreshes ran, so the picture shown last
    // is the one whose cookies the jar holds.
    results_.Post([picture = std::move(picture)] {
      WriteControlPicture(captchaPictureBox, picture);
      // Whatever was typed belonged to the picture just replaced.
      WriteControlText(captchaCodeBox, Text());
    });
    // After the picture is on its way, so that showing it waits for nothing.
    if (shown) (void)session_.PreconnectVerification();
  });
}

void MainWindow::ResolveDownloadAddress() {
  if (resolving_) return;
  const Text downloadId = ReadControlText(downloadIdBox);
  const Text captchaCode = ReadControlText(captchaCodeBox);
  if (auto missing = MissingInput(downloadId, captchaCode)) {
    ShowOutcome(*missing);
    return;
  }
  resolving_ = true;
  SetWindowBusy(kMainWindowName, true);
  work_.Post([this, downloadId, captchaCode] {
    results_.Post([this, outcome = session_.ResolveDownloadAddress(downloadId, captchaCode)] {
      resolving_ = false;
      SetWindowBusy(kMainWindowName, false);
      ShowOutcome(outcome);
    });
  });
}

void MainWindow::ShowOutcome(const ResolutionOutcome& outcome) {
  switch (outcome.kind) {
    case ResolutionKind::NoDownloadId:
      ShowMessageBox("请输入下载ID", 0);
      return;
    case ResolutionKind::NoCaptchaCode:
      ShowMessageBox("请输入验证码", 0);
      return;
    case ResolutionKind::CodeRejected:
      ShowMessageBox("验证码过期或错误", 0);
      WriteControlText(captchaCodeBox, Text());
      FocusControl(captchaCodeBox);
      RefreshCaptcha();
      return;
    case ResolutionKind::Unreachable:
      // The code typed still belongs to the captcha shown: both stay.
      ShowMessageBox(ConcatText("无法连接服务，原因为：\r\n", ReasonText(*outcome.error)), 0);
      return;
    case ResolutionKind::Address:
      WriteControlText(addressBox, outcome.detail);
      // Focused and selected, so that a screen reader reads it out and
      // Ctrl+C copies it.
      FocusControl(addressBox, FocusSelection::AllText);
      break;
    case ResolutionKind::PageWithoutAddress:
      ShowMessageBox(ConcatText("出现错误，错误原因为：\r\n", outcome.detail), 0);
      break;
    case ResolutionKind::PageFailed:
      // The code was accepted and is spent: both boxes go, as after a page.
      ShowMessageBox(ConcatText("出现错误，错误原因为：\r\n", ReasonText(*outcome.error)), 0);
      break;
  }
  WriteControlText(downloadIdBox, Text());
  WriteControlText(captchaCodeBox, Text());
}

}  // namespace kavoro
