// SPDX-License-Identifier: GPL-3.0-or-later
// A test that waits for threads fails by its own name when they hang,
// rather than sitting until ctest's timeout kills it without a word.
//
// The watchdog waits on its own thread. When `limit` passes without the test
// saying what it waits for next (waiting_for) and before the test disarms it
// (by ending its scope), it prints the test's name and what was being waited
// for, and ends the process with a failure, since a hung thread cannot be
// unwound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit, std::string waiting_for = "the test")
      : waiting_for_(std::move(waiting_for)) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    name_ = test == nullptr ? "a test" : std::string(test->test_suite_name()) + "." + test->name();
    thread_ = std::thread([this, limit] {
      std::unique_lock guard(lock_);
      for (;;) {
        const uint64_t seen = steps_;
        const bool moved =
            changed_.wait_for(guard, limit, [&] { return disarmed_ || steps_ != seen; });
        if (disarmed_) return;
        if (!moved) break;
      }
      std::fprintf(stderr, "\n%s HUNG: still waiting for %s after %lld s\n", name_.c_str(),
                   waiting_for_.c_str(), static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(1);
    });
  }

  ~Watchdog() {
    {
      std::lock_guard guard(lock_);
      disarmed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // What the test waits for now: the time limit starts again.
  void waiting_for(std::string what) {
    {
      std::lock_guard guard(lock_);
      waiting_for_ = std::move(what);
      ++steps_;
    }
    changed_.notify_all();
  }

 private:
  std::string name_, waiting_for_;
  std::mutex lock_;
  std::condition_variable changed_;  // disarmed, or waiting for something new
  bool disarmed_ = false;
  uint64_t steps_ = 0;
  std::thread thread_;
};
