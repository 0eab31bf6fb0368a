// SPDX-License-Identifier: GPL-3.0-or-later
// The processors this program may keep busy, and the control group's CPU
// quota read from its files' text, by which they are counted.
#pragma once

#include <string>

namespace engine {

// The processors this program may run on at once: those of its affinity
// mask, and no more than its control group's CPU quota allows. At least 1.
int usable_processors();

// cgroup v2's cpu.max ("200000 100000", "max 100000"): the quota over the
// period, rounded up; 0 when there is none.
int quota_processors_v2(const std::string& cpu_max);
// cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: none).
int quota_processors_v1(const std::string& quota_us, const std::string& period_us);

}  // namespace engine
