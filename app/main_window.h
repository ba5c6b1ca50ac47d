#pragma once
// MainWindow, the program's one window, bound to one service session. The
// session's requests run on a thread of the window's own, one after another,
// so that the window keeps painting; each result is shown on the window's
// thread, the captcha decoded already. A download of the address shown runs
// on a thread of its own beside them. Its controls are in
// main_window_controls.h.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/window/form.h"
#include "runtime/window/window_inbox.h"
#include "workflow/download.h"
#include "workflow/job_queue.h"
#include "workflow/service_session.h"

namespace kavoro {

class MainWindow {
 public:
  // Downloads go into `downloadFolder`.
  MainWindow(ServiceSession& session, std::string downloadFolder);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The form to load; it refers to this object and lives as long.
  const WindowForm& Form() const { return form_; }

  // Blocks until the session's work posted so far is done and its results
  // are queued for the window's thread: what tests wait for.
  void WaitForSessionWork() { work_.WaitUntilIdle(); }

  // Cancels a download under way and waits for its thread, which the cancel
  // wakes from any wait: for a program about to end, so that the .part is
  // left as a resume expects it.
  void StopDownload();

 private:
  // A refresh that a newer one makes useless is skipped: the last one wins.
  // The new picture empties the code box.
  void RefreshCaptcha();
  void OnDownloadIdFocused();
  // The button: while one resolution runs, the window is busy and a second
  // click cannot start another.
  void ResolveDownloadAddress();
  void ShowOutcome(const ResolutionOutcome& outcome);
  void ShowAddress(const Text& address);

  void OpenAddressShown();
  // One download at a time: 下载 is disabled while one runs.
  void StartDownload();
  // On the download's thread.
  void RunDownload(const std::string& url, net::CancelToken& cancel);
  void ShowDownloadProgress(const DownloadProgress& progress);
  void EndDownload(const std::expected<DownloadDone, DownloadError>& outcome);
  // Asked when the user closes the window: a download under way stops only
  // if the user says so.
  bool MayClose();

  ServiceSession& session_;
  const std::string downloadFolder_;
  bool resolving_ = false;
  // The address resolved last: what 复制, 打开 and 下载 take, whatever has
  // been typed into the box since.
  Text address_;
  bool downloading_ = false;
  std::shared_ptr<net::CancelToken> cancel_;
  std::thread download_;
  std::vector<ControlEvents> events_;
  std::vector<KeyEvents> keys_;
  WindowForm form_;
  // Where the jobs' results come back to; what comes after this object has
  // gone is dropped.
  WindowInbox results_;
  // Last, so that it ends first: no job runs, and none posts, once the rest
  // is gone.
  JobQueue work_;
};

// The handler of the window's created event: there is nothing to do.
void OnMainWindowCreated();

}  // namespace kavoro
