#include "app/main_window.h"

#include "app/help_text.h"
#include "app/main_window_controls.h"
#include "runtime/window/busy_window.h"
#include "runtime/window/control_services.h"
#include "runtime/window/desktop.h"
#include "runtime/window/message_box.h"
#include "runtime/window/program.h"
#include "workflow/download_text.h"
#include "workflow/outcome_messages.h"
#include "workflow/session_download.h"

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
    // A column right of the address box, and a row under the window's first
    // layout for the download; usable once there is an address.
    {.name = copyButton.name, .kind = ControlKind::PushButton, .left = 236, .top = 172, .width = 72, .height = 25,
     .text = "复制", .enabled = false, .tabStop = true, .accessibleName = "复制下载地址"},
    {.name = openButton.name, .kind = ControlKind::PushButton, .left = 236, .top = 201, .width = 72, .height = 25,
     .text = "打开", .enabled = false, .tabStop = true, .accessibleName = "打开下载地址"},
    {.name = downloadButton.name, .kind = ControlKind::PushButton, .left = 236, .top = 230, .width = 72, .height = 25,
     .text = "下载", .enabled = false, .tabStop = true, .accessibleName = "下载文件"},
    {.name = downloadProgressBar.name, .kind = ControlKind::ProgressBar, .left = 5, .top = 310, .width = 224,
     .height = 18, .text = "", .visible = false, .accessibleName = "下载进度"},
    {.name = cancelButton.name, .kind = ControlKind::PushButton, .left = 236, .top = 307, .width = 72, .height = 24,
     .text = "取消", .visible = false, .tabStop = true, .accessibleName = "取消下载"},
    // Two lines: a cancelled download says what is kept.
    {.name = downloadStatusLabel.name, .kind = ControlKind::Label, .left = 5, .top = 334, .width = 303, .height = 30,
     .text = ""},
};

}  // namespace

void OnMainWindowCreated() {}

MainWindow::MainWindow(ServiceSession& session, std::string downloadFolder)
    : session_(session), downloadFolder_(std::move(downloadFolder)) {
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
      {.control = copyButton.name, .clicked = [this] { CopyToClipboard(address_); }},
      {.control = openButton.name, .clicked = [this] { OpenAddressShown(); }},
      {.control = downloadButton.name, .clicked = [this] { StartDownload(); }},
      {.control = cancelButton.name, .clicked = [this] { if (cancel_) cancel_->Cancel(); }},
  };
  keys_ = {
      {.functionKey = 1, .pressed = [host] { ShowDownloadIdHelp(host); }},
      {.functionKey = 5, .pressed = [this] { RefreshCaptcha(); }},
  };
  form_ = {
      .name = kMainWindowName,
      .caption = "kavoro取下载地址",
      // Grown from 242 x 335 for the download's controls.
      .outerWidth = 322,
      .outerHeight = 399,
      .minimiseBox = true,
      .maximiseBox = false,
      .created = OnMainWindowCreated,
      .closing = [this] { return MayClose(); },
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
  if (outcome.kind == ResolutionKind::Address) ShowAddress(outcome.detail);
  else ShowMessageBox(WindowOutcomeText(outcome), 0);
  switch (OutcomeMessageFor(outcome.kind).boxes) {
    case OutcomeBoxes::Keep: return;
    case OutcomeBoxes::NewCaptcha:
      WriteControlText(captchaCodeBox, Text());
      FocusControl(captchaCodeBox);
      RefreshCaptcha();
      return;
    case OutcomeBoxes::Empty:
      WriteControlText(downloadIdBox, Text());
      WriteControlText(captchaCodeBox, Text());
      return;
  }
}

void MainWindow::ShowAddress(const Text& address) {
  address_ = address;
  WriteControlText(addressBox, address);
  // Focused and selected, so that a screen reader reads it out and Ctrl+C
  // copies it.
  FocusControl(addressBox, FocusSelection::AllText);
  EnableControl(copyButton, true);
  EnableControl(openButton, true);
  if (downloading_) return;
  EnableControl(downloadButton, true);
  // What was said of the last download belongs to the last address.
  ShowControl(downloadProgressBar, false);
  ShowControl(cancelButton, false);
  WriteControlText(downloadStatusLabel, Text());
}

void MainWindow::OpenAddressShown() {
  if (!OpenAddress(address_)) ShowMessageBox("没有能打开这个地址的程序", 0);
}

void MainWindow::StartDownload() {
  // The last download's thread was joined when it ended.
  if (downloading_ || address_.View().empty()) return;
  downloading_ = true;
  WriteControlProgress(downloadProgressBar, std::nullopt);
  ShowControl(downloadProgressBar, true);
  EnableControl(cancelButton, true);
  ShowControl(cancelButton, true);
  // A focused button that is disabled hands the focus down the TAB chain,
  // into the ID box, whose focus fetches a new captcha.
  if (ControlHasFocus(downloadButton)) FocusControl(cancelButton);
  EnableControl(downloadButton, false);
  WriteControlText(downloadStatusLabel, Text());
  cancel_ = std::make_shared<net::CancelToken>();
  download_ = std::thread([this, url = address_.Str(), cancel = cancel_] { RunDownload(url, *cancel); });
}

void MainWindow::RunDownload(const std::string& url, net::CancelToken& cancel) {
  // The engine reports ten times a second at most.
  auto outcome = DownloadWithSession(session_, url, downloadFolder_, [this](const DownloadProgress& progress) {
    results_.Post([this, progress] { ShowDownloadProgress(progress); });
  }, cancel);
  results_.Post([this, outcome = std::move(outcome)] { EndDownload(outcome); });
}

void MainWindow::ShowDownloadProgress(const DownloadProgress& progress) {
  // A window closed meanwhile has no controls to show it in.
  if (!IsWindowLoaded(kMainWindowName)) return;
  WriteControlProgress(downloadProgressBar, PercentDone(progress));
  WriteControlText(downloadStatusLabel, ProgressText(progress));
}

void MainWindow::EndDownload(const std::expected<DownloadDone, DownloadError>& outcome) {
  // StopDownload may have joined it already.
  if (download_.joinable()) download_.join();
  downloading_ = false;
  if (!IsWindowLoaded(kMainWindowName)) return;
  EnableControl(downloadButton, true);
  if (ControlHasFocus(cancelButton)) FocusControl(downloadButton);
  EnableControl(cancelButton, false);
  if (outcome) {
    WriteControlProgress(downloadProgressBar, 100);
    WriteControlText(downloadStatusLabel, ConcatText("已保存到：\r\n", GbkFromUtf8(outcome->path)));
    return;
  }
  // The user asked for it: said beside the bar, which keeps how far it got.
  if (outcome.error().code == DownloadErrorCode::Cancelled) {
    WriteControlText(downloadStatusLabel, DownloadFailureText(outcome.error()));
    return;
  }
  // The label keeps the last figures: how much the .part holds.
  ShowMessageBox(DownloadFailureText(outcome.error()), 0);
}

bool MainWindow::MayClose() {
  if (!downloading_) return true;
  const int answer = ShowMessageBox(
      "文件还在下载，要停止下载并关闭窗口吗？\r\n已下载的部分会保留，再次下载时从中断处继续。",
      kMessageBoxYesNo | kMessageBoxIconQuestion);
  if (answer != kAnsweredYes) return false;
  // It may have ended while the question was shown.
  if (downloading_) cancel_->Cancel();
  return true;
}

MainWindow::~MainWindow() { StopDownload(); }

void MainWindow::StopDownload() {
  if (cancel_) cancel_->Cancel();
  if (download_.joinable()) download_.join();
}

}  // namespace kavoro
