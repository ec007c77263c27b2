#include "logkit/sample_log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <optional>
#include <string>

#include "logkit/sample_elements.h"
#include "orbit/elements.h"
#include "orbit/observer.h"
#include "orbit/track.h"

namespace tirvane::logkit {
namespace {

constexpr std::int64_t kFirstPassStart = 1416219825;  // 2014-11-17 10:23:45 UTC
constexpr int kPassSeconds = 600;
constexpr int kFrameSpacingSeconds = 4;
constexpr int kSecondsBetweenPasses = 97 * 60;
// The station (Berlin) the sample's passes are heard at.
constexpr Location kStation{52.52, 13.41, 34};
// The sample's day: there the element set is young and the passes are real.
constexpr std::int64_t kSampleDaySeconds = 86400;

// The sample's element set seen from the station.
const Track& SampleTrack() {
  static const Track track(ReadElementSets(kSampleElements).sets, kStation);
  return track;
}

// The station's logged pointing and illumination at a time: on the sample's
// day where the element set puts the satellite, with the few tenths of a
// degree of a rotator set right; later (long missions, whose passes are
// made up) along a made-up pass.
struct Pointing {
  double azimuth, elevation;
  int illumination;
};
Pointing PointingAt(std::int64_t t, double progress) {
  Sighting sighting;
  if (t - kFirstPassStart < kSampleDaySeconds &&
      SampleTrack().at(static_cast<double>(t) * 1000, sighting) == Sgp4Fault::None) {
    const double wobble = 0.2 * std::sin(static_cast<double>(t) / 37.0);
    return {std::fmod(sighting.look.azimuthDeg + 0.6 + wobble + 360, 360), sighting.look.elevationDeg - 0.4 + wobble,
            sighting.sunlit ? 100 : 0};
  }
  return {std::fmod(140 + 110 * progress, 360), 62 * std::sin(std::numbers::pi * progress) - 1.5,
          progress < 0.7 ? 100 : 0};
}

std::string UtcText(std::int64_t unixSeconds, int milliseconds, bool withMilliseconds) {
  using namespace std::chrono;
  const sys_seconds t{seconds{unixSeconds}};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  char buf[64];
  if (withMilliseconds)
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d.%03d UTC", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()), milliseconds);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d UTC", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
  return buf;
}

// Rounds to the nearest integer and saturates at the limits of T, so an out-of-range value doesn't
// wrap: 70000 becomes 65535 as uint16_t.
template <typename T>
T Clamp(double v) {
  const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return static_cast<T>(std::lround(std::min(hi, std::max(lo, v))));
}

// Raw word for a calibration "value = offset - raw x scale".
std::uint16_t RawFor(double value, double offset, double scale) {
  // Solved for raw: 8.15 with offset 10.11521 and scale 0.01185 gives 165.8, stored as 166. Higher
  // values give smaller words, so a dark array's 0 V is a large word, not 0.
  return Clamp<std::uint16_t>((offset - value) / scale);
}

class PassSimulator {
 public:
  PassSimulator(const SampleLogOptions& options,
                const std::function<void(std::span<const std::uint8_t>)>& sink)
      : options_(options), sink_(sink) {}

  void run() {
    for (int pass = 0; !done(); ++pass) runPass(pass);
    flush();
  }

 private:
  bool done() const {
    // Flushed bytes count too, since log_ holds just the current piece. When a byte minimum is
    // set, the telemetry count plays no part.
    if (options_.minimumBytes) return written_ + log_.size() >= options_.minimumBytes;
    return telemetry_ >= options_.telemetryFrames;
  }

  void flush() {
    // The piece is counted before log_ is emptied. The span points into log_, so the sink must use
    // or copy the bytes before it returns.
    written_ += log_.size();
    sink_(std::span<const std::uint8_t>(log_.bytes()));
    log_ = LogBuilder{};
  }

  // Stations write their time three ways: with milliseconds and the
  // satellite's position, with milliseconds alone, or with seconds and the
  // position.
  std::string timeText(std::int64_t t, double progress, int style) {
    const auto [azimuth, elevation, illumination] = PointingAt(t, progress);
    char station[64];
    std::snprintf(station, sizeof station, ";%.1f;%.1f;%d.0;13.41\xB0" "E;52.52\xB0N", azimuth,
                  elevation, illumination);
    switch (style) {
      case 0: return "RX asy: " + UtcText(t, static_cast<int>(random_() % 1000), true) + station;
      case 1: return "asy: " + UtcText(t, static_cast<int>(random_() % 1000), true);
      default: return UtcText(t, 0, false) + station;
    }
  }

  void runPass(int pass) {
    const std::int64_t start = kFirstPassStart + std::int64_t{pass} * kSecondsBetweenPasses;
    // On the sample's day every pass logs where the satellite is (the first
    // two with the same times as ever), so that its element set can be
    // compared with the log throughout.
    const bool sampleDay = start - kFirstPassStart < kSampleDaySeconds;
    const int style = sampleDay && pass % 3 == 1 ? 0 : pass % 3;
    for (int s = 0; s < kPassSeconds && !done(); s += kFrameSpacingSeconds) {
      std::int64_t t = start + s;
      if (options_.clockWrapSeconds) t = kFirstPassStart + (t - kFirstPassStart) % options_.clockWrapSeconds;
      const double progress = static_cast<double>(s) / kPassSeconds;
      if (options_.binaryTimes)
        log_.binaryTime(static_cast<std::uint64_t>(t) * 1000 + random_() % 1000);
      else
        log_.timestamp(timeText(t, progress, style));
      const unsigned pick = random_() % 100;
      if (pick < 60) telemetryFrame(t, progress);
      else if (pick < 72) beaconFrame(t);
      else if (pick < 80) payloadFrame(true);
      else if (pick < 88) payloadFrame(false);
      else otherStationFrame();
      if (log_.size() > (1 << 20)) flush();
    }
  }

  void telemetryFrame(std::int64_t t, double progress) {
    ++telemetry_;
    // The curve repeats after 5760 s and passes start 5820 s apart, so without a clock wrap each
    // pass begins 60 s further along it.
    const double orbit = 2 * std::numbers::pi * static_cast<double>(t % 5760) / 5760.0;
    const double sunlit = progress < 0.7 ? 1.0 : 0.0;
    const double noise = (static_cast<double>(random_() % 1000) - 500) / 500.0;
    // Over a long mission the seasons warm and cool the satellite and the
    // battery ages; from the third day on, so that the first passes (the
    // sample log) stay as they always were.
    const double days = static_cast<double>(t - kFirstPassStart) / 86400.0 - 2;
    const double season = days > 0 ? std::sin(2 * std::numbers::pi * days / 365.25) : 0.0;
    const double age = days > 0 ? days / 365.25 : 0.0;
    TelemetryWords w;
    w.uptime = static_cast<std::uint32_t>(t - kFirstPassStart + 734512);
    w.resetCounter = 41;
    // The test for 50 comes first, so frame 350, a multiple of both, gets mode 5.
    w.mode = static_cast<std::uint8_t>(telemetry_ % 50 == 0 ? 5 : telemetry_ % 7 == 0 ? 4 : 3);
    w.bootReason = 0x2F7C0;
    w.heapFree = 23152 + random_() % 64;
    w.sequence = static_cast<std::uint32_t>(1200 + telemetry_);
    w.antennaDeploy = 1;
    w.lowVoltageCount = 2;
    // Both battery words come from this one voltage, so they agree: 8.15 V gives raw 166 and 8150.
    const double battery = 7.9 + 0.25 * sunlit - 0.1 * progress + 0.01 * noise - 0.06 * age;
    w.rawBattery = RawFor(battery, 10.11521, 0.01185);
    w.niceBattery = Clamp<std::uint16_t>(battery * 1000);
    w.batteryCurrent = RawFor(sunlit ? 180 + 20 * noise : -210 + 5 * noise, 8380.809, 8.20101);
    w.array1Voltage = RawFor(sunlit * (21 + std::sin(orbit)), 35.01082, 0.03606);
    w.array1Plus = RawFor(sunlit * (95 + 30 * std::sin(orbit)), 691.3017, 0.54012);
    w.array1Minus = RawFor(sunlit * (88 + 30 * std::cos(orbit)), 692.3604, 0.53886);
    w.array2Voltage = RawFor(sunlit * (20.5 + std::cos(orbit)), 34.5597, 0.03538);
    w.array2Plus = RawFor(sunlit * (70 + 25 * std::cos(orbit)), 694.3171, 0.54414);
    w.array2Minus = RawFor(sunlit * (64 + 25 * std::sin(orbit)), 695.4475, 0.54869);
    w.current3v3 = RawFor(118 + 4 * noise, 4623.646, 5.43512);
    w.current5v = RawFor(42 + 3 * noise, 5262.442, 5.39879);
    w.current12v = RawFor(0, 5284.683, 5.40332);
    w.batteryTemperature = Clamp<std::int16_t>(100 * (14 + 6 * sunlit + 3 * std::sin(orbit) + 5 * season));
    w.radioTemperature = Clamp<std::int16_t>(100 * (19 + 4 * sunlit + 0.3 * noise + 4 * season));
    // 0.05 rad/s is about 2.86 degrees per second, the figure behind gyro[2], so change the two
    // together. The sun and mag words share this angle and turn in step.
    const double spin = static_cast<double>(t) * 0.05;
    w.sun[0] = Clamp<std::int16_t>(16384 * sunlit * std::cos(spin));
    w.sun[1] = Clamp<std::int16_t>(16384 * sunlit * std::sin(spin));
    w.sun[2] = Clamp<std::int16_t>(16384 * sunlit * 0.2);
    w.mag[0] = Clamp<std::int16_t>(2 * (14200 * std::cos(spin) + 40 * noise));
    w.mag[1] = Clamp<std::int16_t>(2 * (14200 * std::sin(spin) + 40 * noise));
    w.mag[2] = Clamp<std::int16_t>(2 * (-9100 * std::cos(orbit)));
    w.gyro[0] = Clamp<std::int16_t>((0.12 + 0.02 * noise) / 0.0125);
    w.gyro[1] = Clamp<std::int16_t>((-0.4 + 0.05 * noise) / 0.0125);
    w.gyro[2] = Clamp<std::int16_t>(2.86 / 0.0125);
    // Now and then the IMU reports nonsense, which the decoder must not show.
    const double imu = telemetry_ % 97 == 0 ? 400 : 12 + 8 * sunlit + 0.5 * noise + 6 * season;
    // Clamping doesn't hide the bad value: (400 - 25) / 0.14 gives 2679, well inside int16_t,
    // where a sunlit 20 gives -36.
    w.imuTemperature = Clamp<std::int16_t>((imu - 25) / 0.14);
    log_.frame(Ax25Frame{.info = TelemetryInfo(w)});
  }

  // Sent with SSID 1, where telemetry uses the default 0. The uptime formula repeats the one in
  // telemetryFrame() and must stay equal to it.
  void beaconFrame(std::int64_t t) {
    char text[128];
    std::snprintf(text, sizeof text, "M Tirvane-2 de TIRVN2 up %lld s batt %.2f V obc 18\xB0" "C %s",
                  static_cast<long long>(t - kFirstPassStart + 734512),
                  7.9 + (random_() % 40) / 100.0, random_() % 2 ? "nominal" : "mission");
    log_.frame(Ax25Frame{.sourceSsid = 1, .info = BeaconInfo(text)});
  }

  void payloadFrame(bool experiment) {
    Bytes payload(static_cast<std::size_t>(24 + random_() % 40));
    for (auto& b : payload) b = static_cast<std::uint8_t>(random_());
    log_.frame(Ax25Frame{.info = experiment ? ExperimentInfo(payload) : ImageInfo(payload)});
  }

  // Leaves telemetry_ alone, so the look-alike frames don't count towards
  // options_.telemetryFrames.
  void otherStationFrame() {
    static constexpr const char* kCalls[] = {"DK3WN", "OH2BAN", "G4DPZ", "PA0DLO"};
    const char* call = kCalls[random_() % 4];
    Ax25Frame f{.destination = "APRS", .source = call, .info = ToBytes("!5231.20N/01324.60E-")};
    // Some carry telemetry-like bytes: only the satellite's count.
    if (random_() % 3 == 0) f.info = TelemetryInfo(TelemetryWords{});
    log_.frame(f);
  }

  SampleLogOptions options_;
  // A reference, so the caller's function must outlive the simulator; WriteSampleLog() finishes
  // the run within its own call.
  const std::function<void(std::span<const std::uint8_t>)>& sink_;
  LogBuilder log_;
  std::uint64_t written_ = 0;
  int telemetry_ = 0;
  std::minstd_rand random_{20141117};
};

}  // namespace

void WriteSampleLog(const SampleLogOptions& options,
                    const std::function<void(std::span<const std::uint8_t>)>& sink) {
  PassSimulator(options, sink).run();
}

// Joins the pieces, so the whole log sits in memory; WriteSampleLog() suits very large ones
// better.
Bytes MakeSampleLog(const SampleLogOptions& options) {
  Bytes log;
  WriteSampleLog(options, [&](std::span<const std::uint8_t> piece) {
    log.insert(log.end(), piece.begin(), piece.end());
  });
  return log;
}

}  // namespace tirvane::logkit
