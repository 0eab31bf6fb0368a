// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture records of itself, in a PNG's description and a GIF's
// comment: the program and version that made it, the formula, scheme,
// inversion, window, rotation and step limit (where it is not 256), and the
// vortalis-render command that remakes it, one "name: value" line each. Both programs write it, and
// both read a PNG's record back (--from, record/png/picturefile.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/catalogue.h"
#include "engine/formula.h"
#include "engine/palette.h"
#include "engine/picture.h"
#include "engine/wide_window.h"
#include "record/result.h"

inline constexpr int largest_side = 16384;  // pixels, either way, of a picture recorded
// The cycling's rotation offsets, 0 to 254: the ring of colours 1 to 255.
inline constexpr int rotations = engine::cycle_ring_size;

// The window's values in the order the command line and the record give
// them, which is that of engine::WindowTexts, with the dialogue's limits.
struct FieldLimit {
  const char* name;
  engine::BigFloat engine::WideWindow::*field;
  double engine::Window::*nearest;  // the same value's nearest double
  engine::Limit limit;
  bool side;  // a width or height, which must be above zero
};

// clang-format off
inline constexpr FieldLimit limits[] = {
  // name       field                         nearest                   limit                  side
  {"XCORNER", &engine::WideWindow::xcorner, &engine::Window::xcorner, engine::xcorner_limit, false},
  {"XSIDE",   &engine::WideWindow::xside,   &engine::Window::xside,   engine::xside_limit,   true},
  {"YCORNER", &engine::WideWindow::ycorner, &engine::Window::ycorner, engine::ycorner_limit, false},
  {"YSIDE",   &engine::WideWindow::yside,   &engine::Window::yside,   engine::yside_limit,   true},
};
// clang-format on

struct Name {
  const char* word;
  int value;
};

inline constexpr Name schemes[] = {{"standard", int(engine::Scheme::standard)},
                                   {"level", int(engine::Scheme::level_decomposition)}};

template <size_t count>
const char* word_of(const Name (&names)[count], int value) {
  for (const Name& name : names)
    if (name.value == value) return name.word;
  return "";
}

// A picture as its record tells it: at the size of its file.
struct Recorded {
  int choice = 0;
  engine::Scheme scheme = engine::Scheme::standard;
  bool invflag = false;
  engine::WindowTexts window;  // as the record writes them, for engine::read_window
  int rotate = 0;
  int steps = engine::step_limit;  // 256 where no line tells it
  int width = 0, height = 0;
};

// A whole picture to keep: what it is, at its size, and its pixels (row
// after row from the top, `picture.width` bytes each) in `colors` (the 256
// entries' 6-bit red, green and blue).
struct PictureToKeep {
  Recorded picture;
  const uint8_t* pixels = nullptr;
  const uint8_t (*colors)[3] = nullptr;
};

// The programs that make records, as the record's first line names them.
inline constexpr const char* renderer_name = "vortalis-render";
inline constexpr const char* window_program_name = "vortalis";

// The four values of `window` with every digit its picture at columns x
// rows needs: as number_text (record/numbers.h) gives the doubles that draw
// it where they suffice, else as engine::window_texts gives its values.
engine::WindowTexts recorded_window(const engine::WideWindow& window, int columns, int rows);

// The same values, space apart, as the record's window line and the
// command line give them.
std::string window_text(const engine::WideWindow& window, int columns, int rows);

// The vortalis-render command that makes `picture` as a still.
std::string still_command(const Recorded& picture);

// The record of `picture`, made by `program` (renderer_name or
// window_program_name), which `command` remakes.
std::string record_text(const char* program, const Recorded& picture, const std::string& command);

// The picture that `text`, a record as record_text writes it, tells (its
// size left at 0); the problem says what is wrong with it: "holds no
// record ..." when it is none, else what is damaged, for the caller to name
// its file before.
Result<Recorded> read_record(const std::string& text);
