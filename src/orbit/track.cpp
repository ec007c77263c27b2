#include "orbit/track.h"

#include <algorithm>
#include <cmath>

namespace tirvane {

Track::Track(std::vector<ElementSet> sets, Location station) : sets_(std::move(sets)), station_(station) {
  std::stable_sort(sets_.begin(), sets_.end(),
                   [](const ElementSet& a, const ElementSet& b) { return a.epochMs() < b.epochMs(); });
  models_.reserve(sets_.size());
  for (const ElementSet& s : sets_) models_.emplace_back(s);
}

std::size_t Track::nearest(double unixMs) const {
  // The first set whose epoch is past the time, and the one before it.
  const auto after = std::partition_point(models_.begin(), models_.end(),
                                          [&](const Sgp4& m) { return m.epochUnixMs() <= unixMs; });
  std::size_t i = static_cast<std::size_t>(after - models_.begin());
  if (i == models_.size()) return i - 1;
  if (i == 0) return 0;
  return unixMs - models_[i - 1].epochUnixMs() <= models_[i].epochUnixMs() - unixMs ? i - 1 : i;
}

Sgp4Fault Track::look(double unixMs, Look& out) const {
  TemeState s;
  const Sgp4Fault fault = models_[nearest(unixMs)].at(unixMs, s);
  if (fault == Sgp4Fault::None) out = LookFrom(station_, s, unixMs);
  return fault;
}

Sgp4Fault Track::at(double unixMs, Sighting& out) const {
  const std::size_t i = nearest(unixMs);
  TemeState s;
  const Sgp4Fault fault = models_[i].at(unixMs, s);
  if (fault != Sgp4Fault::None) return fault;
  out.look = LookFrom(station_, s, unixMs);
  out.sunlit = Sunlit(s, unixMs);
  out.set = &sets_[i];
  out.ageDays = (unixMs - models_[i].epochUnixMs()) / 86'400'000.0;
  return Sgp4Fault::None;
}

namespace {

// A root of f between a and b, where f(a) and f(b) differ in sign, to
// within `tolerance` (regula falsi, Illinois' form).
template <typename F>
double Root(F&& f, double a, double fa, double b, double fb, double tolerance) {
  int side = 0;
  for (int i = 0; i < 100 && std::fabs(b - a) > tolerance; ++i) {
    double c = (a * fb - b * fa) / (fb - fa);
    // Keep the guess strictly inside, halving when it sticks to an end.
    if (!(c > std::min(a, b) && c < std::max(a, b))) c = 0.5 * (a + b);
    const double fc = f(c);
    if (fc == 0) return c;
    if ((fc > 0) == (fb > 0)) {
      b = c;
      fb = fc;
      if (side == -1) fa *= 0.5;
      side = -1;
    } else {
      a = c;
      fa = fc;
      if (side == 1) fb *= 0.5;
      side = 1;
    }
  }
  return 0.5 * (a + b);
}

struct Knot {
  double t, elevation;
  bool maximum;
};

}  // namespace

PassSearch FindPasses(const Track& track, double fromMs, double toMs, double minElevationDeg) {
  PassSearch found;
  const double period = track.periodMinutes() * 60'000.0;
  // A step well below half a revolution: each maximum and minimum of the
  // elevation falls in a step of its own.
  const double step = std::clamp(period / 30, 30'000.0, 600'000.0);
  // Far enough on either side to find the AOS and LOS of passes under way.
  const double margin = std::min(period, 86'400'000.0);
  const double start = fromMs - margin, end = toMs + margin;

  bool failed = false;
  const auto look = [&](double t) {
    Look l;
    const Sgp4Fault fault = track.look(t, l);
    if (fault != Sgp4Fault::None) {
      l.elevationDeg = -90;
      if (!failed || t < found.faultMs) {
        found.fault = fault;
        found.faultMs = t;
      }
      failed = true;
    }
    return l;
  };
  const auto rate = [&](double t) { return look(t).elevationRateDegS; };
  const auto above = [&](double t) { return look(t).elevationDeg - minElevationDeg; };

  // The elevation's turning points, each a root of its rate.
  std::vector<Knot> knots;
  double t0 = start;
  Look l0 = look(t0);
  knots.push_back({t0, l0.elevationDeg, false});
  while (t0 < end && !failed) {
    const double t1 = std::min(t0 + step, end);
    const Look l1 = look(t1);
    if (failed) break;
    const double r0 = l0.elevationRateDegS, r1 = l1.elevationRateDegS;
    if ((r0 > 0 && r1 <= 0) || (r0 < 0 && r1 >= 0)) {
      const double t = Root(rate, t0, r0, t1, r1, 1.0);
      knots.push_back({t, look(t).elevationDeg, r0 > 0});
    }
    t0 = t1;
    l0 = l1;
  }
  // The search ends where the model does.
  knots.push_back({t0, l0.elevationDeg, false});

  // Between turning points the elevation rises or falls alone: each
  // crossing of the lowest elevation is a root there.
  Pass pass;
  bool up = false;
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    const Knot& a = knots[k];
    const Knot& b = knots[k + 1];
    const double fa = a.elevation - minElevationDeg, fb = b.elevation - minElevationDeg;
    if (up && a.maximum && a.elevation > pass.maxElevationDeg) {
      pass.maxElevationDeg = a.elevation;
      pass.maxMs = a.t;
    }
    if ((fa > 0) == (fb > 0) || fa == fb) continue;
    const double t = Root(above, a.t, fa, b.t, fb, 1.0);
    if (fb > 0) {  // rising: AOS
      up = true;
      pass = Pass{};
      pass.aosMs = t;
      pass.aosAzimuthDeg = look(t).azimuthDeg;
      pass.maxElevationDeg = -90;
    } else if (up) {  // setting: LOS
      up = false;
      pass.losMs = t;
      pass.losAzimuthDeg = look(t).azimuthDeg;
      if (pass.losMs > fromMs && pass.aosMs < toMs) found.passes.push_back(pass);
    }
  }
  if (failed) std::erase_if(found.passes, [&](const Pass& p) { return p.losMs >= found.faultMs; });
  return found;
}

}  // namespace tirvane
