/*
 * Runs queued jobs on worker threads: Submit adds to the back of one mutex-guarded queue, and the
 * workers loop in Work, taking from the front, until the destructor sets stopping.
 */
#include "engine/audio/SynthesisWorkers.h"

#include <algorithm>
#include <utility>

namespace sr {

SynthesisWorkers::SynthesisWorkers(size_t count) {
  threads.reserve(std::max<size_t>(count, 1));
  for (size_t i = 0; i < std::max<size_t>(count, 1); ++i)
    threads.emplace_back([this] { Work(); });
}

SynthesisWorkers::~SynthesisWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // Set under the lock, so a worker between testing its condition and going to sleep cannot miss
    // the wake-up.
    stopping = true;
    jobs.clear();
  }
  wake.notify_all();
  for (std::thread& thread : threads)
    thread.join();
}

void SynthesisWorkers::Submit(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(std::move(job));
  }
  wake.notify_one();
}

void SynthesisWorkers::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (stopping) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // Runs unlocked, so Submit and the other workers can go on meanwhile.
    job();
  }
}

size_t SynthesisWorkers::DefaultThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 0;
#else
  const unsigned cores = std::thread::hardware_concurrency();
  // 8 cores give 4 and 3 give 2; 1, or 0 for an unknown count, gives 0.
  return std::min<size_t>(cores > 1 ? cores - 1 : 0, 4);
#endif
}

}  // namespace sr
