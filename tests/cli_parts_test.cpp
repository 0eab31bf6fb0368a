// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom films in parts: the parts' frame ranges, names and records, and the
// checks of a set of parts; then vortalis-render run as a user runs it: every
// frame of the parts against the whole film's (at --crf 0, where the codecs
// lose nothing, so that the frames compare exactly), the joined film against
// the whole film for MP4, WebM and GIF and part counts that do and do not
// divide the frames, the joins refused with their one line, a part made
// again, a part's stills, the mistakes on the command line, and a film in
// parts resumed after kill -9.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "cli/parts.h"
#include "cli_run.h"
#include "film_reader.h"
#include "scratch.h"
#include "watchdog.h"

namespace {

// Fixture for the tests that run the program. They use bare file names, list "." and empty it
// between rounds, so the working directory must be one that nothing else uses while the member
// lives. The tests of ranges, names, records and sets make no files and do without it.
class Parts : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

// The list is taken by value, so the shared lists below stay as they are and calls can be nested.
// The added words go last, after the options already there.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A zoom of formula a of 13 frames at 64 x 48, each frame unlike the next:
// 13 is prime, so no count of parts but 1 and 13 divides it.
constexpr int film_frames = 13;
// The "13" here and film_frames must change together, as must the 13 in given() and the frame
// numbers written out in the expected messages. This list must also stay above the lossless one,
// which copies it: objects at namespace scope are initialised in the order they stand in the file.
const std::vector<std::string> film = {"--formula", "a",      "--zoom-to", "-0.7945", "0.0016",
                                       "-0.00045",  "0.0012", "--frames",  "13",      "--size",
                                       "64x48",     "-q"};
// ... coded without loss.
const std::vector<std::string> lossless = with(film, {"--crf", "0"});

// Every frame of a film, decoded, as RGB.
FilmFile all_frames(const std::string& path) {
  // read_film takes the numbers of the frames wanted. 0 to 999 is well past the longest film made
  // here, 48 frames; a test with more than 1000 would need a larger set.
  std::set<int> every;
  for (int frame = 0; frame < 1000; ++frame) every.insert(frame);
  return read_film(path, every);
}

// The extension's film, whole, and its parts, each made by its own run.
void make_whole_and_parts(const std::vector<std::string>& arguments, const std::string& name,
                          int parts) {
  // An ASSERT leaves only the function it stands in, which must return void. After a failure here
  // the caller goes on, and its own checks of the films then fail too.
  ASSERT_EQ(run(with(arguments, {"-o", name})).status, 0);
  for (int part = 0; part < parts; ++part) {
    // Each part is asked for with the film's own name after -o. The program derives the part's
    // file name from it, and the tests find the file again through part_name(name, part, parts).
    const Outcome made = run(with(arguments, {"--part", std::to_string(part) + "/" +
                                                            std::to_string(parts),
                                              "-o", name}));
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.err, "");
  }
}

// ---- Ranges, names and records --------------------------------------------------------

TEST(PartRanges, ConsecutiveRangesCoverEveryFrameOnceAndDifferByAtMostAFrame) {
  // The cuts take in one part, as many parts as frames, and counts that leave a remainder. In the
  // last, part times frames comes near 10^12, more than a 32-bit int holds, so a range worked out
  // in plain int would fail here.
  const struct {
    int frames, parts;
  } cuts[] = {{2, 1}, {2, 2}, {13, 4}, {13, 13}, {48, 5}, {1000000, 7}, {1000000, 1000000}};
  for (const auto cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.parts) + " parts of " + std::to_string(cut.frames));
    // `next` is the frame at which the following range has to begin. `least` and `most` start at
    // the far ends, so that the first range sets both.
    int next = 0, least = cut.frames, most = 0;
    for (int part = 0; part < cut.parts; ++part) {
      const FrameRange range = part_frames(part, cut.parts, cut.frames);
      // Each range must start where the one before it ended, which rules out gaps and overlaps;
      // the check of `next` after the loop then shows that the last range ends with the film. For
      // 13 frames in 4 parts the ranges start at 0, 3, 6 and 9 and hold 3, 3, 3 and 4 frames.
      ASSERT_EQ(range.first, next) << part;
      next += range.count;
      least = std::min(least, range.count);
      most = std::max(most, range.count);
    }
    EXPECT_EQ(next, cut.frames);
    EXPECT_GE(least, 1);
    EXPECT_LE(most - least, 1);
  }
}

// The number is padded to the width of the last part's number, which is parts - 1: 10 parts end at
// 9 and need one digit, 16 end at 15 and need two, 1000 end at 999 and need three. With equal
// widths, the names sort in the order of the parts.
TEST(PartNames, ThePartsNumberBeforeTheExtensionWithTheDigitsOfTheLast) {
  const struct {
    const char* film;
    int part, parts;
    // A directory given here takes the place of the film's own, and is written with its closing
    // slash: films/zoom.gif with kept/ becomes kept/zoom.part-0-of-1.gif.
    const char* directory;
    const char* name;
  } names[] = {
      {"zoom.mp4", 2, 4, "", "zoom.part-2-of-4.mp4"},
      {"films/zoom.mp4", 3, 16, "", "films/zoom.part-03-of-16.mp4"},
      {"films/zoom.gif", 0, 1, "kept/", "kept/zoom.part-0-of-1.gif"},
      {"a.b.webm", 9, 10, "", "a.b.part-9-of-10.webm"},
      {"z.MP4", 5, 1000, "", "z.part-005-of-1000.MP4"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(part_name(n.film, n.part, n.parts, n.directory), n.name);
    // is_part_name is asked about the last component alone. For a name without a slash rfind gives
    // npos, and npos + 1 wraps to 0, so substr keeps the whole name.
    EXPECT_TRUE(is_part_name(std::string(n.name).substr(std::string(n.name).rfind('/') + 1)))
        << n.name;
  }
  // Each name lacks one thing: the part's mark, a number for the part, the film's name before the
  // mark, the count of parts, or the extension.
  for (const char* name : {"zoom.mp4", "zoom.part-x-of-4.mp4", ".part-1-of-2.mp4",
                           "zoom.part-1-of-.mp4", "zoom.part-1-of-2"})
    EXPECT_FALSE(is_part_name(name)) << name;
}

TEST(PartRecords, ReadBackAsWrittenAndRefusedWhenDamaged) {
  // Only part, count and frames are handed over; the range is worked out from them. Part 3 of 4 of
  // 13 frames is frames 9 to 12, hence first 9 and count 4 below.
  const PartRecord written = part_record(3, 4, 13, "ab12");
  const std::string text = part_record_text(written);
  // The exact text matters because films already made carry it. The range is written with its last
  // frame included, so count 4 from frame 9 reads "9 to 12", and no newline ends the text.
  EXPECT_EQ(text, "vortalis-render part\npart: 3 of 4\nframes: 9 to 12 of 13\nfilm: ab12");
  const Result<PartRecord> read = read_part_record(text);
  ASSERT_TRUE(read) << read.problem().text;
  EXPECT_EQ(read->part, 3);
  EXPECT_EQ(read->parts, 4);
  EXPECT_EQ(read->frames, 13);
  EXPECT_EQ(read->range.first, 9);
  EXPECT_EQ(read->range.count, 4);
  EXPECT_EQ(read->film, "ab12");
  // A GIF part's record has no film line: the film's comment is its film.
  EXPECT_TRUE(read_part_record(part_record_text(part_record(0, 1, 2, ""))));
  // Beyond lines that are absent or malformed, the record must agree with itself: frames 8 to 12
  // are well formed but are refused, since part 3 of 4 of 13 frames starts at 9.
  const struct {
    std::string text, problem;
  } damaged[] = {
      {"a part\npart: 3 of 4", "it holds no record of a part"},
      {"vortalis-render part\npart: 4 of 4\nframes: 9 to 12 of 13", "its part line '4 of 4'"},
      {"vortalis-render part\npart: 3 of x\nframes: 9 to 12 of 13", "its part line '3 of x'"},
      {"vortalis-render part\nframes: 9 to 12 of 13", "its record has no part line"},
      {"vortalis-render part\npart: 3 of 4", "its record has no frames line"},
      {"vortalis-render part\npart: 3 of 4\nframes: 9 to 12 of 3", "its frames line"},
      {"vortalis-render part\npart: 3 of 4\nframes: 8 to 12 of 13",
       "its record gives it frames 8 to 12, which are not those of part 3 of 4"},
      {"vortalis-render part\npart: 3 of 4\nframes: 9 to 12 of 13\nfilm: ", "its film line ''"},
  };
  for (const auto& d : damaged) {
    const Result<PartRecord> refused = read_part_record(d.text);
    ASSERT_FALSE(refused) << d.text;
    // Found anywhere in the message, so the table can hold just the telling words of each problem.
    EXPECT_NE(refused.problem().text.find(d.problem), std::string::npos)
        << refused.problem().text;
  }
}

// A part of a 13-frame film as order_parts receives it, with no file behind it. Parts belong
// together when their `film` strings are equal, so "g" in the tables below marks a part of a
// different film.
GivenPart given(const std::string& name, int part, int parts, const std::string& film = "f") {
  return GivenPart{name, part_record(part, parts, 13, film)};
}

// order_parts works on records alone, so each fault can be tried without making a film. A part
// whose record could not be read is handed in with a Problem in the record's place, and that text
// follows its name in the message.
TEST(PartSets, EveryPartOnceIsPutInOrderAndEachFaultGetsItsLine) {
  const Result<std::vector<size_t>> order =
      order_parts({given("c", 2, 3), given("a", 0, 3), given("b", 1, 3)});
  ASSERT_TRUE(order) << order.problem().text;
  // The result holds positions in the list given, not part numbers: part 0 stands at position 1,
  // part 1 at position 2 and part 2 at position 0.
  EXPECT_EQ(*order, (std::vector<size_t>{1, 2, 0}));
  const struct {
    // With 13 parts of 13 frames each part is one frame, so part and frame numbers in the message
    // coincide. Parts 0, 4 and 7 are given, which leaves the three runs 1 to 3, 5 to 6 and 8 to
    // 12.
    std::vector<GivenPart> parts;
    std::string film, problem;
  } faults[] = {
      {{given("a", 0, 4), given("b", 1, 4), given("d", 3, 4)},
       "",
       "part 2 of 4 is missing: the film lacks frames 6 to 8"},
      {{given("a", 0, 13), given("e", 4, 13), given("h", 7, 13)},
       "",
       "parts 1 to 3, 5 to 6 and 8 to 12 of 13 are missing: the film lacks frames 1 to 3, 5 to 6 "
       "and 8 to 12"},
      {{given("a", 0, 2), given("b", 1, 2), given("c", 1, 2)},
       "",
       "'b' and 'c' are both part 1 of 2 (frames 6 to 12)"},
      {{given("a", 0, 2), given("b", 1, 2), given("b", 1, 2)}, "", "'b' is given twice"},
      {{given("a", 0, 3), given("b", 1, 3), given("x", 2, 3, "g")},
       "",
       "'x' is a part of another film than 'a': the film lacks frames 8 to 12"},
      {{given("a", 0, 2), given("x", 1, 2, "g")},
       "f",
       "'x' is a part of another film: the film lacks"},
      {{given("a", 0, 2), given("b", 1, 2), given("x", 2, 3)},
       "",
       "'x' is part 2 of 3 of this film, 'a' one of 2: the parts of a join are cut alike"},
      {{given("a", 0, 2), GivenPart{"x", Problem{"is no part of a film of vortalis-render"}}},
       "",
       "'x' is no part of a film of vortalis-render"},
  };
  for (const auto& f : faults) {
    const Result<std::vector<size_t>> refused = order_parts(f.parts, f.film);
    ASSERT_FALSE(refused) << f.problem;
    // Position 0 means the message must begin with the expected text, a stricter check than
    // finding it somewhere; what follows it is left open.
    EXPECT_EQ(refused.problem().text.find(f.problem), 0u) << refused.problem().text;
  }
}

// ---- Parts against the whole film -------------------------------------------------------

TEST_F(Parts, EveryFrameOfEachPartIsTheWholeFilmsFrameAndThePartSaysWhichItIs) {
  Watchdog watchdog(std::chrono::seconds(300));
  for (const std::string name : {"w.mp4", "w.webm"}) {
    SCOPED_TRACE(name);
    make_whole_and_parts(lossless, name, 4);
    const FilmFile whole = all_frames(name);
    ASSERT_TRUE(whole.read);
    ASSERT_EQ(whole.frames, film_frames);
    // Collects the film string of each part's record. A set keeps equal strings once, so a size of
    // 1 after the loop shows that the four parts name the same film.
    std::set<std::string> films;
    for (int part = 0; part < 4; ++part) {
      SCOPED_TRACE(part);
      const FilmFile made = all_frames(part_name(name, part, 4));
      ASSERT_TRUE(made.read);
      const FrameRange range = part_frames(part, 4, film_frames);
      ASSERT_EQ(made.frames, range.count);
      // A part counts its frames from 0, so they are shifted by the range's start: frame 0 of part
      // 3 is compared with frame 9 of the whole film.
      for (int frame = 0; frame < range.count; ++frame)
        EXPECT_EQ(made.rgb[size_t(frame)], whole.rgb[size_t(range.first + frame)]) << frame;
      EXPECT_EQ(made.comment, whole.comment);
      // Its record, in its metadata: the part and its frames, and the film.
      AVFormatContext* format = nullptr;
      // Given a null pointer, avformat_open_input allocates the context itself, and the context
      // must be released with avformat_close_input.
      ASSERT_EQ(avformat_open_input(&format, part_name(name, part, 4).c_str(), nullptr, nullptr), 0);
      const AVDictionaryEntry* entry = av_dict_get(format->metadata, "description", nullptr, 0);
      // The entry belongs to the context's metadata, so its value is copied into a string and read
      // before the context is closed. Without an entry the record is read from an empty text, and
      // the ASSERT after the close reports the failure rather than a null pointer being followed.
      const Result<PartRecord> record =
          read_part_record(entry == nullptr ? std::string() : std::string(entry->value));
      avformat_close_input(&format);
      ASSERT_TRUE(record) << record.problem().text;
      EXPECT_EQ(record->part, part);
      EXPECT_EQ(record->parts, 4);
      EXPECT_EQ(record->range.first, range.first);
      EXPECT_EQ(record->film.size(), 64u) << record->film;
      films.insert(record->film);
    }
    EXPECT_EQ(films.size(), 1u);
    // Clears the films of this format, so that the next round starts in an empty directory.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
  }
}

// Video is compared by decoded frames and by what the container says of them, GIF by its bytes.
// Both sides come from the same arguments, so any difference comes from the cutting or the
// joining.
TEST_F(Parts, TheJoinedFilmIsTheWholeFilmFrameForFrameWithTheIndexFirst) {
  Watchdog watchdog(std::chrono::seconds(600));
  for (const std::string name : {"w.mp4", "w.webm", "w.gif"}) {
    // One part is the join with nothing to put together, 4 leaves a remainder and so parts of
    // unequal length, and 13 gives parts of a single frame.
    for (int parts : {1, 4, film_frames}) {
      SCOPED_TRACE(name + " in " + std::to_string(parts) + " parts");
      watchdog.waiting_for(name + " in " + std::to_string(parts) + " parts");
      const bool gif = name == "w.gif";
      make_whole_and_parts(gif ? film : lossless, name, parts);
      // By the parts' names, or by their directory.
      std::vector<std::string> join = {"--join"};
      // The directory also holds the whole film, w.mp4 for example, so this round shows too that a
      // join by directory takes up the parts and passes over other films.
      if (parts == 4) {
        join.push_back(".");
      } else {
        for (int part = 0; part < parts; ++part) join.push_back(part_name(name, part, parts));
      }
      // Dropping the leading w leaves the extension: w.webm gives j.webm.
      const std::string joined = "j" + name.substr(1);
      const Outcome outcome = run(with(join, {"-o", joined}));
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
      if (gif) {
        EXPECT_EQ(read_file<Bytes>(joined), read_file<Bytes>(name));
      } else {
        const FilmFile whole = all_frames(name), together = all_frames(joined);
        ASSERT_TRUE(together.read);
        EXPECT_EQ(together.frames, film_frames);
        // Frames and packets are both counted: one packet for each frame shows that the join
        // neither dropped nor doubled any at the seams.
        EXPECT_EQ(together.packets, film_frames);
        EXPECT_EQ(together.rgb, whole.rgb);
        EXPECT_EQ(together.comment, whole.comment);
        EXPECT_EQ(together.counted, whole.counted);
        EXPECT_EQ(together.length_us, whole.length_us);
        EXPECT_EQ(av_cmp_q(together.rate, whole.rate), 0);
        // The length is in microseconds: 13 frames at 30 a second are about 433333, and the
        // millisecond allowed covers the rounding of the container's time units.
        EXPECT_NEAR(double(together.length_us), film_frames * 1e6 / 30, 1000);
        if (name == "w.mp4") {
          const Bytes bytes = read_file<Bytes>(joined);
          // A std::string may hold zero bytes, so the binary file can be searched as text.
          const std::string text(bytes.begin(), bytes.end());
          // moov is the box with the index, mdat the one with the coded frames. With the index
          // first, a player can begin before it has the whole file. If moov were absent, find
          // would give npos and the check would fail.
          EXPECT_LT(text.find("moov"), text.find("mdat"));
        }
      }
      for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    }
  }
}

// ---- Joins refused ----------------------------------------------------------------------

TEST_F(Parts, AJoinOfPartsMissingDoubledForeignOrDamagedGetsOneLineStatus2AndWritesNothing) {
  // All the files are made once for each extension, and then each refusal is tried against the
  // same directory. That works because a refused join must change nothing, which the listing after
  // each one confirms.
  Watchdog watchdog(std::chrono::seconds(300));
  for (const std::string extension : {".mp4", ".gif"}) {
    SCOPED_TRACE(extension);
    // remove_all and not remove, since the round before leaves directories with files in them.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    const std::string name = "w" + extension;
    const auto part = [&](int k, int n = 4) { return part_name(name, k, n); };
    // The ordinary coding is enough here, as no pixels are compared.
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(run(with(film, {"--part", std::to_string(k) + "/4", "-o", name})).status, 0);
    fs::create_directory("other");
    // The same film cut in 3: its record names the same film but another count of parts.
    ASSERT_EQ(run(with(film, {"--part", "1/3", "-o", "other/" + name})).status, 0);
    // The same cut of a different picture: --inversion changes the film, so this part has the
    // right number and frames but is foreign.
    ASSERT_EQ(run(with(film, {"--inversion", "--part", "2/4", "-o", "other/" + name})).status, 0);
    ASSERT_EQ(run(with(film, {"-o", "other/" + name})).status, 0);
    fs::copy_file(part(2), "other/copy" + extension);
    fs::copy_file(part(2), "other/cut" + extension);
    // Taking 300 bytes off the end leaves a file that still tells which part it is but is no
    // longer whole; the join has to notice this from the contents.
    fs::resize_file("other/cut" + extension, fs::file_size(part(2)) - 300);
    write_file("other/text" + extension, "no film at all");
    fs::create_directory("empty");
    // Part 2 of 4 of 13 frames is frames 6 to 8, so each case that loses part 2 ends with the same
    // words.
    const std::string lacks = ": the film lacks frames 6 to 8";
    const auto q = [](const std::string& name) { return "'" + name + "'"; };
    // clang-format off
    const struct {
      std::vector<std::string> parts;
      std::string message;
    } refusals[] = {
      {{part(0), part(1), part(3)},                                 "part 2 of 4 is missing" + lacks},
      {{part(0)},                                                   "parts 1 to 3 of 4 are missing: the film lacks frames 3 to 12"},
      {{part(0), part(1), part(2), "other/copy" + extension, part(3)}, q(part(2)) + " and " + q("other/copy" + extension) + " are both part 2 of 4 (frames 6 to 8)"},
      {{part(0), part(1), part(2), part(2), part(3)},               q(part(2)) + " is given twice"},
      {{part(0), part(1), "other/" + part(2), part(3)},             q("other/" + part(2)) + " is a part of another film than " + q(part(0)) + lacks},
      {{part(0), part(1), part(2), part(3), "other/" + part(1, 3)}, q("other/" + part(1, 3)) + " is part 1 of 3 of this film, " + q(part(0)) + " one of 4: the parts of a join are cut alike"},
      {{part(0), part(1), "other/cut" + extension, part(3)},        q("other/cut" + extension) + " is damaged (it is cut short; "},
      {{"other/" + name},                                           q("other/" + name) + " is a whole film, not a part of one"},
      {{part(0), "other/text" + extension},                         q("other/text" + extension) + " is no "},
      {{part(0), "missing" + extension},                            q("missing" + extension) + ": No such file or directory"},
      {{"empty"},                                                   "'empty' holds no parts of "},
    };
    // clang-format on
    const std::vector<std::string> before = listing(".");
    for (const auto& refusal : refusals) {
      SCOPED_TRACE(refusal.message);
      const Outcome outcome = run(with(with({"--join"}, refusal.parts), {"-o", "j" + extension}));
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err.rfind("vortalis-render: ", 0), 0u) << outcome.err;
      EXPECT_NE(outcome.err.find(refusal.message), std::string::npos) << outcome.err;
      // Exactly one newline: the refusal is a single line, with neither a usage text nor a codec's
      // own messages around it.
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      EXPECT_EQ(listing("."), before);
    }
    // The damaged part says how much of it is whole, and what the film lacks.
    const Outcome cut =
        run({"--join", part(0), part(1), "other/cut" + extension, part(3), "-o", "j" + extension});
    EXPECT_NE(cut.err.find(" frames read whole): the film lacks its frames 6 to 8\n"),
              std::string::npos)
        << cut.err;
  }
}

TEST_F(Parts, APartMadeAgainIsLeftAsItIsAndAnotherFileInItsPlaceIsReplacedOnlyWithForce) {
  Watchdog watchdog(std::chrono::seconds(120));
  for (const std::string name : {"w.mp4", "w.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> part_one = with(film, {"--part", "1/3", "-o", name});
    const std::string part = part_name(name, 1, 3);
    ASSERT_EQ(run(part_one).status, 0);
    // Inode and modification time together show that the file was left alone: a new file renamed
    // into place would have another inode, and one rewritten in place another time.
    struct stat first;
    ASSERT_EQ(stat(part.c_str(), &first), 0);
    const Outcome again = run(part_one);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "vortalis-render: '" + part + "' is made already, and whole\n");
    struct stat second;
    ASSERT_EQ(stat(part.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    // Cut short, it is another file, which only --force replaces.
    fs::resize_file(part, first.st_size - 100);
    const Outcome refused = run(part_one);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("vortalis-render: '" + part + "' is damaged (", 0), 0u)
        << refused.err;
    EXPECT_NE(refused.err.find("; --force replaces it\n"), std::string::npos) << refused.err;
    // The refused run must also leave the damaged file as it was, still 100 bytes short.
    EXPECT_EQ(fs::file_size(part), uintmax_t(first.st_size - 100));
    ASSERT_EQ(run(with(part_one, {"--force"})).status, 0);
    // `first` still holds the size from before the cut, so the part made again must be as long as
    // the one made at the start.
    EXPECT_EQ(fs::file_size(part), first.st_size);
  }
}

TEST_F(Parts, TwoRunsOfOnePartAtOnceBothEndWellAndLeaveThePart) {
  Watchdog watchdog(std::chrono::seconds(120));
  // Larger frames on a single thread make the run last longer, so that the two overlap.
  const std::vector<std::string> part = with(film, {"--size", "320x240", "--threads", "1",
                                                    "--part", "0/2", "-o", "w.mp4"});
  // Both are started before either is waited for; finishing the first before starting the second
  // would test only a part made already.
  Child first = start(part), second = start(part);
  const Outcome one = finish(first), other = finish(second);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(other.status, 0) << other.err;
  // One names the part; the other finds it there, or named as it finished.
  const std::string told = one.err + other.err;
  EXPECT_TRUE(told ==
                  "vortalis-render: 'w.part-0-of-2.mp4' was made meanwhile by another run, "
                  "whole\n" ||
              told == "vortalis-render: 'w.part-0-of-2.mp4' is made already, and whole\n")
      << told;
  // The part is the only entry, so neither run may leave a lock or an unfinished file behind.
  EXPECT_EQ(listing("."), std::vector<std::string>{"w.part-0-of-2.mp4"});
  // Part 0 of 2 of 13 frames is frames 0 to 5; the longer half is the second.
  EXPECT_EQ(all_frames("w.part-0-of-2.mp4").frames, 6);
}

// The stills carry the frame's number in the film, not in the part, so stills of different parts
// can be written to one directory without taking each other's names.
TEST_F(Parts, APartOfStillsMakesItsOwnFramesStillsUnderTheFilmsNames) {
  Watchdog watchdog(std::chrono::seconds(120));
  fs::create_directory("whole");
  ASSERT_EQ(run(with(film, {"-o", "whole/s-%02d.png"})).status, 0);
  ASSERT_EQ(run(with(film, {"--part", "1/3", "-o", "s-%02d.png"})).status, 0);
  // Part 1 of 3 of 13 frames: frames 4 to 7.
  EXPECT_EQ(listing("."), (std::vector<std::string>{"s-04.png", "s-05.png", "s-06.png",
                                                    "s-07.png", "whole"}));
  for (const std::string still : {"s-04.png", "s-05.png", "s-06.png", "s-07.png"})
    EXPECT_EQ(read_file<Bytes>(still), read_file<Bytes>("whole/" + still)) << still;
}

// ---- Mistakes ---------------------------------------------------------------------------

TEST_F(Parts, EachMistakeGetsOneLineStatus2AndNoFile) {
  // clang-format off
  const struct {
    // The table pairs related mistakes: --part with --parts is refused in either order, and 14
    // parts of 13 frames are refused for both options, as some part would have no frame.
    std::vector<std::string> arguments;
    std::string message;
  } mistakes[] = {
    {with(film, {"--part", "4/4", "-o", "z.mp4"}),                  "--part 4/4: the parts of 4 are 0 to 3"},
    {with(film, {"--part", "1", "-o", "z.mp4"}),                    "malformed part '1' for --part (K/N, e.g. 0/4)"},
    {with(film, {"--part", "-1/4", "-o", "z.mp4"}),                 "malformed part '-1/4'"},
    {with(film, {"--part", "0/0", "-o", "z.mp4"}),                  "malformed part '0/0'"},
    {with(film, {"--part", "0/14", "-o", "z.mp4"}),                 "--part 0/14: a film of 13 frames has at most 13 parts"},
    {with(film, {"--parts", "14", "--keep", "k", "-o", "z.mp4"}),   "--parts 14: a film of 13 frames has at most 13 parts"},
    {with(film, {"--part", "0/4", "--parts", "4", "-o", "z.mp4"}),  "--part makes one part and --parts all of them: give one"},
    {with(film, {"--parts", "4", "--part", "0/4", "-o", "z.mp4"}),  "--part makes one part and --parts all of them: give one"},
    {with(film, {"--parts", "4", "-o", "z.mp4"}),                   "--parts N needs --keep DIR, the directory that keeps the parts"},
    {with(film, {"--keep", "k", "-o", "z.mp4"}),                    "--keep DIR keeps the parts that --parts N makes"},
    {with(film, {"--part", "0/4", "--keep", "k", "-o", "z.mp4"}),   "--part makes one part beside the film; --keep DIR is for --parts N"},
    {with(film, {"--parts", "4", "--keep", "k", "-o", "s-%d.png"}), "stills need no join"},
    {{"--formula", "a", "--part", "0/4", "-o", "a.png"},            "--part is for a zoom film: add --zoom-to"},
    {{"--join", "a.mp4", "--formula", "a", "-o", "z.mp4"},          "--formula is not for --join"},
    {{"--join", "-o", "z.mp4"},                                     "--join needs the parts, or a directory of them"},
    {{"--join", "a.mp4"},                                           "no output file given"},
    {{"--join", "a.png", "-o", "z.png"},                            "--join makes a film: the output name must end in .mp4, .webm or .gif"},
    {{"--join", "a.mp4", "-o", "taken.mp4"},                        "'taken.mp4' exists; --force replaces it"},
  };
  // clang-format on
  for (const auto& mistake : mistakes) {
    std::string command;
    for (const std::string& word : mistake.arguments) command += " " + word;
    SCOPED_TRACE("vortalis-render" + command);
    // Written anew for each case: a.mp4 is there to be named as an input, and taken.mp4 as an
    // output that exists already.
    write_file("a.mp4", "a film");
    write_file("taken.mp4", "an older film");
    const Outcome outcome = run(mistake.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(mistake.message), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    // Just the two files put there may remain, so a mistake leaves no film and no directory k from
    // --keep.
    EXPECT_EQ(listing("."), (std::vector<std::string>{"a.mp4", "taken.mp4"}));
  }
}

// ---- Resumed --------------------------------------------------------------------------------

TEST_F(Parts, AFilmInPartsKilledAndRunAgainMakesOnlyTheMissingPartsAndIsTheWholeFilm) {
  Watchdog watchdog(std::chrono::seconds(300));
  // Slow enough that the run is killed with parts to go: one thread, 8
  // parts of 6 frames at 320 x 240.
  const std::vector<std::string> slow = {
      "--formula", "a",  "--zoom-to", "-0.7945",   "0.0016", "-0.00045", "0.0012", "--frames", "48",
      "--size", "320x240", "--crf", "0", "--threads", "1", "-q"};
  // 48 frames in 8 parts are 6 frames each. The same arguments serve all three runs, so what
  // differs between them is only what the directory kept holds.
  const std::vector<std::string> in_parts = with(slow, {"--parts", "8", "--keep", "kept", "-o", "z.mp4"});
  Child child = start(in_parts);
  const std::string first = part_name("z.mp4", 0, 8, "kept/");
  // The loop that follows has no time limit of its own. It waits for the part's final name, which
  // is the sign that at least one part is done.
  watchdog.waiting_for("the first part");
  while (!fs::exists(first)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // SIGKILL cannot be caught, so the program has no chance to tidy up, and whatever is on the disk
  // at that moment is what the next run finds.
  kill(child.pid, SIGKILL);
  // Death by a signal is reported as 128 plus its number, as shells do: 137 for SIGKILL, which is
  // 9.
  EXPECT_EQ(finish(child).status, 128 + SIGKILL);
  // What was made is whole; what was being made is gone.
  // Beside them the lock file of the one being made, for the next run to
  // remove.
  std::vector<std::string> made = without_locks(listing("kept"));
  ASSERT_GE(made.size(), 1u);
  // If all 8 parts were done before the kill, the second run would have nothing to make and the
  // test would show nothing. A machine fast enough to do that needs a slower film here.
  ASSERT_LT(made.size(), 8u);
  // The inodes of the parts that outlived the kill, in the order of `made`; the second run has to
  // leave each of them unchanged.
  std::vector<ino_t> inodes;
  for (const std::string& name : made) {
    EXPECT_TRUE(is_part_name(name)) << name;
    struct stat part;
    ASSERT_EQ(stat(("kept/" + name).c_str(), &part), 0);
    inodes.push_back(part.st_ino);
  }
  // The film appears only after the join, which the killed run never reached.
  EXPECT_FALSE(fs::exists("z.mp4"));

  watchdog.waiting_for("the run again");
  const Outcome again = run(in_parts);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err,
            "vortalis-render: " + std::to_string(made.size()) +
                " of the 8 parts are in 'kept' already, whole: only the others are made\n");
  // Counted without leaving out locks, unlike the listing after the kill, so the lock of the
  // interrupted part must be gone as well.
  EXPECT_EQ(listing("kept").size(), 8u);
  for (size_t k = 0; k < made.size(); ++k) {
    struct stat part;
    ASSERT_EQ(stat(("kept/" + made[k]).c_str(), &part), 0);
    EXPECT_EQ(part.st_ino, inodes[k]) << made[k] << " was made again";
  }
  watchdog.waiting_for("the whole film");
  // Made in one piece with the same options. As --crf 0 loses nothing, a film joined from the
  // parts of two runs must match it in every pixel.
  ASSERT_EQ(run(with(slow, {"-o", "whole.mp4"})).status, 0);
  const FilmFile joined = all_frames("z.mp4"), whole = all_frames("whole.mp4");
  ASSERT_TRUE(joined.read);
  EXPECT_EQ(joined.frames, 48);
  EXPECT_EQ(joined.rgb, whole.rgb);
  // Run once more, every part is there: the film is joined from them.
  fs::remove("z.mp4");
  // With z.mp4 removed and all 8 parts kept, this run has only the join to do, and its frames are
  // compared with the same whole film.
  const Outcome joined_again = run(in_parts);
  EXPECT_EQ(joined_again.status, 0);
  EXPECT_EQ(joined_again.err,
            "vortalis-render: 8 of the 8 parts are in 'kept' already, whole: the film is joined "
            "from them\n");
  EXPECT_EQ(all_frames("z.mp4").rgb, whole.rgb);
}

}  // namespace
