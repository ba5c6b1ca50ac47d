#pragma once
// A thread of its own that runs posted jobs one at a time, in the order they
// were posted. Serial by design: a job never overlaps another, so a job
// waits for every job posted before it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kavoro {

class JobQueue {
 public:
  JobQueue();
  // Drops the jobs not yet started and waits for the one under way.
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  void Post(std::function<void()> job);
  // A job that a later one of the same kind makes useless: while it waits
  // at the end of the queue, a newer replaceable job takes its place.
  void PostReplaceable(std::function<void()> job);

  // Blocks until every job posted so far has run.
  void WaitUntilIdle();

 private:
  struct Job {
    std::function<void()> run;
    bool replaceable = false;
  };
  void Add(Job job);
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kavoro
