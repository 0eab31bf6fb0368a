// SPDX-License-Identifier: GPL-3.0-or-later
// The processors the program may use: a control group's CPU quota read from
// its files' text, and a pinned process counted by its affinity mask.
#include "engine/processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Processors, ControlGroupQuotas) {
  const struct {
    const char* cpu_max;
    // Zero stands for no limit: "max", empty or unreadable text and a zero period all give it. A
    // fractional quota rounds up, so 150000 / 100000 = 1.5 expects 2.
    int processors;
  } version2[] = {
      // clang-format off
      {"max 100000\n", 0},      {"200000 100000\n", 2}, {"150000 100000\n", 2},
      {"50000 100000\n", 1},    {"1600000 100000", 16}, {"", 0},
      {"garbage", 0},           {"100000 0\n", 0},
      // clang-format on
  };
  for (const auto& c : version2)
    EXPECT_EQ(engine::quota_processors_v2(c.cpu_max), c.processors) << c.cpu_max;

  const struct {
    const char *quota, *period;
    // Here -1 means unlimited and gives 0; 250000 / 100000 = 2.5 rounds up to 3.
    int processors;
  } version1[] = {
      {"-1\n", "100000\n", 0}, {"300000\n", "100000\n", 3}, {"", "", 0}, {"250000", "100000", 3}};
  for (const auto& c : version1)
    EXPECT_EQ(engine::quota_processors_v1(c.quota, c.period), c.processors) << c.quota;
}

TEST(Processors, APinnedProcessCountsOnlyItsOwn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // Processor 0 may lie outside the inherited mask, and pinning to a forbidden one would fail.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  // Pinning a child leaves this process's own mask whole for the last two checks.
  const pid_t child = fork();
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Status 2 tells a failed pinning from a wrong count, 1; _exit skips the exit handlers and
    // stream buffers copied from the parent.
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(2);
    _exit(engine::usable_processors() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a process pinned to one processor counted more";
  EXPECT_GE(engine::usable_processors(), 1);
  EXPECT_LE(engine::usable_processors(), CPU_COUNT(&allowed));
}

}  // namespace
