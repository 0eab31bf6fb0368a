// SPDX-License-Identifier: GPL-3.0-or-later
// The journal is a short text, written to "journal.new", synced and renamed
// over "journal", so that a crash while it is written leaves the one before.
// Its numbers are read as strictly as they are written (digits, no leading
// zeros), and its pattern must be one that names stills.
//
// Each step of the naming is one rename or link, and each step of taking
// back looks first at what the names stand for now, so that taking back
// after any of them, again and again, comes to the same: this is what lets
// a run that is killed while it takes back be followed by one that goes on.
#include "cli/stillset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/guard.h"
#include "cli/hidden.h"
#include "cli/naming.h"
#include "cli/options.h"
#include "cli/stillnames.h"
#include "record/quoting.h"

namespace {

constexpr char heading[] = "vortalis-render stills\n";
constexpr char backup_prefix[] = ".old-";
// The longest journal read: a million stills with their inodes fit.
constexpr off_t longest_journal = 32 << 20;

// The copy of the file that still `index` replaces: a name no still has,
// since theirs end in an extension.
std::string backup_name(size_t index) { return backup_prefix + std::to_string(index); }

// A number as journal_text writes it, read from the front of `text`, which
// it leaves at the character after the number.
template <typename Number>
std::optional<Number> take_number(std::string_view& text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  const size_t length = size_t(end - text.data());
  if (error != std::errc() || length == 0 || (length > 1 && text[0] == '0') || text[0] == '-')
    return std::nullopt;
  text.remove_prefix(length);
  return number;
}

bool take(std::string_view& text, std::string_view expected) {
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

bool write_all(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

struct stat status_of(int directory, const std::string& name, bool& there) {
  struct stat status {};
  there = fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return status;
}

}  // namespace

std::string StillSet::name(size_t index) const { return still_name(pattern, first + int(index)); }

std::string journal_text(const StillSet& set) {
  std::string text = heading;
  text += "pattern " + std::to_string(set.pattern.size()) + "\n" + set.pattern + "\n";
  text += "frames " + std::to_string(set.first) + " " + std::to_string(set.count) + "\n";
  text += set.force ? "force yes\n" : "force no\n";
  text += "inodes " + std::to_string(set.inodes.size()) + "\n";
  for (uint64_t inode : set.inodes) text += std::to_string(inode) + "\n";
  return text;
}

std::optional<StillSet> parse_journal(std::string_view text) {
  StillSet set;
  if (!take(text, heading) || !take(text, "pattern ")) return std::nullopt;
  const std::optional<size_t> length = take_number<size_t>(text);
  if (!length || !take(text, "\n") || text.size() < *length) return std::nullopt;
  set.pattern = text.substr(0, *length);
  text.remove_prefix(*length);
  if (set.pattern.find('/') != std::string::npos || !still_pattern_problem(set.pattern).empty() ||
      !take(text, "\nframes "))
    return std::nullopt;
  const std::optional<int> first = take_number<int>(text);
  if (!first || !take(text, " ")) return std::nullopt;
  const std::optional<int> count = take_number<int>(text);
  if (!count || *count < 1 || *count > most_frames || *first > most_frames - *count)
    return std::nullopt;
  set.first = *first;
  set.count = *count;
  if (take(text, "\nforce yes\n")) {
    set.force = true;
  } else if (!take(text, "\nforce no\n")) {
    return std::nullopt;
  }
  if (!take(text, "inodes ")) return std::nullopt;
  const std::optional<int> inodes = take_number<int>(text);
  if (!inodes || (*inodes != 0 && *inodes != set.count) || !take(text, "\n")) return std::nullopt;
  for (int k = 0; k < *inodes; ++k) {
    const std::optional<uint64_t> inode = take_number<uint64_t>(text);
    if (!inode || !take(text, "\n")) return std::nullopt;
    set.inodes.push_back(*inode);
  }
  if (!text.empty()) return std::nullopt;
  return set;
}

int write_journal(int hidden, const StillSet& set) {
  const int fd =
      openat(hidden, new_journal_name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const bool written = write_all(fd, journal_text(set)) && fsync(fd) == 0;
  const int error = errno;
  if (close(fd) != 0 && written) return errno;
  if (!written) return error;
  if (renameat(hidden, new_journal_name, hidden, journal_name) != 0) return errno;
  return fsync(hidden) == 0 ? 0 : errno;
}

Journal read_journal(int hidden) {
  const int fd = openat(hidden, journal_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? Journal::none : Journal::unreadable, {}};
  struct stat file;
  std::string text;
  if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_size <= longest_journal) {
    text.resize(size_t(file.st_size));
    size_t done = 0;
    for (ssize_t n;
         done < text.size() && (n = read(fd, text.data() + done, text.size() - done)) > 0;)
      done += size_t(n);
    text.resize(done);
  }
  close(fd);
  std::optional<StillSet> set = parse_journal(text);
  if (!set) return {Journal::unreadable, {}};
  return {Journal::read, std::move(*set)};
}

SetEntry set_entry(const StillSet& set, std::string_view name) {
  if (name == hidden_lock_name || name == journal_name || name == new_journal_name ||
      name == whole_mark_name)
    return SetEntry::file;
  if (const std::optional<int> frame = still_frame(set.pattern, name))
    return *frame >= set.first && *frame - set.first < set.count ? SetEntry::file : SetEntry::none;
  if (!set.force || name.substr(0, sizeof backup_prefix - 1) != backup_prefix)
    return SetEntry::none;
  name.remove_prefix(sizeof backup_prefix - 1);
  const std::optional<int> index = take_number<int>(name);
  return index && name.empty() && *index < set.count ? SetEntry::old_copy : SetEntry::none;
}

// ---- Naming and taking back --------------------------------------------------------

SetNaming::SetNaming(int directory, int hidden, const StillSet& set)
    : directory_(directory), hidden_(hidden), set_(set) {
  struct stat status;
  if (fstat(hidden, &status) == 0) device_ = status.st_dev;
}

int SetNaming::name(size_t index) {
  const std::string name = set_.name(index);
  if (set_.force) {
    if (linkat(directory_, name.c_str(), hidden_, backup_name(index).c_str(), 0) == 0) {
      naming_moment(NamingMoment::backed_up, index);
    } else {
      // A directory cannot be linked, nor replaced by a still.
      const int error = errno;
      bool there = false;
      const struct stat target = status_of(directory_, name, there);
      if (error == EPERM && there && S_ISDIR(target.st_mode)) return EISDIR;
      if (error != ENOENT) return error;
    }
  }
  const int named = give_name(hidden_, name.c_str(), directory_, name.c_str(), set_.force);
  if (named == 0) naming_moment(NamingMoment::named, index);
  return named;
}

bool SetNaming::named(size_t index) const {
  bool there = false;
  const struct stat target = status_of(directory_, set_.name(index), there);
  return there && index < set_.inodes.size() && target.st_dev == device_ &&
         target.st_ino == set_.inodes[index];
}

bool SetNaming::take_back(size_t index) {
  const std::string name = set_.name(index), backup = backup_name(index);
  bool backed_up = false, there = false;
  const struct stat old = status_of(hidden_, backup, backed_up);
  bool undone = true;
  if (named(index)) {
    undone = backed_up ? renameat(hidden_, backup.c_str(), directory_, name.c_str()) == 0
                       : unlinkat(directory_, name.c_str(), 0) == 0;
  } else if (backed_up) {
    // Not renamed yet, or the old file put back already: its name stands
    // for it, and the copy goes; or the name is free, and it goes back.
    const struct stat target = status_of(directory_, name, there);
    if (there && target.st_dev == old.st_dev && target.st_ino == old.st_ino)
      undone = unlinkat(hidden_, backup.c_str(), 0) == 0;
    else
      undone = !there && give_name(hidden_, backup.c_str(), directory_, name.c_str(), false) == 0;
  }
  if (undone) naming_moment(NamingMoment::taken_back, index);
  return undone;
}

size_t SetNaming::take_back() {
  size_t failed = 0;
  for (size_t k = size_t(set_.count); k-- > 0;)
    if (!take_back(k)) ++failed;
  return failed;
}

int SetNaming::mark_whole() {
  const int fd =
      openat(hidden_, whole_mark_name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  naming_moment(NamingMoment::marked_whole, 0);
  return 0;
}

bool SetNaming::marked_whole() const {
  bool there = false;
  status_of(hidden_, whole_mark_name, there);
  return there;
}

// ---- A set that a run left -----------------------------------------------------------

SetRecovery recover_set(int directory, int hidden, const std::string& hidden_name,
                        const std::string& shown_as, const StillSet& set) {
  SetNaming naming(directory, hidden, set);
  if (set.inodes.empty() || naming.marked_whole()) return {true, ""};
  size_t named = 0;
  for (size_t k = 0; k < size_t(set.count); ++k) named += naming.named(k) ? 1 : 0;
  const std::string begun = " the stills " + quoted(shown_as + set.pattern) +
                            " that a run that ended had begun to name (" + std::to_string(named) +
                            " of " + std::to_string(set.count) + " were named)";
  // A signal that comes meanwhile is held until the set is whole or taken
  // back.
  SignalHold hold;
  std::string why;
  if (!set.force) {
    for (size_t k = 0; k < size_t(set.count) && why.empty(); ++k)
      if (const int error = naming.named(k) ? 0 : naming.name(k); error != 0)
        why = ", since " + quoted(shown_as + set.name(k)) +
              " could not be named: " + std::strerror(error);
    if (why.empty()) {
      sync_directory(directory);
      (void)naming.mark_whole();
      return {true, "finished naming" + begun + ": the set is whole"};
    }
  }
  const size_t failed = naming.take_back();
  sync_directory(directory);
  std::string told =
      "took back" + begun + (set.force ? ", and put back the files they replaced" : why);
  if (failed == 0) return {true, told};
  return {false, told + "; " + std::to_string(failed) +
                     " could not be, and what they replaced stays in " +
                     quoted(shown_as + hidden_name)};
}
