// SPDX-License-Identifier: GPL-3.0-or-later
// Each hidden name is judged on its own: first what it is (this user's, a
// directory of this file system, not a link), then whether a run holds it
// (by taking its lock, which the judge then holds while it works), then
// what it holds. The directories are read with readdir, since nothing here
// runs in a signal handler.
#include "cli/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/descriptor.h"
#include "cli/hidden.h"
#include "cli/hiddendirectory.h"
#include "cli/outputlock.h"
#include "cli/stillset.h"
#include "record/quoting.h"

namespace {

// The names in a line that lists them; more are counted.
constexpr size_t most_named = 3;

std::vector<std::string> entries(int directory) {
  std::vector<std::string> names;
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(listing))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

// "a", "a and b", "a, b and c", "a, b, c and 2 more"
std::string listed(const std::vector<std::string>& items) {
  std::string text = items[0];
  const size_t named = std::min(items.size(), most_named);
  for (size_t k = 1; k < named; ++k) text += (k + 1 == items.size() ? " and " : ", ") + items[k];
  if (items.size() > named) text += " and " + std::to_string(items.size() - named) + " more";
  return text;
}

// Whether `name` is one of the fixed entries that a hidden directory
// without a journal may hold: a single output's, or a set's once its
// journal is removed, or before it is written.
bool is_fixed_entry(std::string_view name) {
  return name == hidden_lock_name || name == hidden_file_name || name == new_journal_name ||
         name == whole_mark_name;
}

// Whether the hidden directory open at `hidden` holds just what a run makes
// in one: with a set's journal, the set's entries; without, only fixed
// entries. Each is a file, or, as the old copy of a replaced file, whatever
// that was but a directory.
bool as_a_run_leaves_it(int hidden, const Journal& journal) {
  for (const std::string& name : entries(hidden)) {
    const SetEntry made = journal.state == Journal::read ? set_entry(journal.set, name)
                          : is_fixed_entry(name)         ? SetEntry::file
                                                         : SetEntry::none;
    struct stat entry;
    if (made == SetEntry::none || fstatat(hidden, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(entry.st_mode) || (made == SetEntry::file && !S_ISREG(entry.st_mode)))
      return false;
  }
  return true;
}

struct Judgement {
  enum { untouched, removed, told, left } verdict;
  std::string text;  // what was done, or why it is left
};

Judgement left(std::string why) { return {Judgement::left, std::move(why)}; }

// Removes the hidden directory, taken over by this run: the judgement.
Judgement removed(HiddenDirectory& hidden, int directory, const std::string& shown_as,
                  const std::string& told) {
  const std::string failed = hidden.remove(directory, shown_as);
  if (!failed.empty()) return {Judgement::told, told.empty() ? failed.substr(2) : told + failed};
  return told.empty() ? Judgement{Judgement::removed, ""} : Judgement{Judgement::told, told};
}

Judgement judge(int directory, const struct stat& place, const std::string& name,
                const std::string& shown_as) {
  struct stat entry;
  if (fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      entry.st_uid != geteuid())
    return {Judgement::untouched, ""};
  if (S_ISLNK(entry.st_mode)) return left("it is a symbolic link");
  if (!S_ISDIR(entry.st_mode)) return left("it is not a directory");
  if (entry.st_dev != place.st_dev) return left("it is on another file system");
  Descriptor fd(openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened;
  if (!fd.valid() || fstat(fd.get(), &opened) != 0 || opened.st_ino != entry.st_ino ||
      opened.st_dev != entry.st_dev)
    return {Judgement::untouched, ""};
  HiddenDirectory hidden;
  switch (const int error = HiddenDirectory::claim(name, std::move(fd), hidden)) {
    case 0:
      break;
    case EAGAIN:
      return {Judgement::untouched, ""};
    case ENOENT:
      // Made this instant by a run that has yet to lock it, or by one killed
      // then: empty, it is removed, and such a run tries another name.
      if (unlinkat(directory, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return {Judgement::untouched, ""};
      return left("no run's lock is in it");
    case EPERM:
      return left("its lock is not this user's file");
    default:
      return left(std::string("it cannot be locked: ") + std::strerror(error));
  }
  const Journal journal = read_journal(hidden.fd());
  if (journal.state == Journal::unreadable) return left("its journal cannot be read");
  if (!as_a_run_leaves_it(hidden.fd(), journal)) return left("it holds entries that no run makes");
  const StillSet* set = journal.state == Journal::read ? &journal.set : nullptr;
  if (set == nullptr || set->inodes.empty()) return removed(hidden, directory, shown_as, "");
  Result<OutputLock> lock = OutputLock::take(directory, stills_lock_key(set->pattern), set->first,
                                             set->count, quoted(shown_as + set->pattern));
  if (!lock) return left("its stills are being written by another run");
  const SetRecovery recovery = recover_set(directory, hidden.fd(), name, shown_as, *set);
  if (!recovery.done) {
    hidden.keep();
    return {Judgement::told, recovery.told};
  }
  return removed(hidden, directory, shown_as, recovery.told);
}

}  // namespace

std::vector<std::string> tidy_leftovers(int directory, const std::string& shown_as) {
  struct stat place;
  if (fstat(directory, &place) != 0) return {};
  std::vector<std::string> lines, removed, left, why;
  for (const std::string& name : entries(directory)) {
    if (is_lock_file_name(name)) {
      remove_stale_lock(directory, name.c_str());
      continue;
    }
    if (!is_hidden_name(name)) continue;
    const Judgement judgement = judge(directory, place, name, shown_as);
    const std::string shown = quoted(shown_as + name);
    switch (judgement.verdict) {
      case Judgement::untouched:
        break;
      case Judgement::removed:
        removed.push_back(shown);
        break;
      case Judgement::told:
        lines.push_back(judgement.text);
        break;
      case Judgement::left:
        left.push_back(shown);
        why.push_back(judgement.text);
        break;
    }
  }
  if (!removed.empty())
    lines.push_back(
        "removed " + listed(removed) +
        (removed.size() == 1 ? ", left by a run that ended" : ", left by runs that ended"));
  if (left.size() == 1) lines.push_back("left " + left[0] + " as it is: " + why[0]);
  if (left.size() > 1) {
    for (size_t k = 0; k < left.size(); ++k) left[k] += " (" + why[k] + ")";
    lines.push_back("left " + listed(left) + " as they are");
  }
  return lines;
}
