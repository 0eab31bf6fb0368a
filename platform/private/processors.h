// The CPU quota of a control group as processors, from its files' text.
#pragma once

#include <string>

namespace pc {

// cgroup v2's cpu.max ("200000 100000", "max 100000"): the quota over the
// period, rounded up; 0 when there is none.
int quota_processors_v2(const std::string& cpu_max);
// cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: none).
int quota_processors_v1(const std::string& quota_us, const std::string& period_us);

}  // namespace pc
