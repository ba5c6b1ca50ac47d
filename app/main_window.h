#pragma once
// MainWindow, the program's one window, bound to one service session. It
// owns its form, the queue whose thread runs the session's requests one
// after another (so that the window keeps painting), a download's thread
// beside it, and the mailbox through which their results come back to the
// window's thread; the window decides how to show them.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/window/controls.h"
#include "runtime/window/form.h"
#include "runtime/window/mailbox.h"
#include "runtime/window/program.h"
#include "workflow/download.h"
#include "workflow/job_queue.h"
#include "workflow/service_session.h"

namespace kavoro {

class MainWindow {
 public:
  // Downloads go into `downloadFolder`.
  MainWindow(Program& program, ServiceSession& session, std::string downloadFolder);
  // Stops the session's request under way and a download, and joins their
  // threads; then the window goes, and whatever they posted with it.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Loads the form, shows it and takes its controls.
  std::expected<void, FormError> Load();

  // Blocks until the session's work posted so far is done and its results
  // are posted to the window's thread: what tests wait for.
  void WaitForSessionWork() { work_.WaitUntilIdle(); }

 private:
  struct Controls {
    EditBox downloadIdBox;
    EditBox addressBox;
    EditBox captchaCodeBox;
    PictureBox captchaPictureBox;
    PushButton resolveButton;
    PushButton copyButton;
    PushButton openButton;
    PushButton downloadButton;
    ProgressBar downloadProgressBar;
    PushButton cancelButton;
    Label downloadStatusLabel;
  };

  // Runs a job on the session's thread; a runtime error it raises comes
  // back to the window's thread and is reported there.
  void PostJob(std::function<void()> job, bool replaceable = false);
  // A refresh that a newer one makes useless is skipped: the last one wins.
  // The new picture empties the code box.
  void RefreshCaptcha();
  void ShowCaptcha(std::expected<std::optional<Picture>, net::Error> captcha);
  void OnDownloadIdFocused();
  // The button: while one resolution runs, the window is busy and a second
  // click cannot start another.
  void ResolveDownloadAddress();
  void ShowOutcome(const ResolutionOutcome& outcome);
  void ShowAddress(const Text& address);
  void ShowDownloadIdHelp();

  void OpenAddressShown();
  // One download at a time: 下载 is disabled while one runs.
  void StartDownload();
  // On the download's thread.
  void RunDownload(const std::string& url, net::CancelToken& cancel);
  void ShowDownloadProgress(const DownloadProgress& progress);
  void EndDownload(const std::expected<DownloadDone, DownloadError>& outcome);
  // A service note (why the captcha could not be fetched, a busy service's
  // wait) stays until the next captcha or outcome is shown.
  void SetStatus(const Text& text, bool serviceNote = false);
  void EndServiceNote();
  // What the session's calls are cancelled with, and where a busy service's
  // wait is told.
  ServiceCall SessionCall();
  // Asked when the user closes the window: a download under way stops only
  // if the user says so.
  bool MayClose();

  Program& program_;
  ServiceSession& session_;
  const std::string downloadFolder_;
  bool resolving_ = false;
  // The address resolved last: what 复制, 打开 and 下载 take, whatever has
  // been typed into the box since.
  Text address_;
  bool downloading_ = false;
  std::optional<int> downloadPercent_;
  bool statusTellsServiceNote_ = false;
  std::shared_ptr<net::CancelToken> cancel_;
  std::vector<ControlEvents> events_;
  std::vector<KeyEvents> keys_;
  WindowForm form_;
  std::unique_ptr<LoadedForm> loaded_;
  Controls controls_;
  Mailbox results_;
  std::thread download_;
  // Ends the session's request, or its wait, when the window goes.
  net::CancelToken stopWork_;
  // Last, so that it ends first: no job runs, and none posts, once the rest
  // is gone.
  JobQueue work_;
};

}  // namespace kavoro
