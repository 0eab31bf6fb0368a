// SPDX-License-Identifier: GPL-3.0-or-later
// Items published out of order are held by place until the items before
// them are there too: the consumer is woken only when the run of items
// published from the first grows, which is when it may go on.
#include "engine/ring.h"

namespace engine {

Ring::Ring(int places) : places_(places), held_(size_t(places), -1) {}

bool Ring::claim(int item) {
  std::unique_lock guard(lock_);
  released_.wait(guard, [&] { return stopped_ || item - released_count_ < places_; });
  return !stopped_;
}

void Ring::publish(int item) {
  bool more_in_order;
  {
    std::lock_guard guard(lock_);
    held_[size_t(place(item))] = item;
    const int before = in_order_;
    while (held_[size_t(place(in_order_))] == in_order_) ++in_order_;
    more_in_order = in_order_ != before;
  }
  if (more_in_order) published_.notify_all();
}

bool Ring::take(int item) {
  std::unique_lock guard(lock_);
  published_.wait(guard, [&] { return stopped_ || item < in_order_; });
  return !stopped_;
}

void Ring::release(int item) {
  {
    std::lock_guard guard(lock_);
    released_count_ = item + 1;
  }
  released_.notify_all();
}

int Ring::await_released(int seen, std::chrono::milliseconds longest) {
  std::unique_lock guard(lock_);
  released_.wait_for(guard, longest, [&] { return stopped_ || released_count_ > seen; });
  return released_count_;
}

void Ring::stop() {
  {
    std::lock_guard guard(lock_);
    stopped_ = true;
  }
  published_.notify_all();
  released_.notify_all();
}

bool Ring::stopped() {
  std::lock_guard guard(lock_);
  return stopped_;
}

}  // namespace engine
