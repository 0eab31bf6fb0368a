// SPDX-License-Identifier: GPL-3.0-or-later
// The in-order ring: items come out in order through few places whatever
// order their producers publish them in, and no producer gets a place back
// before its item is released; a stop ends every wait, present (the
// waiting threads asleep) and future; a watcher hears of releases or of the
// time; and many short hand-offs with stops come one after another, under a
// watchdog that names a lost wake-up.
#include "engine/ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "asleep.h"
#include "watchdog.h"

namespace {

using namespace std::chrono_literals;

// A run of `items` items through a ring of `places`: `producers` threads
// take item numbers from a counter, claim them, write each number into its
// place and publish it, with `shuffled` every third after a pause so that
// they publish out of order; the consumer reads each place it takes.
// `stop_at`, when not past the items, is where the consumer stops the ring
// instead of taking.
struct Passage {
  int items, places, producers;
  bool shuffled = true;
  int stop_at = 1 << 30;
};

struct Outcome {
  std::vector<int> taken;      // what the consumer found in each place it took
  bool ran_ahead = false;      // a claim came back before the place was free
  bool stopped_claim = false;  // a claim came back false
};

Outcome through_ring(const Passage& run) {
  engine::Ring ring(run.places);
  std::vector<int> places(size_t(run.places), -1);
  std::atomic<int> next{0}, released{0};
  Outcome outcome;
  std::atomic<bool> ran_ahead{false}, stopped_claim{false};
  std::vector<std::thread> producers;
  for (int p = 0; p < run.producers; ++p)
    producers.emplace_back([&] {
      for (;;) {
        const int item = next.fetch_add(1);
        if (item >= run.items) return;
        if (!ring.claim(item)) {
          stopped_claim = true;
          return;
        }
        if (item - released.load() >= run.places) ran_ahead = true;
        if (run.shuffled && item % 3 == 0) std::this_thread::sleep_for(20us);
        places[size_t(ring.place(item))] = item;
        ring.publish(item);
      }
    });
  for (int item = 0; item < run.items; ++item) {
    if (item == run.stop_at) {
      ring.stop();
      break;
    }
    if (!ring.take(item)) break;
    outcome.taken.push_back(places[size_t(ring.place(item))]);
    released = item + 1;
    ring.release(item);
  }
  for (std::thread& producer : producers) producer.join();
  outcome.ran_ahead = ran_ahead;
  outcome.stopped_claim = stopped_claim;
  return outcome;
}

std::vector<int> first(int count) {
  std::vector<int> items;
  for (int item = 0; item < count; ++item) items.push_back(item);
  return items;
}

TEST(Ring, ItemsComeOutInOrderAndNoProducerRunsPastThePlaces) {
  Watchdog watchdog(30s, "the first run");
  const Passage runs[] = {{500, 1, 1}, {500, 3, 1}, {3000, 3, 4}, {3000, 16, 8}, {200, 200, 5}};
  for (const Passage& run : runs) {
    const std::string what = std::to_string(run.items) + " items through " +
                             std::to_string(run.places) + " places from " +
                             std::to_string(run.producers) + " producers";
    watchdog.waiting_for(what);
    const Outcome outcome = through_ring(run);
    EXPECT_EQ(outcome.taken, first(run.items)) << what;
    EXPECT_FALSE(outcome.ran_ahead) << what;
    EXPECT_FALSE(outcome.stopped_claim) << what;
  }
}

TEST(Ring, AnItemWaitsForEveryOneBeforeIt) {
  Watchdog watchdog(30s, "the consumer of items published backwards");
  engine::Ring ring(4);
  std::atomic<int> taken{0};
  ThreadId consumer_id;
  std::thread consumer([&] {
    consumer_id.tell();
    for (int item = 0; item < 3; ++item) {
      if (!ring.take(item)) return;
      taken = item + 1;
      ring.release(item);
    }
  });
  ring.publish(2);
  ring.publish(1);
  consumer_id.await_asleep();
  EXPECT_EQ(taken.load(), 0) << "an item was taken before item 0 was published";
  ring.publish(0);
  consumer.join();
  EXPECT_EQ(taken.load(), 3);
}

TEST(Ring, AStopEndsEveryWaitPresentAndFuture) {
  Watchdog watchdog(30s, "waits that a stop ends");
  engine::Ring ring(2);
  ASSERT_TRUE(ring.claim(0));
  ASSERT_TRUE(ring.claim(1));
  std::atomic<int> ended{0};
  bool claimed = true, taken = true;
  int released = -1;
  ThreadId waiting[3];
  std::thread producer([&] {
    waiting[0].tell();
    claimed = ring.claim(2);  // the ring is full
    ++ended;
  });
  std::thread consumer([&] {
    waiting[1].tell();
    taken = ring.take(0);  // nothing is published
    ++ended;
  });
  std::thread watcher([&] {
    waiting[2].tell();
    released = ring.await_released(0, 1h);
    ++ended;
  });
  for (const ThreadId& id : waiting) id.await_asleep();
  EXPECT_EQ(ended.load(), 0) << "a wait ended before the stop";
  ring.stop();
  producer.join();
  consumer.join();
  watcher.join();
  EXPECT_FALSE(claimed);
  EXPECT_FALSE(taken);
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(ring.stopped());

  // After the stop, nothing is given, though there is room and an item.
  ring.publish(0);
  EXPECT_FALSE(ring.claim(0));
  EXPECT_FALSE(ring.take(0));
  EXPECT_EQ(ring.await_released(0, 1h), 0);
}

TEST(Ring, AWatcherHearsOfReleasesOrOfTheTime) {
  Watchdog watchdog(30s, "a watcher of releases");
  engine::Ring ring(4);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(ring.await_released(0, 30ms), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);

  ring.publish(0);
  ring.publish(1);
  ASSERT_TRUE(ring.take(0));
  ThreadId watcher_id;
  watcher_id.tell();
  std::thread consumer([&] {
    watcher_id.await_asleep();  // in the wait below
    ring.release(0);
  });
  EXPECT_EQ(ring.await_released(0, 1h), 1);
  consumer.join();
  EXPECT_EQ(ring.await_released(0, 1h), 1) << "more released than seen: at once";
}

// How many rings the stress test runs: fewer where a sanitizer slows every
// hand-off down.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int stress_rounds = 200;
#else
constexpr int stress_rounds = 1000;
#endif

TEST(Ring, ManyShortHandOffsAndStopsOneAfterAnother) {
  // Items that take no time, so that producers and the consumer wait for
  // each other all the time; every third ring stopped part way.
  Watchdog watchdog(60s, "the first ring");
  for (int round = 0; round < stress_rounds; ++round) {
    Passage run{40, 1 + round % 4, 1 + round % 3, false};
    if (round % 3 == 2) run.stop_at = round % run.items;
    const std::string what = "ring " + std::to_string(round) + " (" + std::to_string(run.places) +
                             " places, " + std::to_string(run.producers) + " producers)";
    watchdog.waiting_for(what);
    const Outcome outcome = through_ring(run);
    ASSERT_EQ(outcome.taken, first(std::min(run.items, run.stop_at))) << what;
    ASSERT_FALSE(outcome.ran_ahead) << what;
  }
}

}  // namespace
