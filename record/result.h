// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome of a step that can fail: its value, or the problem that
// stopped it, told as the one line the user reads.
//
// A Result cannot be dropped unread ([[nodiscard]]), so a failure is passed
// on or handled where it happens; a step with nothing to return is a
// Result<>. A Problem converts to a Result of any type, so a step passes on
// the problem of the step it called with `return called.problem();`.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct Problem {
  std::string text;  // one line, without the program's name
};

template <typename T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
  Result(Problem problem) : outcome_(std::in_place_index<1>, std::move(problem)) {}

  explicit operator bool() const { return outcome_.index() == 0; }

  T& operator*() { return std::get<0>(outcome_); }
  const T& operator*() const { return std::get<0>(outcome_); }
  T* operator->() { return &std::get<0>(outcome_); }
  const T* operator->() const { return &std::get<0>(outcome_); }

  const Problem& problem() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, Problem> outcome_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Problem problem) : problem_(std::move(problem)), failed_(true) {}

  explicit operator bool() const { return !failed_; }
  const Problem& problem() const { return problem_; }

 private:
  Problem problem_;
  bool failed_ = false;
};
