// SPDX-License-Identifier: GPL-3.0-or-later
// Threads kept for the run, each taking part in one job at a time.
//
// A job is a function that every taking worker runs once, with its worker
// number; the job itself shares out its work (a counter of pieces, a queue
// of columns) and ends when there is none left or its caller has told it
// to stop. Workers are started when a job first wants them and then wait
// between jobs; a job of fewer workers leaves the others waiting.
//
// The hand-offs are a mutex and two condition variables, and every wait
// tests its condition under the mutex that the notifier changed it under,
// so no wake-up can be lost whatever the standard library's atomics do.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `job` on workers 0 to count - 1, starting threads as needed, or
  // on as many as the system would give; returns how many took it (0 when
  // none could be had: the caller then does the work itself). A job waits
  // for the one before it to finish.
  int start(int count, std::function<void(int worker)> job);
  // Returns once every worker that took the job has returned from it.
  void finish();

  // Workers started so far.
  int size();

 private:
  void work(int id);

  std::mutex lock_;
  std::condition_variable wake_;  // a job has started, or the pool ends
  std::condition_variable idle_;  // the job's last worker has left it
  std::vector<std::thread> threads_;
  bool quit_ = false;
  uint64_t serial_ = 0;  // of the job in hand; 0 before the first
  int wanted_ = 0;       // workers 0 to wanted_ - 1 take it
  int pending_ = 0;      // of those, the ones not yet returned from it
  std::function<void(int)> job_;
};

// The renderer's pool, made on first use and ended at exit.
WorkerPool& render_workers();

}  // namespace engine
