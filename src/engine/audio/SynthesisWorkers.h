#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sr {

/// A few threads that run jobs in the order they were handed in, for work that needs nothing
/// of the main thread (making sound clips while a scene loads and its first frames draw). Jobs
/// still queued when the workers are destroyed are dropped; one already running is finished.
class SynthesisWorkers {
 public:
  /// Starts `threads` workers (at least 1).
  explicit SynthesisWorkers(size_t threads);
  /// Waits for the running jobs and drops the rest.
  ~SynthesisWorkers();
  SynthesisWorkers(const SynthesisWorkers&) = delete;
  SynthesisWorkers& operator=(const SynthesisWorkers&) = delete;

  /// Queues `job` behind every job handed in before it.
  void Submit(std::function<void()> job);

  /// How many workers the desktop game starts: the cores beside the main thread, at most 4;
  /// 0 where the platform has no threads (then clips are made on the main thread).
  static size_t DefaultThreads();

 private:
  void Work();

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::vector<std::thread> threads;
};

}  // namespace sr
