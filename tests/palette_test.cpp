// SPDX-License-Identifier: GPL-3.0-or-later
// The palette table, its load into the DAC, colour cycling, the console
// colour probe and the colour for text over a picture.
#include "display/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/video.h"
#include "engine/palette.h"
#include "platform/headless/session.h"

namespace {

using pc::headless::Session;

// The palette as red/green/blue, eight entries a line, each line headed by
// the entries it holds.
const char* const palette_rows = R"(
0-7 | 0/0/0 63/58/12 62/56/14 62/53/16 62/49/17 62/45/19 62/41/21 62/37/23
8-15 | 62/33/24 62/29/26 62/25/28 62/21/30 62/17/31 62/21/34 62/25/37 62/29/40
16-23 | 62/33/43 63/38/47 63/28/44 62/18/41 53/16/36 43/13/30 33/10/24 29/12/20
24-31 | 7/24/14 17/28/7 18/32/7 20/37/6 22/41/6 24/46/5 26/50/5 28/55/4
32-39 | 37/55/5 47/55/7 57/55/9 60/57/11 63/59/14 61/50/10 58/41/5 55/32/0
40-47 | 54/29/0 52/25/0 50/21/1 49/17/1 47/13/2 45/9/2 43/5/3 37/3/28
48-55 | 32/7/29 26/11/30 20/15/32 20/19/34 20/23/36 20/27/38 20/31/40 20/42/42
56-63 | 22/38/42 24/34/43 26/30/43 28/26/44 30/22/44 33/18/45 36/12/46 41/24/49
64-71 | 63/61/10 45/36/52 50/48/55 52/53/52 33/22/34 34/21/31 36/19/29 37/18/26
72-79 | 38/16/23 39/15/21 40/13/18 42/12/16 43/10/13 44/9/10 45/7/8 46/6/5
80-87 | 48/4/2 52/4/1 55/3/1 59/2/1 63/1/0 63/6/0 63/12/0 63/17/0
88-95 | 62/23/0 62/29/0 62/34/0 62/40/0 61/46/0 61/51/0 61/57/0 60/63/0
96-103 | 54/58/6 47/53/12 40/48/18 33/42/24 26/37/30 19/32/36 12/26/42 14/30/43
104-111 | 16/35/44 17/39/46 19/44/47 21/48/48 23/53/49 25/58/51 24/58/52 23/59/54
112-119 | 22/59/55 21/60/57 20/61/58 19/61/60 18/62/61 17/63/63 19/59/63 22/55/62
120-127 | 25/51/61 28/47/60 30/42/59 33/38/58 36/34/57 39/30/56 42/25/55 42/25/54
128-135 | 43/26/53 43/27/51 44/27/50 45/27/49 46/28/48 48/29/46 49/30/45 51/30/43
136-143 | 52/31/42 54/32/40 55/33/39 57/34/37 57/35/38 58/37/40 59/39/42 60/41/44
144-151 | 61/43/46 58/40/43 59/43/33 60/47/22 61/50/12 62/54/1 62/53/1 62/51/1
152-159 | 62/50/1 62/48/1 62/47/1 62/45/1 62/43/1 62/42/1 62/40/1 62/39/1
160-167 | 62/37/1 62/35/1 62/34/1 62/32/1 62/31/1 62/29/1 63/27/0 61/25/0
168-175 | 59/23/0 57/20/0 55/18/0 53/15/0 51/13/0 49/10/0 47/8/0 45/5/0
176-183 | 42/12/2 38/19/4 34/26/7 30/33/9 26/41/12 26/42/11 26/43/10 26/44/9
184-191 | 26/45/8 27/46/8 27/47/7 27/48/6 27/49/5 27/50/4 27/51/3 28/41/8
192-199 | 29/31/14 31/21/20 32/11/26 34/0/32 36/0/33 38/0/35 41/0/36 43/0/37
200-207 | 45/0/39 47/1/40 49/1/41 52/1/43 54/1/44 56/1/45 58/1/47 60/1/48
208-215 | 63/2/50 61/3/50 59/4/50 57/6/50 55/7/50 53/8/49 51/10/49 49/11/49
216-223 | 47/13/49 45/14/48 43/15/48 41/17/48 39/18/48 37/19/47 35/21/47 33/22/47
224-231 | 31/24/47 29/25/46 27/26/46 25/28/46 23/29/46 21/31/45 20/30/48 20/29/51
232-239 | 19/28/54 18/27/58 19/26/55 21/24/51 22/23/48 24/21/44 25/19/41 28/19/38
240-247 | 32/18/35 36/17/32 40/16/29 43/15/25 47/15/22 51/14/19 55/13/16 59/12/13
248-255 | 63/11/9 63/18/9 63/25/9 63/33/9 63/40/9 63/48/9 63/55/9 63/63/8
)";

using Rgb = std::array<int, 3>;

// Turns the rows above into 256 triples. Each heading is checked against the number of entries
// read so far, so a lost or swapped row is reported at its own line. The checks are EXPECTs
// because gtest's ASSERT needs a function that returns void.
std::vector<Rgb> parsed_palette() {
  std::vector<Rgb> entries;
  std::istringstream rows(palette_rows);
  std::string line;
  while (std::getline(rows, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    int first = 0, last = 0;
    char dash = 0, bar = 0;
    // A row headed "8-15 |" leaves first = 8 and last = 15, so the inner loop reads eight triples.
    fields >> first >> dash >> last >> bar;
    EXPECT_EQ(first, int(entries.size())) << line;
    for (int entry = first; entry <= last; ++entry) {
      Rgb rgb{};
      char slash1 = 0, slash2 = 0;
      fields >> rgb[0] >> slash1 >> rgb[1] >> slash2 >> rgb[2];
      // A failed read turns the stream false, so a row that is too short fails here. Its entry is
      // still pushed, which keeps the numbering of later rows in step.
      EXPECT_TRUE(fields && slash1 == '/' && slash2 == '/') << line;
      entries.push_back(rgb);
    }
  }
  return entries;
}

Rgb table(int entry) {
  return {engine::palette[entry][0], engine::palette[entry][1], engine::palette[entry][2]};
}

std::vector<Rgb> dac(const Session& session) {
  std::vector<Rgb> entries;
  for (const pc::Rgb6& e : session.machine().dac) entries.push_back({e.red, e.green, e.blue});
  return entries;
}

// Goes through the VGA ports: the index once, then red, green and blue in that order, each from 0
// to 63. Only the DAC changes; engine::palette keeps its values, so a test can tell which of the
// two the code under test has read.
void set_entry(int entry, int red, int green, int blue) {
  pc::outp(pc::dac_write_index_port, uint8_t(entry));
  pc::outp(pc::dac_data_port, uint8_t(red));
  pc::outp(pc::dac_data_port, uint8_t(green));
  pc::outp(pc::dac_data_port, uint8_t(blue));
}

// Resets the global state before the run, so that a mode, vesaflag or ansiforeground left by an
// earlier test can't steer this one. State fields that a test needs must therefore be set inside
// the body.
int on_machine(Session& session, const std::function<void()>& body) {
  state = ProgramState{};
  return session.run([&] {
    body();
    return 0;
  });
}

TEST(Palette, EveryEntryOfTheTable) {
  std::vector<Rgb> want = parsed_palette();
  // Ends the test if the parse came out short, since the loop below indexes up to 255.
  ASSERT_EQ(want.size(), 256u);
  for (int entry = 0; entry < 256; ++entry)
    EXPECT_EQ(table(entry), want[entry]) << "entry " << entry;
  EXPECT_EQ(table(120), (Rgb{25, 51, 61}));  // the background of every picture
  for (int entry = 0; entry < 256; ++entry) {
    // Entry 67 is 52/53/52, a sum of 157; the next highest is entry 66 with 153. The BrightColor
    // tests below rely on this single maximum.
    int sum = engine::palette[entry][0] + engine::palette[entry][1] + engine::palette[entry][2];
    if (entry != 67) {
      EXPECT_LT(sum, 157) << "entry " << entry;  // 67 alone is the brightest
    }
    for (int c = 0; c < 3; ++c) EXPECT_LE(engine::palette[entry][c], 63);
  }
}

TEST(SetPalette, LoadsAll256EntriesIncludingTheLast) {
  Session session;
  on_machine(session, [] {
    setmode(0x13);
    setpalette(&engine::palette[0][0]);
  });
  std::vector<Rgb> shown = dac(session);
  for (int entry = 0; entry < 256; ++entry) EXPECT_EQ(shown[entry], table(entry)) << entry;
  // Written out as numbers, so that the last entry is also checked independently of the table.
  EXPECT_EQ(shown[255], (Rgb{63, 63, 8}));
}

// ---- Cycling ---------------------------------------------------------------------

struct Cycled {
  std::vector<Rgb> dac;
  std::vector<int> pauses;
  bool key_was_waiting = false;
};

// Loads the palette with entry 0 made grey, and cycles until the key that
// comes at the key test after `steps` steps.
Cycled cycled(int steps) {
  Session session;
  // The key is tested before each step, so n steps need the key at test n + 1. With steps = 2,
  // tests 1 and 2 find nothing and test 3 finds the q. This must be arranged before the run, which
  // lasts until cycle() has returned.
  session.key_at_test(steps + 1, 'q');
  Cycled out;
  on_machine(session, [&] {
    setmode(0x13);
    setpalette(&engine::palette[0][0]);
    // The table has 0/0/0 here, so the grey reveals whether a step has written entry 0.
    set_entry(0, 9, 9, 9);
    cycle();
    // True means that the key ended the loop but was left in the queue for the caller.
    out.key_was_waiting = session.machine().key_waiting();
  });
  out.dac = dac(session);
  out.pauses = session.pauses();
  return out;
}

// The ring has 255 places: at offset x, DAC entry z shows table entry 1 + (z - 1 + x) % 255, and
// step n uses x = (n - 1) % 255. The first step thus shows the table as loaded, and at x = 1 entry
// 255 wraps round to table entry 1. Step 255 has the last offset, 254, and step 256 is back at 0.
TEST(Cycle, EachStepRotatesEntries1To255AsOneRing) {
  struct StepCase {
    int steps;
    int x;                           // the rotation offset of the last step
    std::function<int(int)> source;  // table entry shown at DAC entry z
  };
  const StepCase cases[] = {
      {1, 0, [](int z) { return z; }},
      {2, 1, [](int z) { return z == 255 ? 1 : z + 1; }},
      {255, 254, [](int z) { return z == 1 ? 255 : z - 1; }},
      {256, 0, [](int z) { return z; }},  // the ring has come round
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps, x = " << c.x);
    Cycled result = cycled(c.steps);
    EXPECT_EQ(result.dac[0], (Rgb{9, 9, 9}));
    for (int z = 1; z < 256; ++z) ASSERT_EQ(result.dac[z], table(c.source(z))) << "entry " << z;
    // The pictures' files take their turned colours from the same rule.
    uint8_t rotated[256][3];
    engine::rotated_palette(c.x, rotated);
    // The turned palette is built from the table and not from the DAC, so its entry 0 is the
    // table's black while this run's DAC holds grey.
    EXPECT_EQ((Rgb{rotated[0][0], rotated[0][1], rotated[0][2]}), table(0));
    for (int z = 1; z < 256; ++z)
      ASSERT_EQ((Rgb{rotated[z][0], rotated[z][1], rotated[z][2]}), result.dac[z]) << "entry " << z;
    EXPECT_EQ(result.pauses, std::vector<int>(size_t(c.steps), 100));
    EXPECT_TRUE(result.key_was_waiting);
  }
}

TEST(Cycle, AKeyAlreadyWaitingChangesNothingAndStaysQueued) {
  Session session;
  int key = 0;
  std::vector<Rgb> before;
  on_machine(session, [&] {
    setmode(0x13);
    setpalette(&engine::palette[0][0]);
    // A first step, at x = 0, writes the table's own colours and would look like no step at all.
    // This value differs from the table's 63/63/8, so even that step would show.
    set_entry(255, 1, 2, 3);
    session.machine().press('k');
    before = dac(session);
    cycle();
    key = pc::getch();
  });
  EXPECT_EQ(dac(session), before);
  EXPECT_TRUE(session.pauses().empty());
  EXPECT_EQ(key, 'k');
}

// ---- The console colour probe ------------------------------------------------

TEST(GetAnsiForeground, ProbesTheColourOfLoading) {
  Session session;
  int column = 0, row = 0;
  on_machine(session, [&] {
    // Old text and a moved cursor give the probe something to undo: the cells at (40, 20) must
    // come out blank and the cursor must end at (1, 1).
    pc::textbackground(3);
    pc::gotoxy(40, 20);
    pc::cprintf("old");
    getansiforeground();
    column = session.machine().cursor_column;
    row = session.machine().cursor_row;
  });
  EXPECT_EQ(session.text_at(1, 1, 11), "Loading... ");
  EXPECT_EQ(session.text_at(40, 20, 3), "   ");
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(state.ansiforeground, session.attribute_at(1, 1) & 0x0F);
  EXPECT_EQ(state.ansiforeground, 7);
}

// ---- The colour for text -----------------------------------------------------

TEST(BrightColor, InAVesaModeTheBrightestEntryOfTheDac) {
  struct BrightCase {
    const char* what;
    std::function<void()> prepare;
    int want;
  };
  // The cases alter only the DAC, after the table is loaded. An answer taken from engine::palette
  // would be 67 throughout and fail three of them.
  const BrightCase cases[] = {
      {"the table as loaded", [] {}, 67},
      {"a tie goes to the lowest entry",
       [] {
         // Entry 200 is written before entry 30, so 30 wins by its index and not by the order of
         // writing.
         set_entry(200, 63, 63, 63);
         set_entry(30, 63, 63, 63);
       },
       30},
      {"all black",
       [] {
         for (int z = 0; z < 256; ++z) set_entry(z, 0, 0, 0);
       },
       0},
      {"only entry 255 lit",
       [] {
         // The smallest possible brightness, in the last entry: the search has to reach 255 and
         // accept a gain of one.
         for (int z = 0; z < 255; ++z) set_entry(z, 0, 0, 0);
         set_entry(255, 0, 0, 1);
       },
       255},
  };
  for (const BrightCase& c : cases) {
    Session session;
    int chosen = -1;
    on_machine(session, [&] {
      initvesa();
      state.vesaflag = 1;
      state.mode = 0x101;
      setmode(0x101);
      setpalette(&engine::palette[0][0]);
      c.prepare();
      chosen = brightcolor();
    });
    EXPECT_EQ(chosen, c.want) << c.what;
  }
}

TEST(BrightColor, AfterCyclingTheEntryThatNowShowsTheBrightestColour) {
  Session session;
  session.key_at_test(3, 'q');  // two steps: x = 0, then x = 1
  int chosen = -1;
  on_machine(session, [&] {
    initvesa();
    state.vesaflag = 1;
    state.mode = 0x105;
    setmode(0x105);
    setpalette(&engine::palette[0][0]);
    cycle();
    chosen = brightcolor();
  });
  // At x = 1, DAC entry z shows table entry z + 1, so the colour of table entry 67 now stands at
  // 66.
  EXPECT_EQ(chosen, 66);
}

TEST(BrightColor, InMode13hTurnsTheStandardOutputsEntryLightBlue) {
  Session session;
  int chosen = -1;
  std::vector<Rgb> before;
  on_machine(session, [&] {
    state.mode = 0x13;
    setmode(0x13);
    setpalette(&engine::palette[0][0]);
    state.ansiforeground = 7;
    before = dac(session);
    chosen = brightcolor();
  });
  EXPECT_EQ(chosen, 0);
  std::vector<Rgb> after = dac(session);
  // Patching one entry of the earlier copy and comparing the whole DAC shows both that entry 7
  // changed and that the other 255 did not.
  before[7] = {0, 32, 63};
  EXPECT_EQ(after, before);
}

}  // namespace
