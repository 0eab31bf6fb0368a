// SPDX-License-Identifier: GPL-3.0-or-later
// Target regions: every function declared between
// VORTALIS_TARGET_BEGIN("avx2") and VORTALIS_TARGET_END is compiled for that
// instruction set, whatever the rest of the program is built for. GCC and
// clang each spell it as a pragma pair of their own, as Google Highway does.
// Only headers whose templates are meant for the set belong inside; the
// standard headers come before the region and keep their ordinary code.
#pragma once

#define VORTALIS_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define VORTALIS_TARGET_BEGIN(set) \
  VORTALIS_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define VORTALIS_TARGET_END VORTALIS_PRAGMA(clang attribute pop)
#else
#define VORTALIS_TARGET_BEGIN(set) \
  VORTALIS_PRAGMA(GCC push_options) VORTALIS_PRAGMA(GCC target(set))
#define VORTALIS_TARGET_END VORTALIS_PRAGMA(GCC pop_options)
#endif
