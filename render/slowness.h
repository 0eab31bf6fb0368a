// SPDX-License-Identifier: GPL-3.0-or-later
// What the user sees of a picture that is slow to come: the busy pointer
// once it has taken about 0.3 s, and from a second on how far it has come,
// as a figure beside the window's title. The picture itself is not touched:
// no rough preview is ever shown for it, and it is drawn in the same order
// with the same key test after each column.
#pragma once

#include <cstdint>

inline constexpr int64_t busy_after_ms = 300;
inline constexpr int64_t progress_after_ms = 1000;

// One picture's signs, from its start (the object's making) to its end
// (the object's end, however the drawing ends), which takes the busy
// pointer and the figure away again.
class SlowPicture {
 public:
  SlowPicture();
  ~SlowPicture();
  SlowPicture(const SlowPicture&) = delete;
  SlowPicture& operator=(const SlowPicture&) = delete;

  // The picture has come `done` parts of `whole` (columns, or rows): the
  // signs that its time so far calls for.
  void reached(int64_t done, int64_t whole);

 private:
  int64_t started_ms_;
  bool busy_ = false;
  int percent_ = -1;  // the figure shown
};
