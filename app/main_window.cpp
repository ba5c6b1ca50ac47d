#include "app/main_window.h"

#include "app/help_text.h"
#include "app/main_window_controls.h"
#include "runtime/text/utf8.h"
#include "runtime/window/message_box.h"
#include "runtime/window/picture_box.h"
#include "workflow/download_text.h"
#include "workflow/error_reasons.h"
#include "workflow/outcome_messages.h"
#include "workflow/session_download.h"

namespace kavoro {
namespace {

using namespace main_window;

constexpr std::uint32_t kRed = 0xFF0000;

// In control order, which the focus rule follows.
constexpr ControlForm kControls[] = {
    {.name = kSignatureLabel, .kind = ControlKind::Label, .left = 92, .top = 288, .width = 136, .height = 16,
     .text = "kavoro取下载地址 " KAVORO_VERSION},
    {.name = kHelpLabel, .kind = ControlKind::Label, .left = 80, .top = 40, .width = 88, .height = 16,
     .text = "什么是下载ID？", .textColour = kRed, .fontPixelHeight = 12, .underline = true, .handCursor = true},
    {.name = kDownloadIdCaption, .kind = ControlKind::Label, .left = 8, .top = 16, .width = 40, .height = 16,
     .text = "下载ID"},
    {.name = kDownloadIdBox, .kind = ControlKind::EditBox, .left = 51, .top = 10, .width = 155, .height = 25,
     .text = "", .tabStop = true, .accessibleName = "下载ID", .caption = kDownloadIdCaption},
    {.name = kAddressBox, .kind = ControlKind::EditBox, .left = 5, .top = 172, .width = 224, .height = 112,
     .text = "", .tabStop = true, .multiLine = true, .accessibleName = "下载地址"},
    {.name = kRefreshLabel, .kind = ControlKind::Label, .left = 20, .top = 99, .width = 68, .height = 19,
     .text = "刷新验证码", .fontPixelHeight = 12, .underline = true, .handCursor = true},
    {.name = kCaptchaCodeBox, .kind = ControlKind::EditBox, .left = 117, .top = 63, .width = 86, .height = 32,
     .text = "", .tabStop = true, .fontPixelHeight = 19, .accessibleName = "验证码"},
    {.name = kCaptchaPictureBox, .kind = ControlKind::PictureBox, .left = 19, .top = 64, .width = 85,
     .height = 34, .text = "", .handCursor = true, .accessibleName = "验证码图片",
     .accessibleDescription = "单击图片、单击“刷新验证码”或按 F5 可换一张验证码"},
    {.name = kResolveButton, .kind = ControlKind::PushButton, .left = 16, .top = 128, .width = 192, .height = 40,
     .text = "获取下载地址", .tabStop = true},
    // A column right of the address box, and a row under the window's first
    // layout for the download; usable once there is an address.
    {.name = kCopyButton, .kind = ControlKind::PushButton, .left = 236, .top = 172, .width = 72, .height = 25,
     .text = "复制", .enabled = false, .tabStop = true, .accessibleName = "复制下载地址"},
    {.name = kOpenButton, .kind = ControlKind::PushButton, .left = 236, .top = 201, .width = 72, .height = 25,
     .text = "打开", .enabled = false, .tabStop = true, .accessibleName = "打开下载地址"},
    {.name = kDownloadButton, .kind = ControlKind::PushButton, .left = 236, .top = 230, .width = 72, .height = 25,
     .text = "下载", .enabled = false, .tabStop = true, .accessibleName = "下载文件"},
    {.name = kDownloadProgressBar, .kind = ControlKind::ProgressBar, .left = 5, .top = 310, .width = 224,
     .height = 18, .text = "", .visible = false, .accessibleName = "下载进度"},
    {.name = kCancelButton, .kind = ControlKind::PushButton, .left = 236, .top = 307, .width = 72, .height = 24,
     .text = "取消", .visible = false, .tabStop = true, .accessibleName = "取消下载"},
    // Two lines: a cancelled download says what is kept.
    {.name = kDownloadStatusLabel, .kind = ControlKind::Label, .left = 5, .top = 334, .width = 303, .height = 30,
     .text = ""},
};

}  // namespace

MainWindow::MainWindow(Program& program, ServiceSession& session, std::string downloadFolder)
    : program_(program),
      session_(session),
      downloadFolder_(std::move(downloadFolder)),
      results_(program.Backend()) {
  events_ = {
      {.control = kHelpLabel, .leftButtonPressed = [this](int, int, int) { ShowDownloadIdHelp(); }},
      {.control = kDownloadIdBox,
       .gotFocus = [this] { OnDownloadIdFocused(); },
       .enterPressed = [this] { ResolveDownloadAddress(); }},
      {.control = kRefreshLabel, .leftButtonPressed = [this](int, int, int) { RefreshCaptcha(); }},
      {.control = kCaptchaCodeBox, .enterPressed = [this] { ResolveDownloadAddress(); }},
      {.control = kCaptchaPictureBox, .leftButtonPressed = [this](int, int, int) { RefreshCaptcha(); }},
      {.control = kResolveButton, .clicked = [this] { ResolveDownloadAddress(); }},
      {.control = kCopyButton, .clicked = [this] { program_.CopyToClipboard(address_); }},
      {.control = kOpenButton, .clicked = [this] { OpenAddressShown(); }},
      {.control = kDownloadButton, .clicked = [this] { StartDownload(); }},
      {.control = kCancelButton, .clicked = [this] { if (cancel_) cancel_->Cancel(); }},
  };
  keys_ = {
      {.functionKey = 1, .pressed = [this] { ShowDownloadIdHelp(); }},
      {.functionKey = 5, .pressed = [this] { RefreshCaptcha(); }},
  };
  form_ = {
      .name = kWindowName,
      .caption = "kavoro取下载地址",
      // Grown from 242 x 335 for the download's controls.
      .outerWidth = 322,
      .outerHeight = 399,
      .minimiseBox = true,
      .maximiseBox = false,
      .closing = [this] { return MayClose(); },
      .controls = kControls,
      .events = events_,
      .keys = keys_,
      // The default GUI font the window was laid out for.
      .guiFontPixelHeight = 12,
  };
}

std::expected<void, FormError> MainWindow::Load() {
  auto loaded = program_.Load(form_);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  ControlBinder bind(**loaded);
  controls_ = {
      .downloadIdBox = bind.Take<EditBox>(kDownloadIdBox),
      .addressBox = bind.Take<EditBox>(kAddressBox),
      .captchaCodeBox = bind.Take<EditBox>(kCaptchaCodeBox),
      .captchaPictureBox = bind.Take<PictureBox>(kCaptchaPictureBox),
      .resolveButton = bind.Take<PushButton>(kResolveButton),
      .copyButton = bind.Take<PushButton>(kCopyButton),
      .openButton = bind.Take<PushButton>(kOpenButton),
      .downloadButton = bind.Take<PushButton>(kDownloadButton),
      .downloadProgressBar = bind.Take<ProgressBar>(kDownloadProgressBar),
      .cancelButton = bind.Take<PushButton>(kCancelButton),
      .downloadStatusLabel = bind.Take<Label>(kDownloadStatusLabel),
  };
  if (bind.Failure()) return std::unexpected(*bind.Failure());
  loaded_ = std::move(*loaded);
  return {};
}

MainWindow::~MainWindow() {
  // Cancels wake a request or a transfer from any wait, so the joins below
  // take no longer than that.
  stopWork_.Cancel();
  if (cancel_) cancel_->Cancel();
  if (download_.joinable()) download_.join();
}

void MainWindow::PostJob(std::function<void()> job, bool replaceable) {
  auto guarded = [this, job = std::move(job)] {
    if (auto error = CatchRuntimeError(job)) results_.Post([this, error = *error] { program_.Report(error); });
  };
  if (replaceable) {
    work_.PostReplaceable(std::move(guarded));
  } else {
    work_.Post(std::move(guarded));
  }
}

void MainWindow::ShowDownloadIdHelp() { program_.ShowMessageBox(HelpText(session_.ServiceHost())); }

// A code typed belongs to the captcha shown: coming back to the ID box must
// not replace the picture under it.
void MainWindow::OnDownloadIdFocused() {
  if (TrimBothEnds(controls_.captchaCodeBox.GetText()).View().empty()) RefreshCaptcha();
}

void MainWindow::RefreshCaptcha() {
  PostJob(
      [this] {
        auto captcha = session_.RefreshCaptcha(SessionCall());
        // Decoded here: the window's thread only draws.
        std::expected<std::optional<Picture>, net::Error> shown =
            captcha ? std::expected<std::optional<Picture>, net::Error>(DecodeForPictureBox(*captcha))
                    : std::unexpected(std::move(captcha.error()));
        const bool drawn = shown && shown->has_value();
        // Handed over in the order the refreshes ran, so the picture shown
        // last is the one whose cookies the jar holds.
        results_.Post([this, shown = std::move(shown)]() mutable { ShowCaptcha(std::move(shown)); });
        // After the picture is on its way, so that showing it waits for nothing.
        if (drawn) (void)session_.PreconnectVerification();
      },
      true);
}

void MainWindow::ShowCaptcha(std::expected<std::optional<Picture>, net::Error> captcha) {
  controls_.captchaPictureBox.SetPicture(captcha ? std::move(*captcha) : std::nullopt);
  // Whatever was typed belonged to the picture just replaced.
  controls_.captchaCodeBox.SetText(Text());
  if (!captcha) {
    SetStatus(ConcatText("无法获取验证码：", ReasonText(captcha.error())), true);
  } else {
    EndServiceNote();
  }
}

void MainWindow::SetStatus(const Text& text, bool serviceNote) {
  controls_.downloadStatusLabel.SetText(text);
  statusTellsServiceNote_ = serviceNote;
}

void MainWindow::EndServiceNote() {
  if (statusTellsServiceNote_) SetStatus(Text());
}

ServiceCall MainWindow::SessionCall() {
  return {.cancel = &stopWork_, .busy = [this](const BusyWait& wait) {
            results_.Post([this, wait] { SetStatus(BusyWaitText(wait), true); });
          }};
}

void MainWindow::ResolveDownloadAddress() {
  if (resolving_) return;
  const Text downloadId = controls_.downloadIdBox.GetText();
  const Text captchaCode = controls_.captchaCodeBox.GetText();
  if (auto missing = MissingInput(downloadId, captchaCode)) {
    ShowOutcome(*missing);
    return;
  }
  resolving_ = true;
  loaded_->SetBusy(true);
  PostJob([this, downloadId, captchaCode] {
    results_.Post([this, outcome = session_.ResolveDownloadAddress(downloadId, captchaCode, SessionCall())] {
      resolving_ = false;
      loaded_->SetBusy(false);
      EndServiceNote();
      ShowOutcome(outcome);
    });
  });
}

void MainWindow::ShowOutcome(const ResolutionOutcome& outcome) {
  if (outcome.kind == ResolutionKind::Address) ShowAddress(outcome.detail);
  else program_.ShowMessageBox(WindowOutcomeText(outcome), 0);
  switch (OutcomeMessageFor(outcome.kind).boxes) {
    case OutcomeBoxes::Keep: return;
    case OutcomeBoxes::NewCaptcha:
      controls_.captchaCodeBox.SetText(Text());
      controls_.captchaCodeBox.Focus();
      RefreshCaptcha();
      return;
    case OutcomeBoxes::Empty:
      controls_.downloadIdBox.SetText(Text());
      controls_.captchaCodeBox.SetText(Text());
      return;
  }
}

void MainWindow::ShowAddress(const Text& address) {
  address_ = address;
  controls_.addressBox.SetText(address);
  // Focused and selected, so that a screen reader reads it out and Ctrl+C
  // copies it.
  controls_.addressBox.Focus(FocusSelection::AllText);
  controls_.copyButton.SetEnabled(true);
  controls_.openButton.SetEnabled(true);
  if (downloading_) return;
  controls_.downloadButton.SetEnabled(true);
  // What was said of the last download belongs to the last address.
  controls_.downloadProgressBar.SetVisible(false);
  controls_.cancelButton.SetVisible(false);
  SetStatus(Text());
}

void MainWindow::OpenAddressShown() {
  if (!program_.OpenAddress(address_)) program_.ShowMessageBox("没有能打开这个地址的程序", 0);
}

void MainWindow::StartDownload() {
  // The last download's thread was joined when it ended.
  if (downloading_ || address_.View().empty()) return;
  downloading_ = true;
  downloadPercent_.reset();
  controls_.downloadProgressBar.SetProgress(std::nullopt);
  controls_.downloadProgressBar.SetVisible(true);
  controls_.cancelButton.SetEnabled(true);
  controls_.cancelButton.SetVisible(true);
  // A focused button that is disabled hands the focus down the TAB chain,
  // into the ID box, whose focus fetches a new captcha.
  if (controls_.downloadButton.HasFocus()) controls_.cancelButton.Focus();
  controls_.downloadButton.SetEnabled(false);
  SetStatus(Text());
  cancel_ = std::make_shared<net::CancelToken>();
  download_ = std::thread([this, url = address_.Str(), cancel = cancel_] { RunDownload(url, *cancel); });
}

void MainWindow::RunDownload(const std::string& url, net::CancelToken& cancel) {
  std::expected<DownloadDone, DownloadError> outcome = std::unexpected(DownloadError{});
  const auto error = CatchRuntimeError([&] {
    // The engine reports ten times a second at most.
    outcome = DownloadWithSession(session_, url, downloadFolder_, [this](const DownloadProgress& progress) {
      results_.Post([this, progress] { ShowDownloadProgress(progress); });
    }, cancel);
  });
  if (error) {
    results_.Post([this, error = *error] { program_.Report(error); });
    return;
  }
  results_.Post([this, outcome = std::move(outcome)] { EndDownload(outcome); });
}

void MainWindow::ShowDownloadProgress(const DownloadProgress& progress) {
  downloadPercent_ = PercentDone(progress);
  controls_.downloadProgressBar.SetProgress(downloadPercent_);
  SetStatus(ProgressText(progress));
}

void MainWindow::EndDownload(const std::expected<DownloadDone, DownloadError>& outcome) {
  if (download_.joinable()) download_.join();
  downloading_ = false;
  controls_.downloadButton.SetEnabled(true);
  if (controls_.cancelButton.HasFocus()) controls_.downloadButton.Focus();
  controls_.cancelButton.SetEnabled(false);
  if (outcome) {
    controls_.downloadProgressBar.SetProgress(100);
    SetStatus(ConcatText("已保存到：\r\n", Text(GbkFromUtf8(outcome->path))));
    return;
  }
  // The bar stops where it got to: how much the .part holds.
  controls_.downloadProgressBar.SetProgress(downloadPercent_.value_or(0));
  const Text failure = DownloadFailureText(outcome.error());
  SetStatus(failure);
  // The user asked for it: said beside the bar alone.
  if (outcome.error().code != DownloadErrorCode::Cancelled) program_.ShowMessageBox(failure, 0);
}

bool MainWindow::MayClose() {
  if (!downloading_) return true;
  const int answer = program_.ShowMessageBox(
      "文件还在下载，要停止下载并关闭窗口吗？\r\n已下载的部分会保留，再次下载时从中断处继续。",
      kMessageBoxYesNo | kMessageBoxIconQuestion);
  if (answer != kAnsweredYes) return false;
  // It may have ended while the question was shown.
  if (downloading_) cancel_->Cancel();
  return true;
}

}  // namespace kavoro
