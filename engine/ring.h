// SPDX-License-Identifier: GPL-3.0-or-later
// One in-order ring with a stop: items 0, 1, 2, ... handed from the threads
// that fill them to the one thread that uses them, through a fixed number of
// places used again and again, so that memory stays that of the places
// however many items pass.
//
// Item k lives in place k % places; the ring says only when, and the caller
// keeps what the places hold. A producer claims item k, which waits until
// item k - places has been released so that its place is free, fills the
// place and publishes the item; several producers may publish in any order.
// The consumer takes the items in order, each once it and every item before
// it are published, uses the place and releases it, which frees the place
// for item k + places. Where no producer may run that far ahead (a place for
// every item), claiming can be left out.
//
// stop() ends every wait, present and future: claim and take then give no
// item. Every wait is on a condition variable, in a loop over its
// predicate, under the mutex that the notifier changes it under.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace engine {

class Ring {
 public:
  explicit Ring(int places);
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  int places() const { return places_; }
  // The place of item `item`, 0 to places() - 1.
  int place(int item) const { return item % places_; }

  // A producer: waits until the place of item `item` is free; false once
  // the ring is stopped.
  bool claim(int item);
  // A producer: item `item`, claimed, is filled.
  void publish(int item);

  // The consumer: waits until item `item` and every one before it are
  // published; false once the ring is stopped.
  bool take(int item);
  // The consumer: item `item`, taken, is used; its place is free.
  void release(int item);

  // Any thread: waits until more than `seen` items are released, the ring
  // is stopped or `longest` has passed; returns the items released.
  int await_released(int seen, std::chrono::milliseconds longest);

  void stop();
  bool stopped();

 private:
  const int places_;
  std::mutex lock_;
  std::condition_variable published_;  // more items in order are published, or the ring stops
  std::condition_variable released_;   // an item is released, or the ring stops
  std::vector<int> held_;              // by place: the last item published there, -1 for none
  int in_order_ = 0;                   // items 0 to in_order_ - 1 are all published
  int released_count_ = 0;             // items 0 to released_count_ - 1 are released
  bool stopped_ = false;
};

}  // namespace engine
