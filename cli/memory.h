// SPDX-License-Identifier: GPL-3.0-or-later
// Whether memory ran short, asked after a failure whose library does not
// say why: FFmpeg's encoders tell a failed allocation as "Invalid argument",
// as invalid data or as an error of their own library, and the dynamic
// loader as a segment it could not map. Just after such a failure, a run
// that is short of memory cannot have a little more either; one that
// failed for another reason can. Header-only, so that the film module
// (cli/filmwriter.h) asks it too.
#pragma once

#include <sys/mman.h>

#include <cstddef>

// More than any one allocation of the films' libraries asks for, and far
// less than a run that is not short of memory can have.
inline constexpr size_t memory_probe_bytes = size_t(256) << 20;

// Whether `bytes` of memory (address space) can be had just now.
inline bool memory_to_spare(size_t bytes = memory_probe_bytes) {
  void* probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}
