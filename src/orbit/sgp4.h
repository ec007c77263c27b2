// The standard orbit model for element sets: SGP4 for orbits shorter than
// 225 minutes and its deep-space form (SDP4, with the Sun's and Moon's pull
// and the resonances of 12- and 24-hour orbits) for the others, as revised
// by Vallado, Crawford, Hujsak and Kelso in 2006 ("Revisiting Spacetrack
// Report #3"), with the WGS-72 constants element sets are fitted with and
// the improved sidereal time of that revision.
//
// Positions are in the TEME frame (true equator, mean equinox of date), in
// kilometres and kilometres a second.
#pragma once

#include <string>

#include "orbit/elements.h"

namespace tirvane {

struct TemeState {
  double r[3] = {0, 0, 0};  // km
  double v[3] = {0, 0, 0};  // km/s
};

// Why the model gives no position; the numbers are the model's own.
enum class Sgp4Fault {
  None = 0,
  Eccentricity = 1,           // the mean eccentricity left 0 to 1
  MeanMotion = 2,             // the mean motion fell to zero or below
  PerturbedEccentricity = 3,  // the eccentricity with the Sun and Moon left 0 to 1
  SemiLatusRectum = 4,        // the orbit is no ellipse any more
  Decayed = 6,                // the satellite is below the Earth's surface
};

// "the satellite has decayed (SGP4 error 6)".
std::string Sgp4FaultText(Sgp4Fault fault);

class Sgp4 {
 public:
  explicit Sgp4(const ElementSet& set);

  bool deepSpace() const { return deepSpace_; }

  // The state `minutes` after the epoch (before it when negative).
  Sgp4Fault propagate(double minutes, TemeState& out) const;

  // The epoch as milliseconds since 1970 (UTC), not rounded.
  double epochUnixMs() const { return epochUnixMs_; }
  // The state at a time given as milliseconds since 1970.
  Sgp4Fault at(double unixMs, TemeState& out) const { return propagate((unixMs - epochUnixMs_) / 60000.0, out); }

 private:
  void initDeepSpace(double epoch, double eccsq, double cosio, double sinio);

  Sgp4Fault initFault_ = Sgp4Fault::None;  // at the epoch itself: no time gives a position
  bool deepSpace_ = false;
  bool simple_ = false;  // perigee below 220 km: the drag series stops early
  double epochUnixMs_ = 0;

  // The mean elements at epoch (radians, radians a minute).
  double ecco_ = 0, inclo_ = 0, nodeo_ = 0, argpo_ = 0, mo_ = 0, no_ = 0, bstar_ = 0;
  // Terms fixed at epoch.
  double aycof_ = 0, con41_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0;
  double delmo_ = 0, eta_ = 0, argpdot_ = 0, omgcof_ = 0, sinmao_ = 0, t2cof_ = 0, t3cof_ = 0;
  double t4cof_ = 0, t5cof_ = 0, x1mth2_ = 0, x7thm1_ = 0, mdot_ = 0, nodedot_ = 0, xlcof_ = 0;
  double xmcof_ = 0, nodecf_ = 0, gsto_ = 0;

  // Deep space: the Sun's and Moon's periodic terms and secular rates.
  struct Periodics {
    double e3 = 0, ee2 = 0, se2 = 0, se3 = 0, sgh2 = 0, sgh3 = 0, sgh4 = 0, sh2 = 0, sh3 = 0;
    double si2 = 0, si3 = 0, sl2 = 0, sl3 = 0, sl4 = 0, xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0;
    double xh3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0, zmol = 0, zmos = 0;
  } p_;
  int resonance_ = 0;  // 0 none, 1 a day (synchronous), 2 half a day
  double dedt_ = 0, didt_ = 0, dmdt_ = 0, dnodt_ = 0, domdt_ = 0;
  double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0;
  double d5220_ = 0, d5232_ = 0, d5421_ = 0, d5433_ = 0, del1_ = 0, del2_ = 0, del3_ = 0;
  double xfact_ = 0, xlamo_ = 0;

  void applyPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const;
  void resonate(double t, double& argpm, double& nodem, double& mm, double& nm) const;
};

// Greenwich mean sidereal time (IAU 1982) in radians, for a Julian date
// taken as UT1.
double GreenwichSiderealTime(double julianDate);

}  // namespace tirvane
