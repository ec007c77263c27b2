/*
 * Computes a satellite's position and velocity from its mean elements with the SGP4 model,
 * deep-space part included. The constructor turns the elements into radians and minutes, works out
 * the coefficients once and, for long periods, has initDeepSpace add those for the Sun, the Moon
 * and resonance. propagate then carries the epoch's elements to a time in minutes, calling
 * resonate and applyPeriodics for deep-space orbits, solves Kepler's equation and writes
 * kilometres and kilometres a second. It changes no member, so times can be asked in whatever
 * order. A fault found at construction is returned by each later propagate.
 */
#include "orbit/sgp4.h"

#include <cmath>
#include <numbers>

namespace tirvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kTwoThirds = 2.0 / 3.0;

// WGS-72, the constants element sets are fitted with.
constexpr double kMu = 398600.8;            // km^3/s^2
constexpr double kEarthRadius = 6378.135;   // km
// About 0.0743669. With lengths in Earth radii and time in minutes, Kepler's third law reads a =
// (kXke / n)^(2/3), the form used throughout below.
const double kXke = 60.0 / std::sqrt(kEarthRadius * kEarthRadius * kEarthRadius / kMu);  // per minute
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3OverJ2 = kJ3 / kJ2;

// Deep-space constants: the Sun's and Moon's mean motions and
// eccentricities, and the Earth's rotation in radians a minute.
constexpr double kZns = 1.19459e-5, kZes = 0.01675, kZnl = 1.5835218e-4, kZel = 0.05490;
constexpr double kRptim = 4.37526908801129966e-3;

double Positive(double angle) {
  // fmod keeps the sign of its argument, so a negative rest is lifted by one turn into 0 to 2 pi.
  angle = std::fmod(angle, kTwoPi);
  return angle < 0 ? angle + kTwoPi : angle;
}

// Days from 1949 December 31 0 h (the model's day 0) to a set's epoch. The
// epoch passes through a Julian date held in one double, as in the model's
// reference program: the published states of orbits as eccentric as 0.97
// depend on that rounding at the millimetre.
double EpochDays1950(const ElementSet& set) {
  const int year = set.epochYear;
  // The general calendar formula with the month fixed at January, which is where 10 / 12 and 275 /
  // 9 come from. For 2000 it gives 734000 - 3500 + 30 + 1 + 1721013.5 = 2451544.5.
  const double januaryFirst =
      367.0 * year - std::floor(7 * (year + std::floor(10 / 12.0)) * 0.25) + std::floor(275 / 9.0) + 1 + 1721013.5;
  const double julianDate = januaryFirst + (set.epochDay - 1);
  return julianDate - 2433281.5;
}

}  // namespace

double GreenwichSiderealTime(double julianDate) {
  const double t = (julianDate - 2451545.0) / 36525.0;
  const double seconds =
      -6.2e-6 * t * t * t + 0.093104 * t * t + (876600.0 * 3600 + 8640184.812866) * t + 67310.54841;
  // The sum is in seconds of time, 240 of which make a degree: at t = 0 the 67310.54841 s are
  // about 280.46 degrees.
  return Positive(seconds * kDeg / 240.0);
}

std::string Sgp4FaultText(Sgp4Fault fault) {
  const std::string code = " (SGP4 error " + std::to_string(static_cast<int>(fault)) + ")";
  switch (fault) {
    case Sgp4Fault::None: return "no fault";
    case Sgp4Fault::Eccentricity: return "the orbit's eccentricity left the range 0 to 1" + code;
    case Sgp4Fault::MeanMotion: return "the orbit's mean motion fell to zero" + code;
    case Sgp4Fault::PerturbedEccentricity:
      return "the orbit's eccentricity with the Sun's and Moon's pull left the range 0 to 1" + code;
    case Sgp4Fault::SemiLatusRectum: return "the orbit is no ellipse any more" + code;
    case Sgp4Fault::Decayed: return "the satellite has decayed" + code;
  }
  return "unknown fault" + code;
}

Sgp4::Sgp4(const ElementSet& set) {
  const double minutesPerDay = 1440.0;
  const double revPerDayToRadPerMin = kTwoPi / minutesPerDay;
  ecco_ = set.eccentricity;
  inclo_ = set.inclinationDeg * kDeg;
  nodeo_ = set.raanDeg * kDeg;
  argpo_ = set.argumentOfPerigeeDeg * kDeg;
  mo_ = set.meanAnomalyDeg * kDeg;
  bstar_ = set.bstar;
  const double epoch = EpochDays1950(set);
  // Day 0 of the model is 1949-12-31 0 h; 1970-01-01 0 h is its day 7306.
  epochUnixMs_ = (epoch - 7306.0) * 86'400'000.0;

  const double noKozai = set.meanMotion * revPerDayToRadPerMin;
  // Written as negated comparisons so that a NaN fails them too. The early return leaves the
  // coefficients uncomputed, which is why propagate looks at the fault before anything else.
  if (!(noKozai > 0) || !(ecco_ >= 0 && ecco_ < 1)) {
    initFault_ = noKozai > 0 ? Sgp4Fault::Eccentricity : Sgp4Fault::MeanMotion;
    return;
  }

  // The mean motion and semi-major axis without Kozai's convention.
  const double eccsq = ecco_ * ecco_;
  const double omeosq = 1 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(inclo_);
  const double cosio2 = cosio * cosio;
  // ak is the semi-major axis the published mean motion would give by itself, and adel the same
  // corrected for J2. The correction is then taken again from adel to give the mean motion the
  // model works with.
  const double ak = std::pow(kXke / noKozai, kTwoThirds);
  const double d1 = 0.75 * kJ2 * (3 * cosio2 - 1) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
  del = d1 / (adel * adel);
  no_ = noKozai / (1 + del);
  const double ao = std::pow(kXke / no_, kTwoThirds);
  const double sinio = std::sin(inclo_);
  const double po = ao * omeosq;
  const double con42 = 1 - 5 * cosio2;
  // This comes to 3 * cosio2 - 1.
  con41_ = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1 - ecco_);
  // Adding back what EpochDays1950 took off gives the Julian date again.
  gsto_ = GreenwichSiderealTime(epoch + 2433281.5);

  // A perigee under 220 km gets the shorter drag formulae, without the higher powers of time.
  simple_ = rp < 220 / kEarthRadius + 1;
  // The atmosphere's density function, moved down for low perigees.
  double sfour = 78 / kEarthRadius + 1;
  double qzms24 = std::pow((120 - 78) / kEarthRadius, 4);
  const double perigee = (rp - 1) * kEarthRadius;
  if (perigee < 156) {
    // At a perigee of 140 km the height is 140 - 78 = 62 km, and below 98 km it is held at 20. It
    // must stay in kilometres until qzms24 has been taken from it, and only then becomes a
    // distance from the centre in Earth radii.
    sfour = perigee < 98 ? 20 : perigee - 78;
    qzms24 = std::pow((120 - sfour) / kEarthRadius, 4);
    sfour = sfour / kEarthRadius + 1;
  }
  const double pinvsq = 1 / posq;
  const double tsi = 1 / (ao - sfour);
  eta_ = ao * ecco_ * tsi;
  const double etasq = eta_ * eta_;
  const double eeta = ecco_ * eta_;
  // The absolute value keeps the base of the power 3.5 from being negative, which would give a
  // NaN.
  const double psisq = std::fabs(1 - etasq);
  const double coef = qzms24 * std::pow(tsi, 4);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double cc2 = coef1 * no_ *
                     (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                      0.375 * kJ2 * tsi / psisq * con41_ * (8 + 3 * etasq * (8 + etasq)));
  cc1_ = bstar_ * cc2;
  double cc3 = 0;
  // The term divides by the eccentricity, so for nearly circular orbits it is left at 0; xmcof_
  // below has the same limit.
  if (ecco_ > 1.0e-4) cc3 = -2 * coef * tsi * kJ3OverJ2 * no_ * sinio / ecco_;
  x1mth2_ = 1 - cosio2;
  cc4_ = 2 * no_ * coef1 * ao * omeosq *
         (eta_ * (2 + 0.5 * etasq) + ecco_ * (0.5 + 2 * etasq) -
          kJ2 * tsi / (ao * psisq) *
              (-3 * con41_ * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * x1mth2_ * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * argpo_)));
  cc5_ = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * kJ2 * pinvsq * no_;
  const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
  const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * no_;
  mdot_ = no_ + 0.5 * temp1 * rteosq * con41_ + 0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
  // con42 is 1 - 5 cos^2 of the inclination, which is zero near 63.4 degrees: there the leading
  // part of the perigee's drift vanishes.
  argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
             temp3 * (3 - 36 * cosio2 + 49 * cosio4);
  // The minus sign makes the node move west for inclinations below 90 degrees and east above.
  const double xhdot1 = -temp1 * cosio;
  nodedot_ = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
  omgcof_ = bstar_ * cc3 * std::cos(argpo_);
  xmcof_ = 0;
  if (ecco_ > 1.0e-4) xmcof_ = -kTwoThirds * coef * bstar_ / eeta;
  nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
  t2cof_ = 1.5 * cc1_;
  // At 180 degrees of inclination 1 + cosio is zero, so a tiny number stands in for the divisor.
  const double nearPolar = std::fabs(cosio + 1) > 1.5e-12 ? 1 + cosio : 1.5e-12;
  xlcof_ = -0.25 * kJ3OverJ2 * sinio * (3 + 5 * cosio) / nearPolar;
  aycof_ = -0.5 * kJ3OverJ2 * sinio;
  // The value at epoch of a term propagate forms for each time and takes this off again, so that
  // the correction starts from zero; sinmao_ serves the same way.
  const double delmotemp = 1 + eta_ * std::cos(mo_);
  delmo_ = delmotemp * delmotemp * delmotemp;
  sinmao_ = std::sin(mo_);
  x7thm1_ = 7 * cosio2 - 1;

  // 225 minutes are 6.4 revolutions a day. Deep-space orbits also take the shorter drag formulae,
  // whatever their perigee.
  if (kTwoPi / no_ >= 225) {
    deepSpace_ = true;
    simple_ = true;
    initDeepSpace(epoch, eccsq, cosio, sinio);
  }
  // propagate reads these coefficients under the same condition, so the two tests have to stay
  // alike.
  if (!simple_) {
    const double cc1sq = cc1_ * cc1_;
    d2_ = 4 * ao * tsi * cc1sq;
    const double temp = d2_ * tsi * cc1_ / 3;
    d3_ = (17 * ao + sfour) * temp;
    d4_ = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * cc1_;
    t3cof_ = d2_ + 2 * cc1sq;
    t4cof_ = 0.25 * (3 * d3_ + cc1_ * (12 * d2_ + 10 * cc1sq));
    t5cof_ = 0.2 * (3 * d4_ + 12 * cc1_ * d3_ + 6 * d2_ * d2_ + 15 * cc1sq * (2 * d2_ + cc1sq));
  }

  TemeState atEpoch;
  // This call reads the coefficients set above, so it has to stay last. The state itself is
  // dropped and only the fault is kept.
  initFault_ = propagate(0, atEpoch);
}

// Fills p_, the secular rates and, for resonant orbits, the resonance coefficients. It reads no_,
// gsto_, mdot_, argpdot_ and nodedot_ as members, so the constructor must have set them before the
// call.
void Sgp4::initDeepSpace(double epoch, double eccsq, double cosio, double sinio) {
  // The Sun's and the Moon's geometry at epoch (the model's "dscom").
  constexpr double c1ss = 2.9864797e-6, c1l = 4.7968065e-7;
  constexpr double zsinis = 0.39785416, zcosis = 0.91744867;
  constexpr double zcosgs = 0.1945905, zsings = -0.98088458;
  const double nm = no_;
  const double em = ecco_;
  const double snodm = std::sin(nodeo_), cnodm = std::cos(nodeo_);
  const double sinomm = std::sin(argpo_), cosomm = std::cos(argpo_);
  const double sinim = sinio, cosim = cosio;
  const double emsq = em * em;
  const double betasq = 1 - emsq;
  const double rtemsq = std::sqrt(betasq);
  const double day = epoch + 18261.5;  // days from 1900 January 0.5
  // The node of the Moon's orbit on the ecliptic. It runs backwards by 9.2422029e-4 radians a day,
  // a full turn in about 18.6 years.
  const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
  // The cosine of the Moon's inclination to the equator stays between about 0.878 and 0.949, that
  // is 28.6 to 18.3 degrees, so the sine below is never zero as a divisor.
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  // atan2 keeps the quadrant, which a plain quotient would lose.
  zx = std::atan2(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = std::cos(zx), zsingl = std::sin(zx);

  // The same terms for the Sun (first) and the Moon (second).
  struct Terms {
    double s1, s2, s3, s4, s5, s6, s7;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
  } sun{}, moon{};
  double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
  double zcosh = cnodm, zsinh = snodm, cc = c1ss;
  const double xnoi = 1 / nm;
  // The loop body is the same for both bodies. It starts with the Sun's angles and strength set
  // above, and its end loads the Moon's for the second pass, so the order of the list matters.
  for (Terms* body : {&sun, &moon}) {
    Terms& s = *body;
    const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    const double a8 = zsing * zsini;
    const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    const double a10 = zcosg * zsini;
    const double a2 = cosim * a7 + sinim * a8;
    const double a4 = cosim * a9 + sinim * a10;
    const double a5 = -sinim * a7 + cosim * a8;
    const double a6 = -sinim * a9 + cosim * a10;
    const double x1 = a1 * cosomm + a2 * sinomm;
    const double x2 = a3 * cosomm + a4 * sinomm;
    const double x3 = -a1 * sinomm + a2 * cosomm;
    const double x4 = -a3 * sinomm + a4 * cosomm;
    const double x5 = a5 * sinomm;
    const double x6 = a6 * sinomm;
    const double x7 = a5 * cosomm;
    const double x8 = a6 * cosomm;
    s.z31 = 12 * x1 * x1 - 3 * x3 * x3;
    s.z32 = 24 * x1 * x2 - 6 * x3 * x4;
    s.z33 = 12 * x2 * x2 - 3 * x4 * x4;
    s.z1 = 3 * (a1 * a1 + a2 * a2) + s.z31 * emsq;
    s.z2 = 6 * (a1 * a3 + a2 * a4) + s.z32 * emsq;
    s.z3 = 3 * (a3 * a3 + a4 * a4) + s.z33 * emsq;
    s.z11 = -6 * a1 * a5 + emsq * (-24 * x1 * x7 - 6 * x3 * x5);
    s.z12 = -6 * (a1 * a6 + a3 * a5) + emsq * (-24 * (x2 * x7 + x1 * x8) - 6 * (x3 * x6 + x4 * x5));
    s.z13 = -6 * a3 * a6 + emsq * (-24 * x2 * x8 - 6 * x4 * x6);
    s.z21 = 6 * a2 * a5 + emsq * (24 * x1 * x5 - 6 * x3 * x7);
    s.z22 = 6 * (a4 * a5 + a2 * a6) + emsq * (24 * (x2 * x5 + x1 * x6) - 6 * (x4 * x7 + x3 * x8));
    s.z23 = 6 * a4 * a6 + emsq * (24 * x2 * x6 - 6 * x4 * x8);
    // Here z1 to z3 are doubled and extended from their own first values, which the lines above
    // must have set.
    s.z1 = s.z1 + s.z1 + betasq * s.z31;
    s.z2 = s.z2 + s.z2 + betasq * s.z32;
    s.z3 = s.z3 + s.z3 + betasq * s.z33;
    s.s3 = cc * xnoi;
    s.s2 = -0.5 * s.s3 / rtemsq;
    s.s4 = s.s3 * rtemsq;
    // The factor em makes s1 vanish for a circular orbit, and with it the body's terms in the
    // eccentricity.
    s.s1 = -15 * em * s.s4;
    s.s5 = x1 * x3 + x2 * x4;
    s.s6 = x2 * x3 + x1 * x4;
    s.s7 = x2 * x4 - x1 * x3;
    // Then the Moon.
    zcosg = zcosgl;
    zsing = zsingl;
    zcosi = zcosil;
    zsini = zsinil;
    // The cosine and, below it, the sine of the satellite's node less the Moon's, by the
    // subtraction formulae.
    zcosh = zcoshl * cnodm + zsinhl * snodm;
    zsinh = snodm * zcoshl - cnodm * zsinhl;
    cc = c1l;
  }
  // The Moon's mean anomaly at epoch, and below it the Sun's, which gains 0.017201977 radians a
  // day, a turn in about 365.26 days. applyPeriodics carries both on from here.
  p_.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  p_.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
  // The last digit of a name tells its partner in applyPeriodics: 2 goes with f2, 3 with f3 and 4
  // with sinzf. The Sun's coefficients come first, the Moon's from ee2 on.
  p_.se2 = 2 * sun.s1 * sun.s6;
  p_.se3 = 2 * sun.s1 * sun.s7;
  p_.si2 = 2 * sun.s2 * sun.z12;
  p_.si3 = 2 * sun.s2 * (sun.z13 - sun.z11);
  p_.sl2 = -2 * sun.s3 * sun.z2;
  p_.sl3 = -2 * sun.s3 * (sun.z3 - sun.z1);
  p_.sl4 = -2 * sun.s3 * (-21 - 9 * emsq) * kZes;
  p_.sgh2 = 2 * sun.s4 * sun.z32;
  p_.sgh3 = 2 * sun.s4 * (sun.z33 - sun.z31);
  p_.sgh4 = -18 * sun.s4 * kZes;
  p_.sh2 = -2 * sun.s2 * sun.z22;
  p_.sh3 = -2 * sun.s2 * (sun.z23 - sun.z21);
  p_.ee2 = 2 * moon.s1 * moon.s6;
  p_.e3 = 2 * moon.s1 * moon.s7;
  p_.xi2 = 2 * moon.s2 * moon.z12;
  p_.xi3 = 2 * moon.s2 * (moon.z13 - moon.z11);
  p_.xl2 = -2 * moon.s3 * moon.z2;
  p_.xl3 = -2 * moon.s3 * (moon.z3 - moon.z1);
  p_.xl4 = -2 * moon.s3 * (-21 - 9 * emsq) * kZel;
  p_.xgh2 = 2 * moon.s4 * moon.z32;
  p_.xgh3 = 2 * moon.s4 * (moon.z33 - moon.z31);
  p_.xgh4 = -18 * moon.s4 * kZel;
  p_.xh2 = -2 * moon.s2 * moon.z22;
  p_.xh3 = -2 * moon.s2 * (moon.z23 - moon.z21);

  // Secular rates from the Sun and Moon, and the resonances ("dsinit").
  constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
  constexpr double root22 = 1.7891679e-6, root44 = 7.3636953e-9, root54 = 2.1765803e-9;
  constexpr double root32 = 3.7393792e-7, root52 = 1.1428639e-7;
  resonance_ = 0;
  // The bounds are radians a minute: 0.8 to 1.2 revolutions a day for the day-long resonance. The
  // half-day one below spans about 1.89 to 2.12 revolutions and needs an eccentricity of at least
  // 0.5.
  if (nm < 0.0052359877 && nm > 0.0034906585) resonance_ = 1;
  if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) resonance_ = 2;

  const double ses = sun.s1 * kZns * sun.s5;
  const double sis = sun.s2 * kZns * (sun.z11 + sun.z13);
  const double sls = -kZns * sun.s3 * (sun.z1 + sun.z3 - 14 - 6 * emsq);
  const double sghs = sun.s4 * kZns * (sun.z31 + sun.z33 - 6);
  double shs = -kZns * sun.s2 * (sun.z21 + sun.z23);
  const double inclm = inclo_;
  // Within 3 degrees of the equator, in either direction of travel, the node is poorly defined and
  // dividing by the sine would blow its rate up, so that part is set to 0.
  const bool nearEquatorial = inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2;
  if (nearEquatorial) shs = 0;
  if (sinim != 0) shs /= sinim;
  // What the node gains is taken off the perigee, scaled by the cosine of the inclination.
  const double sgs = sghs - cosim * shs;
  dedt_ = ses + moon.s1 * kZnl * moon.s5;
  didt_ = sis + moon.s2 * kZnl * (moon.z11 + moon.z13);
  dmdt_ = sls - kZnl * moon.s3 * (moon.z1 + moon.z3 - 14 - 6 * emsq);
  const double sghl = moon.s4 * kZnl * (moon.z31 + moon.z33 - 6);
  double shll = -kZnl * moon.s2 * (moon.z21 + moon.z23);
  if (nearEquatorial) shll = 0;
  domdt_ = sgs + sghl;
  dnodt_ = shs;
  if (sinim != 0) {
    domdt_ -= cosim / sinim * shll;
    dnodt_ += shll / sinim;
  }
  // The rates above serve all deep-space orbits; the rest is only for resonant ones.
  if (resonance_ == 0) return;

  const double theta = std::fmod(gsto_, kTwoPi);
  // One over the semi-major axis in Earth radii: for a synchronous orbit about 0.151, an axis of
  // 6.61.
  const double aonv = std::pow(nm / kXke, kTwoThirds);
  if (resonance_ == 2) {
    // Half-day orbits of high eccentricity.
    const double cosisq = cosim * cosim;
    const double e = ecco_;
    const double esq = eccsq;
    const double eoc = e * esq;
    const double g201 = -0.306 - (e - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g521, g532, g533;
    // The g values are polynomials in the eccentricity, fitted in bands, so e must be matched with
    // the band's own coefficients.
    if (e <= 0.65) {
      g211 = 3.616 - 13.2470 * e + 16.2900 * esq;
      g310 = -19.302 + 117.3900 * e - 228.4190 * esq + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * e - 214.6334 * esq + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * e - 471.0940 * esq + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * e - 1629.014 * esq + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * e - 5740.032 * esq + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * e - 508.738 * esq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * e - 2415.925 * esq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * e - 2366.899 * esq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * e - 7193.992 * esq + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * e - 24462.770 * esq + 12422.520 * eoc;
      if (e > 0.715)
        g520 = -5149.66 + 29936.92 * e - 54087.36 * esq + 31324.56 * eoc;
      else
        g520 = 1464.74 - 4664.75 * e + 3763.64 * esq;
    }
    // These three change at 0.7 and not at 0.65. With e = 0.68, g520 comes from the parabola
    // above, but g533 from the first cubic here.
    if (e < 0.7) {
      g533 = -919.22770 + 4988.6100 * e - 9064.7700 * esq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * e - 8491.4146 * esq + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * e - 8624.7700 * esq + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * e - 229838.20 * esq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * e - 309468.16 * esq + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * e - 242699.48 * esq + 115605.82 * eoc;
    }
    const double sini2 = sinim * sinim;
    const double f220 = 0.75 * (1 + 2 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1 - 2 * cosim - 3 * cosisq);
    const double f322 = -1.875 * sinim * (1 + 2 * cosim - 3 * cosisq);
    const double f441 = 35 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 =
        9.84375 * sinim * (sini2 * (1 - 2 * cosim - 5 * cosisq) + 0.33333333 * (-2 + 4 * cosim + 6 * cosisq));
    const double f523 =
        sinim * (4.92187512 * sini2 * (-2 - 4 * cosim + 10 * cosisq) + 6.56250012 * (1 + 2 * cosim - 3 * cosisq));
    const double f542 = 29.53125 * sinim * (2 - 8 * cosim + cosisq * (-12 + 8 * cosim + 10 * cosisq));
    const double f543 = 29.53125 * sinim * (-2 - 8 * cosim + cosisq * (12 + 8 * cosim - 10 * cosisq));
    const double xno2 = nm * nm;
    const double ainv2 = aonv * aonv;
    // t1 takes one more factor aonv before each new degree, so the d values fall with the second
    // to the fifth power of the axis. Moving a multiplication shifts the groups after it.
    double t1 = 3 * xno2 * ainv2;
    double t = t1 * root22;
    d2201_ = t * f220 * g201;
    d2211_ = t * f221 * g211;
    t1 *= aonv;
    t = t1 * root32;
    d3210_ = t * f321 * g310;
    d3222_ = t * f322 * g322;
    t1 *= aonv;
    t = 2 * t1 * root44;
    d4410_ = t * f441 * g410;
    d4422_ = t * f442 * g422;
    t1 *= aonv;
    t = t1 * root52;
    d5220_ = t * f522 * g520;
    d5232_ = t * f523 * g532;
    t = 2 * t1 * root54;
    d5421_ = t * f542 * g521;
    d5433_ = t * f543 * g533;
    // The resonance angle at epoch: mean anomaly plus twice the node less twice the sidereal
    // angle. resonate undoes just this sum at the end.
    xlamo_ = std::fmod(mo_ + nodeo_ + nodeo_ - theta - theta, kTwoPi);
    // The rate of that angle without the mean motion, which resonate adds in its current value.
    xfact_ = mdot_ + dmdt_ + 2 * (nodedot_ + dnodt_ - kRptim) - no_;
  } else {
    // Day-long (synchronous) orbits.
    const double g200 = 1 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1 + 2 * emsq;
    const double g300 = 1 + emsq * (-6 + 6.60937 * emsq);
    const double f220 = 0.75 * (1 + cosim) * (1 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1 + 3 * cosim) - 0.75 * (1 + cosim);
    double f330 = 1 + cosim;
    f330 = 1.875 * f330 * f330 * f330;
    const double base = 3 * nm * nm * aonv * aonv;
    del2_ = 2 * base * f220 * g200 * q22;
    // del3_ and del1_ have one factor aonv more than del2_, as they belong to the third degree of
    // the field and it to the second.
    del3_ = 3 * base * f330 * g300 * q33 * aonv;
    del1_ = base * f311 * g310 * q31 * aonv;
    // Here the angle is the satellite's mean longitude over the turning Earth. For a synchronous
    // orbit xfact_ nearly cancels the mean motion, so it creeps.
    xlamo_ = std::fmod(mo_ + nodeo_ + argpo_ - theta, kTwoPi);
    const double xpidot = argpdot_ + nodedot_;
    xfact_ = mdot_ + xpidot - kRptim + dmdt_ + domdt_ + dnodt_ - no_;
  }
}

// The Sun's and Moon's periodic terms at `t` minutes ("dpper"), with
// Lyddane's form for low inclinations.
void Sgp4::applyPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const {
  // zf is the body's true anomaly to first order in its eccentricity. f2 and f3 equal -cos(2 zf) /
  // 4 and -sin(2 zf) / 4.
  const auto terms = [](double zm, double e, double& f2, double& f3, double& sinzf) {
    const double zf = zm + 2 * e * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
  };
  double f2, f3, sinzf;
  terms(p_.zmos + kZns * t, kZes, f2, f3, sinzf);
  const double ses = p_.se2 * f2 + p_.se3 * f3;
  const double sis = p_.si2 * f2 + p_.si3 * f3;
  const double sls = p_.sl2 * f2 + p_.sl3 * f3 + p_.sl4 * sinzf;
  const double sghs = p_.sgh2 * f2 + p_.sgh3 * f3 + p_.sgh4 * sinzf;
  const double shs = p_.sh2 * f2 + p_.sh3 * f3;
  // The call overwrites f2, f3 and sinzf, so the Sun's sums have to be formed before it.
  terms(p_.zmol + kZnl * t, kZel, f2, f3, sinzf);
  const double sel = p_.ee2 * f2 + p_.e3 * f3;
  const double sil = p_.xi2 * f2 + p_.xi3 * f3;
  const double sll = p_.xl2 * f2 + p_.xl3 * f3 + p_.xl4 * sinzf;
  const double sghl = p_.xgh2 * f2 + p_.xgh3 * f3 + p_.xgh4 * sinzf;
  const double shll = p_.xh2 * f2 + p_.xh3 * f3;
  // The terms at epoch are zero in this revision, so nothing is taken off.
  const double pe = ses + sel;
  const double pinc = sis + sil;
  const double pl = sls + sll;
  double pgh = sghs + sghl;
  double ph = shs + shll;

  inclp += pinc;
  ep += pe;
  // Sine and cosine are those of the inclination already changed, and the choice of form below
  // goes by it as well.
  const double sinip = std::sin(inclp), cosip = std::cos(inclp);
  // 0.2 radians are about 11.5 degrees. Above that, dividing by the sine of the inclination does
  // no harm.
  if (inclp >= 0.2) {
    ph /= sinip;
    pgh -= cosip * ph;
    argpp += pgh;
    nodep += ph;
    mp += pl;
  } else {
    const double sinop = std::sin(nodep), cosop = std::cos(nodep);
    // For low inclinations the node is changed through sin i sin(node) and sin i cos(node), which
    // stay smooth where the node itself loses its meaning.
    double alfdp = sinip * sinop;
    double betdp = sinip * cosop;
    const double dalf = ph * cosop + pinc * cosip * sinop;
    const double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp += dalf;
    betdp += dbet;
    nodep = std::fmod(nodep, kTwoPi);
    // xls holds mean anomaly, perigee and the node's share in one sum. Perigee is later what
    // remains of it once the new anomaly and node are taken off, so shifts of the node do not move
    // the satellite along its orbit.
    double xls = mp + argpp + cosip * nodep;
    const double dls = pl + pgh - pinc * nodep * sinip;
    xls += dls;
    const double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    // atan2 answers within half a turn of zero, so a whole turn is added or taken to stay near the
    // old node: 6.2 before and -0.05 after gives about 6.233.
    if (std::fabs(xnoh - nodep) > kPi) nodep += nodep < xnoh ? kTwoPi : -kTwoPi;
    mp += pl;
    argpp = xls - mp - cosip * nodep;
  }
}

// The secular Sun and Moon terms and the resonance, integrated from epoch
// in steps of 720 minutes ("dspace").
void Sgp4::resonate(double t, double& argpm, double& nodem, double& mm, double& nm) const {
  constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
  constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898;
  constexpr double stepp = 720.0, step2 = 259200.0;
  // These three apply to each deep-space orbit. They must precede the end of this function, which
  // takes nodem and argpm as changed here.
  argpm += domdt_ * t;
  nodem += dnodt_ * t;
  mm += dmdt_ * t;
  if (resonance_ == 0) return;

  const double theta = std::fmod(gsto_ + t * kRptim, kTwoPi);
  // The integration starts at epoch each time: its steps fall on the same
  // instants however it is asked, so the result does not depend on what was
  // asked before.
  double atime = 0, xni = no_, xli = xlamo_;
  // Times before the epoch are reached by steps backwards.
  const double delt = t > 0 ? stepp : -stepp;
  double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
  for (;;) {
    if (resonance_ != 2) {
      xndt = del1_ * std::sin(xli - fasx2) + del2_ * std::sin(2 * (xli - fasx4)) + del3_ * std::sin(3 * (xli - fasx6));
      xldot = xni + xfact_;
      xnddt = del1_ * std::cos(xli - fasx2) + 2 * del2_ * std::cos(2 * (xli - fasx4)) +
              3 * del3_ * std::cos(3 * (xli - fasx6));
      // The derivative above is by the angle; times the angle's rate it becomes one by time.
      xnddt *= xldot;
    } else {
      // The perigee is taken at the step's own time, not at t.
      const double xomi = argpo_ + argpdot_ * atime;
      const double x2omi = xomi + xomi;
      const double x2li = xli + xli;
      xndt = d2201_ * std::sin(x2omi + xli - g22) + d2211_ * std::sin(xli - g22) +
             d3210_ * std::sin(xomi + xli - g32) + d3222_ * std::sin(-xomi + xli - g32) +
             d4410_ * std::sin(x2omi + x2li - g44) + d4422_ * std::sin(x2li - g44) +
             d5220_ * std::sin(xomi + xli - g52) + d5232_ * std::sin(-xomi + xli - g52) +
             d5421_ * std::sin(xomi + x2li - g54) + d5433_ * std::sin(-xomi + x2li - g54);
      xldot = xni + xfact_;
      xnddt = d2201_ * std::cos(x2omi + xli - g22) + d2211_ * std::cos(xli - g22) +
              d3210_ * std::cos(xomi + xli - g32) + d3222_ * std::cos(-xomi + xli - g32) +
              d5220_ * std::cos(xomi + xli - g52) + d5232_ * std::cos(-xomi + xli - g52) +
              2 * (d4410_ * std::cos(x2omi + x2li - g44) + d4422_ * std::cos(x2li - g44) +
                   d5421_ * std::cos(xomi + x2li - g54) + d5433_ * std::cos(-xomi + x2li - g54));
      xnddt *= xldot;
    }
    // The derivatives are formed before this test, so the rest of the way has them at its starting
    // point. For t = 2000 the steps reach 720 and 1440 and leave ft = 560; for t = -1000 one step
    // leaves -280.
    if (std::fabs(t - atime) < stepp) {
      ft = t - atime;
      break;
    }
    // step2 is half the square of 720, the factor of the second-order term, and is the same for
    // both directions.
    xli = xli + xldot * delt + xndt * step2;
    xni = xni + xndt * delt + xnddt * step2;
    atime += delt;
  }
  // The same series over the part of a step that is left.
  nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
  // The mean anomaly is solved out of the resonance angle by reversing the sums that made xlamo_,
  // with the sidereal angle now taken at t.
  if (resonance_ != 1)
    mm = xl - 2 * nodem + 2 * theta;
  else
    mm = xl - nodem - argpm + theta;
}

// `out` is written only after the last check, so on a fault it keeps what it held.
Sgp4Fault Sgp4::propagate(double t, TemeState& out) const {
  if (initFault_ != Sgp4Fault::None) return initFault_;
  // One unit of the model's velocity in kilometres a second, about 7.905.
  const double vkmpersec = kEarthRadius * kXke / 60.0;

  // Secular gravity and drag.
  const double xmdf = mo_ + mdot_ * t;
  const double argpdf = argpo_ + argpdot_ * t;
  const double nodedf = nodeo_ + nodedot_ * t;
  double argpm = argpdf;
  double mm = xmdf;
  const double t2 = t * t;
  double nodem = nodedf + nodecf_ * t2;
  // tempa scales the square root of the semi-major axis, tempe is taken off the eccentricity, and
  // templ is added to the mean longitude in units of no_.
  double tempa = 1 - cc1_ * t;
  double tempe = bstar_ * cc4_ * t;
  double templ = t2cof_ * t2;
  if (!simple_) {
    const double delomg = omgcof_ * t;
    const double delmtemp = 1 + eta_ * std::cos(xmdf);
    const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
    const double temp = delomg + delm;
    // What the mean anomaly gains the perigee loses, so their sum is unchanged.
    mm = xmdf + temp;
    argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
    tempe = tempe + bstar_ * cc5_ * (std::sin(mm) - sinmao_);
    templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
  }
  double nm = no_;
  double em = ecco_;
  double inclm = inclo_;
  if (deepSpace_) {
    em += dedt_ * t;
    inclm += didt_ * t;
    // The resonance may change nm as well, so this has to run before the semi-major axis is
    // derived from it.
    resonate(t, argpm, nodem, mm, nm);
  }
  // This guards the division by nm in the power below.
  if (nm <= 0) return Sgp4Fault::MeanMotion;
  // Drag has taken the whole semi-major axis: the satellite came down
  // before this time. Past this point the polynomial rises again and would
  // give an orbit of any size, so it is told as decayed, as it stays.
  if (tempa <= 0) return Sgp4Fault::Decayed;
  const double am = std::pow(kXke / nm, kTwoThirds) * tempa * tempa;
  // The mean motion follows from the axis after drag, so the two agree again.
  nm = kXke / std::pow(am, 1.5);
  em -= tempe;
  if (em >= 1 || em < -0.001) return Sgp4Fault::Eccentricity;
  // Drag can carry a nearly round orbit slightly below zero. Down to -0.001 that is accepted and
  // held at a tiny positive value.
  if (em < 1.0e-6) em = 1.0e-6;
  mm += no_ * templ;
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, kTwoPi);
  argpm = std::fmod(argpm, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  // The angles are reduced one by one, so the anomaly is taken anew from the reduced sum to keep
  // the three consistent within a turn.
  mm = std::fmod(xlm - argpm - nodem, kTwoPi);

  // Long-period terms.
  double ep = em, xincp = inclm, argpp = argpm, nodep = nodem, mp = mm;
  double sinip = std::sin(inclm), cosip = std::cos(inclm);
  double aycof = aycof_, xlcof = xlcof_, con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
  if (deepSpace_) {
    applyPeriodics(t, ep, xincp, nodep, argpp, mp);
    // A plane tilted by a negative angle is the same plane with its node half a turn on, so the
    // perigee goes back by half a turn.
    if (xincp < 0) {
      xincp = -xincp;
      nodep += kPi;
      argpp -= kPi;
    }
    if (ep < 0 || ep > 1) return Sgp4Fault::PerturbedEccentricity;
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
    // The members hold these for the inclination at epoch. The Sun and Moon have changed it, so
    // local copies are worked out again and the members stay as they were.
    aycof = -0.5 * kJ3OverJ2 * sinip;
    const double nearPolar = std::fabs(cosip + 1) > 1.5e-12 ? 1 + cosip : 1.5e-12;
    xlcof = -0.25 * kJ3OverJ2 * sinip * (3 + 5 * cosip) / nearPolar;
    const double cosisq = cosip * cosip;
    con41 = 3 * cosisq - 1;
    x1mth2 = 1 - cosisq;
    x7thm1 = 7 * cosisq - 1;
  }
  // The eccentricity is carried on as two components, e cos(perigee) and e sin(perigee), which
  // stay well defined when the orbit is round.
  const double axnl = ep * std::cos(argpp);
  double temp = 1 / (am * (1 - ep * ep));
  const double aynl = ep * std::sin(argpp) + temp * aycof;
  const double xl = mp + argpp + nodep + temp * xlcof * axnl;

  // Kepler's equation.
  const double u = std::fmod(xl - nodep, kTwoPi);
  // The large first value of tem5 only lets the loop start.
  double eo1 = u, tem5 = 9999.9, sineo1 = 0, coseo1 = 0;
  // Newton's method, with ten rounds at most; after the tenth the last value is used as it is.
  for (int k = 1; std::fabs(tem5) >= 1.0e-12 && k <= 10; ++k) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    // tem5 is first the slope and then, on the next line, the step.
    tem5 = 1 - coseo1 * axnl - sineo1 * aynl;
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
    // A step is held to 0.95 radians so that very eccentric orbits do not throw the search far
    // off.
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0 ? 0.95 : -0.95;
    eo1 += tem5;
  }

  // Short-period terms.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1 - el2);
  // This catches a combined eccentricity above 1 before the square roots of pl and 1 - el2 below.
  if (pl < 0) return Sgp4Fault::SemiLatusRectum;
  const double rl = am * (1 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1 - el2);
  temp = esine / (1 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  // The angle from the node to the satellite, in its right quadrant.
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1 - 2 * sinu * sinu;
  temp = 1 / pl;
  const double temp1 = 0.5 * kJ2 * temp;
  const double temp2 = temp1 * temp;
  // The distance from the Earth's centre in Earth radii, with the ripple J2 causes twice a
  // revolution.
  const double mrt = rl * (1 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su -= 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
  // The rate along the radius; rvdot on the next line is the one across it. Dividing by kXke
  // brings nm into the units of the other terms.
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

  const double sinsu = std::sin(su), cossu = std::cos(su);
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi, xmy = cnod * cosi;
  // u is the unit vector from the Earth's centre to the satellite, and v the one at right angles
  // to it in the orbit's plane, in the direction of motion.
  const double ux = xmx * sinsu + cnod * cossu;
  const double uy = xmy * sinsu + snod * cossu;
  const double uz = sini * sinsu;
  const double vx = xmx * cossu - cnod * sinsu;
  const double vy = xmy * cossu - snod * sinsu;
  const double vz = sini * cossu;
  // Under one Earth radius, 6378.135 km from the centre, the satellite is told as decayed.
  if (mrt < 1) return Sgp4Fault::Decayed;
  out.r[0] = mrt * ux * kEarthRadius;
  out.r[1] = mrt * uy * kEarthRadius;
  out.r[2] = mrt * uz * kEarthRadius;
  out.v[0] = (mvt * ux + rvdot * vx) * vkmpersec;
  out.v[1] = (mvt * uy + rvdot * vy) * vkmpersec;
  out.v[2] = (mvt * uz + rvdot * vz) * vkmpersec;
  return Sgp4Fault::None;
}

}  // namespace tirvane
