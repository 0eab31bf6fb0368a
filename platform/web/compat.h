// SPDX-License-Identifier: GPL-3.0-or-later
// What the C++ library of emscripten 3.1 (an older libc++) lacks of C++20
// and the tree uses: std::atomic_ref, through which the machine's video
// memory is read and written (platform/pc.h), and std::bit_cast. The web
// build includes this ahead of every file; each piece stands only where the
// library has no such thing, and only as much of it as the tree uses.
#pragma once

#include <atomic>
#include <bit>
#include <type_traits>

namespace std {

#if !defined(__cpp_lib_atomic_ref)
// Load and store of a trivially copyable value, on the compiler's builtins.
template <class T>
class atomic_ref {
 public:
  explicit atomic_ref(T& object) : object_(&object) {}
  T load(memory_order order = memory_order_seq_cst) const {
    return __atomic_load_n(object_, int(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(object_, value, int(order));
  }

 private:
  T* object_;
};
#endif

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace std
