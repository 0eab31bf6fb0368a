// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's pixels in passes. Each pass takes the pixels still open,
// computes one reference orbit from one of them (the first pass from the
// middle of the picture, each later one from the open pixel nearest their
// mean), skips what the series allows and perturbs every open pixel from
// the orbit; the pixels it cannot vouch for stay open. The passes go on
// while each leaves fewer pixels open; what is left is iterated at full
// precision, pixel by pixel.
//
// The reference's number type R is the four doubles of the window.
#include "engine/perturbed_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/formulas.h"
#include "engine/perturbation.h"
#include "engine/pixel.h"
#include "engine/series.h"
#include "engine/wide_pixel.h"

namespace engine {
namespace {

using Reference = QuadDouble;

// Passes before the last resort: the first reference and the second ones.
constexpr int most_references = 8;

// The step a pixel is coloured by: a pixel that ran out is coloured as at
// 256 whatever the limit; past the table's 256 the band rules take the
// step modulo 45, as the table holds it.
template <class F>
int colored_step(bool converged, int step) {
  if (!converged) return step_limit;
  return F::rule == Rule::plain_count || step <= step_limit ? step : step % band_width;
}

// A pixel's colour value by the picture's rule, from its end in doubles.
template <class F>
int color_of(const Picture& picture, bool converged, int step, double x, double y) {
  if (picture.own_colors != nullptr)
    return picture.own_colors(converged ? step : step_limit, x, y);
  const int counted = colored_step<F>(converged, step);
  if (picture.scheme == Scheme::level_decomposition) return formula_color<F, true>(counted, x, y);
  return formula_color<F, false>(counted, x, y);
}

// The same from its end in the reference's type.
template <class F, class R>
int color_of(const Picture& picture, const ExactPixel<R>& pixel) {
  if (picture.own_colors != nullptr)
    return picture.own_colors(pixel.converged ? pixel.step : step_limit, to_double(pixel.x),
                              to_double(pixel.y));
  const int counted = colored_step<F>(pixel.converged, pixel.step);
  if (picture.scheme == Scheme::level_decomposition)
    return exact_color<F, true>(counted, pixel.x, pixel.y);
  return exact_color<F, false>(counted, pixel.x, pixel.y);
}

// What of the last point the picture's colours read beyond the doubles'
// reach; nothing under a rule of the picture's own, which hears doubles.
template <class F>
Residues residues_of(const Picture& picture) {
  if (picture.own_colors != nullptr) return Residues::none;
  if (picture.scheme == Scheme::level_decomposition) {
    // The level boxes read both signs; the axis bands' |x| − |y| as well.
    return F::rule == Rule::axis_bands ? Residues::signs_and_diagonals : Residues::signs;
  }
  switch (F::rule) {
    case Rule::three_root_bands:
      return Residues::bands;
    case Rule::axis_bands:
      return Residues::diagonals;
    case Rule::plain_count:
      break;
  }
  return Residues::none;
}

// The start points of the picture's lines at full precision: line i at
// i × (side / count) + corner.
struct Axis {
  Reference corner, delta;
  double delta_double;

  Reference at(int i) const { return double(i) * delta + corner; }
};

Axis axis_of(const QuadDouble& corner, const QuadDouble& side, int count) {
  const Reference delta = Reference(side) / Reference(double(count));
  return {Reference(corner), delta, to_double(delta)};
}

// The quadrant of a point for the inversion: the signs of x and y, or the
// axis it lies on.
enum class Quadrant { plus_minus, minus_plus, minus_minus, plus_plus, axis };

Quadrant quadrant_of(int x_sign, int y_sign) {
  if (x_sign == 0 || y_sign == 0) return Quadrant::axis;
  if (x_sign > 0) return y_sign < 0 ? Quadrant::plus_minus : Quadrant::plus_plus;
  return y_sign > 0 ? Quadrant::minus_plus : Quadrant::minus_minus;
}

int sign_of_value(const Reference& v) {
  const Reference zero(0.0);
  return v < zero ? -1 : zero < v ? 1 : 0;
}

// The inversion's image of a difference within one quadrant. There the
// image is M·(x, y)/(x² + y²), M a fixed rotation or reflection (of the
// quadrant's correction of the angle by the half turn 3.14159265358), and
// (x, y)/(x² + y²) is 1/conj(z), whose difference from the reference's is
// −conj(dz / (Z·z)): no subtraction of nearly equal values.
struct InvertedDifference {
  double m[2][2];

  static InvertedDifference of(Quadrant q) {
    const InversionConstants& k = inversion_constants;
    double cos_phi = 1, sin_phi = 0, turn = 1, sx = 1, sy = 1;
    switch (q) {
      case Quadrant::plus_minus:
        sy = -1;
        break;
      case Quadrant::minus_plus:
        cos_phi = k.cos_c[0];
        sin_phi = k.sin_c[0];
        turn = -1;
        sx = -1;
        break;
      case Quadrant::minus_minus:
        cos_phi = k.cos_c[0];
        sin_phi = k.sin_c[0];
        sx = sy = -1;
        break;
      case Quadrant::plus_plus:
        cos_phi = k.cos_2c[0];
        sin_phi = k.sin_2c[0];
        turn = -1;
        break;
      case Quadrant::axis:
        break;
    }
    return {{{cos_phi * sx, -turn * sin_phi * sy}, {sin_phi * sx, turn * cos_phi * sy}}};
  }

  // The image's difference for the start difference (dx, dy) from the
  // reference's start (zx, zy).
  void apply(double zx, double zy, double& dx, double& dy) const {
    const double px = zx + dx, py = zy + dy;               // the pixel's start
    const double qx = zx * px - zy * py, qy = zx * py + zy * px;  // Z·z
    const double norm = qx * qx + qy * qy;
    // dz / (Z·z), then −conj of it.
    const double rx = (dx * qx + dy * qy) / norm, ry = (dy * qx - dx * qy) / norm;
    const double ux = -rx, uy = ry;
    dx = m[0][0] * ux + m[0][1] * uy;
    dy = m[1][0] * ux + m[1][1] * uy;
  }
};

// One pixel still open: where it is, and its colour's place.
struct Open {
  int col, row;
};

template <class F>
class Passes {
 public:
  Passes(const Picture& picture, const PerturbationSettings& settings, int* colors,
         PerturbationCounts& counts)
      : picture_(picture),
        settings_(settings),
        colors_(colors),
        counts_(counts),
        columns_(axis_of(picture.window.xcorner, picture.window.xside, picture.columns)),
        rows_(axis_of(picture.window.ycorner, picture.window.yside, picture.rows)) {
    if (picture.inversion) {
      for (int col = 0; col < picture.columns; ++col)
        column_signs_.push_back(sign_of_value(columns_.at(col)));
      for (int row = 0; row < picture.rows; ++row)
        row_signs_.push_back(sign_of_value(rows_.at(row)));
    }
  }

  void draw() {
    std::vector<Open> open;
    for (int col = 0; col < picture_.columns; ++col)
      for (int row = 0; row < picture_.rows; ++row) open.push_back({col, row});
    counts_.pixels += long(open.size());
    std::vector<Open> used;
    for (int pass = 0; pass < most_references && !open.empty(); ++pass) {
      const Open reference =
          pass == 0 ? Open{picture_.columns / 2, picture_.rows / 2} : nearest_mean(open, used);
      used.push_back(reference);
      std::vector<Open> left = perturb_from(reference, open, pass == 0);
      if (pass == 0) counts_.redrawn += long(left.size());
      // The first reference may be one the others cannot use (on an axis
      // under the inversion, say); after it, a pass must leave fewer.
      const bool helped = pass == 0 || left.size() < open.size();
      open = std::move(left);
      if (!helped) break;
    }
    counts_.exact += long(open.size());
    for (const Open& pixel : open) {
      Reference x = columns_.at(pixel.col), y = rows_.at(pixel.row);
      if (picture_.inversion) invert(x, y);
      put(pixel, color_of<F>(picture_, iterate_exactly<F>(x, y, settings_.steps)));
    }
  }

 private:
  // The open pixel nearest the open pixels' mean, of those not yet taken as
  // a reference.
  static Open nearest_mean(const std::vector<Open>& open, const std::vector<Open>& used) {
    double col = 0, row = 0;
    for (const Open& p : open) {
      col += p.col;
      row += p.row;
    }
    col /= double(open.size());
    row /= double(open.size());
    auto distance = [&](const Open& p) {
      for (const Open& u : used)
        if (u.col == p.col && u.row == p.row) return double(INFINITY);
      return (p.col - col) * (p.col - col) + (p.row - row) * (p.row - row);
    };
    return *std::min_element(open.begin(), open.end(),
                             [&](const Open& a, const Open& b) { return distance(a) < distance(b); });
  }

  void put(const Open& pixel, int color) {
    colors_[size_t(pixel.col) * size_t(picture_.rows) + size_t(pixel.row)] = color;
  }

  Quadrant quadrant_at(const Open& p) const {
    return quadrant_of(column_signs_[size_t(p.col)], row_signs_[size_t(p.row)]);
  }

  // The pixels of `open` perturbed from the orbit of `reference`; returns
  // those it cannot vouch for.
  std::vector<Open> perturb_from(const Open& reference, const std::vector<Open>& open,
                                 bool first) {
    Reference x0 = columns_.at(reference.col), y0 = rows_.at(reference.row);
    const double zx = to_double(x0), zy = to_double(y0);
    Quadrant quadrant = Quadrant::axis;
    InvertedDifference inverted{};
    if (picture_.inversion) {
      quadrant = quadrant_at(reference);
      inverted = InvertedDifference::of(quadrant);
      invert(x0, y0);
    }
    ExactPoints<Reference> exact;
    ReferenceOrbit orbit = reference_orbit<F>(x0, y0, settings_.steps, exact);
    ++counts_.references;
    if (settings_.glitch_update >= 0 && (first || settings_.glitch_everywhere))
      orbit.trusted = std::min(orbit.trusted, settings_.glitch_update);

    // The start differences, and what the reference cannot take.
    std::vector<Open> left, taken;
    std::vector<std::array<double, 2>> starts;
    double radius = 0;
    for (const Open& p : open) {
      double dx = (p.col - reference.col) * columns_.delta_double;
      double dy = (p.row - reference.row) * rows_.delta_double;
      if (picture_.inversion) {
        if (quadrant == Quadrant::axis || quadrant_at(p) != quadrant) {
          left.push_back(p);
          continue;
        }
        inverted.apply(zx, zy, dx, dy);
      }
      taken.push_back(p);
      starts.push_back({dx, dy});
      radius = std::max({radius, std::fabs(dx), std::fabs(dy)});
    }

    const SeriesSkip skip = settings_.series ? checked_skip(orbit, radius, starts) : SeriesSkip{};
    if (first) counts_.series_updates = skip.updates;
    for (size_t i = 0; i < taken.size(); ++i) {
      const double u = starts[i][0], v = starts[i][1];
      const double dx = skip.updates > 0 ? skip.x.at(u, v) : u;
      const double dy = skip.updates > 0 ? skip.y.at(u, v) : v;
      const PerturbedPixel outcome =
          perturb<F>(orbit, skip.updates, dx, dy, residues_, settings_.rebase);
      if (outcome.ending == Ending::doubtful) {
        left.push_back(taken[i]);
        continue;
      }
      counts_.skipped += skip.updates;
      counts_.perturbed += outcome.perturbed;
      counts_.plain += outcome.plain;
      if (outcome.ending != Ending::near_root) {
        put(taken[i], color_of<F>(picture_, outcome.ending == Ending::converged, outcome.step,
                                  outcome.x, outcome.y));
        continue;
      }
      const size_t at = size_t(outcome.step);
      put(taken[i],
          finished_color(outcome.on_orbit ? exact.x[at] + Reference(outcome.dx)
                                          : Reference(outcome.x),
                         outcome.on_orbit ? exact.y[at] + Reference(outcome.dy)
                                          : Reference(outcome.y),
                         outcome.step));
    }
    return left;
  }

  // The colour of a pixel near a root from its point (x, y) after `step`
  // updates: finished at full precision, and in doubles again while its
  // moves shrink slowly.
  int finished_color(Reference x, Reference y, int step) {
    for (;;) {
      const Finish<Reference> finish = finish_exactly<F>(x, y, step, settings_.steps);
      counts_.finished += finish.step - step + (finish.ended && finish.end.converged ? 1 : 0);
      if (finish.ended) return color_of<F>(picture_, finish.end);
      const PerturbedPixel p = plain_from<F>(finish.x, finish.y, finish.step, settings_.steps,
                                             finish.move, residues_, 0);
      counts_.plain += p.plain;
      if (p.ending != Ending::near_root)
        return color_of<F>(picture_, p.ending == Ending::converged, p.step, p.x, p.y);
      x = Reference(p.x);
      y = Reference(p.y);
      step = p.step;
    }
  }

  // The series' skip, shortened until it agrees with the differences of
  // the extreme start points computed update by update: the truncation
  // bound of the series is checked where it is largest.
  static SeriesSkip checked_skip(const ReferenceOrbit& orbit, double radius,
                                 const std::vector<std::array<double, 2>>& starts) {
    std::vector<std::array<double, 2>> probes;
    auto extreme = [&](auto key) {
      probes.push_back(*std::max_element(starts.begin(), starts.end(),
                                         [&](const auto& a, const auto& b) { return key(a) < key(b); }));
    };
    if (starts.empty()) return {};
    extreme([](const auto& s) { return s[0]; });
    extreme([](const auto& s) { return -s[0]; });
    extreme([](const auto& s) { return s[1]; });
    extreme([](const auto& s) { return -s[1]; });
    extreme([](const auto& s) { return s[0] + s[1]; });
    extreme([](const auto& s) { return s[0] - s[1]; });
    extreme([](const auto& s) { return -s[0] + s[1]; });
    extreme([](const auto& s) { return -s[0] - s[1]; });
    int most = orbit.limit;
    for (;;) {
      const SeriesSkip skip = series_skip<F>(orbit, radius, most);
      if (skip.updates == 0 || agrees_with_probes(orbit, skip, probes)) return skip;
      most = skip.updates / 2;
    }
  }

  // The series' differences after its skip against those of each probe
  // computed update by update, to within a billionth.
  static bool agrees_with_probes(const ReferenceOrbit& orbit, const SeriesSkip& skip,
                                 const std::vector<std::array<double, 2>>& probes) {
    constexpr double agreement = 1e-9;
    for (const auto& probe : probes) {
      double dx = probe[0], dy = probe[1];
      for (int k = 0; k < skip.updates; ++k) {
        const PerturbedUpdate u = perturbed_update<F>(orbit, k, dx, dy);
        if (u.doubtful || u.converged) return false;
        dx = u.dx;
        dy = u.dy;
      }
      const double sx = skip.x.at(probe[0], probe[1]), sy = skip.y.at(probe[0], probe[1]);
      const double scale = std::fmax(std::fabs(dx), std::fabs(dy));
      if (!(std::fmax(std::fabs(sx - dx), std::fabs(sy - dy)) <= agreement * scale)) return false;
    }
    return true;
  }

  const Picture& picture_;
  const PerturbationSettings& settings_;
  int* colors_;
  PerturbationCounts& counts_;
  const Axis columns_, rows_;
  const Residues residues_ = residues_of<F>(picture_);
  std::vector<int> column_signs_, row_signs_;
};

template <class F>
void draw_formula(const Picture& picture, const PerturbationSettings& settings, int* colors,
                  PerturbationCounts& counts) {
  Passes<F>(picture, settings, colors, counts).draw();
}

using FormulaDrawing = void (*)(const Picture&, const PerturbationSettings&, int*,
                                PerturbationCounts&);

template <class... F>
constexpr std::array<FormulaDrawing, sizeof...(F)> formula_drawings(FormulaList<F...>) {
  return {&draw_formula<F>...};
}

constexpr auto drawings = formula_drawings(CatalogueFormulas{});

}  // namespace

void draw_perturbed(const Picture& picture, const PerturbationSettings& settings, int* colors,
                    PerturbationCounts* counts) {
  PerturbationCounts own;
  drawings[size_t(picture.choice - 1)](picture, settings, colors, counts != nullptr ? *counts : own);
}

}  // namespace engine
