// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom films of vortalis-render: the stills against single pictures of
// their windows, the GIF film frame by frame, the MP4 and WebM films read
// back through FFmpeg's libraries, the zoom's windows, the limits and the
// mistakes on the command line, interrupted and failed runs, the film
// module; and the frames computed ahead of the coding, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/film.h"
#include "cli/record.h"
#include "cli/stillnames.h"
#include "cli/zoom.h"
#include "cli_run.h"
#include "film_reader.h"
#include "record/numbers.h"
#include "scratch.h"
#include "watchdog.h"

namespace {

// The tests name their files relatively and compare the listing of "." with the exact names they
// expect, so they depend on starting in an empty working directory, which the scratch member is
// there to provide. GoogleTest builds a new fixture object for each TEST_F, so nothing carries
// over from one test to the next; within a test, loops clear up after themselves.
class Film : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

// --window and the values of `w` as the record of a picture at `columns` x
// `rows` has them.
std::vector<std::string> window_arguments(const engine::WideWindow& w, int columns, int rows) {
  // The text is split at white space, so that each number becomes a word of its own, as a shell
  // would pass it. The numbers stay text the whole way: a trip through double would lose the
  // digits of a deep window.
  std::vector<std::string> arguments = {"--window"};
  std::istringstream values(window_text(w, columns, rows));
  for (std::string value; values >> value;) arguments.push_back(value);
  return arguments;
}

// The single picture of frame `frame` of the film of `options`, by the
// command line that draws one picture.
Bytes frame_picture(const Options& options, int frame) {
  std::vector<std::string> arguments = {
      "--formula", std::string(1, char('a' + options.choice - 1)), "--size",
      std::to_string(options.width) + "x" + std::to_string(options.height)};
  if (options.invflag) arguments.push_back("--inversion");
  if (options.scheme == engine::Scheme::level_decomposition)
    arguments.insert(arguments.end(), {"--scheme", "level"});
  const std::vector<std::string> window =
      window_arguments(frame_window(film_zoom(options), frame, options.width, options.height),
                       options.width, options.height);
  arguments.insert(arguments.end(), window.begin(), window.end());
  arguments.insert(arguments.end(), {"-o", "x.png"});
  return expected_pixels(arguments);
}

// The RGB of indexed pixels in colour table `table` (3 bytes an entry).
Bytes torgb(const Bytes& pixels, const Bytes& table) {
  // An index z selects the bytes 3z, 3z + 1 and 3z + 2, so index 2 reads bytes 6 to 8. The table
  // must reach past the highest index present, since nothing checks it here.
  Bytes rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint8_t z : pixels)
    rgb.insert(rgb.end(), {table[3 * z], table[3 * z + 1], table[3 * z + 2]});
  return rgb;
}

// The means of the 2 x 2 blocks of an RGB picture: what yuv420p keeps of
// colour, so that the colours lost to it do not hide the codec's own loss
// (RGB is an affine function of Y, Cb and Cr, so a block's mean colour
// survives the sharing of its Cb and Cr).
Bytes block_means(const Bytes& rgb, int width, int height) {
  // The loops stop where a block would leave the picture, so an odd last row or column is dropped.
  // A picture of 64 x 48 gives 32 x 24 blocks, or 2304 bytes.
  Bytes means;
  for (int row = 0; row + 1 < height; row += 2)
    for (int col = 0; col + 1 < width; col += 2)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += rgb[size_t(3 * ((row + dy) * width + col + dx) + k)];
        // Adding 2 before the division rounds to the nearest: a sum of 7 gives 9 / 4 = 2, where 7
        // / 4 alone would give 1. The largest sum, 4 * 255 = 1020, gives 255 and still fits the
        // byte.
        means.push_back(uint8_t((sum + 2) / 4));
      }
  return means;
}

// Peak signal to noise ratio of `decoded` against `expected`, in dB.
double psnr(const Bytes& decoded, const Bytes& expected) {
  // Pictures of different sizes, or an empty one, score 0. A film decoded at the wrong size thus
  // fails the thresholds instead of being read past its end.
  if (decoded.size() != expected.size() || expected.empty()) return 0;
  double sum = 0;
  for (size_t k = 0; k < expected.size(); ++k) {
    const double d = double(decoded[k]) - double(expected[k]);
    sum += d * d;
  }
  const double mse = sum / double(expected.size());
  // Identical pictures have no error to divide by, so they get 99, well above the thresholds used
  // here. For scale, an error of 8 in each byte has a mean square of 64, and 10 * log10(65025 /
  // 64) is about 30.1 dB, just over the 30 that the video test asks for.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The first list is taken by value, so a shared one such as zoom stays as it was and calls can be
// nested. The additions go at the end, after the options of the base list.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Formula a from its default window towards a point of its boundary where
// six arms meet.
const std::vector<std::string> zoom = {"--formula", "a",        "--zoom-to", "-0.7945",
                                       "0.0016",    "-0.00045", "0.0012"};

// ---- The zoom's windows ----------------------------------------------------------------

TEST(ZoomWindows, GeometricAboutOneFixedPointFromTheStartToTheEndExactly) {
  // This zoom hides the argument list of the same name at file level. Both sides shrink by the
  // same ratio, 3.2 / 0.0016 = 2.4 / 0.0012 = 2000, spread over the 39 steps between 40 frames.
  const engine::Zoom zoom{engine::Window{-1.6, 3.2, -1.2, 2.4},
                          engine::Window{-0.7945, 0.0016, -0.00045, 0.0012}, 40,
                          engine::Ease::none};
  const engine::Window first = engine::zoom_window(zoom, 0), last = engine::zoom_window(zoom, 39);
  // The bytes are compared, not the values within a tolerance: the end windows must be handed back
  // as they were given, and a last frame computed through powers could differ in its final bits.
  EXPECT_EQ(std::memcmp(&first, &zoom.start, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&last, &zoom.end, sizeof last), 0);
  // The same factor each frame, and on each axis a point that stays in place
  // on the screen: (p - corner) / side the same in every frame.
  const double factor_x = std::pow(0.0016 / 3.2, 1.0 / 39),
               factor_y = std::pow(0.0012 / 2.4, 1.0 / 39);
  // The fixed point p solves (p - c0) / s0 = (p - c1) / s1. With r = s1 / s0 this gives p = (c1 -
  // c0 * r) / (1 - r). On the x axis r = 0.0005, so p = (-0.7945 + 0.0008) / 0.9995, about
  // -0.79410, which stays about a quarter of the way across the screen.
  const double px = (-0.7945 - -1.6 * 0.0016 / 3.2) / (1 - 0.0016 / 3.2);
  const double py = (-0.00045 - -1.2 * 0.0012 / 2.4) / (1 - 0.0012 / 2.4);
  for (int frame = 1; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    const engine::Window before = engine::zoom_window(zoom, frame - 1),
                         now = engine::zoom_window(zoom, frame);
    EXPECT_NEAR(now.xside / before.xside, factor_x, 1e-12);
    EXPECT_NEAR(now.yside / before.yside, factor_y, 1e-12);
    // The tolerance is wider than for the ratios because p and the corner draw together as the
    // zoom deepens: their difference loses leading digits and is then divided by a side as small
    // as 0.0016, which magnifies the rounding.
    EXPECT_NEAR((px - now.xcorner) / now.xside, (px - zoom.start.xcorner) / zoom.start.xside, 1e-9);
    EXPECT_NEAR((py - now.ycorner) / now.yside, (py - zoom.start.ycorner) / zoom.start.yside, 1e-9);
  }
}

TEST(ZoomWindows, AnEaseSpacesTheSamePathUnevenlyAndAPanMovesEvenly) {
  const engine::Window start{-1.6, 3.2, -1.2, 2.4}, end{-0.1, 0.032, -0.1, 0.024};
  const int frames = 21;
  // The end side is 0.032 / 3.2 = 0.01 of the start, so this quotient of logarithms runs from 0 at
  // the first frame to 1 at the last, and a side of 0.32 counts as half way. Frames evenly spaced
  // in depth give equal steps of 1 / 20.
  auto depth = [&](engine::Ease ease, int frame) {
    return std::log(engine::zoom_window(engine::Zoom{start, end, frames, ease}, frame).xside /
                    3.2) /
           std::log(0.01);
  };
  // Share of the zoom's depth made by frame 2 and by frame 18 of 0 to 20.
  struct Case {
    // Without an ease, frame 2 lies at depth 0.1 and frame 18 at 0.9. A slow start must hold frame
    // 2 below 0.05 and a slow end must have frame 18 beyond 0.95, so the two bounds tell the four
    // eases apart.
    engine::Ease ease;
    bool slow_start, slow_end;
  };
  for (const Case c :
       {Case{engine::Ease::none, false, false}, Case{engine::Ease::in, true, false},
        Case{engine::Ease::out, false, true}, Case{engine::Ease::in_out, true, true}}) {
    SCOPED_TRACE(int(c.ease));
    EXPECT_EQ(depth(c.ease, 2) < 0.05, c.slow_start) << depth(c.ease, 2);
    EXPECT_EQ(depth(c.ease, 18) > 0.95, c.slow_end) << depth(c.ease, 18);
    // Whatever the spacing, the depth must grow strictly: an ease may slow the zoom down but not
    // stop it for a frame or turn it back.
    for (int frame = 1; frame < frames; ++frame)
      EXPECT_GT(depth(c.ease, frame), depth(c.ease, frame - 1));
  }
  // The sides are equal, so the ratio is 1 and the fixed point formula of the test above would
  // divide by 1 - 1 = 0. A pan has to move its corners linearly instead: from -1.6 to 0.4 in four
  // steps is 0.5 a frame.
  const engine::Zoom pan{start, engine::Window{0.4, 3.2, 0.8, 2.4}, 5, engine::Ease::none};
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_DOUBLE_EQ(engine::zoom_window(pan, frame).xcorner, -1.6 + 0.5 * frame);
    EXPECT_DOUBLE_EQ(engine::zoom_window(pan, frame).xside, 3.2);
  }
}

TEST(ZoomWindows, TheColoursTurnTheStepsAskedForOverTheFilm) {
  // The arguments are the starting rotation, the steps over the film, the frame and the frame
  // count. The result is the start plus steps * frame / frames, taken modulo 255.
  EXPECT_EQ(frame_rotation(0, 0, 7, 10), 0);
  EXPECT_EQ(frame_rotation(5, 10, 7, 10), 12);      // one step a frame
  EXPECT_EQ(frame_rotation(250, 10, 9, 10), 4);     // past 254 the ring starts again
  EXPECT_EQ(frame_rotation(0, 255, 99, 100), 252);  // one turn over the film
  // The fraction is cut off, not rounded: 65535 * 299 / 300 is 65316.55, taken as 65316, which
  // leaves 36 after 256 whole turns of 255. Rounding up would give 37.
  EXPECT_EQ(frame_rotation(0, 65535, 299, 300), (65535LL * 299 / 300) % 255);
}

// ---- The stills ----------------------------------------------------------------------

TEST_F(Film, EachStillIsThePictureOfItsFramesWindow) {
  Watchdog watchdog(std::chrono::seconds(300));
  // An ease, a cycle and a starting rotation are used together, so that a still's record must hold
  // the outcome of all three for its own frame: the eased window and the colours as turned by
  // then.
  const std::vector<std::string> arguments =
      with(zoom, {"--frames", "6", "--ease", "in-out", "--cycle", "100", "--rotate", "3", "--size",
                  "48x36", "-o", "f-%02d.png"});
  const Outcome outcome = run(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(listing("."), (std::vector<std::string>{"f-00.png", "f-01.png", "f-02.png", "f-03.png",
                                                    "f-04.png", "f-05.png"}));
  const Options options = options_of(arguments);
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    const std::string name = "f-0" + std::to_string(frame) + ".png";
    const PngFile still = read_png(name);
    ASSERT_TRUE(still.read);
    // A film of doubles: the frames' windows as when windows were doubles.
    const engine::Window window =
        engine::double_window(frame_window(film_zoom(options), frame, 48, 36));
    // The film starts 3 steps on and turns 100 more over its 6 frames, so frame 5 stands at 3 +
    // 100 * 5 / 6 = 3 + 83 = 86.
    const int rotation = frame_rotation(3, 100, frame, 6);
    const std::string description = png_text(still, "Description");
    // The line break is part of the text searched for, so that the last number has to end there;
    // without it, a number with further digits would match as well.
    EXPECT_NE(description.find("window: " + number_text(window.xcorner) + " " +
                               number_text(window.xside) + " " + number_text(window.ycorner) + " " +
                               number_text(window.yside) + "\n"),
              std::string::npos)
        << description;
    EXPECT_EQ(still.palette, rotated_table(rotation));
    // The command in the still draws it again as one picture, to the byte.
    const size_t at = description.find("command: vortalis-render ");
    // This has to stop the test before the substr below: npos plus the length of the prefix wraps
    // round to a small offset, and the words would be taken from the wrong place.
    ASSERT_NE(at, std::string::npos);
    std::istringstream words(description.substr(at + std::strlen("command: vortalis-render ")));
    std::vector<std::string> again;
    for (std::string word; words >> word;) again.push_back(word);
    // The record must describe a single picture by its window. A command that still held --zoom-to
    // would ask for a film, and could not be run with the one plain PNG name given below.
    EXPECT_EQ(std::count(again.begin(), again.end(), "--zoom-to"), 0);
    ASSERT_EQ(run(with(again, {"-o", "again.png"})).status, 0);
    // Whole files are compared, which takes in the colour table and the description besides the
    // pixels. The picture drawn again must therefore carry the same record as the still it came
    // from.
    EXPECT_EQ(read_file("again.png"), read_file(name));
    fs::remove("again.png");
  }
  // The first and last are the start and end windows themselves.
  EXPECT_NE(png_text(read_png("f-00.png"), "Description").find("window: -1.6 3.2 -1.2 2.4\n"),
            std::string::npos);
  EXPECT_NE(png_text(read_png("f-05.png"), "Description")
                .find("window: -0.7945 0.0016 -0.00045 " + number_text(0.0012) + "\n"),
            std::string::npos);

  // GIF stills hold the same pixels as GIF pictures.
  ASSERT_EQ(
      run(with(zoom, {"--frames", "3", "--size", "40x30", "--inversion", "-o", "g%d.gif"})).status,
      0);
  const Options gifs =
      options_of(with(zoom, {"--frames", "3", "--size", "40x30", "--inversion", "-o", "g%d.gif"}));
  for (int frame = 0; frame < 3; ++frame) {
    const GifFile gif = read_gif("g" + std::to_string(frame) + ".gif");
    ASSERT_TRUE(gif.read);
    // GIF87a has no extension blocks for a delay, a loop or a comment. A still needs no timing,
    // and for the same reason no record is looked for here, unlike in the GIF89a film of the next
    // test.
    EXPECT_EQ(gif.signature, "GIF87a");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].pixels, frame_picture(gifs, frame)) << frame;
  }
}

// --zoom-rate DECADES: the frames that the pace gives, over the decades by
// which the side that changes more changes, in or out.
TEST(ZoomRate, GivesTheFramesOfThePaceOverTheDecades) {
  struct Paced {
    std::vector<std::string> arguments;
    int frames;
  };
  const std::vector<std::string> six_decades = {"--formula", "a",    "--window", "-1", "2",
                                                "-1",        "2",    "--zoom-to", "0", "2e-6",
                                                "0",         "2e-6"};
  const std::vector<std::string> wider_x = {"--formula", "a", "--window", "-1", "2", "-1", "2",
                                            "--zoom-to", "0", "2e-4",   "0",  "2e-2"};
  // clang-format off
  const Paced cases[] = {
    // 3.30 decades, 3.2 to 0.0016 across and 2.4 to 0.0012 down
    {with(zoom, {"--zoom-rate", "1", "-o", "z.mp4"}),                   99},
    {with(zoom, {"--zoom-rate", "0.5", "-o", "z.mp4"}),                 198},
    {with(zoom, {"--zoom-rate", "2", "--fps", "10", "-o", "z.mp4"}),    17},
    {with(six_decades, {"--zoom-rate", "3", "-o", "z.webm"}),           60},
    // out, from the end to the start: the same decades
    {{"--formula", "a", "--window", "0", "2e-6", "0", "2e-6", "--zoom-to", "-1", "2", "-1", "2",
      "--zoom-rate", "3", "-o", "z.webm"},                              60},
    // the side that changes more: four decades across, two down
    {with(wider_x, {"--zoom-rate", "2", "--fps", "25", "-o", "z.mp4"}), 50},
  };
  // clang-format on
  for (const Paced& paced : cases) {
    SCOPED_TRACE(::testing::PrintToString(paced.arguments));
    EXPECT_EQ(options_of(paced.arguments).frame_count, paced.frames);
  }
}

// ---- A GIF film --------------------------------------------------------------------------

TEST_F(Film, AGifFilmShowsEveryFrameExactlyForItsTime) {
  Watchdog watchdog(std::chrono::seconds(300));
  const std::vector<std::string> arguments =
      with(zoom,
           {"--duration", "0.5", "--fps", "14", "--cycle", "20", "--size", "40x30", "-o", "z.gif"});
  ASSERT_EQ(run(arguments).status, 0);
  const Options options = options_of(arguments);
  // Half a second at 14 frames a second makes 7 frames. The record checked below gives this as
  // --frames 7, so a duration is turned into a count before it is written down.
  ASSERT_EQ(options.frame_count, 7);
  const GifFile gif = read_gif("z.gif");
  ASSERT_TRUE(gif.read);
  EXPECT_EQ(gif.signature, "GIF89a");
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.height, 30);
  EXPECT_TRUE(gif.loops);
  EXPECT_NE(gif.comment.find("--zoom-to -0.7945 0.0016 -0.00045 " + number_text(0.0012) +
                             " --frames 7 --fps 14"),
            std::string::npos)
      << gif.comment;
  ASSERT_EQ(gif.frames.size(), 7u);
  int time_cs = 0;
  for (int frame = 0; frame < 7; ++frame) {
    SCOPED_TRACE(frame);
    const GifFrame& shown = gif.frames[size_t(frame)];
    EXPECT_EQ(shown.pixels, frame_picture(options, frame));
    // The colours turn from frame to frame, so one table shared by the whole film would not do and
    // each frame brings its own. The indices in the frame stay those of the unturned picture.
    EXPECT_TRUE(shown.local);
    EXPECT_EQ(shown.colors, rotated_table(frame_rotation(0, 20, frame, 7)));
    // Each frame ends at its time on the film's clock, to the hundredth.
    time_cs += shown.delay_cs;
    // A frame lasts 7.14 hundredths, which a GIF cannot express. Rounding the end times gives 7,
    // 14, 21, 29, 36, 43 and 50, hence delays of 7 with one of 8 for the fourth frame. Rounding
    // each delay by itself would give seven times 7 and end the film at 49.
    EXPECT_EQ(time_cs, int(std::lround((frame + 1) * 100.0 / 14)));
  }
  // Without --cycle, one colour table for all.
  ASSERT_EQ(run(with(zoom, {"--frames", "3", "--size", "20x20", "-o", "still.gif"})).status, 0);
  const GifFile still = read_gif("still.gif");
  ASSERT_EQ(still.frames.size(), 3u);
  for (const GifFrame& frame : still.frames) {
    EXPECT_FALSE(frame.local);
    EXPECT_EQ(frame.colors, rotated_table(0));
  }
  // At 30 a second the frames end at 3, 7 and 10 hundredths.
  EXPECT_EQ(still.frames[0].delay_cs, 3);
  EXPECT_EQ(still.frames[1].delay_cs, 4);
  EXPECT_EQ(still.frames[2].delay_cs, 3);
}

// ---- A deep film ------------------------------------------------------------------------

TEST_F(Film, ADeepFilmDrawsEachFrameInTheTypeItNeedsAndRecordsIt) {
  Watchdog watchdog(std::chrono::seconds(300));
  // From a side of 1e-6 about a boundary point of formula a to one of
  // 1e-40 in 8 frames over 16 x 12: doubles, then two, three and four.
  const std::vector<std::string> deep = {
      "--formula",
      "a",
      "--window",
      "0.383971405014640306254640670975053382109110915788721429385",
      "1e-6",
      "-0.78333370833333321490954404",
      "7.5e-7",
      "--zoom-to",
      "0.3839719050146403062546406709750533821090629991220547627183333333",
      "1e-40",
      "-0.7833333333333332149095440400000000000000354166666666666666666667",
      "7.5e-41",
      "--frames",
      "8",
      "--size",
      "16x12"};
  ASSERT_EQ(run(with(deep, {"-o", "d-%d.png"})).status, 0);
  ASSERT_EQ(run(with(deep, {"-o", "d.gif"})).status, 0);
  const GifFile film = read_gif("d.gif");
  ASSERT_EQ(film.frames.size(), 8u);
  const engine::WideZoom zoom = film_zoom(options_of(with(deep, {"-o", "d.gif"})));
  std::set<engine::Precision> types;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    const std::string name = "d-" + std::to_string(frame) + ".png";
    const PngFile still = read_png(name);
    ASSERT_TRUE(still.read);
    EXPECT_EQ(film.frames[size_t(frame)].pixels, still.pixels);
    const engine::WideWindow window = frame_window(zoom, frame, 16, 12);
    types.insert(engine::precision_needed(window, 16, 12));
    // The still's record makes it again, to the byte.
    const std::string description = png_text(still, "Description");
    const size_t at = description.find("command: vortalis-render ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream words(description.substr(at + std::strlen("command: vortalis-render ")));
    std::vector<std::string> again;
    for (std::string word; words >> word;) again.push_back(word);
    ASSERT_EQ(run(with(again, {"-o", "again.png"})).status, 0);
    EXPECT_EQ(read_file("again.png"), read_file(name));
    fs::remove("again.png");
    // Where the doubles show blocks, the frame does not.
    const engine::Window nearest = engine::double_window(window);
    if (engine::first_repeated_start(nearest.xcorner, nearest.xside, 16) >= 0) {
      EXPECT_NE(still.pixels, pixels_in_doubles(with(again, {"-o", "x.png"})));
    }
  }
  EXPECT_EQ(types, (std::set<engine::Precision>{
                       engine::Precision::doubles, engine::Precision::two_doubles,
                       engine::Precision::three_doubles, engine::Precision::four_doubles}));
  // The last still's record holds the end of the zoom as it was typed, and
  // --from it, as the end of a zoom from the same start, makes the same
  // stills again.
  EXPECT_NE(png_text(read_png("d-7.png"), "Description")
                .find("window: 0.3839719050146403062546406709750533821090629991220547627183333333 "
                      "1e-40 -0.7833333333333332149095440400000000000000354166666666666666666667 "
                      "7.5e-41\n"),
            std::string::npos);
  const Outcome again = run({"--from", "d-7.png", "--window", deep[3], deep[4], deep[5], deep[6],
                             "--frames", "8", "-o", "e-%d.png"});
  ASSERT_EQ(again.status, 0) << again.err;
  for (int frame = 0; frame < 8; ++frame)
    EXPECT_EQ(read_file("e-" + std::to_string(frame) + ".png"),
              read_file("d-" + std::to_string(frame) + ".png"))
        << frame;
}

// ---- MP4 and WebM films ------------------------------------------------------------------

struct Video {
  const char* name;
  const char* codec;
  const char* muxer;  // a part of libavformat's name for it
  int width, height;
};

TEST_F(Film, MP4AndWebMFilmsOpenWithTheFramesSizeRateAndPictures) {
  Watchdog watchdog(std::chrono::seconds(300));
  const Video videos[] = {
      {"z.mp4", "h264", "mp4", 64, 48},
      {"z.webm", "vp9", "webm", 64, 48},
  };
  for (const Video& video : videos) {
    SCOPED_TRACE(video.name);
    // A low --crf asks for little loss, so that the comparison with the exact pictures further
    // down can demand a close match.
    const std::vector<std::string> arguments = with(
        zoom, {"--frames", "8", "--fps", "24", "--crf", "10", "--size",
               std::to_string(video.width) + "x" + std::to_string(video.height), "-o", video.name});
    const Outcome outcome = run(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The film must stand alone in the directory: no working file may be left beside it once it
    // has its name.
    EXPECT_EQ(listing("."), std::vector<std::string>{video.name});
    // The list names the frames to hand back as RGB, with -1 for the last one. They come back in
    // that order, first and then last, in film.rgb.
    const FilmFile film = read_film(video.name, {0, -1});
    ASSERT_TRUE(film.read);
    EXPECT_NE(film.muxer.find(video.muxer), std::string::npos) << film.muxer;
    EXPECT_EQ(film.codec, video.codec);
    EXPECT_EQ(film.width, video.width);
    EXPECT_EQ(film.height, video.height);
    // The rates are compared as fractions, so 48/2 would do as well as 24/1. Comparing num and den
    // separately would depend on how a container happens to write the rate.
    EXPECT_EQ(av_cmp_q(film.rate, AVRational{24, 1}), 0) << film.rate.num << "/" << film.rate.den;
    EXPECT_EQ(film.packets, 8);
    EXPECT_EQ(film.frames, 8);
    EXPECT_EQ(film.pixels, AV_PIX_FMT_YUV420P);
    // The matrix and the range must be stated in the file. A player left to assume them may
    // convert with other coefficients or stretch the levels, and show shifted colours though the
    // pictures were coded well.
    EXPECT_EQ(film.color_space, AVCOL_SPC_BT709);
    EXPECT_EQ(film.range, AVCOL_RANGE_MPEG);
    EXPECT_NE(film.comment.find("--zoom-to -0.7945 0.0016 -0.00045 " + number_text(0.0012) +
                                " --frames 8 --fps 24"),
              std::string::npos)
        << film.comment;

    // The first and last frames are the pictures of the start and end
    // windows, within what the codec and yuv420p lose, and far from each
    // other's.
    const Options options = options_of(arguments);
    const int w = video.width, h = video.height;
    // The zoom has neither --rotate nor --cycle, so the unturned table holds for both frames. Both
    // sides of the comparison go through block_means, which takes out the loss of colour detail
    // that belongs to yuv420p.
    const Bytes first = block_means(torgb(frame_picture(options, 0), rotated_table(0)), w, h);
    const Bytes last = block_means(torgb(frame_picture(options, 7), rotated_table(0)), w, h);
    ASSERT_EQ(film.rgb.size(), 2u);
    const Bytes shown_first = block_means(film.rgb[0], w, h),
                shown_last = block_means(film.rgb[1], w, h);
    const double first_match = psnr(shown_first, first), last_match = psnr(shown_last, last);
    const double first_wrong = psnr(shown_first, last), last_wrong = psnr(shown_last, first);
    EXPECT_GT(first_match, 30) << "first frame; against the last picture " << first_wrong;
    EXPECT_GT(last_match, 30) << "last frame; against the first picture " << last_wrong;
    // Ten dB is a tenfold smaller mean square error. The margin rules out a film that shows one
    // picture throughout, or its frames in reverse, which a fixed threshold might let pass if the
    // two pictures happened to be alike.
    EXPECT_GT(first_match, first_wrong + 10);
    EXPECT_GT(last_match, last_wrong + 10);
    fs::remove(video.name);
  }
}

TEST_F(Film, AnMP4IsH264HighProfileWithItsIndexFirstAndAWebMMayHaveOddSides) {
  Watchdog watchdog(std::chrono::seconds(120));
  ASSERT_EQ(run(with(zoom, {"--frames", "3", "--size", "32x32", "-o", "z.mp4"})).status, 0);
  const FilmFile film = read_film("z.mp4", {});
  ASSERT_TRUE(film.read);
  // What browsers play: 8-bit 4:2:0 in the High profile, not High 4:4:4.
  EXPECT_EQ(film.profile, FF_PROFILE_H264_HIGH);
  const Bytes bytes = read_file<Bytes>("z.mp4");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_NE(text.find("moov"), std::string::npos);
  // The moov box holds the index and mdat the coded frames. With the index first, a player can
  // begin before the whole file has arrived; written in the order of coding, it would come last,
  // since it is not known until the end.
  EXPECT_LT(text.find("moov"), text.find("mdat"));

  // VP9 keeps the colours of an odd edge at half size too.
  ASSERT_EQ(run(with(zoom, {"--frames", "3", "--size", "63x47", "-o", "z.webm"})).status, 0);
  // No pictures are asked for, just the size and the count of frames. At 63 x 47 the planes of
  // colour are 32 x 24, the halves rounded up.
  const FilmFile odd = read_film("z.webm", {});
  ASSERT_TRUE(odd.read);
  EXPECT_EQ(odd.width, 63);
  EXPECT_EQ(odd.height, 47);
  EXPECT_EQ(odd.frames, 3);
}

// ---- Mistakes and limits -----------------------------------------------------------------

struct Mistake {
  std::vector<std::string> arguments;
  std::string message;  // a part of the one line on standard error
};

TEST_F(Film, EachMistakeGetsOneLineStatus2AndNoFile) {
  // clang-format off
  const Mistake mistakes[] = {
    // arguments                                                                          message
    {with(zoom, {"-o", "z.mp4"}),                                                         "a zoom needs its length: --duration SECONDS or --frames N"},
    {with(zoom, {"--frames", "10", "--duration", "2", "-o", "z.mp4"}),                    "--duration and --frames both give the length"},
    {with(zoom, {"--duration", "0", "-o", "z.mp4"}),                                      "--duration 0: a film lasts more than 0 seconds"},
    {with(zoom, {"--duration", "-3", "-o", "z.mp4"}),                                     "--duration -3: a film lasts more than 0 seconds"},
    {with(zoom, {"--duration", "soon", "-o", "z.mp4"}),                                   "malformed number 'soon' for --duration"},
    {with(zoom, {"--duration", "0.01", "-o", "z.mp4"}),                                   "--duration 0.01 at 30 frames a second makes 0 frames; a zoom has 2 to 1000000"},
    {with(zoom, {"--zoom-rate", "1", "--duration", "2", "-o", "z.mp4"}),                  "--zoom-rate and --duration both give the length: give one"},
    {with(zoom, {"--frames", "10", "--zoom-rate", "1", "-o", "z.mp4"}),                   "--zoom-rate and --frames both give the length: give one"},
    {with(zoom, {"--zoom-rate", "0", "-o", "z.mp4"}),                                     "--zoom-rate 0: a zoom goes faster than 0"},
    {with(zoom, {"--zoom-rate", "fast", "-o", "z.mp4"}),                                  "malformed number 'fast' for --zoom-rate (decades a second)"},
    {with(zoom, {"--zoom-rate", "1000", "-o", "z.mp4"}),                                  "--zoom-rate 1000 at 30 frames a second over 3.3 decades makes 0 frames; a zoom has 2 to 1000000"},
    {{"--formula", "a", "--window", "-1", "2", "-1", "2", "--zoom-to", "0", "2", "0", "2", "--zoom-rate", "1", "-o", "z.mp4"},
                                                                                          "the zoom's windows are of one size, so it gives no length; use --duration or --frames"},
    {{"--formula", "a", "--zoom-rate", "1", "-o", "z.png"},                               "--zoom-rate is for a zoom film: add --zoom-to"},
    {with(zoom, {"--frames", "1", "-o", "z.mp4"}),                                        "--frames '1' out of range (2 to 1000000)"},
    {with(zoom, {"--frames", "-4", "-o", "z.mp4"}),                                       "--frames '-4' out of range"},
    {with(zoom, {"--frames", "10", "--fps", "0", "-o", "z.mp4"}),                         "--fps '0' out of range (1 to 120 frames a second)"},
    {with(zoom, {"--frames", "10", "--fps", "-30", "-o", "z.mp4"}),                       "--fps '-30' out of range"},
    {with(zoom, {"--frames", "10", "--fps", "121", "-o", "z.mp4"}),                       "--fps '121' out of range"},
    {with(zoom, {"--frames", "10", "--fps", "60", "-o", "z.gif"}),                        "--fps 60 is too fast for a GIF"},
    {with(zoom, {"--frames", "10", "-o", "z.avi"}),                                       "cannot tell the format of 'z.avi': the name must end in .png, .gif, .mp4 or .webm"},
    {with(zoom, {"--frames", "10", "-o", "z.png"}),                                       "a zoom makes one picture a frame: name them with a frame number"},
    {with(zoom, {"--frames", "10", "-o", "z-%d.mp4"}),                                    "the stills of a zoom are PNG or GIF pictures"},
    {with(zoom, {"--frames", "10", "-o", "z-%d-%d.png"}),                                 "needs one frame number"},
    {with(zoom, {"--frames", "10", "-o", "z-%s.png"}),                                    "needs one frame number"},
    {with(zoom, {"--frames", "10", "-o", "z%d/a.png"}),                                   "must be in the file's name, not its directory's"},
    {with(zoom, {"--frames", "10", "--size", "641x480", "-o", "z.mp4"}),                  "size 641x480: an MP4 film needs even sides, since yuv420p keeps its colours at half size; use 642x480"},
    {with(zoom, {"--frames", "10", "--size", "3841x100", "-o", "z.webm"}),                "size 3841x100 is too large for a zoom: at most 3840x2160 or 2160x3840"},
    {with(zoom, {"--frames", "10", "--size", "2200x2200", "-o", "z-%d.png"}),             "is too large for a zoom"},
    {with(zoom, {"--frames", "10", "--crf", "52", "-o", "z.mp4"}),                        "--crf 52 out of range for MP4 (0 to 51)"},
    {with(zoom, {"--frames", "10", "--crf", "64", "-o", "z.webm"}),                       "--crf '64' out of range (0 to 51 for MP4, 0 to 63 for WebM)"},
    {with(zoom, {"--frames", "10", "--crf", "-1", "-o", "z.webm"}),                       "--crf '-1' out of range (0 to 51 for MP4, 0 to 63 for WebM)"},
    {with(zoom, {"--frames", "10", "--crf", "20", "-o", "z.gif"}),                        "--crf sets the quality of an MP4 or WebM film"},
    {with(zoom, {"--frames", "10", "--ease", "slow", "-o", "z.mp4"}),                     "unknown ease 'slow' (none, in, out or in-out)"},
    {{"--formula", "a", "--zoom-to", "1", "2", "3", "-o", "z.mp4"},                       "--zoom-to takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got three"},
    {{"--formula", "a", "--zoom-to", "-9", "2", "0", "1", "--frames", "9", "-o", "z.mp4"}, "--zoom-to XCORNER -9 is outside the dialogue's limits (at most 8 in magnitude)"},
    {{"--formula", "a", "--zoom-to", "0", "2", "0", "12.5", "--frames", "9", "-o", "z.mp4"}, "--zoom-to YSIDE 12.5 is outside the dialogue's limits (at most 12 in magnitude)"},
    {{"--formula", "a", "--zoom-to", "0", "-2", "0", "1", "--frames", "9", "-o", "z.mp4"},  "a zoom needs sides above zero: XSIDE goes from 3.2 to -2"},
    {{"--formula", "a", "--zoom-to", "0", "2", "0", "0", "--frames", "9", "-o", "z.mp4"},   "a zoom needs sides above zero: YSIDE goes from 2.4 to 0"},
    // Whatever their size, before the limits.
    {{"--formula", "a", "--zoom-to", "0", "-20", "0", "1", "--frames", "9", "-o", "z.mp4"}, "a zoom needs sides above zero: XSIDE goes from 3.2 to -20"},
    {{"--formula", "a", "--window", "-2", "3", "-1.5", "-13", "--zoom-to", "0", "2", "0", "1", "--frames", "9", "-o", "z.mp4"},
     "a zoom needs sides above zero: YSIDE goes from -13 to 1"},
    {{"--formula", "a", "--window", "1.6", "-3.2", "1.2", "-2.4", "--zoom-to", "1", "-1", "1", "-1", "--frames", "9", "-o", "z.mp4"},
     "a zoom needs sides above zero: XSIDE goes from -3.2 to -1"},
    {{"--formula", "a", "--zoom-to", "-1.6", "3.2", "-1.2", "2.4", "--frames", "9", "-o", "z.mp4"}, "the zoom goes nowhere: its end window is its start window"},
    {with(zoom, {"--frames", "10", "-o", "z-%0000000009d.png"}),                        "needs one frame number"},
    // The directory is looked at before the frames, which take seconds here.
    {{"--formula", "a", "--zoom-to", "0.3", "2e-15", "0.2", "2e-15", "--frames", "1000000", "--size", "2160x2160", "-o", "missing/z.mp4"},
     "cannot create 'missing/z.mp4': No such file or directory"},
    {{"--formula", "a", "--frames", "10", "-o", "z.png"},                                 "--frames is for a zoom film: add --zoom-to"},
    {{"--formula", "a", "--frames", "10", "-o", "z.mp4"},                                 "an MP4 file is a zoom film: add --zoom-to"},
    {{"--formula", "a", "--crf", "10", "-o", "z.png"},                                    "--crf is for a zoom film: add --zoom-to"},
    {{"--formula", "a", "-o", "z.webm"},                                                  "a WebM file is a zoom film: add --zoom-to"},
    {{"--formula", "a", "--cycle", "300", "-o", "z.gif"},                                 "--cycle 300 out of range (1 to 255 frames)"},
    {with(zoom, {"--frames", "10", "--cycle", "65536", "-o", "z.gif"}),                   "--cycle '65536' out of range"},
    {with(zoom, {"--frames", "10", "-o", "taken.mp4"}),                                   "'taken.mp4' exists; --force replaces it"},
    {with(zoom, {"--frames", "10", "-o", "taken-%d.png"}),                                "'taken-3.png' exists; --force replaces it"},
  };
  // clang-format on
  for (const Mistake& mistake : mistakes) {
    std::string command;
    for (const std::string& word : mistake.arguments) command += " " + word;
    SCOPED_TRACE("vortalis-render" + command);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    write_file("taken.mp4", "an older film");
    write_file("taken-3.png", "an older picture");
    const Outcome outcome = run(mistake.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(mistake.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("vortalis-render: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(listing("."), (std::vector<std::string>{"taken-3.png", "taken.mp4"}));
  }
}

// A zoom past the depth of four doubles is filmed: its frames there are
// drawn in BigFloat, each the still of its window.
TEST_F(Film, AZoomPastFourDoublesIsFilmedWithEachFrameTheStillOfItsWindow) {
  // From a side of 1e-40 at 0.3 to one of 1e-60 over 64 x 8: four doubles
  // tell apart some 2e-56 there, which the columns pass near frame 29.
  const std::vector<std::string> film = {
      "--formula", "a",     "--window", "0.3",   "1e-40",    "0.2", "1e-40",  "--zoom-to",
      "0.3",       "1e-60", "0.2",      "1e-60", "--frames", "41",  "--size", "64x8"};
  const Outcome outcome = run(with(film, {"-o", "z.gif"}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const GifFile gif = read_gif("z.gif");
  ASSERT_EQ(gif.frames.size(), 41u);
  const Options options = options_of(with(film, {"-o", "z.gif"}));
  const engine::WideZoom zoom = film_zoom(options);
  for (int frame : {20, 35, 40}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(engine::precision_needed(frame_window(zoom, frame, 64, 8), 64, 8) ==
                  engine::Precision::big_float,
              frame > 20);
    EXPECT_EQ(gif.frames[size_t(frame)].pixels, frame_picture(options, frame));
  }
}

// ---- Interrupted and failed runs ----------------------------------------------------------

TEST_F(Film, AnInterruptedFilmLeavesNothingAndTheOldFileWhole) {
  Watchdog watchdog(std::chrono::seconds(300));
  for (const char* name : {"long.mp4", "long-%04d.png", "long.gif"}) {
    for (int signal : {SIGINT, SIGTERM}) {
      for (bool force : {false, true}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(signal) + (force ? " --force" : ""));
        // With --force there has to be an older file under a name the run would replace: the
        // film's own, or for the stills that of frame 0, long-0000.png.
        const std::string old =
            std::string(name).find('%') != std::string::npos ? "long-0000.png" : name;
        if (force) write_file(old, "an older picture");
        // The film is far too long to finish in the time given, so the signal comes while frames
        // are being made. The pause before it lets some work pile up that has to be cleared away.
        std::vector<std::string> arguments = with(
            zoom, {"--frames", "20000", "--size", "1920x1080", "--threads", "2", "-q", "-o", name});
        if (force) arguments.push_back("--force");
        Child child = start(arguments);
        // Until the output is made, nothing is computed.
        EXPECT_TRUE(wait_for_output(child));
        usleep(300'000);
        kill(child.pid, signal);
        const Outcome outcome = finish(child);
        // The status follows the shell's convention: 130 for SIGINT, which is 2, and 143 for
        // SIGTERM, which is 15.
        EXPECT_EQ(outcome.status, 128 + signal);
        if (force) {
          EXPECT_EQ(listing("."), std::vector<std::string>{old});
          // The older text is 16 bytes long, so the size shows that the file was neither cut short
          // nor replaced. It is then removed because the next round, without --force, expects an
          // empty directory.
          EXPECT_EQ(read_file(old).size(), 16u);
          fs::remove(old);
        } else {
          EXPECT_TRUE(listing(".").empty());
        }
      }
    }
  }
}

TEST_F(Film, AFailedWriteLeavesNothing) {
  Watchdog watchdog(std::chrono::seconds(300));
  for (const char* name : {"big.mp4", "big.webm", "big.gif", "big-%d.png"}) {
    SCOPED_TRACE(name);
    const Outcome outcome =
        run(with(zoom, {"--frames", "30", "--size", "320x240", "-o", name}), {.file_size = 20000});
    EXPECT_EQ(outcome.status, 1);
    // The stills are each far smaller than the film: the first too large is
    // one of the deep frames, and those before it go too.
    const bool stills = std::string(name).find('%') != std::string::npos;
    const std::string said =
        "vortalis-render: cannot write '" + std::string(stills ? "big-" : name);
    EXPECT_EQ(outcome.err.rfind(said, 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(": File too large\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(listing(".").empty());
  }
}

TEST_F(Film, AFullDiskIsReportedAndLeavesNothing) {
  Watchdog watchdog(std::chrono::seconds(300));
  for (const char* name : {"big.mp4", "big.webm", "big.gif", "big-%d.png"}) {
    SCOPED_TRACE(name);
    const SmallDisk disk = run_on_small_disk(
        with(zoom, {"--frames", "30", "--size", "320x240", "-o", name}), 64 << 10);
    if (!disk.made) GTEST_SKIP() << "no small disk to fill: " << disk.why;
    EXPECT_EQ(disk.outcome.status, 1);
    EXPECT_EQ(disk.outcome.err.rfind("vortalis-render: cannot write 'big", 0), 0u)
        << disk.outcome.err;
    EXPECT_NE(disk.outcome.err.find(": No space left on device\n"), std::string::npos)
        << disk.outcome.err;
    EXPECT_TRUE(disk.left.empty()) << disk.left.front();
  }
}

TEST_F(Film, AWebMFilmThatCannotBeWrittenStopsAfterItsFirstFrames) {
  Watchdog watchdog(std::chrono::seconds(120));
  // A long film of large frames on a disk that is full (here a file-size
  // limit), from the start or after its first 100 KiB, with a few seconds of
  // processor time (more under the sanitizers, which slow the frames): far
  // less than its first seconds of film take to compute and code, which a
  // WebM muxer holds back by default.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr rlim_t cpu_seconds = 30;
#else
  constexpr rlim_t cpu_seconds = 5;
#endif
  for (const rlim_t limit : {rlim_t(1), rlim_t(100) << 10}) {
    SCOPED_TRACE(std::to_string(limit) + " bytes");
    const Outcome outcome =
        run(with(zoom, {"--frames", "20000", "--size", "1440x1080", "-q", "-o", "z.webm"}),
            {.file_size = limit, .cpu_seconds = cpu_seconds});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vortalis-render: cannot write 'z.webm': File too large\n");
    EXPECT_TRUE(listing(".").empty());
  }
}

TEST_F(Film, AFilmShortOfMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than a limit leaves";
#endif
  Watchdog watchdog(std::chrono::seconds(120));
  // Limits of the address space under which the film module cannot be
  // loaded or its encoder not started: the libraries tell that as segments
  // they could not map, invalid arguments or errors of their own.
  int short_of_memory = 0;
  for (const char* name : {"z.mp4", "z.webm"}) {
    for (rlim_t limit : {rlim_t(96) << 20, rlim_t(192) << 20}) {
      SCOPED_TRACE(std::string(name) + " in " + std::to_string(limit >> 20) + " MiB");
      const Outcome outcome =
          run(with(zoom, {"--frames", "4", "--size", "640x480", "-q", "-o", name}),
              {.address_space = limit});
      if (outcome.status == 0) continue;
      ++short_of_memory;
      EXPECT_EQ(outcome.status, 1);
      // libx264 tells its own failed allocations on standard error first.
      const std::string last = outcome.err.substr(outcome.err.rfind("vortalis-render: "));
      EXPECT_NE(last.find(": not enough memory"), std::string::npos) << outcome.err;
      EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << outcome.err;
      EXPECT_TRUE(listing(".").empty());
    }
  }
  EXPECT_GT(short_of_memory, 0) << "every film was made: the limits are too high to test";
}

TEST_F(Film, StillsWhoseDirectoryLosesItsWritePermissionSayWhatIsLeft) {
  if (const std::string why = why_nobody_cannot_run(); !why.empty()) GTEST_SKIP() << why;
  Watchdog watchdog(std::chrono::seconds(120));
  give_to_nobody(".");
  Child child = start(with(zoom, {"--frames", "40", "--size", "64x48", "-o", "s-%d.png"}),
                      {.as_nobody = true});
  ASSERT_TRUE(wait_for_output(child));
  kill(child.pid, SIGSTOP);
  std::vector<std::string> hidden = without_locks(listing("."));
  ASSERT_EQ(hidden.size(), 1u);
  ASSERT_EQ(chmod(".", 0555), 0);
  kill(child.pid, SIGCONT);
  const Outcome outcome = finish(child);
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vortalis-render: cannot name 's-0.png': Permission denied; '" +
                             hidden[0] +
                             "' is left behind (Permission denied), for a later run to remove\n");
  // The hidden directory, emptied, and nothing named.
  EXPECT_EQ(without_locks(listing(".")), hidden);
  EXPECT_TRUE(listing(hidden[0]).empty());
}

TEST_F(Film, StillsAreNamedAllTogetherAndForceReplacesThem) {
  Watchdog watchdog(std::chrono::seconds(120));
  write_file("s-1.png", "an older picture");
  ASSERT_EQ(
      run(with(zoom, {"--frames", "3", "--size", "16x16", "--force", "-o", "s-%d.png"})).status, 0);
  EXPECT_EQ(listing("."), (std::vector<std::string>{"s-0.png", "s-1.png", "s-2.png"}));
  EXPECT_TRUE(read_png("s-1.png").read);
  // Each made as a new file is made.
  EXPECT_EQ(fs::status("s-2.png").permissions(), fs::perms(0666 & ~current_umask()));
  // In a directory of their own, made beside them.
  fs::create_directory("frames");
  ASSERT_EQ(run(with(zoom, {"--frames", "2", "--size", "16x16", "-o", "frames/%03d.png"})).status,
            0);
  EXPECT_EQ(listing("frames"), (std::vector<std::string>{"000.png", "001.png"}));
}

// Stills of 1 x 1, many, so that their naming takes a while.
std::vector<std::string> many_stills(int count, const char* pattern) {
  return with(zoom, {"--frames", std::to_string(count), "--size", "1x1", "--threads", "1", "-q",
                     "-o", pattern});
}

std::vector<std::string> stills_in(const fs::path& directory) {
  std::vector<std::string> stills;
  // The prefix leaves out the hidden working directory, so the result counts the stills that have
  // been given their names.
  for (const std::string& name : listing(directory))
    if (name.rfind("s-", 0) == 0) stills.push_back(name);
  return stills;
}

TEST_F(Film, StillsInterruptedWhileTheyAreNamedAreNamedWholeOrNotAtAll) {
  Watchdog watchdog(std::chrono::seconds(300));
  constexpr int count = 10000;
  Child child = start(many_stills(count, "s-%05d.gif"));
  // The first name is given first: the naming has begun.
  for (int k = 0; k < 60'000'000 && !fs::exists("s-00000.gif"); ++k) {
    siginfo_t info{};
    // This ends the wait if the child finishes before the first name is seen. WNOWAIT leaves the
    // child to be collected, so that finish can still read its status and its process number
    // cannot pass to another process before the kill. With WNOHANG a running child gives success
    // and an si_pid of 0, hence the zeroed info.
    if (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
      break;
  }
  kill(child.pid, SIGINT);
  const Outcome outcome = finish(child);
  // Interrupted, none is named; or the naming ended before the signal came.
  const size_t named = stills_in(".").size();
  // The signal may come just too late, so two outcomes are right: interrupted with no still named,
  // or ended well with 10000. A count in between means that the naming was left half done.
  EXPECT_TRUE((outcome.status == 128 + SIGINT && named == 0) ||
              (outcome.status == 0 && named == size_t(count)))
      << "status " << outcome.status << ", " << named << " stills named";
  for (const std::string& name : listing(".")) EXPECT_FALSE(is_hidden(name)) << name;
}

TEST_F(Film, StillsThatCannotAllBeNamedLeaveTheOldSetWhole) {
  Watchdog watchdog(std::chrono::seconds(300));
  constexpr int count = 2000;
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force over an old set" : "new");
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    if (force)
      for (int k = 0; k < count; ++k) write_file(still_name("s-%04d.gif", k), "an older picture");
    std::vector<std::string> arguments = many_stills(count, "s-%04d.gif");
    if (force) arguments.push_back("--force");
    Child child = start(arguments);
    ASSERT_TRUE(wait_for_output(child));
    kill(child.pid, SIGSTOP);
    // A name in the middle taken meanwhile: by a directory, which --force
    // cannot replace, or by someone else's file.
    if (force) {
      fs::remove("s-1000.gif");
      fs::create_directory("s-1000.gif");
    } else {
      write_file("s-1000.gif", "someone else's");
    }
    kill(child.pid, SIGCONT);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind(force ? "vortalis-render: cannot name 's-1000.gif': Is a directory"
                                      : "vortalis-render: 's-1000.gif' was made by someone else",
                                0),
              0u)
        << outcome.err;
    const std::vector<std::string> left = stills_in(".");
    EXPECT_EQ(left.size(), force ? size_t(count) : 1u);
    for (const std::string& name : left)
      EXPECT_TRUE(name == "s-1000.gif" || read_file(name).size() == 16u) << name;
    for (const std::string& name : listing(".")) EXPECT_FALSE(is_hidden(name)) << name;
  }
}

TEST_F(Film, EverySignalThatEndsARunRemovesItsStills) {
  Watchdog watchdog(std::chrono::seconds(300));
  const std::vector<std::string> arguments = with(
      zoom, {"--frames", "20000", "--size", "320x240", "--threads", "1", "-q", "-o", "s-%05d.png"});
  // The default action of each of these signals is to end the process, so one that the program did
  // not handle would leave the hidden directory behind. They include signals a user sends, those
  // of a closed pipe or a timer, and a real-time one.
  for (int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    Child child = start(arguments);
    EXPECT_TRUE(wait_for_output(child));
    usleep(200'000);
    kill(child.pid, signal);
    EXPECT_EQ(finish(child).status, 128 + signal);
    EXPECT_TRUE(listing(".").empty());
  }
  // And past its processor time.
  const Outcome outcome = run(arguments, {.cpu_seconds = 1});
  EXPECT_EQ(outcome.status, 128 + SIGXCPU);
  EXPECT_TRUE(listing(".").empty());
}

TEST_F(Film, WhatAKilledRunLeftIsRemovedByTheNextOneWithOneLine) {
  Watchdog watchdog(std::chrono::seconds(120));
  Child child = start(with(zoom, {"--frames", "20000", "--size", "320x240", "--threads", "1", "-q",
                                  "-o", "s-%05d.png"}));
  EXPECT_TRUE(wait_for_output(child));
  usleep(200'000);
  kill(child.pid, SIGKILL);
  EXPECT_EQ(finish(child).status, 128 + SIGKILL);
  // Its hidden directory and its lock file.
  const std::vector<std::string> left = listing(".");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(is_hidden_directory(left[0])) << left[0];
  EXPECT_TRUE(is_lock_file(left[1])) << left[1];

  const Outcome next = run(with(zoom, {"--frames", "2", "--size", "8x6", "-o", "z.gif"}));
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.err, "vortalis-render: removed '" + left[0] + "', left by a run that ended\n");
  EXPECT_EQ(listing("."), std::vector<std::string>{"z.gif"});
}

TEST_F(Film, ALinkPlantedBesideTheFilmIsNeverFollowed) {
  Watchdog watchdog(std::chrono::seconds(120));
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "new");
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    write_file("victim", "someone else's file");
    if (force) write_file("z.mp4", "an older film");
    std::vector<std::string> arguments =
        with(zoom, {"--frames", "30", "--size", "320x240", "--threads", "1", "-o", "z.mp4"});
    if (force) arguments.push_back("--force");
    Child child = start(arguments);
    ASSERT_TRUE(wait_for_output(child));
    kill(child.pid, SIGSTOP);
    // Whoever may write the directory replaces whatever the run has there
    // with links to their victim, and plants more under the names it would
    // take next.
    for (const std::string& name : listing("."))
      if (is_hidden(name)) fs::remove_all(name);
    // The names are built from the process number and a count, the pattern the run uses for its
    // hidden files. Ten links cover the names it would try next, so it has to step past them or
    // refuse to open them.
    for (int k = 0; k < 10; ++k)
      fs::create_symlink("victim",
                         ".vortalis-render-" + std::to_string(child.pid) + "-" + std::to_string(k));
    kill(child.pid, SIGCONT);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The victim's text is 19 bytes long; a film written through one of the links would have
    // changed its size.
    EXPECT_EQ(read_file("victim").size(), 19u);
    // symlink_status looks at the name itself. Plain status would follow a link and report the
    // regular file behind it, so a z.mp4 that was a link would pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("z.mp4")));
    const FilmFile film = read_film("z.mp4", {});
    EXPECT_TRUE(film.read);
    EXPECT_EQ(film.frames, 30);
  }
}

// ---- The film module ---------------------------------------------------------------

// The libraries that the process of a run has loaded, by the file names in
// its memory map.
std::string mapped_files(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

TEST_F(Film, FFmpegIsLoadedOnlyForAnMP4OrWebMFilm) {
  Watchdog watchdog(std::chrono::seconds(120));
  struct Run {
    std::vector<std::string> arguments;
    bool loads;
  };
  // The jobs are large and held to one thread so that they are still at work when their memory
  // maps are read. The PNG and the GIF film must do without the module; the MP4 film must load it.
  const Run runs[] = {
      {{"--formula", "a", "--size", "4096x2048", "--threads", "1", "-o", "a.png"}, false},
      {with(zoom, {"--frames", "200", "--size", "640x480", "--threads", "1", "-o", "z.gif"}),
       false},
      {with(zoom, {"--frames", "200", "--size", "640x480", "--threads", "1", "-o", "z.mp4"}), true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.arguments.back());
    Child child = start(run.arguments);
    ASSERT_TRUE(wait_for_output(child));
    // Past the making of the output, the module is loaded if it is.
    usleep(100'000);
    // The process is stopped so that its map does not change while it is read. SIGKILL then ends
    // it without a SIGCONT first, and finish collects it before the next job starts.
    kill(child.pid, SIGSTOP);
    const std::string mapped = mapped_files(child.pid);
    kill(child.pid, SIGKILL);
    finish(child);
    EXPECT_EQ(mapped.find("/vortalis-render-film.so") != std::string::npos, run.loads);
    EXPECT_EQ(mapped.find("/libavcodec.so") != std::string::npos, run.loads);
  }
}

TEST_F(Film, WithoutItsModuleTheProgramSaysSoAndMakesEverythingButVideo) {
  Watchdog watchdog(std::chrono::seconds(120));
  // The program alone, as if its module had not been installed.
  fs::copy_file(VORTALIS_RENDER, "alone");
  // The words are put in single quotes for the shell, which works as long as none of them contains
  // one. The standard error goes to the file said, which each call overwrites, so a message has to
  // be read before the next call.
  const auto alone = [](std::vector<std::string> arguments) {
    std::vector<std::string> words = {"./alone"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string command;
    for (const std::string& word : words) command += " '" + word + "'";
    return std::system((command + " 2> said").c_str());
  };
  const int film = alone(with(zoom, {"--frames", "4", "--size", "16x12", "-o", "z.mp4"}));
  // std::system returns a wait status, not the exit code, so the code has to be taken out of it.
  // The later calls can compare with 0 directly, since a wait status of 0 means a normal exit with
  // code 0.
  EXPECT_TRUE(WIFEXITED(film) && WEXITSTATUS(film) == 1) << film;
  const std::string message = read_file("said");
  EXPECT_EQ(message.rfind("vortalis-render: MP4 and WebM films need the film module, "
                          "vortalis-render-film.so, which is neither in ",
                          0),
            0u)
      << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_FALSE(fs::exists("z.mp4"));
  EXPECT_EQ(alone({"--formula", "a", "--size", "16x12", "-o", "a.png"}), 0);
  EXPECT_EQ(alone(with(zoom, {"--frames", "4", "--size", "16x12", "-o", "z.gif"})), 0);
  EXPECT_TRUE(read_png("a.png").read);
  EXPECT_TRUE(read_gif("z.gif").read);
}

// ---- The frames computed ahead -------------------------------------------------------------

struct Record {
  std::vector<int> frames;
  std::vector<Bytes> pixels;
  // Frames are numbered from 0, so -1 matches none of them and the sink accepts the whole film.
  int fail_at = -1;
};

Result<> record_frame(void* context, int frame, const Image& image, int) {
  // The context is the untyped pointer stored in the FrameSink, so it must point to a Record
  // wherever this function is used as the sink. The pixels are copied out, so that the record does
  // not depend on the image after the call returns.
  Record& record = *static_cast<Record*>(context);
  record.frames.push_back(frame);
  record.pixels.emplace_back(image.pixels.get(),
                             image.pixels.get() + size_t(image.width) * size_t(image.height));
  // The frame is recorded before the failure is returned, so the failing frame itself appears in
  // the list: with fail_at 4 the frames are 0 to 4.
  if (frame == record.fail_at) return Problem{"the sink gave up"};
  return {};
}

TEST(FramePipeline, EveryFrameComputedAheadArrivesInOrderAndAFailureStopsIt) {
  Watchdog watchdog(std::chrono::seconds(120));
  const Options options =
      options_of(with(zoom, {"--frames", "12", "--size", "24x16", "-o", "x.gif"}));
  Record record;
  Progress quiet;
  ASSERT_TRUE(make_frames(options, FrameSink{record_frame, &record}, quiet));
  ASSERT_EQ(record.frames.size(), 12u);
  for (int frame = 0; frame < 12; ++frame) {
    EXPECT_EQ(record.frames[size_t(frame)], frame);
    EXPECT_EQ(record.pixels[size_t(frame)], frame_picture(options, frame)) << frame;
  }

  Record failing;
  failing.fail_at = 4;
  const Result<> failed = make_frames(options, FrameSink{record_frame, &failing}, quiet);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.problem().text, "the sink gave up");
  // Later frames may already have been computed when the sink fails at frame 4, but none of them
  // may be handed to it afterwards. The sink's own problem must come back from make_frames
  // unchanged.
  EXPECT_EQ(failing.frames, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
