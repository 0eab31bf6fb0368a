// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render's outputs where runs meet, as users who share a directory
// meet them: a set of stills killed at each moment of its naming and the run
// after it, at random moments too; runs at once on one output; a live run in
// another PID namespace; and what the next run does with entries under the
// hidden names that are not what a killed run leaves.
//
// The moments are reached through vortalis-render-seamed, the program built
// with the naming's seam (naming_seam.cpp), which kills itself at the moment
// that VORTALIS_RENDER_KILL_AT names. The random kills and the runs at once
// are experiments too: VORTALIS_KILL_TRIES and VORTALIS_CONCURRENT_TRIES
// make them longer than the few tries the suite takes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/outputfile.h"
#include "cli/stillnames.h"
#include "cli_run.h"
#include "scratch.h"

namespace {

class Outputs : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

// Formula a from its default window towards a point of its boundary.
const std::vector<std::string> zoom = {"--formula", "a",        "--zoom-to", "-0.7945",
                                       "0.0016",    "-0.00045", "0.0012"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A zoom of `count` stills named by `pattern`, `size` each, on one thread.
std::vector<std::string> stills(int count, const std::string& pattern, bool force,
                                const std::string& size = "1x1") {
  std::vector<std::string> arguments = zoom;
  arguments.insert(arguments.end(), {"--frames", std::to_string(count), "--size", size, "--threads",
                                     "1", "-q", "-o", pattern});
  if (force) arguments.push_back("--force");
  return arguments;
}

// A run that only writes a small picture beside the stills: the next run.
Outcome next_run(const std::string& directory = "") {
  const std::string name = directory.empty() ? "next.png" : directory + "/next.png";
  const Outcome outcome = run({"--formula", "a", "--size", "8x8", "-o", name});
  fs::remove(name);
  return outcome;
}

std::string old_still(int frame) { return "an older still " + std::to_string(frame); }

void make_old_set(const std::string& pattern, int count) {
  for (int k = 0; k < count; ++k) write_file(still_name(pattern, k), old_still(k));
}

// What the names of a set stand for.
enum class Set { absent, old, made, mixed };

const char* told(Set set) {
  switch (set) {
    case Set::absent:
      return "absent";
    case Set::old:
      return "the old set";
    case Set::made:
      return "the new set";
    default:
      return "a mix";
  }
}

// The set of `count` stills of `pattern`: all missing, all the old files,
// all as a whole run makes them (`made`, the files of one), or a mix;
// `skipped` is left out.
Set set_of(const std::string& pattern, int count, const std::vector<std::string>& made = {},
           int skipped = -1) {
  int absent = 0, old = 0, whole = 0;
  for (int k = 0; k < count; ++k) {
    if (k == skipped) continue;
    const std::string name = still_name(pattern, k);
    if (!fs::exists(fs::symlink_status(name))) {
      ++absent;
      continue;
    }
    const std::string contents = read_file(name);
    if (contents == old_still(k)) ++old;
    if (made.empty() ? contents.rfind("GIF87a", 0) == 0 : contents == made[size_t(k)]) ++whole;
  }
  const int all = count - (skipped >= 0 ? 1 : 0);
  return absent == all  ? Set::absent
         : old == all   ? Set::old
         : whole == all ? Set::made
                        : Set::mixed;
}

// The files in this directory whose names begin with `prefix`.
size_t stills_named(const std::string& prefix) {
  const std::vector<std::string> names = listing(".");
  return size_t(std::count_if(names.begin(), names.end(),
                              [&](const std::string& name) { return name.rfind(prefix, 0) == 0; }));
}

// The rotation line of a picture's record.
std::string recorded_rotation(const std::string& description) {
  const size_t at = description.find("\nrotation: ");
  return at == std::string::npos ? "" : description.substr(at, description.find('\n', at + 1) - at);
}

std::vector<std::string> hidden_in(const fs::path& directory) {
  std::vector<std::string> hidden = listing(directory);
  hidden.erase(std::remove_if(hidden.begin(), hidden.end(),
                              [](const std::string& name) { return !is_hidden(name); }),
               hidden.end());
  return hidden;
}

// The files of the set a whole run makes.
std::vector<std::string> made_set(const std::vector<std::string>& arguments,
                                  const std::string& pattern, int count) {
  fs::create_directory("whole");
  std::vector<std::string> in_whole = arguments;
  for (std::string& word : in_whole)
    if (word == pattern) word = "whole/" + pattern;
  EXPECT_EQ(run(in_whole).status, 0);
  std::vector<std::string> files;
  for (int k = 0; k < count; ++k) files.push_back(read_file("whole/" + still_name(pattern, k)));
  fs::remove_all("whole");
  return files;
}

Conditions killed_at(const std::string& moment) {
  return {.program = VORTALIS_RENDER_SEAMED, .environment = {"VORTALIS_RENDER_KILL_AT=" + moment}};
}

// ---- Killed at each moment of naming -----------------------------------------------------

struct Moment {
  const char* kill_at;
  bool force;
  Set after;         // once the next run has run
  std::string told;  // its line, "%" standing for the hidden directory's name
};

TEST_F(Outputs, ASetKilledAtEachMomentOfItsNamingIsMadeWholeOrTakenBackByTheNextRun) {
  constexpr int count = 6;
  const std::string pattern = "s-%d.gif";
  const std::string finished =
      "finished naming the stills 's-%d.gif' that a run that ended had "
      "begun to name (";
  const std::string taken_back =
      "took back the stills 's-%d.gif' that a run that ended had begun "
      "to name (";
  const std::string whole = " of 6 were named): the set is whole";
  const std::string put_back = " of 6 were named), and put back the files they replaced";
  const std::string removed = "removed '%', left by a run that ended";
  // clang-format off
  const Moment moments[] = {
    // kill at            force  after       the next run's line
    {"journal-written",   false, Set::made,  finished + "0" + whole},
    {"named:0",           false, Set::made,  finished + "1" + whole},
    {"named:5",           false, Set::made,  finished + "6" + whole},
    {"all-named",         false, Set::made,  finished + "6" + whole},
    {"marked-whole",      false, Set::made,  removed},
    {"journal-written",   true,  Set::old,   taken_back + "0" + put_back},
    {"backed-up:0",       true,  Set::old,   taken_back + "0" + put_back},
    {"backed-up:3",       true,  Set::old,   taken_back + "3" + put_back},
    {"named:3",           true,  Set::old,   taken_back + "4" + put_back},
    {"all-named",         true,  Set::old,   taken_back + "6" + put_back},
    {"marked-whole",      true,  Set::made,  removed},
  };
  // clang-format on
  const std::vector<std::string> made = made_set(stills(count, pattern, false), pattern, count);
  for (const Moment& moment : moments) {
    SCOPED_TRACE(std::string(moment.kill_at) + (moment.force ? " --force" : ""));
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    if (moment.force) make_old_set(pattern, count);
    const Child killed = start(stills(count, pattern, moment.force), killed_at(moment.kill_at));
    const pid_t pid = killed.pid;
    ASSERT_EQ(finish(killed).status, 128 + SIGKILL);
    const Outcome next = next_run();
    EXPECT_EQ(next.status, 0);
    std::string line = moment.told;
    if (const size_t at = line.find('%'); at != std::string::npos && line[at + 1] == '\'')
      line.replace(at, 1, ".vortalis-render-" + std::to_string(pid) + "-0");
    EXPECT_EQ(next.err, "vortalis-render: " + line + "\n");
    EXPECT_EQ(set_of(pattern, count, made), moment.after) << told(set_of(pattern, count, made));
    EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
  }
}

TEST_F(Outputs, AFileKilledWhileItReplacesTheOldOneLeavesTheOldOneWhole) {
  write_file("old.png", "an older picture");
  const Child killed = start({"--formula", "a", "--size", "8x8", "--force", "-o", "old.png"},
                             killed_at("file-linked"));
  const pid_t pid = killed.pid;
  ASSERT_EQ(finish(killed).status, 128 + SIGKILL);
  EXPECT_EQ(read_file("old.png"), "an older picture");
  const Outcome next = next_run();
  EXPECT_EQ(next.err, "vortalis-render: removed '.vortalis-render-" + std::to_string(pid) +
                          "-0', left by a run that ended\n");
  EXPECT_EQ(listing("."), std::vector<std::string>{"old.png"});
}

TEST_F(Outputs, ARunKilledWhileItFinishesOrTakesBackASetIsFollowedByOneThatGoesOn) {
  constexpr int count = 6;
  const std::string pattern = "s-%d.gif";
  struct Chain {
    bool force;
    const char* first;   // the first run killed here
    const char* second;  // the run after it, killed while it deals with the set
    Set after;           // once a third has run
  };
  for (const Chain& chain : {Chain{false, "named:1", "named:3", Set::made},
                             Chain{true, "named:3", "taken-back:1", Set::old}}) {
    SCOPED_TRACE(chain.force ? "--force" : "new");
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    if (chain.force) make_old_set(pattern, count);
    ASSERT_EQ(finish(start(stills(count, pattern, chain.force), killed_at(chain.first))).status,
              128 + SIGKILL);
    const Outcome second = finish(
        start({"--formula", "a", "--size", "8x8", "-o", "next.png"}, killed_at(chain.second)));
    ASSERT_EQ(second.status, 128 + SIGKILL);
    const Outcome third = next_run();
    EXPECT_EQ(third.status, 0);
    EXPECT_NE(third.err.find(chain.force ? "took back the stills" : "finished naming the stills"),
              std::string::npos)
        << third.err;
    EXPECT_EQ(set_of(pattern, count), chain.after) << told(set_of(pattern, count));
    EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
  }
}

TEST_F(Outputs, ARunKilledWhileItTakesBackAFailedNamingLeavesTheRestToTheNextRun) {
  constexpr int count = 40;
  const std::string pattern = "s-%02d.gif";
  make_old_set(pattern, count);
  Child child = start(stills(count, pattern, true, "48x36"), killed_at("taken-back:10"));
  ASSERT_TRUE(wait_for_output(child));
  kill(child.pid, SIGSTOP);
  // A directory that --force cannot replace takes a name meanwhile: the
  // naming fails there, and the run is killed while it takes back the rest.
  fs::remove("s-20.gif");
  fs::create_directory("s-20.gif");
  kill(child.pid, SIGCONT);
  EXPECT_EQ(finish(child).status, 128 + SIGKILL);
  const Outcome next = next_run();
  EXPECT_EQ(next.status, 0);
  EXPECT_NE(next.err.find("took back the stills 's-%02d.gif'"), std::string::npos) << next.err;
  EXPECT_EQ(set_of(pattern, count, {}, 20), Set::old) << told(set_of(pattern, count, {}, 20));
  EXPECT_TRUE(fs::is_directory("s-20.gif"));
  EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
}

TEST_F(Outputs, AHiddenDirectoryCutShortWhileItIsRemovedIsRemovedByTheNextRun) {
  constexpr int count = 6;
  const std::string pattern = "s-%d.gif";
  // What a run killed while it removes the hidden directory of a set marked
  // whole leaves: the old copies go first, then the journal, the mark and
  // the lock, one by one.
  const std::vector<std::vector<std::string>> removed_first = {
      {".old-0", ".old-1", ".old-2"},
      {".old-0", ".old-1", ".old-2", ".old-3", ".old-4", ".old-5"},
      {".old-0", ".old-1", ".old-2", ".old-3", ".old-4", ".old-5", "journal"},
      {".old-0", ".old-1", ".old-2", ".old-3", ".old-4", ".old-5", "journal", "whole"},
  };
  for (const std::vector<std::string>& gone : removed_first) {
    SCOPED_TRACE(gone.back());
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    make_old_set(pattern, count);
    const Child killed = start(stills(count, pattern, true), killed_at("marked-whole"));
    const std::string hidden = ".vortalis-render-" + std::to_string(killed.pid) + "-0";
    ASSERT_EQ(finish(killed).status, 128 + SIGKILL);
    for (const std::string& name : gone) ASSERT_TRUE(fs::remove(hidden + "/" + name)) << name;
    const Outcome next = next_run();
    EXPECT_EQ(next.err, "vortalis-render: removed '" + hidden + "', left by a run that ended\n");
    EXPECT_EQ(set_of(pattern, count), Set::made) << told(set_of(pattern, count));
    EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
  }
}

// What an experiment saw, `heading` and how often each outcome came, on
// standard output and in the test's XML report.
void report(const std::string& heading, const std::map<std::string, int>& outcomes) {
  std::string summary = heading;
  for (const auto& [outcome, times] : outcomes)
    summary += "\n  " + std::to_string(times) + " " + outcome;
  testing::Test::RecordProperty("outcomes", summary);
  std::printf("%s\n", summary.c_str());
}

// The tries of an experiment: `variable`'s value, else `tries`.
int tries_of(const char* variable, int tries) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::atoi(value) : tries;
}

struct stat status_of(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) status.st_ino = 0;
  return status;
}

// The moment the naming of a run's set began: the first still's name
// stands for another file than `before` (0 for none). False when the run
// ended first.
bool naming_began(const Child& child, const std::string& first, ino_t before) {
  for (;;) {
    if (status_of(first).st_ino != before) return true;
    siginfo_t info{};
    if (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
      return false;
  }
}

TEST_F(Outputs, KilledAtRandomWhileNamedEverySetIsWholeOrAbsentAndEveryReplacedFileKept) {
  const int tries = tries_of("VORTALIS_KILL_TRIES", 8);
  constexpr int count = 500;
  const std::string pattern = "s/f-%04d.gif";
  fs::create_directory("s");
  // How long the naming takes, from the first name given to the end of the
  // run: the kills fall at random within it.
  const Child timed = start(stills(count, pattern, false));
  ASSERT_TRUE(naming_began(timed, still_name(pattern, 0), 0));
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(finish(timed).status, 0);
  const auto naming_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - began)
                             .count();
  std::mt19937 random(34);
  std::uniform_int_distribution<long> delay_us(0, std::max<long>(1, naming_us));
  std::map<std::string, int> outcomes;
  for (int t = 0; t < tries; ++t) {
    const bool force = t % 2 == 1;
    SCOPED_TRACE("try " + std::to_string(t) + (force ? " --force" : ""));
    fs::remove_all("s");
    fs::create_directory("s");
    if (force) make_old_set(pattern, count);
    const ino_t before = status_of(still_name(pattern, 0)).st_ino;
    Child child = start(stills(count, pattern, force));
    const bool began_naming = naming_began(child, still_name(pattern, 0), before);
    usleep(useconds_t(delay_us(random)));
    kill(child.pid, SIGKILL);
    const int status = finish(child).status;
    const Set killed = set_of(pattern, count);
    const Outcome next = next_run("s");
    EXPECT_EQ(next.status, 0);
    const Set after = set_of(pattern, count);
    EXPECT_TRUE(after == Set::made || after == (force ? Set::old : Set::absent))
        << told(after) << " after " << next.err;
    EXPECT_TRUE(hidden_in("s").empty()) << hidden_in("s").front() << " after " << next.err;
    ++outcomes[std::string(began_naming ? "" : "not named before the kill, ") +
               (status == 128 + SIGKILL ? "killed" : "ended") + " with " + told(killed) +
               (force ? " over an old set" : "") + ", then " + told(after)];
  }
  report(std::to_string(tries) + " kills within " + std::to_string(naming_us) +
             " us of naming " + std::to_string(count) + " stills:",
         outcomes);
}

// ---- Runs at once on one output ---------------------------------------------------------

TEST_F(Outputs, ASecondRunOnAnOutputBeingWrittenIsRefusedAndTheFirstGoesOn) {
  struct Shared {
    std::vector<std::string> first;  // the run that holds the output
    std::vector<std::string> same;   // another on the same output, refused
    std::string refusal;
    std::vector<std::string> other;  // one beside it on another output
  };
  const std::vector<std::string> picture = {"--formula", "a", "--size", "4096x2048",
                                            "--threads", "1", "-q"};
  const Shared shared[] = {
      {with(picture, {"-o", "slow.png"}),
       {"--formula", "b", "--force", "-o", "slow.png"},
       "'slow.png' is being written by another run of vortalis-render",
       {"--formula", "b", "-o", "other.png"}},
      {stills(40, "s-%02d.png", false, "64x48"), stills(3, "s-%d.png", true),
       "'s-%d.png' is being written by another run of vortalis-render",
       stills(3, "t-%d.png", false)},
  };
  for (const Shared& s : shared) {
    SCOPED_TRACE(s.first.back());
    Child first = start(s.first);
    ASSERT_TRUE(wait_for_output(first));
    kill(first.pid, SIGSTOP);
    const Outcome same = run(s.same);
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(same.err, "vortalis-render: " + s.refusal + "\n");
    EXPECT_EQ(run(s.other).status, 0);
    kill(first.pid, SIGCONT);
    const Outcome outcome = finish(first);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
  }
  EXPECT_TRUE(read_png("slow.png").read);
  EXPECT_EQ(stills_named("s-"), 40u);
}

TEST_F(Outputs, TenRunsAtOnceWithForceOnOneSetNeverMixIt) {
  const int tries = tries_of("VORTALIS_CONCURRENT_TRIES", 3);
  constexpr int runs = 10, count = 40;
  const std::string pattern = "s-%02d.png";
  std::map<std::string, int> outcomes;
  for (int t = 0; t < tries; ++t) {
    SCOPED_TRACE("try " + std::to_string(t));
    // Each run's stills say which run made them: its rotation.
    std::vector<Child> children;
    for (int r = 0; r < runs; ++r) {
      std::vector<std::string> arguments = stills(count, pattern, true, "8x6");
      arguments.insert(arguments.end(), {"--rotate", std::to_string(r)});
      children.push_back(start(arguments));
    }
    int written = 0;
    for (Child& child : children) {
      const Outcome outcome = finish(child);
      if (outcome.status == 0) {
        ++written;
      } else {
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("is being written by another run of vortalis-render"),
                  std::string::npos)
            << outcome.err;
      }
    }
    EXPECT_GE(written, 1);
    std::set<std::string> rotations;
    for (int k = 0; k < count; ++k)
      rotations.insert(
          recorded_rotation(png_text(read_png(still_name(pattern, k)), "Description")));
    EXPECT_EQ(rotations.size(), 1u) << "the set mixes " << rotations.size() << " runs' stills";
    EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
    ++outcomes["with " + std::to_string(written) + " of " + std::to_string(runs) + " written, " +
               std::to_string(rotations.size()) + " run's stills in the set"];
  }
  report(std::to_string(tries) + " tries of " + std::to_string(runs) + " runs at once, each of " +
             std::to_string(count) + " stills:",
         outcomes);
}

TEST_F(Outputs, RunsOnDifferentFramesOfOnePatternGoSideBySideAndOverlappingOnesDoNot) {
  // The parts of one film, each writing its own frames' stills.
  Result<std::unique_ptr<OutputStills>> first = OutputStills::create("p-%d.gif", 0, 10, false);
  ASSERT_TRUE(first) << first.problem().text;
  Result<std::unique_ptr<OutputStills>> second = OutputStills::create("p-%d.gif", 10, 10, false);
  ASSERT_TRUE(second) << second.problem().text;
  // Whatever the width of its number, a pattern of the same text has the
  // same names from frame 100 on.
  const Result<std::unique_ptr<OutputStills>> overlapping =
      OutputStills::create("p-%03d.gif", 5, 10, false);
  ASSERT_FALSE(overlapping);
  EXPECT_EQ(overlapping.problem().text,
            "'p-%03d.gif' is being written by another run of vortalis-render");
  EXPECT_TRUE(OutputStills::create("q-%d.gif", 0, 10, false));
}

// ---- Leftovers ---------------------------------------------------------------------------

TEST_F(Outputs, ALiveRunInAnotherPidNamespaceKeepsItsStills) {
  const char* unshare = "/usr/bin/unshare";
  if (geteuid() != 0) GTEST_SKIP() << "a PID namespace of a run's own takes root (unshare --pid)";
  const Outcome probe = run({"--pid", "--fork", "true"}, {.program = unshare});
  if (probe.status != 0) GTEST_SKIP() << "unshare --pid --fork fails here: " << probe.err;
  // In its namespace the run is process 2, under a shell; the next run is
  // process 1 of another, where no process 2 is.
  std::vector<std::string> inside = {"--pid",        "--fork", "sh", "-c", "\"$0\" \"$@\"; exit $?",
                                     VORTALIS_RENDER};
  constexpr int count = 3000;
  const std::vector<std::string> film = stills(count, "s-%04d.png", false, "64x48");
  inside.insert(inside.end(), film.begin(), film.end());
  Child live = start(inside, {.program = unshare});
  const auto its_directory = [] {
    const std::vector<std::string> hidden = hidden_in(".");
    const auto found = std::find_if(hidden.begin(), hidden.end(), is_hidden_directory);
    return found == hidden.end() ? std::string() : *found;
  };
  for (int k = 0; k < 5000 && its_directory().empty(); ++k) usleep(1000);
  const std::string hidden = its_directory();
  ASSERT_FALSE(hidden.empty()) << "no hidden directory within 5 s";
  const Outcome other = run(
      {"--pid", "--fork", VORTALIS_RENDER, "--formula", "a", "--size", "8x8", "-o", "other.png"},
      {.program = unshare});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.err, "");
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, id_t(live.pid), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
  ASSERT_EQ(ended.si_pid, 0) << "the live run ended before the other ran";
  EXPECT_TRUE(fs::is_directory(hidden));
  const Outcome outcome = finish(live);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(stills_named("s-"), size_t(count));
  EXPECT_TRUE(hidden_in(".").empty()) << hidden_in(".").front();
}

// An entry planted under a hidden name, and what the next run says of it.
struct Plant {
  const char* what;
  bool root_only;
  void (*plant)(const std::string& name);
  std::string told;  // "" for nothing; "%" stands for the name
  bool stays;        // the entry is still there, whole, afterwards
};

void photos(const std::string& name) {
  fs::create_directory(name);
  write_file(name + "/cat.jpg", "a cat on a wall");
}

TEST_F(Outputs, OnlyThisUsersLeftoversAsARunLeavesThemAreRemoved) {
  const std::string left = "left '%' as it is: ";
  // clang-format off
  const Plant plants[] = {
    {"a directory of photos, renamed", false, photos,                          left + "no run's lock is in it",            true},
    {"a directory with more than a run makes", false,
     [](const std::string& name) {
       photos(name);
       write_file(name + "/lock", "");
     },                                                                          left + "it holds entries that no run makes", true},
    {"a damaged journal", false,
     [](const std::string& name) {
       fs::create_directory(name);
       write_file(name + "/lock", "");
       write_file(name + "/journal", "vortalis-render stills\npattern 999\n");
     },                                                                          left + "its journal cannot be read",         true},
    {"a link to photos", false,
     [](const std::string& name) {
       photos("photos");
       fs::create_directory_symlink("photos", name);
     },                                                                          left + "it is a symbolic link",              true},
    {"a file", false,
     [](const std::string& name) { write_file(name, "notes"); },              left + "it is not a directory",              true},
    {"an empty directory", false,
     [](const std::string& name) { fs::create_directory(name); },             "",                                          false},
    {"another user's directory", true,
     [](const std::string& name) {
       photos(name);
       write_file(name + "/lock", "");
       for (const std::string& entry : {name, name + "/lock", name + "/cat.jpg"})
         if (lchown(entry.c_str(), nobody, nobody) != 0) std::abort();
     },                                                                          "",                                          true},
  };
  // clang-format on
  const std::string name = ".vortalis-render-4000000-0";
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.what);
    if (plant.root_only && geteuid() != 0) continue;
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    plant.plant(name);
    const std::vector<std::string> planted = listing(".");
    const Outcome next = next_run();
    EXPECT_EQ(next.status, 0);
    std::string line = plant.told;
    if (const size_t at = line.find('%'); at != std::string::npos) line.replace(at, 1, name);
    EXPECT_EQ(next.err, line.empty() ? "" : "vortalis-render: " + line + "\n");
    EXPECT_EQ(listing("."), plant.stays ? planted : std::vector<std::string>{});
    if (plant.stays && fs::exists(name + "/cat.jpg")) {
      EXPECT_EQ(read_file(name + "/cat.jpg"), "a cat on a wall");
    }
  }
}

TEST_F(Outputs, ALeftoverOnAnotherFileSystemIsLeftAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system takes root";
  const std::string name = ".vortalis-render-4000000-0";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // A tmpfs under the hidden name, in a mount namespace of this child's.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mkdir(name.c_str(), 0700) != 0 || mount("tmpfs", name.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    write_file(name + "/lock", "");
    const Outcome next = next_run();
    const bool kept = fs::exists(name + "/lock");
    umount(name.c_str());
    _exit(next.status == 0 &&
                  next.err == "vortalis-render: left '" + name +
                                  "' as it is: it is on another file system\n" &&
                  kept
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Outputs, ALockThatARunHoldsIsKeptAndOneThatNoRunHoldsIsRemoved) {
  // This process holds one output's lock; a killed run left another's.
  Result<std::unique_ptr<OutputFile>> mine = OutputFile::create("mine.png", false);
  ASSERT_TRUE(mine) << mine.problem().text;
  const pid_t child = fork();
  if (child == 0) {
    Result<std::unique_ptr<OutputFile>> lost = OutputFile::create("lost.png", false);
    _exit(lost ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  std::vector<std::string> locks = listing(".");
  ASSERT_EQ(locks.size(), 2u);
  const Outcome next = next_run();
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "");
  const std::vector<std::string> kept = listing(".");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(is_lock_file(kept[0])) << kept[0];
  // And the output it stands for is refused while it is held.
  const Outcome refused = run({"--formula", "a", "--size", "8x8", "-o", "mine.png"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "vortalis-render: 'mine.png' is being written by another run of "
            "vortalis-render\n");
}

}  // namespace
