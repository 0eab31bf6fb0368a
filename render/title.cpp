// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/title.h"

#include <cmath>
#include <cstdio>

#include "core/exits.h"
#include "core/state.h"
#include "engine/catalogue.h"
#include "engine/formula.h"
#include "engine/perturbed_picture.h"
#include "engine/picture.h"
#include "platform/pc.h"

namespace {

// The picture on the screen magnified against its formula's default
// window: the default's width over its own.
double magnification_shown() {
  const engine::Window home = engine::default_window(engine::default_group(state.shown.choice));
  return home.xside / std::fabs(engine::double_window(window_in_force()).xside);
}

}  // namespace

std::string steps_notice() {
  // A fifth: a picture with large flat areas that more steps would draw,
  // not the few pixels on the basins' edges that most pictures have.
  const engine::Tally& tally = state.tally;
  if (tally.pixels <= 0 || tally.unconverged * 5 < tally.pixels) return "";
  return std::to_string(tally.unconverged * 100 / tally.pixels) + " % of its pixels took all " +
         std::to_string(state.steps) + " steps (--steps raises the limit)";
}

std::string magnification_text(double magnification) {
  // A window typed with a side of 0.
  if (!std::isfinite(magnification)) return "\u00d7\u221e";
  char text[32];
  if (magnification < 999.5) {
    std::snprintf(text, sizeof text, "\u00d7%.3g", magnification);
    return text;
  }
  int exponent = int(std::floor(std::log10(magnification)));
  double mantissa = magnification / std::pow(10.0, exponent);
  // 9.96 and more rounds to 10.0: the next power of ten.
  if (std::round(mantissa * 10) >= 100) {
    mantissa /= 10;
    ++exponent;
  }
  std::snprintf(text, sizeof text, "\u00d7%.1fe%d", mantissa, exponent);
  return text;
}

void show_place(const std::string& note) {
  const engine::Formula& formula = engine::formula(state.shown.choice);
  std::string title = std::string("formula ") + formula.letter + ", " +
                      magnification_text(magnification_shown()) + ", " +
                      engine::numbers_in_use(state.shown);
  for (const std::string& told : {steps_notice(), note})
    if (!told.empty()) title += "; " + told;
  pc::host_title(title.c_str());
}

void show_no_place() { pc::host_title(""); }

void beep_with_note(const std::string& note) {
  show_place(note);
  beep();
  show_place();
}
