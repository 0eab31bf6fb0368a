// SPDX-License-Identifier: GPL-3.0-or-later
// A deep picture's pixels from its references.
//
// Start points are held at the window's precision, each line's at
// line × (side / count) + corner, and a pixel's start difference from a
// reference in units of 2^unit (the pixels' spacing, whatever the depth),
// so that it is a double of a moderate size: (col − reference's col) times
// the spacing in those units. The series evaluates every pixel's
// difference after its skip in the same units, scaled by a power of two;
// a difference that a double then holds goes to the lanes, the rare one
// below the doubles' range is perturbed one pixel at a time in
// ScaledDouble until it has grown into it.
//
// A rectangle of tiles is computed as: every pixel from its first
// reference on the lanes (the perturbation, then the plain updates of the
// rebased pixels, then the finishes near roots one at a time); then, tile by
// tile, the pixels left doubtful, each pass from a reference at the one of
// them nearest their mean (a pixel of the same neighbourhood follows its
// orbit longest), while each pass leaves fewer; at last each pixel still
// left on its own at full precision.
#include "engine/perturbed_picture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/formulas.h"
#include "engine/perturbation.h"
#include "engine/pixel.h"
#include "engine/reference.h"
#include "engine/scaled_double.h"
#include "engine/series.h"
#include "engine/wide_pixel.h"

namespace engine {

namespace {

// References a tile may take for its doubtful pixels before the last resort.
constexpr int most_references = 8;


// The step a pixel is coloured by: a pixel that ran out is coloured as at
// 256 whatever the limit.
int counted_step(bool converged, int step) { return converged ? step : unconverged_step; }

// A pixel's colour value by the picture's rule, from its end in doubles.
template <class F>
int color_of(const Picture& picture, bool converged, int step, double x, double y) {
  const int counted = counted_step(converged, step);
  if (picture.own_colors != nullptr) return picture.own_colors(counted, x, y);
  if (picture.scheme == Scheme::level_decomposition) return formula_color<F, true>(counted, x, y);
  return formula_color<F, false>(counted, x, y);
}

// The same from its end in a wider type.
template <class F, class R>
int color_of(const Picture& picture, const ExactPixel<R>& pixel) {
  const int counted = counted_step(pixel.converged, pixel.step);
  if (picture.own_colors != nullptr)
    return picture.own_colors(counted, to_double(pixel.x), to_double(pixel.y));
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

// The quadrant of a point for the inversion: the signs of x and y, or the
// axis it lies on.
enum class Quadrant { plus_minus, minus_plus, minus_minus, plus_plus, axis };
constexpr int quadrant_count = 5;

Quadrant quadrant_of(int x_sign, int y_sign) {
  if (x_sign == 0 || y_sign == 0) return Quadrant::axis;
  if (x_sign > 0) return y_sign < 0 ? Quadrant::plus_minus : Quadrant::plus_plus;
  return y_sign > 0 ? Quadrant::minus_plus : Quadrant::minus_minus;
}

int sign_of_value(const BigFloat& v) { return v.is_zero() ? 0 : v.is_negative() ? -1 : 1; }

// The inversion at full precision, as the doubles' invert computes it
// (engine/wide_pixel.h tells how, on four doubles).
void invert_exactly(BigFloat& x, BigFloat& y, const HalfTurnConstants& k) {
  const BigFloat xx = x, yy = y;
  const BigFloat ax = absolute(xx), ay = absolute(yy);
  const BigFloat square = xx * xx + yy * yy;
  const int xs = sign_of_value(xx), ys = sign_of_value(yy);
  if (xs == 0 && ys != 0) {
    // On the imaginary axis: (cos(acos(0)), 1) / |y|.
    x = k.half_pi_rest / ay;
    y = BigFloat(1.0, ay.precision()) / ay;
    return;
  }
  BigFloat cos_phi(1.0, x.precision()), sin_phi(0.0, x.precision());
  bool turned = false;  // theta' = phi - theta
  if (xs < 0 && ys > 0) {
    cos_phi = k.cos_c;
    sin_phi = k.sin_c;
    turned = true;
  } else if (xs < 0 && ys < 0) {
    cos_phi = k.cos_c;
    sin_phi = k.sin_c;
  } else if (xs > 0 && ys > 0) {
    cos_phi = k.cos_2c;
    sin_phi = k.sin_2c;
    turned = true;
  }
  const BigFloat along = turned ? -(sin_phi * ay) : sin_phi * ay;
  const BigFloat across = turned ? -(cos_phi * ay) : cos_phi * ay;
  x = (cos_phi * ax - along) / square;
  y = (sin_phi * ax + across) / square;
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

  // The image's difference for the start difference (dx, dy), in units of
  // 2^unit, from the reference's start (zx, zy), in the same units.
  void apply(double zx, double zy, int64_t unit, double& dx, double& dy) const {
    const int scale = int(std::clamp<int64_t>(unit, -4096, 4096));
    const double px = zx + std::ldexp(dx, scale), py = zy + std::ldexp(dy, scale);
    const double qx = zx * px - zy * py, qy = zx * py + zy * px;  // Z·z
    const double norm = qx * qx + qy * qy;
    // dz / (Z·z), then −conj of it.
    const double rx = (dx * qx + dy * qy) / norm, ry = (dy * qx - dx * qy) / norm;
    const double ux = -rx, uy = ry;
    dx = m[0][0] * ux + m[0][1] * uy;
    dy = m[1][0] * ux + m[1][1] * uy;
  }
};

// A pixel of the picture.
struct Spot {
  int col, row;
};

// A reference orbit and what pixels need of it: where it starts, the
// series' skip over the pixels it serves, and, under the inversion, the
// quadrant whose pixels it serves.
struct Reference {
  Spot spot;
  Quadrant quadrant = Quadrant::axis;
  InvertedDifference inverted{};
  double zx = 0, zy = 0;  // its start before the inversion, in doubles
  ReferenceOrbit orbit;
  ExactOrbit exact;
  SeriesSkip skip;
};

// What a rectangle's computation took, added to the picture's counts once.
struct Effort {
  long skipped = 0, perturbed = 0, plain = 0, finished = 0, redrawn = 0, exact = 0;
  int references = 0;
};

}  // namespace

struct PerturbedPicture::State {
  Picture picture;
  PerturbationSettings settings;
  int bits;
  BigFloat xcorner, ycorner, deltax, deltay;
  // Start differences in units of 2^unit: the spacing of the columns and
  // rows in those units.
  int64_t unit;
  double step_x, step_y;
  // Under the inversion: the sign of each column's and row's start, and the
  // half turn's constants at the window's precision.
  std::vector<int> column_signs, row_signs;
  std::unique_ptr<HalfTurnConstants> turn;
  Residues residues = Residues::none;
  // The first references, and which one each quadrant's pixels take (-1:
  // none; without the inversion every pixel takes the one).
  std::vector<Reference> first;
  std::array<int, quadrant_count> first_of{-1, -1, -1, -1, -1};
  struct Formula {
    void (*make_first)(State& state);
    void (*compute)(const State& state, int first, int count, int top, int rows,
                    const KernelSet& kernels, int* colors, int stride, int* unconverged);
  } formula;

  long pixels = 0;
  int series_updates = 0;
  mutable std::atomic<long> skipped{0}, perturbed{0}, plain{0}, finished{0}, redrawn{0}, exact{0};
  mutable std::atomic<int> references{0};

  BigFloat start_x(int col) const { return BigFloat(double(col)) * deltax + xcorner; }
  BigFloat start_y(int row) const { return BigFloat(double(row)) * deltay + ycorner; }

  Quadrant quadrant_at(const Spot& p) const {
    return quadrant_of(column_signs[size_t(p.col)], row_signs[size_t(p.row)]);
  }

  // The start difference of pixel p from `reference`, in units; false where
  // the reference cannot take it (another quadrant under the inversion).
  bool start_difference(const Reference& reference, const Spot& p, double& u, double& v) const {
    u = (p.col - reference.spot.col) * step_x;
    v = (p.row - reference.spot.row) * step_y;
    if (!picture.inversion) return true;
    if (reference.quadrant == Quadrant::axis || quadrant_at(p) != reference.quadrant) return false;
    reference.inverted.apply(reference.zx, reference.zy, unit, u, v);
    return true;
  }

  void add(const Effort& t) const {
    skipped += t.skipped;
    perturbed += t.perturbed;
    plain += t.plain;
    finished += t.finished;
    redrawn += t.redrawn;
    exact += t.exact;
    references += t.references;
  }
};

namespace {

using State = PerturbedPicture::State;

// ---- References ----------------------------------------------------------------------

// The series' skip, shortened until it agrees with the differences of
// the probes computed update by update: the truncation bound of the
// series is checked where it is largest.
template <class F>
bool agrees_with_probes(const ReferenceOrbit& orbit, const SeriesSkip& skip, int64_t unit,
                        const std::vector<std::array<double, 2>>& probes) {
  const ScaledDouble agreement = 1e-9;
  for (const auto& probe : probes) {
    ScaledDouble dx(probe[0], unit), dy(probe[1], unit);
    for (int k = 0; k < skip.updates; ++k) {
      const PerturbedUpdate<ScaledDouble> u = perturbed_update<F>(orbit, k, dx, dy);
      if (u.doubtful || u.converged) return false;
      dx = u.dx;
      dy = u.dy;
    }
    const ScaledDouble sx(skip.x.at(probe[0], probe[1]), skip.exponent);
    const ScaledDouble sy(skip.y.at(probe[0], probe[1]), skip.exponent);
    const ScaledDouble scale = larger(absolute(dx), absolute(dy));
    const ScaledDouble off = larger(absolute(sx - dx), absolute(sy - dy));
    if (!less_than(off, agreement * scale) && !(off.mantissa() == 0)) return false;
  }
  return true;
}

template <class F>
SeriesSkip checked_skip(const ReferenceOrbit& orbit, int64_t unit, double radius,
                        const std::vector<std::array<double, 2>>& probes) {
  int most = orbit.limit;
  for (;;) {
    const SeriesSkip skip = series_skip<F>(orbit, unit, radius, most);
    if (skip.updates == 0 || agrees_with_probes<F>(orbit, skip, unit, probes)) return skip;
    most = skip.updates / 2;
  }
}

// The reference at pixel `spot`, for the pixels `served`: its series over
// their start differences' radius (widened by `widen`), checked against
// the extremes among them.
template <class F>
Reference make_reference(const State& s, const Spot& spot, bool glitched,
                         const std::vector<Spot>& served, double widen) {
  Reference r;
  r.spot = spot;
  BigFloat x0 = s.start_x(spot.col), y0 = s.start_y(spot.row);
  if (s.picture.inversion) {
    r.quadrant = s.quadrant_at(spot);
    r.inverted = InvertedDifference::of(r.quadrant);
    r.zx = x0.to_double();
    r.zy = y0.to_double();
    invert_exactly(x0, y0, *s.turn);
  }
  r.orbit = reference_orbit<F>(x0, y0, s.picture.steps, r.exact);
  if (glitched) r.orbit.trusted = std::min(r.orbit.trusted, s.settings.glitch_update);
  std::vector<std::array<double, 2>> starts;
  double radius = 0;
  for (const Spot& p : served) {
    double u, v;
    if (!s.start_difference(r, p, u, v)) continue;
    starts.push_back({u, v});
    radius = std::max({radius, std::fabs(u), std::fabs(v)});
  }
  radius *= widen;
  if (!s.settings.series || starts.empty()) {
    r.skip = series_skip<F>(r.orbit, s.unit, radius, 0);
    return r;
  }
  std::vector<std::array<double, 2>> probes;
  auto extreme = [&](auto key) {
    probes.push_back(
        *std::max_element(starts.begin(), starts.end(),
                          [&](const auto& a, const auto& b) { return key(a) < key(b); }));
  };
  extreme([](const auto& d) { return d[0]; });
  extreme([](const auto& d) { return -d[0]; });
  extreme([](const auto& d) { return d[1]; });
  extreme([](const auto& d) { return -d[1]; });
  extreme([](const auto& d) { return d[0] + d[1]; });
  extreme([](const auto& d) { return d[0] - d[1]; });
  extreme([](const auto& d) { return -d[0] + d[1]; });
  extreme([](const auto& d) { return -d[0] - d[1]; });
  r.skip = checked_skip<F>(r.orbit, s.unit, radius, probes);
  return r;
}

// ---- Pixels from a reference -----------------------------------------------------------

// A worker's room for the pixels of one reference: the lanes' arrays and
// the pixels they hold.
struct Scratch {
  std::vector<double> dx, dy, ending, step, x, y, end_dx, end_dy, move;
  std::vector<Spot> lanes, plain, rest, open, left;

  void fit(size_t count) {
    const size_t size = size_t(padded(int(count)));
    for (std::vector<double>* a : {&dx, &dy, &ending, &step, &x, &y, &end_dx, &end_dy, &move})
      if (a->size() < size) a->assign(size, 0.0);
  }
};

// A double in the wider type of `like`, at its precision.
BigFloat wide_from(double v, const BigFloat& like) { return BigFloat(v, like.precision()); }
DoubleDouble wide_from(double v, const DoubleDouble&) { return v; }

// A difference that the doubles hold, in doubles: 0 where they do not.
bool in_doubles(double mantissa, int64_t exponent, double& d) {
  d = std::ldexp(mantissa, int(std::clamp<int64_t>(exponent, -4096, 4096)));
  return mantissa == 0 || std::fabs(d) >= 0x1p-900;
}

template <class F>
class Pixels {
 public:
  Pixels(const State& s, const KernelSet& kernels, int first, int top, int* colors, int stride,
         int* unconverged, Effort& tally)
      : s_(s),
        kernels_(kernels),
        first_(first),
        top_(top),
        colors_(colors),
        stride_(stride),
        unconverged_(unconverged),
        tally_(tally) {}

  // The pixels `spots` perturbed from `reference`; those it cannot vouch
  // for appended to `left`.
  void from(const Reference& reference, const std::vector<Spot>& spots, std::vector<Spot>& left) {
    thread_local Scratch scratch;
    Scratch& w = scratch;
    w.fit(spots.size());
    w.lanes.clear();
    w.rest.clear();
    const SeriesSkip& skip = reference.skip;
    std::vector<std::array<ScaledDouble, 2>> below;
    for (const Spot& p : spots) {
      double u, v;
      if (!s_.start_difference(reference, p, u, v)) {
        left.push_back(p);
        continue;
      }
      const double mx = skip.x.at(u, v), my = skip.y.at(u, v);
      double dx, dy;
      if (in_doubles(mx, skip.exponent, dx) && in_doubles(my, skip.exponent, dy)) {
        w.dx[w.lanes.size()] = dx;
        w.dy[w.lanes.size()] = dy;
        w.lanes.push_back(p);
      } else {
        w.rest.push_back(p);
        below.push_back({ScaledDouble(mx, skip.exponent), ScaledDouble(my, skip.exponent)});
      }
    }
    tally_.skipped += long(skip.updates) * long(w.lanes.size() + w.rest.size());
    const int count = int(w.lanes.size());
    kernels_.perturbation->perturb[size_t(choice_of<F> - 1)](
        reference.orbit, skip.updates, count, s_.residues, s_.settings.rebase,
        {w.dx.data(), w.dy.data(), w.ending.data(), w.step.data(), w.x.data(), w.y.data(),
         w.end_dx.data(), w.end_dy.data(), w.move.data()});
    w.plain.clear();
    for (int i = 0; i < count; ++i) {
      const size_t k = size_t(i);
      ended(reference, w.lanes[k], Ending(int(w.ending[k])), int(w.step[k]), w.x[k], w.y[k],
            w.end_dx[k], w.end_dy[k], w.move[k], skip.updates, left, w);
    }
    for (size_t i = 0; i < w.rest.size(); ++i)
      from_below_doubles(reference, w.rest[i], below[i], left, w);
    go_on(w);
  }

  // The pixel on its own at full precision.
  void exactly(const Spot& p) {
    BigFloat x = s_.start_x(p.col), y = s_.start_y(p.row);
    if (s_.picture.inversion) invert_exactly(x, y, *s_.turn);
    const auto end = iterate_exactly<F>(x, y, s_.picture.steps);
    put(p, color_of<F>(s_.picture, end), end.converged);
    ++tally_.exact;
  }

 private:
  void put(const Spot& p, int color, bool converged) {
    colors_[size_t(p.col - first_) * size_t(stride_) + size_t(p.row - top_)] = color;
    if (!converged) ++unconverged_[p.col - first_];
  }

  // What a pixel perturbed from update `first` ended with.
  void ended(const Reference& reference, const Spot& p, Ending ending, int step, double x, double y,
             double dx, double dy, double move, int first, std::vector<Spot>& left, Scratch& w) {
    switch (ending) {
      case Ending::doubtful:
        left.push_back(p);
        return;
      case Ending::converged:
      case Ending::ran_out:
        tally_.perturbed += step - first + (ending == Ending::converged ? 1 : 0);
        put(p, color_of<F>(s_.picture, ending == Ending::converged, step, x, y),
            ending == Ending::converged);
        return;
      case Ending::near_root: {
        tally_.perturbed += step - first;
        const size_t at = size_t(step);
        finish(p, reference.exact.x[at], dx, reference.exact.y[at], dy, step);
        return;
      }
      case Ending::rebased: {
        tally_.perturbed += step - first;
        const size_t i = w.plain.size();
        w.plain.push_back(p);
        w.x[i] = x;
        w.y[i] = y;
        w.step[i] = step;
        w.move[i] = move;
        return;
      }
    }
  }

  // A pixel whose difference after the skip lies below the doubles' range:
  // perturbed in ScaledDouble until the doubles hold it, then in doubles.
  void from_below_doubles(const Reference& reference, const Spot& p,
                          const std::array<ScaledDouble, 2>& d, std::vector<Spot>& left,
                          Scratch& w) {
    const ReferenceOrbit& orbit = reference.orbit;
    const int first = reference.skip.updates;
    PerturbedLanes<ScaledDouble> scaled = start_lanes<ScaledDouble>(d[0], d[1], true);
    int k = first;
    double dx = 0, dy = 0;
    for (; scaled.running && k < orbit.limit && k < orbit.trusted; ++k) {
      perturb_lanes<F>(orbit, k, s_.residues, s_.settings.rebase, scaled);
      if (scaled.running && in_doubles(scaled.dx.mantissa(), scaled.dx.exponent(), dx) &&
          in_doubles(scaled.dy.mantissa(), scaled.dy.exponent(), dy))
        break;
    }
    if (!scaled.running || k >= orbit.limit || k >= orbit.trusted) {
      if (scaled.running) end_perturbation(orbit, k, scaled);
      ended(reference, p, Ending(int(scaled.ending.to_double())), int(scaled.step.to_double()),
            scaled.x.to_double(), scaled.y.to_double(), scaled.dx.to_double(),
            scaled.dy.to_double(), scaled.move.to_double(), first, left, w);
      return;
    }
    PerturbedLanes<double> s = start_lanes<double>(dx, dy, true);
    s.previous_move = scaled.previous_move.to_double();
    perturb_to_end<F>(orbit, k + 1, s_.residues, s_.settings.rebase, s);
    ended(reference, p, Ending(int(s.ending)), int(s.step), s.x, s.y, s.dx, s.dy, s.move, first,
          left, w);
  }

  // The rebased pixels on in plain doubles, on the lanes.
  void go_on(Scratch& w) {
    const int count = int(w.plain.size());
    if (count == 0) return;
    std::vector<double> first(w.step.begin(), w.step.begin() + count);
    kernels_.perturbation->go_on[size_t(choice_of<F> - 1)](
        count, s_.picture.steps, s_.residues,
        {w.x.data(), w.y.data(), w.step.data(), w.move.data(), w.ending.data()});
    for (int i = 0; i < count; ++i) {
      const size_t k = size_t(i);
      const Ending ending = Ending(int(w.ending[k]));
      const int step = int(w.step[k]);
      tally_.plain += step - int(first[k]) + (ending == Ending::converged ? 1 : 0);
      if (ending == Ending::near_root)
        finish(w.plain[k], BigFloat(w.x[k]), 0.0, BigFloat(w.y[k]), 0.0, step);
      else
        put(w.plain[k], color_of<F>(s_.picture, ending == Ending::converged, step, w.x[k], w.y[k]),
            ending == Ending::converged);
    }
  }

  // The colour of a pixel near a root from its point (x + dx, y + dy) after
  // `step` updates: finished in two doubles, or at full precision where a
  // coordinate lies below their range, and in doubles again while its
  // moves shrink slowly.
  void finish(const Spot& p, const BigFloat& x, double dx, const BigFloat& y, double dy, int step) {
    const BigFloat px = x + BigFloat(dx, x.precision()), py = y + BigFloat(dy, y.precision());
    auto tiny = [](const BigFloat& v) { return !v.is_zero() && v.exponent() < -800; };
    if (tiny(px) || tiny(py))
      finished<BigFloat>(p, px, py, step);
    else
      finished<DoubleDouble>(p, px.to_expansion<2>(), py.to_expansion<2>(), step);
  }

  template <class R>
  void finished(const Spot& p, R x, R y, int step) {
    for (;;) {
      const Finish<R> finish = finish_exactly<F>(x, y, step, s_.picture.steps);
      tally_.finished += finish.step - step + (finish.ended && finish.end.converged ? 1 : 0);
      if (finish.ended) {
        put(p, color_of<F>(s_.picture, finish.end), finish.end.converged);
        return;
      }
      PlainLanes<double> plain =
          plain_lanes<double>(finish.x, finish.y, double(finish.step), finish.move, true);
      continue_to_end<F>(s_.residues, s_.picture.steps, plain);
      tally_.plain += long(plain.step) - finish.step;
      const Ending ending = Ending(int(plain.ending));
      if (ending != Ending::near_root) {
        put(p,
            color_of<F>(s_.picture, ending == Ending::converged, int(plain.step), plain.x, plain.y),
            ending == Ending::converged);
        return;
      }
      x = wide_from(plain.x, x);
      y = wide_from(plain.y, y);
      step = int(plain.step);
    }
  }

  const State& s_;
  const KernelSet& kernels_;
  const int first_, top_;
  int* const colors_;
  const int stride_;
  int* const unconverged_;  // by column from first_
  Effort& tally_;
};

// The open pixel nearest the open pixels' mean, of those not yet taken as
// a reference.
Spot nearest_mean(const std::vector<Spot>& open, const std::vector<Spot>& used) {
  double col = 0, row = 0;
  for (const Spot& p : open) {
    col += p.col;
    row += p.row;
  }
  col /= double(open.size());
  row /= double(open.size());
  auto distance = [&](const Spot& p) {
    for (const Spot& u : used)
      if (u.col == p.col && u.row == p.row) return double(INFINITY);
    return (p.col - col) * (p.col - col) + (p.row - row) * (p.row - row);
  };
  return *std::min_element(open.begin(), open.end(),
                           [&](const Spot& a, const Spot& b) { return distance(a) < distance(b); });
}

// The pixels of one tile that its first references left doubtful, in order
// of their place: from references among them while each pass leaves fewer,
// the rest at full precision.
template <class F>
void resolve_tile(const State& s, Pixels<F>& pixels, std::vector<Spot> open, Effort& tally) {
  std::vector<Spot> used, left;
  const bool glitched = s.settings.glitch_update >= 0 && s.settings.glitch_everywhere;
  for (int pass = 0; pass < most_references && !open.empty(); ++pass) {
    const Spot spot = nearest_mean(open, used);
    used.push_back(spot);
    const Reference reference = make_reference<F>(s, spot, glitched, open, 1.0);
    ++tally.references;
    left.clear();
    pixels.from(reference, open, left);
    const bool helped = left.size() < open.size();
    open.swap(left);
    if (!helped) break;
  }
  for (const Spot& p : open) pixels.exactly(p);
}

template <class F>
void compute_formula(const State& s, int first, int count, int top, int rows,
                     const KernelSet& kernels, int* colors, int stride, int* unconverged) {
  Effort tally;
  std::fill(unconverged, unconverged + count, 0);
  Pixels<F> pixels(s, kernels, first, top, colors, stride, unconverged, tally);
  // Every pixel of the rectangle from its first reference, column after
  // column; then the doubtful ones, tile by tile.
  std::array<std::vector<Spot>, quadrant_count> served;
  std::vector<Spot> open;
  for (int col = first; col < first + count; ++col)
    for (int row = top; row < top + rows; ++row) {
      const Spot p{col, row};
      const int r = s.first_of[size_t(s.picture.inversion ? int(s.quadrant_at(p)) : 0)];
      if (r < 0)
        open.push_back(p);
      else
        served[size_t(r)].push_back(p);
    }
  for (size_t r = 0; r < s.first.size(); ++r)
    if (!served[r].empty()) pixels.from(s.first[r], served[r], open);
  tally.redrawn += long(open.size());
  auto tile_of = [](const Spot& p) {
    return std::pair{p.col / PerturbedPicture::tile_side, p.row / PerturbedPicture::tile_side};
  };
  std::sort(open.begin(), open.end(), [&](const Spot& a, const Spot& b) {
    const auto ta = tile_of(a), tb = tile_of(b);
    return ta != tb ? ta < tb : std::pair{a.col, a.row} < std::pair{b.col, b.row};
  });
  for (auto begin = open.begin(); begin != open.end();) {
    const auto end = std::find_if(begin, open.end(),
                                  [&](const Spot& p) { return tile_of(p) != tile_of(*begin); });
    resolve_tile<F>(s, pixels, {begin, end}, tally);
    begin = end;
  }
  s.add(tally);
}

// The first references: one at the middle of the picture, or under the
// inversion one at the middle of each quadrant's part of it, each serving
// the pixels of that part, its series checked at their corners and the
// middles of their edges.
template <class F>
void make_first_references(State& s) {
  const Picture& picture = s.picture;
  s.residues = residues_of<F>(picture);
  struct Part {
    int col0, col1, row0, row1;  // from, to (not included)
  };
  std::vector<std::pair<Quadrant, Part>> parts;
  if (!picture.inversion) {
    parts.push_back({Quadrant::axis, {0, picture.columns, 0, picture.rows}});
  } else {
    // The signs change at most once along each axis of the picture.
    auto runs = [](const std::vector<int>& signs) {
      std::vector<std::array<int, 3>> r;  // sign, from, to
      for (int i = 0; i < int(signs.size()); ++i)
        if (r.empty() || r.back()[0] != signs[size_t(i)])
          r.push_back({signs[size_t(i)], i, i + 1});
        else
          r.back()[2] = i + 1;
      return r;
    };
    for (const auto& c : runs(s.column_signs))
      for (const auto& r : runs(s.row_signs)) {
        const Quadrant q = quadrant_of(c[0], r[0]);
        if (q != Quadrant::axis) parts.push_back({q, {c[1], c[2], r[1], r[2]}});
      }
  }
  const bool glitched = s.settings.glitch_update >= 0;
  for (const auto& [quadrant, part] : parts) {
    const int c0 = part.col0, c1 = part.col1 - 1, r0 = part.row0, r1 = part.row1 - 1;
    const int cm = (part.col0 + part.col1) / 2, rm = (part.row0 + part.row1) / 2;
    const std::vector<Spot> rim = {{c0, r0}, {c1, r0}, {c0, r1}, {c1, r1},
                                   {cm, r0}, {cm, r1}, {c0, rm}, {c1, rm}};
    // Under the inversion the start differences bend: a little more than
    // the rim's radius covers every pixel.
    const double widen = picture.inversion ? 1.001 : 1.0;
    s.first_of[size_t(picture.inversion ? int(quadrant) : 0)] = int(s.first.size());
    s.first.push_back(make_reference<F>(s, {cm, rm}, glitched, rim, widen));
    ++s.references;
  }
  if (!s.first.empty()) s.series_updates = s.first.front().skip.updates;
}

template <class F>
constexpr State::Formula formula_of() {
  return {&make_first_references<F>, &compute_formula<F>};
}

template <class... F>
constexpr std::array<State::Formula, sizeof...(F)> formulas_of(FormulaList<F...>) {
  return {formula_of<F>()...};
}

constexpr auto formulas = formulas_of(CatalogueFormulas{});

}  // namespace

PerturbedPicture::PerturbedPicture(const Picture& picture, const PerturbationSettings& settings)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  const WideWindow& window = picture.window;
  s.picture = picture;
  s.settings = settings;
  s.formula = formulas[size_t(picture.choice - 1)];
  s.bits = reference_bits(window, picture.columns, picture.rows);
  s.xcorner = BigFloat(window.xcorner, s.bits);
  s.ycorner = BigFloat(window.ycorner, s.bits);
  s.deltax = BigFloat(window.xside, s.bits) / BigFloat(double(picture.columns));
  s.deltay = BigFloat(window.yside, s.bits) / BigFloat(double(picture.rows));
  auto exponent = [](const BigFloat& v) { return v.is_zero() ? INT64_MIN / 4 : v.exponent(); };
  s.unit = std::max(exponent(s.deltax), exponent(s.deltay));
  if (s.unit == INT64_MIN / 4) s.unit = 0;
  s.step_x = ldexp(s.deltax, -s.unit).to_double();
  s.step_y = ldexp(s.deltay, -s.unit).to_double();
  if (picture.inversion) {
    for (int col = 0; col < picture.columns; ++col)
      s.column_signs.push_back(sign_of_value(s.start_x(col)));
    for (int row = 0; row < picture.rows; ++row)
      s.row_signs.push_back(sign_of_value(s.start_y(row)));
    s.turn = std::make_unique<HalfTurnConstants>(half_turn_constants(s.bits));
  }
  s.pixels = long(picture.columns) * long(picture.rows);
  s.formula.make_first(s);
}

PerturbedPicture::~PerturbedPicture() = default;

const Picture& PerturbedPicture::picture() const { return state_->picture; }

void PerturbedPicture::compute(int first, int count, int top, int rows, const KernelSet& kernels,
                               int* colors, int stride, int* unconverged) const {
  state_->formula.compute(*state_, first, count, top, rows, kernels, colors, stride, unconverged);
}

PerturbationCounts PerturbedPicture::counts() const {
  const State& s = *state_;
  PerturbationCounts c;
  c.pixels = s.pixels;
  c.skipped = s.skipped;
  c.perturbed = s.perturbed;
  c.plain = s.plain;
  c.finished = s.finished;
  c.references = s.references;
  c.series_updates = s.series_updates;
  c.redrawn = s.redrawn;
  c.exact = s.exact;
  return c;
}

int reference_bits(const WideWindow& w, int columns, int rows) {
  auto exponent = [](const BigFloat& v) { return v.is_zero() ? INT64_MIN / 4 : v.exponent(); };
  const int64_t largest =
      std::max({exponent(w.xcorner), exponent(w.xcorner + w.xside), exponent(w.ycorner),
                exponent(w.ycorner + w.yside), int64_t(0)});
  int64_t pixel = std::min(exponent(w.xside / BigFloat(double(columns))),
                           exponent(w.yside / BigFloat(double(rows))));
  pixel = std::max(pixel, largest - int64_t(BigFloat::max_precision) / 2);
  const int64_t bits = std::max<int64_t>(largest - pixel, 0) + 64;
  return int(std::max<int64_t>(128, (bits + 63) / 64 * 64));
}

std::string numbers_in_use(const Picture& picture) {
  if (picture.precision == Precision::doubles) return "doubles";
  return "perturbation at " +
         std::to_string(reference_bits(picture.window, picture.columns, picture.rows)) + " bits";
}

}  // namespace engine
