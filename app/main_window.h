#pragma once
// MainWindow, the program's one window, bound to one service session. The
// session's requests run on a thread of the window's own, one after another,
// so that the window keeps painting; each result is shown on the window's
// thread, the captcha decoded already. Its controls are in main_window_controls.h.

#include <vector>

#include "runtime/window/form.h"
#include "runtime/window/window_inbox.h"
#include "workflow/job_queue.h"
#include "workflow/service_session.h"

namespace kavoro {

class MainWindow {
 public:
  explicit MainWindow(ServiceSession& session);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The form to load; it refers to this object and lives as long.
  const WindowForm& Form() const { return form_; }

  // Blocks until the session's work posted so far is done and its results
  // are queued for the window's thread: what tests wait for.
  void WaitForSessionWork() { work_.WaitUntilIdle(); }

 private:
  // A refresh that a newer one makes useless is skipped: the last one wins.
  // The new picture empties the code box.
  void RefreshCaptcha();
  void OnDownloadIdFocused();
  // The button: while one resolution runs, the window is busy and a second
  // click cannot start another.
  void ResolveDownloadAddress();
  void ShowOutcome(const ResolutionOutcome& outcome);

  ServiceSession& session_;
  bool resolving_ = false;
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
