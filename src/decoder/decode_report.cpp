/*
 * Adds decode counts together and turns them into text, either as one line or as a table with a
 * row for each count. The one-line summary gives every frame kind even at zero, then hands over to
 * PassedOverText, which names only losses that occurred. The table prints zeros as well. Nothing
 * is kept between calls.
 */
#include "decoder/decode_report.h"

#include <cstdio>

namespace tirvane {
namespace {

std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// A counter added to the struct must be added here too: the defaulted comparison picks it up by
// itself, this sum does not.
DecodeReport& DecodeReport::operator+=(const DecodeReport& o) {
  telemetry += o.telemetry;
  beacons += o.beacons;
  experiments += o.experiments;
  images += o.images;
  timeFrames += o.timeFrames;
  otherFrames += o.otherFrames;
  cutOffAtEnd += o.cutOffAtEnd;
  tooShort += o.tooShort;
  beyondStore += o.beyondStore;
  truncated += o.truncated;
  badEscapes += o.badEscapes;
  bytesOutsideFrames += o.bytesOutsideFrames;
  return *this;
}

std::string ReportSummary(std::string_view name, const DecodeReport& r) {
  std::string line(name);
  line += ": " + Count(r.telemetry, "record", "records") + ", " +
          Count(r.beacons, "beacon", "beacons") + ", " +
          Count(r.experiments, "experiment result", "experiment results") + ", " +
          Count(r.images, "image fragment", "image fragments") + ", " +
          Count(r.timeFrames, "time frame", "time frames") + ", " +
          Count(r.otherFrames, "other frame", "other frames");
  return line + "; " + PassedOverText(r);
}

std::string PassedOverText(const DecodeReport& r) {
  std::string over;
  const auto add = [&](std::uint64_t n, std::string_view one, std::string_view many) {
    // Zero counts leave no trace, so an empty text at the end means no loss: tooShort 2 and
    // badEscapes 1 give "passed over: 2 too short, 1 bad escape".
    if (n == 0) return;
    over += over.empty() ? "" : ", ";
    over += Count(n, one, many);
  };
  add(r.cutOffAtEnd, "cut off by the end", "cut off by the end");
  add(r.tooShort, "too short", "too short");
  add(r.beyondStore, "telemetry frame beyond the store", "telemetry frames beyond the store");
  add(r.truncated, "over 512 bytes", "over 512 bytes");
  add(r.badEscapes, "bad escape", "bad escapes");
  add(r.bytesOutsideFrames, "byte outside frames", "bytes outside frames");
  return over.empty() ? "nothing passed over" : "passed over: " + over;
}

std::string ReportText(std::string_view name, const DecodeReport& r) {
  std::string text(name);
  text += "\n";
  const auto row = [&](std::string_view label, std::uint64_t n) {
    char line[96];
    // The precision bounds the read, as a string_view need not end in a null. Labels are padded to
    // 50 but not cut; up to 71 characters fit beside a 20-digit count.
    std::snprintf(line, sizeof line, "  %-50.*s %10llu\n", static_cast<int>(label.size()),
                  label.data(), static_cast<unsigned long long>(n));
    text += line;
  };
  row("telemetry frames stored as records", r.telemetry);
  row("beacons", r.beacons);
  row("experiment results", r.experiments);
  row("image fragments", r.images);
  row("ground-station time frames", r.timeFrames);
  row("frames of other stations or kinds", r.otherFrames);
  // Groups can overlap: an image fragment over 512 bytes counts in both.
  text += "  passed over:\n";
  row("  frames cut off by the end", r.cutOffAtEnd);
  row("  telemetry frames too short for their layout", r.tooShort);
  row("  telemetry frames beyond the 10,000 records", r.beyondStore);
  row("  frames over 512 bytes (the rest dropped)", r.truncated);
  row("  bad escapes (FESC not followed by TFEND/TFESC)", r.badEscapes);
  row("  bytes outside frames", r.bytesOutsideFrames);
  return text;
}

}  // namespace tirvane
