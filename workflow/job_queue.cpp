/*
 * Runs jobs on one worker thread from a deque guarded by one mutex. One condition variable signals
 * both a new job and a finished one, for the worker and for WaitUntilIdle alike.
 */
#include "workflow/job_queue.h"

namespace kavoro {

// thread_ is the last member declared, so every other member exists before Run starts.
JobQueue::JobQueue() : thread_([this] { Run(); }) {}

JobQueue::~JobQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The jobs still waiting are dropped under the lock. A job under way finishes before the
    // worker sees stopping_.
    waiting_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void JobQueue::Post(std::function<void()> job) { Add({std::move(job), false}); }

void JobQueue::PostReplaceable(std::function<void()> job) { Add({std::move(job), true}); }

void JobQueue::Add(Job job) {
  {
    std::lock_guard lock(mutex_);
    // Replaces only a replaceable job that is last in line. R1, P, R2 keeps all three, while R1,
    // R2 keeps only R2.
    if (job.replaceable && !waiting_.empty() && waiting_.back().replaceable) {
      waiting_.back() = std::move(job);
    } else {
      waiting_.push_back(std::move(job));
    }
  }
  changed_.notify_all();
}

void JobQueue::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  // running_ is needed because the worker takes a job off the deque before running it. An empty
  // deque alone does not mean idle.
  changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void JobQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    lock.unlock();
    job.run();
    // Destroys the job's captures before the lock is taken again.
    job.run = nullptr;
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace kavoro
