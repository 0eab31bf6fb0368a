// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/worker_pool.h"

#include <algorithm>
#include <system_error>

namespace engine {

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

int WorkerPool::start(int count, std::function<void(int)> job) {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [&] { return pending_ == 0; });
  while (int(threads_.size()) < count) {
    const int id = int(threads_.size());
    try {
      threads_.emplace_back([this, id] { work(id); });
    } catch (const std::system_error&) {
      break;  // no more threads: the job makes do with those there are
    }
  }
  const int taking = std::min(count, int(threads_.size()));
  if (taking == 0) return 0;
  job_ = std::move(job);
  ++serial_;
  wanted_ = taking;
  pending_ = taking;
  guard.unlock();
  wake_.notify_all();
  return taking;
}

void WorkerPool::finish() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [&] { return pending_ == 0; });
  job_ = nullptr;
}

int WorkerPool::size() {
  std::lock_guard guard(lock_);
  return int(threads_.size());
}

void WorkerPool::work(int id) {
  uint64_t done = 0;  // the last job this worker took
  for (;;) {
    std::function<void(int)>* job;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [&] { return quit_ || (serial_ != done && id < wanted_); });
      if (quit_) return;
      done = serial_;
      job = &job_;
    }
    // job_ stays put until every taker has returned: finish and the next
    // start both wait for that.
    (*job)(id);
    {
      std::lock_guard guard(lock_);
      if (--pending_ == 0) idle_.notify_all();
    }
  }
}

WorkerPool& render_workers() {
  static WorkerPool pool;
  return pool;
}

}  // namespace engine
