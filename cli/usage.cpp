// SPDX-License-Identifier: GPL-3.0-or-later
// The help text is a pattern whose numbers and names are named slots,
// "{name}", each filled from the tables and constants that the command line
// reads by. The build checks that every slot in the pattern has a value and
// that every value has its slot, so that no number is left out or dropped.
#include "cli/usage.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "cli/gifwriter.h"
#include "cli/optiontable.h"
#include "cli/picture_threads.h"
#include "engine/catalogue.h"
#include "engine/palette.h"
#include "record/numbers.h"

namespace {

// The --help text, each of its numbers and names the value of a slot.
constexpr std::string_view usage_pattern =
    "Usage: vortalis-render [options] -o FILE\n"
    "       vortalis-render --join PART... -o FILM\n"
    "Renders one of the {formula_count} Newton's-method fractals of vortalis into a PNG or GIF\n"
    "file, or a zoom into one as an MP4, WebM or GIF film, with no window and no\n"
    "dialogue. An option's value is the next argument or follows an equals sign\n"
    "(--size=1920x1080), but for the four numbers of --window and --zoom-to.\n"
    "\n"
    "  --formula LETTER   the formula, {letters}, as in the fractal type menu (required,\n"
    "                     but with --from)\n"
    "  --scheme NAME      {standard} (the default) or {level} (level decomposition)\n"
    "  --inversion        move each point by the inversion mapping first\n"
    "  --window XCORNER XSIDE YCORNER YSIDE\n"
    "                     the plane window, in the dialogue's order: the real part\n"
    "                     at the left edge, the width, the imaginary part at the top\n"
    "                     edge, the height. Left out, the formula group's default,\n"
    "                     widened to the picture's shape about its centre. The\n"
    "                     dialogue's limits apply (|XCORNER| <= {xcorner}, |XSIDE| <= {xside},\n"
    "                     |YCORNER| <= {ycorner}, |YSIDE| <= {yside}), with a warning for each\n"
    "                     value they change, and another when the picture is\n"
    "                     stretched. Each value is a decimal of up to {digits}\n"
    "                     significant digits, in e-notation too (7.5e-31), carried\n"
    "                     whole: doubles draw the picture where they tell its\n"
    "                     pixels apart, and deeper, at any depth, perturbation:\n"
    "                     each pixel a difference in doubles from one reference\n"
    "                     computed in as many bits as the depth asks. Deep\n"
    "                     pictures take more steps a pixel (see --steps).\n"
    "                     The sides are above zero\n"
    "  --from PICTURE.png the picture recorded in a PNG file that vortalis-render\n"
    "                     made: its formula, inversion and window, and its scheme,\n"
    "                     rotation, steps and size unless given; with --frames,\n"
    "                     --duration or --zoom-rate, the end of a zoom from --window\n"
    "  --size WxH         picture size in pixels, each side 1 to {largest_side} ({default_size})\n"
    "  --rotate N         colours as colour cycling shows them after N steps, {rotations}\n"
    "                     (0, the palette as loaded)\n"
    "  --cycle FRAMES     write the colour cycling as a looping animated GIF of FRAMES\n"
    "                     frames ({cycle}) of {cycle_ms} ms each, from the --rotate offset on\n"
    "  --steps N          the most updates a pixel makes, {steps} ({default_steps}); a\n"
    "                     pixel that converges after update {default_steps} is coloured by its\n"
    "                     step as the others are, one that never converges as at\n"
    "                     {default_steps}, whatever N\n"
    "  --threads N        threads that compute the picture, {threads} (default: one per\n"
    "                     processor it may use, one for a picture under {shared_pixels} pixels);\n"
    "                     the pixels do not depend on it\n"
    "  -o, --output FILE  the file to write; FILE.png is an 8-bit indexed PNG,\n"
    "                     FILE.gif a GIF87a file as vortalis saves it (GIF89a with\n"
    "                     --cycle)\n"
    "  --force            replace FILE if it exists (otherwise it is never touched),\n"
    "                     keeping its permissions where FILE is the user's own\n"
    "  -q, --quiet        no progress bar (it is shown only on a terminal anyway)\n"
    "  -h, --help         show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Zoom films:\n"
    "  --zoom-to XCORNER XSIDE YCORNER YSIDE\n"
    "                     film a zoom from --window (or the default window) to this\n"
    "                     one, within the dialogue's limits: each side changes by the\n"
    "                     same factor from frame to frame, about the point that stays\n"
    "                     in place, and the last frame is this window exactly;\n"
    "                     each frame is drawn in the number type it needs\n"
    "  --duration SECONDS the film's length, or\n"
    "  --zoom-rate DECADES\n"
    "                     its pace, in decades a second (tenfold changes of the\n"
    "                     side that changes more), from which its frames follow, or\n"
    "  --frames N         its number of frames, {frames}\n"
    "  --fps N            frames a second, {fps} ({default_fps}); at most {gif_fps} in a GIF\n"
    "  --ease NAME        {none} (the default), {in}, {out} or {in_out}: the zoom starts\n"
    "                     slowly, ends slowly, or both\n"
    "  --crf N            the film's quality, lower is better and larger: {mp4_crf} for\n"
    "                     MP4 ({mp4_default}), {webm_crf} for WebM ({webm_default})\n"
    "  --cycle STEPS      the colours turn STEPS steps of the colour cycling over the\n"
    "                     whole film, {cycle_steps} ({ring} is one whole turn)\n"
    "  -o FILE            FILE.mp4 is H.264 (yuv420p: even sides), FILE.webm VP9,\n"
    "                     FILE.gif an animated GIF89a; a name with a frame number,\n"
    "                     such as frame-%05d.png or frame-%d.gif, one picture a frame\n"
    "                     from 0 on, each the picture of --window at its frame's\n"
    "                     window (in its description). Up to {film_size} either way\n"
    "\n"
    "Films in parts, for a scheduler's jobs or to be resumed:\n"
    "  --part K/N         part K (0 to N-1) of N of the film: one of N consecutive\n"
    "                     ranges of its frames that differ by at most a frame, each\n"
    "                     frame the film's own, into FILM.part-K-of-N.mp4 (.webm,\n"
    "                     .gif) beside FILM, K with the digits of N-1; for stills,\n"
    "                     the part's stills. A part that is there already, whole, is\n"
    "                     left as it is\n"
    "  --parts N          the film as N parts ({parts}) into --keep DIR,\n"
    "                     but for those there already and whole, then joined into\n"
    "                     FILM: run again after an interruption, it makes only the\n"
    "                     parts missing\n"
    "  --keep DIR         the directory that keeps the parts (made when missing)\n"
    "  --join PART...     the film that the parts (files, or directories of part\n"
    "                     files) make, joined without coding them again, once each\n"
    "                     part of one film is there once and whole; otherwise one\n"
    "                     line names the part at fault and the frames the film lacks,\n"
    "                     and nothing is written. Takes only -o, --force and --quiet\n"
    "\n"
    "Examples:\n"
    "  vortalis-render --formula a -o third.png\n"
    "  vortalis-render --formula v --scheme level --size 3840x2160 -o wallpaper.png\n"
    "  vortalis-render --formula h --inversion --window -6.4 12.8 -4.8 9.6 -o h.gif\n"
    "  vortalis-render --formula c --size 320x200 --cycle 255 -o cycling.gif\n"
    "  vortalis-render --formula a --window -2.1333333333333333 4.2666666666666667 \\\n"
    "                  -1.2 2.4 --zoom-to -0.7945 0.0016 -0.00045 0.0009 \\\n"
    "                  --duration 10 --ease in-out --size 1920x1080 -o zoom.mp4\n"
    "  vortalis-render --formula a --size 320x240 --window \\\n"
    "                  0.66058834187149243164234001856638612989466467446305829526 \\\n"
    "                  1e-30 0.81666666666666665186369300499962604166666666666666666667 \\\n"
    "                  7.5e-31 -o deep.png\n"
    "  vortalis-render --from deep.png --size 3840x2880 -o poster.png\n"
    "  vortalis-render --from deep.png --duration 20 --part 3/8 -o dive.mp4\n"    "  vortalis-render --from deep.png --zoom-rate 1.5 -o dive-paced.webm\n"
    "  vortalis-render --join dive.part-*-of-8.mp4 -o dive.mp4\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be written (nothing is left\n"
    "behind), 2 a mistake on the command line or an output that may not be made,\n"
    "or parts to join that are missing, doubled, of another film or damaged.\n"
    "An output that another run is writing (a file, or stills of the same frames)\n"
    "may not be made: the second run is refused at once, with status 2; it does\n"
    "not wait. (A second run of one part of a film waits, and takes the part that\n"
    "the first made.)\n";

// A value of the help text: the name of its slot and how it is told.
struct Slot {
  // The slot's name as it stands between the braces, without them. It is compared whole, so "in"
  // and "in_out" are two different slots although one begins with the other.
  std::string_view name;
  // A plain function pointer, which a lambda without captures converts to and which letters_text
  // fits as it is. The table can therefore be a compile-time constant while the strings are made
  // only when the help text is built. The build check reads the names alone and calls none of
  // these functions.
  std::string (*text)();
};

// Tells a single range of an option that has a list of them, where ranges_text is used for slots
// that tell them all. `which` counts from 0 in the option's own list: "--crf" gives its MP4 range
// at 0 and its WebM range at 1, and "--cycle" gives a GIF's frames at 0 and a film's colour steps
// at 1.
std::string integer_range(std::string_view option, int which) {
  // `which` is not checked here, so it must be a position that the option's list has. The build
  // check compares slot names only: after the ranges of an option are reordered in its table, the
  // indexes given in `slots` have to be changed by hand to follow.
  return range_text(integer_option(option).ranges[which]);
}

// clang-format off
constexpr Slot slots[] = {
  {"formula_count", [] { return std::to_string(engine::formula_count); }},
  {"letters",       letters_text},
  {"standard",      [] { return std::string(schemes[0].word); }},
  {"level",         [] { return std::string(schemes[1].word); }},
  {"xcorner",       [] { return number_text(limits[0].limit.bound); }},
  {"xside",         [] { return number_text(limits[1].limit.bound); }},
  {"ycorner",       [] { return number_text(limits[2].limit.bound); }},
  {"yside",         [] { return number_text(limits[3].limit.bound); }},
  {"digits",        [] { return std::to_string(most_window_digits); }},
  {"largest_side",  [] { return std::to_string(largest_side); }},
  {"default_size",  [] { return size_text(default_width, default_height); }},
  {"rotations",     [] { return ranges_text(integer_option("--rotate")); }},
  {"cycle",         [] { return integer_range("--cycle", 0); }},
  {"cycle_ms",      [] { return std::to_string(cycle_step_cs * 10); }},
  {"steps",         [] { return ranges_text(integer_option("--steps")); }},
  {"default_steps", [] { return std::to_string(engine::step_limit); }},
  {"threads",       [] { return ranges_text(integer_option("--threads")); }},
  {"shared_pixels", [] { return std::to_string(least_shared_pixels); }},
  {"frames",        [] { return integer_range("--frames", 0); }},
  {"fps",           [] { return integer_range("--fps", 0); }},
  {"default_fps",   [] { return std::to_string(default_frames_per_second); }},
  {"gif_fps",       [] { return std::to_string(most_gif_frames_per_second); }},
  {"none",          [] { return std::string(eases[0].word); }},
  {"in",            [] { return std::string(eases[1].word); }},
  {"out",           [] { return std::string(eases[2].word); }},
  {"in_out",        [] { return std::string(eases[3].word); }},
  {"mp4_crf",       [] { return integer_range("--crf", 0); }},
  {"mp4_default",   [] { return std::to_string(mp4_info.default_crf); }},
  {"webm_crf",      [] { return integer_range("--crf", 1); }},
  {"webm_default",  [] { return std::to_string(webm_info.default_crf); }},
  {"cycle_steps",   [] { return integer_range("--cycle", 1); }},
  {"ring",          [] { return std::to_string(engine::cycle_ring_size); }},
  {"film_size",     [] { return size_text(film_longer_side, film_shorter_side); }},
  {"parts",         [] { return integer_range("--parts", 0); }},
};
// clang-format on

// The slot named `name`, or null.
constexpr const Slot* slot(std::string_view name) {
  // The first entry of the name wins. A second entry with the same name could not be found, so
  // slots_match would leave it unused and the build would stop: names in the table have to be
  // unique.
  for (const Slot& s : slots)
    if (s.name == name) return &s;
  // Null means that the table has no such name. slots_match turns it into a failed build, and
  // usage_text relies on that, since it uses the result without looking.
  return nullptr;
}

// Whether every "{name}" of the pattern is a slot's and every slot stands in
// it, and no brace stands alone.
consteval bool slots_match(std::string_view pattern) {
  // One flag for each entry of `slots`, at the same position and false at first. The array takes
  // its size from the table, so a new slot needs no change here.
  bool used[std::size(slots)] = {};
  for (size_t at = 0; at < pattern.size(); ++at) {
    // A closing brace met here closes nothing, because the loop steps over the one that ends a
    // slot. The help text can therefore hold no literal braces: there is no escape for them, and
    // "a}b" fails the build.
    if (pattern[at] == '}') return false;
    if (pattern[at] != '{') continue;
    // The nearest closing brace ends the slot. With a second opening brace before it, as in
    // "{in{out}", the name read is "in{out", which no slot has, so nested braces are refused by
    // the lookup below.
    const size_t end = pattern.find('}', at);
    // An opening brace that is never closed. The length below is reckoned from `end`, so it has to
    // be a real position from here on.
    if (end == std::string_view::npos) return false;
    // The two braces are left out of the name: for "{fps}" with its opening brace at 10, `end` is
    // 14 and the name is the 3 characters from 11 on. An empty pair "{}" gives an empty name,
    // which is no slot's either.
    const Slot* named = slot(pattern.substr(at + 1, end - at - 1));
    if (named == nullptr) return false;
    // The pointer that slot() returns points into `slots`, so the difference is the entry's index.
    // A slot may stand in the pattern more than once, as default_steps does, and setting its flag
    // again changes nothing.
    used[named - slots] = true;
    // Leaves `at` on the closing brace, which the loop's own increment then passes. Without this
    // the next rounds would walk through the name and take its closing brace for a stray one.
    at = end;
  }
  // The other direction of the check: a slot whose last mention was edited out of the pattern is
  // found here, so its entry must be removed from the table along with it.
  for (bool is_used : used)
    if (!is_used) return false;
  return true;
}

// Because of this check a change to the pattern's slots and the matching change to the table have
// to be made together, or the file does not compile. usage_text has no error path of its own and
// depends on it.
static_assert(slots_match(usage_pattern),
              "each {name} of the help text needs its slot, and each slot its {name}");

}  // namespace

// Builds the text anew on each call, in one pass over the pattern: ordinary characters are copied
// and each slot is replaced by what its function returns. A value is appended and not scanned
// again, so braces inside a value would be shown as they are and not be taken for a slot.
std::string usage_text() {
  std::string text;
  for (size_t at = 0; at < usage_pattern.size(); ++at) {
    if (usage_pattern[at] != '{') {
      // Percent signs, as in frame-%05d.png, are copied like any other character. The finished
      // text therefore has to be printed as data and not passed as a printf format.
      text += usage_pattern[at];
      continue;
    }
    // No test for a missing brace is needed, since slots_match has already found a closing one for
    // each slot of this same pattern. The search and the name's bounds must stay the same as
    // there.
    const size_t end = usage_pattern.find('}', at);
    // The result of slot() is used without a null test on the strength of the same check. For
    // "{webm_crf}" this calls the entry's lambda, which gives the second range of "--crf". The
    // line breaks are fixed in the pattern, so a value that grows longer lengthens its line of the
    // help and nothing wraps it again.
    text += slot(usage_pattern.substr(at + 1, end - at - 1))->text();
    // On to the closing brace, which the loop's increment skips; otherwise the slot's name and
    // brace would be copied after its value.
    at = end;
  }
  return text;
}
