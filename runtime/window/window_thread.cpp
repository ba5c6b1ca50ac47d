#include "runtime/window/window_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::atomic<QThread*> windowThread{nullptr};

// Work handed over goes through a queue of our own, under a standard lock,
// so that whatever the work carries is handed over in a way that thread
// checkers see; the toolkit's own queue only wakes the window's thread.
std::mutex handedOverMutex;
std::deque<std::function<void()>> handedOver;

// One call per hand-over, so that handed-over work keeps its place among
// the other events queued for the window's thread.
void RunOldestHandedOver() {
  std::function<void()> work;
  {
    std::lock_guard lock(handedOverMutex);
    work = std::move(handedOver.front());
    handedOver.pop_front();
  }
  work();
}

}  // namespace

void MarkWindowThread() { windowThread = QThread::currentThread(); }

bool HasWindowThread() { return windowThread.load() != nullptr; }

bool IsWindowThread() { return QThread::currentThread() == windowThread.load(); }

void PostToWindowThread(std::function<void()> work) {
  {
    std::lock_guard lock(handedOverMutex);
    handedOver.push_back(std::move(work));
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), RunOldestHandedOver, Qt::QueuedConnection);
}

void RunOnWindowThread(const std::function<void()>& work) {
  if (IsWindowThread()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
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
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
