// SPDX-License-Identifier: GPL-3.0-or-later
// How many processors the program may keep busy: the machine's count is not
// it when the process is pinned to some of them (taskset, a container's
// cpuset) or when its control group's CPU quota is a fraction of them.
#include "engine/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace engine {
namespace {

int affinity_processors() {
#if defined(__linux__)
  // Sets of up to a million processors, grown until the kernel's fits.
  for (int size = 1024; size <= 1 << 20; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    const int result = sched_getaffinity(0, bytes, set);
    const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (result == 0) return count;
    if (errno != EINVAL) break;
  }
#endif
  return int(std::thread::hardware_concurrency());
}

// The files are read with C's streams, not C++'s: this is all that the page
// would otherwise link of the iostreams and their locales, a third of its
// code.
std::string read_file(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"),
                                                             &std::fclose);
  std::string text;
  if (!file) return text;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;)
    text.append(block, got);
  return std::ferror(file.get()) ? std::string() : text;
}

// The number at the start of `text` (after blanks), 0 when there is none;
// where it ends, when asked (`text` itself when there is none).
double number_at(const char* text, const char** end = nullptr) {
  char* after = nullptr;
  const double value = std::strtod(text, &after);
  if (end != nullptr) *end = after;
  return after == text ? 0 : value;
}

// The quota of the group at `path` under `root` and of every group above it:
// the smallest of them, 0 for none.
int quota_from(const std::string& root, std::string path, bool version2) {
  int smallest = 0;
  for (;;) {
    const std::string at = root + path;
    const int quota = version2 ? quota_processors_v2(read_file(at + "/cpu.max"))
                               : quota_processors_v1(read_file(at + "/cpu.cfs_quota_us"),
                                                     read_file(at + "/cpu.cfs_period_us"));
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
    if (path.empty() || path == "/") return smallest;
    const size_t parent = path.rfind('/');
    path.erase(parent == std::string::npos ? 0 : parent);
  }
}

int quota_processors() {
  const std::string groups = read_file("/proc/self/cgroup");
  int smallest = 0;
  for (size_t start = 0; start < groups.size();) {
    const size_t end = std::min(groups.find('\n', start), groups.size());
    const std::string line = groups.substr(start, end - start);
    start = end + 1;
    // hierarchy:controllers:path
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    int quota = 0;
    if (controllers.empty()) {
      quota = quota_from("/sys/fs/cgroup", path, true);
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      quota = std::max(quota_from("/sys/fs/cgroup/cpu", path, false),
                       quota_from("/sys/fs/cgroup/cpu,cpuacct", path, false));
    }
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
  }
  return smallest;
}

}  // namespace

int quota_processors_v2(const std::string& cpu_max) {
  const size_t first = cpu_max.find_first_not_of(" \t\n");
  if (first == std::string::npos || cpu_max.compare(first, 3, "max") == 0) return 0;
  const char* text = cpu_max.c_str();
  const char* end = text;
  const double quota = number_at(text, &end);
  if (end == text) return 0;
  const char* period_text = end;
  const double period = number_at(period_text, &end);
  if (end == period_text || quota <= 0 || period <= 0) return 0;
  return std::max(1, int(std::ceil(quota / period)));
}

int quota_processors_v1(const std::string& quota_us, const std::string& period_us) {
  const double quota = number_at(quota_us.c_str());
  const double period = number_at(period_us.c_str());
  if (quota <= 0 || period <= 0) return 0;
  return std::max(1, int(std::ceil(quota / period)));
}

int usable_processors() {
  static const int count = [] {
    int processors = affinity_processors();
    const int quota = quota_processors();
    if (quota > 0 && quota < processors) processors = quota;
    return std::max(1, processors);
  }();
  return count;
}

}  // namespace engine
