// The frames of a film between the thread that computes them and the one
// that codes them: a ring of a few pictures, so that memory stays that of
// the ring however long the film.
//
// One producer claims the slot of frame k, fills it and publishes it; one
// consumer takes frame k, codes it and releases the slot for frame k +
// slots. Both go through the frames in order, so two counters say
// everything: frames published and frames released. Every wait is on a
// condition variable, in a loop over its predicate, and stop() ends every
// wait, present or future: the producer then gets no slot and the consumer
// no frame.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "cli/image.h"

class FrameRing {
 public:
  // `slots` pictures of width x height; false when the memory cannot be had.
  bool allocate(int slots, int width, int height);

  // The producer: the picture to fill with frame `frame`, once the frame a
  // ring before it has been released; null after stop().
  Image* claim(int frame);
  // The producer: frame `frame`, claimed before, is complete.
  void publish(int frame);

  // The consumer: frame `frame` once it is published; null after stop().
  const Image* take(int frame);
  // The consumer: frame `frame`, taken before, is coded; its slot is free.
  void release(int frame);

  void stop();

 private:
  std::mutex lock_;
  std::condition_variable published_changed_;
  std::condition_variable released_changed_;
  std::vector<Image> slots_;
  int published_ = 0;  // frames 0 to published_ - 1 are complete
  int released_ = 0;   // frames 0 to released_ - 1 are coded
  bool stopped_ = false;
};
