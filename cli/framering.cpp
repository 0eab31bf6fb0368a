/*
 * Slots are reused by frame number modulo the ring's size; the lock covers the counters and the
 * stop flag, while the pictures themselves are filled and read outside it.
 */
#include "cli/framering.h"

bool FrameRing::allocate(int slots, int width, int height) {
  // Done without the lock, so no other thread may be using the ring yet.
  slots_.clear();
  for (int k = 0; k < slots; ++k) {
    Result<Image> image = make_image(width, height);
    if (!image) return false;
    slots_.push_back(std::move(*image));
  }
  return true;
}

Image* FrameRing::claim(int frame) {
  // With 3 slots, frame 3 waits until released_ is 1, then reuses slot 0.
  std::unique_lock guard(lock_);
  while (!stopped_ && frame - released_ >= int(slots_.size())) released_changed_.wait(guard);
  if (stopped_) return nullptr;
  return &slots_[size_t(frame) % slots_.size()];
}

void FrameRing::publish(int frame) {
  {
    std::lock_guard guard(lock_);
    published_ = frame + 1;
  }
  published_changed_.notify_one();
}

const Image* FrameRing::take(int frame) {
  std::unique_lock guard(lock_);
  while (!stopped_ && published_ <= frame) published_changed_.wait(guard);
  // Stopping wins even over a frame already published.
  if (stopped_) return nullptr;
  return &slots_[size_t(frame) % slots_.size()];
}

void FrameRing::release(int frame) {
  {
    std::lock_guard guard(lock_);
    released_ = frame + 1;
  }
  released_changed_.notify_one();
}

void FrameRing::stop() {
  {
    std::lock_guard guard(lock_);
    // Set under the lock, so that a waiter cannot miss it between its test and its sleep.
    stopped_ = true;
  }
  published_changed_.notify_all();
  released_changed_.notify_all();
}
