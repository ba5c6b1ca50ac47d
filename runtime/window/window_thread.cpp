/*
 * Keeps the window's thread and a process-long inbox in atomics, both set by MarkWindowThread.
 * PostToWindowThread hands work to that inbox. RunOnWindowThread posts the work and waits on a
 * condition variable until it has run.
 */
#include "runtime/window/window_thread.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/window/window_inbox.h"

namespace kavoro {

namespace {

std::atomic<QThread*> windowThread{nullptr};

// The inbox of the runtime's own services, for the life of the process.
std::atomic<WindowInbox*> runtimeInbox{nullptr};

}  // namespace

void MarkWindowThread() {
  windowThread = QThread::currentThread();
  // The inbox is made on the first call only and never deleted.
  if (!runtimeInbox.load()) runtimeInbox = new WindowInbox;
}

bool HasWindowThread() { return windowThread.load() != nullptr; }

bool IsWindowThread() { return QThread::currentThread() == windowThread.load(); }

// Needs MarkWindowThread to have run; before that the inbox pointer is null.
void PostToWindowThread(std::function<void()> work) { runtimeInbox.load()->Post(std::move(work)); }

void RunOnWindowThread(const std::function<void()>& work) {
  if (IsWindowThread()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  // Captures the caller's locals by reference; they stay alive because the caller waits below
  // until done is set.
  PostToWindowThread([&] {
    work();
    std::lock_guard lock(doneMutex);
    done = true;
    doneSignal.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneSignal.wait(lock, [&] { return done; });
}

void WaitForTheEnd() {
  // Sleeps an hour at a time forever.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace kavoro
