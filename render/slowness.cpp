// SPDX-License-Identifier: GPL-3.0-or-later
// The clock is read where the picture reports how far it has come, after
// its column's key test, and the machine is told only of a change: the
// pointer once, the figure when its percent changes.
#include "render/slowness.h"

#include "platform/pc.h"

SlowPicture::SlowPicture() : started_ms_(pc::clock_ms()) {}

SlowPicture::~SlowPicture() {
  if (busy_) pc::mouse_pointershape(pc::PointerShape::cross);
  if (percent_ >= 0) pc::host_progress(-1);
}

void SlowPicture::reached(int64_t done, int64_t whole) {
  const int64_t taken_ms = pc::clock_ms() - started_ms_;
  if (!busy_ && taken_ms >= busy_after_ms) {
    busy_ = true;
    pc::mouse_pointershape(pc::PointerShape::busy);
  }
  if (taken_ms < progress_after_ms || whole <= 0) return;
  const int percent = int(done * 100 / whole);
  if (percent == percent_) return;
  percent_ = percent;
  pc::host_progress(percent);
}
