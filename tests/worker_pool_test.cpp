// SPDX-License-Identifier: GPL-3.0-or-later
// The worker pool: a job runs once on each worker asked for, finish waits
// for all of them, a job can be told to stop early, jobs of any size follow
// one another on the same threads, and a job waits for the one before it.
#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "asleep.h"
#include "watchdog.h"

namespace {

using engine::WorkerPool;

TEST(WorkerPool, AJobRunsOnceOnEachWorkerAndFinishWaitsForAll) {
  Watchdog watchdog(std::chrono::seconds(30), "the workers of one job");
  WorkerPool pool;
  std::mutex lock;
  // A multiset, so that a worker run twice leaves its number twice and the comparison below fails;
  // a plain set would hide the repeat.
  std::multiset<int> ran;
  std::set<std::thread::id> threads;
  EXPECT_EQ(pool.start(6,
                       [&](int worker) {
                         // The workers end 5 ms apart, worker 5 after at least 25 ms, so a finish
                         // that waited only for the first to end would find numbers lacking in
                         // ran.
                         std::this_thread::sleep_for(std::chrono::milliseconds(5 * worker));
                         std::lock_guard guard(lock);
                         ran.insert(worker);
                         threads.insert(std::this_thread::get_id());
                       }),
            6);
  pool.finish();
  EXPECT_EQ(ran, (std::multiset<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(threads.size(), 6u);
  // The caller's own thread takes no share of the job: six workers mean six threads besides this
  // one.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, JobsOfAnySizeFollowOneAnotherOnTheSameThreads) {
  Watchdog watchdog(std::chrono::seconds(60), "a job of the sequence");
  WorkerPool pool;
  const int sizes[] = {1, 8, 3, 8, 2, 5, 1, 7};
  std::vector<int> expected(8, 0);
  std::vector<std::atomic<int>> runs(8);
  for (int job = 0; job < 2000; ++job) {
    const int size = sizes[job % std::size(sizes)];
    ASSERT_EQ(pool.start(size, [&](int worker) { runs[size_t(worker)].fetch_add(1); }), size);
    // Sizes 1 and then 8 make the expected counts {2, 1, 1, 1, 1, 1, 1, 1}: a job of size n uses
    // workers 0 to n - 1 and leaves the others' counts alone.
    for (int w = 0; w < size; ++w) ++expected[size_t(w)];
    pool.finish();
    // Everything the job did is seen once finish returns.
    for (int w = 0; w < 8; ++w) ASSERT_EQ(runs[size_t(w)].load(), expected[size_t(w)]) << job;
  }
  // The last job asks for 7, yet the pool still holds 8: its size follows the largest job so far
  // and does not shrink.
  EXPECT_EQ(pool.size(), 8);
}

TEST(WorkerPool, AJobToldToStopEndsAndTheNextRunsWhole) {
  Watchdog watchdog(std::chrono::seconds(30), "a job told to stop");
  WorkerPool pool;
  std::mutex lock;
  std::condition_variable told;
  bool stop = false;
  int started = 0;
  pool.start(4, [&](int) {
    std::unique_lock guard(lock);
    ++started;
    told.notify_all();
    // The wait gives up the lock while it sleeps, which lets the other workers in to count
    // themselves; started can reach 4 only if all four are inside the job at once.
    told.wait(guard, [&] { return stop; });
  });
  {
    std::unique_lock guard(lock);
    told.wait(guard, [&] { return started == 4; });
    // Set under the lock, so that no worker can test the old value and then miss the notification
    // that follows.
    stop = true;
  }
  told.notify_all();
  pool.finish();
  std::atomic<int> after{0};
  pool.start(4, [&](int) { after.fetch_add(1); });
  pool.finish();
  EXPECT_EQ(after.load(), 4);
}

TEST(WorkerPool, AJobWaitsForTheOneBeforeItToFinish) {
  Watchdog watchdog(std::chrono::seconds(30), "two jobs from two threads");
  WorkerPool pool;
  std::mutex lock;
  std::condition_variable changed;
  bool release_first = false, first_done = false, second_ran_early = false;
  int first_started = 0;
  pool.start(3, [&](int) {
    std::unique_lock guard(lock);
    ++first_started;
    changed.notify_all();
    changed.wait(guard, [&] { return release_first; });
  });
  // A worker more than the first job holds, which a second job that did not
  // wait would find idle.
  ThreadId second_id;
  std::thread second([&] {
    second_id.tell();
    pool.start(4, [&](int) {
      std::lock_guard guard(lock);
      second_ran_early |= !first_done;
    });
    pool.finish();
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return first_started == 3; });
  }
  second_id.await_asleep();  // waiting to start its job
  {
    std::lock_guard guard(lock);
    first_done = true;
    release_first = true;
  }
  changed.notify_all();
  pool.finish();
  second.join();
  EXPECT_FALSE(second_ran_early);
}

TEST(WorkerPool, NoWorkersAskedForRunsNothing) {
  WorkerPool pool;
  bool ran = false;
  // Zero is a valid size: start returns 0, finish has nothing to wait for and the pool makes no
  // thread.
  EXPECT_EQ(pool.start(0, [&](int) { ran = true; }), 0);
  pool.finish();
  EXPECT_FALSE(ran);
  EXPECT_EQ(pool.size(), 0);
}

}  // namespace
