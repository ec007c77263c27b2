// Helpers for tests that decode logs built in code.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "decoder/decoder_session.h"
#include "logkit/frame_builder.h"

namespace tirvane::testing {

// Keeps every line the decoder writes, pane by pane, and the shown timestamps.
class RecordingPanes : public PaneSink {
 public:
  void appendLine(Pane pane, std::string_view line) override {
    lines[static_cast<std::size_t>(pane)].emplace_back(line);
  }
  void showTimestamp(std::string_view text) override { shownTimestamps.emplace_back(text); }

  const std::vector<std::string>& of(Pane pane) const {
    return lines[static_cast<std::size_t>(pane)];
  }

  std::array<std::vector<std::string>, 4> lines;
  std::vector<std::string> shownTimestamps;
};

// A session with recorded panes; decode() runs one File > Open of logs.
struct DecodeFixture {
  RecordingPanes panes;
  DecoderSession session{&panes};

  void decode(std::initializer_list<const logkit::LogBuilder*> logs) {
    session.beginRun();
    for (const auto* log : logs) session.decodeLogBytes(log->bytes());
  }
  void decode(const logkit::LogBuilder& log) { decode({&log}); }
  const TelemetryRecord& record(int n) const { return session.store().record(n); }
};

// The same values, no value (NaN) matching no value.
inline bool SameValues(const TelemetryRecord& a, const TelemetryRecord& b) {
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i] != b.values[i] && !(std::isnan(a.values[i]) && std::isnan(b.values[i])))
      return false;
  return a.stationGiven == b.stationGiven;
}

// 2026-12-13 00:18:34.058 UTC in milliseconds since 1970, for binary times.
inline constexpr std::uint64_t kTodayMs = 1'797'121'114'058;

// A telemetry frame from the satellite with the given raw words.
inline logkit::Ax25Frame TelemetryFrame(const logkit::TelemetryWords& words = {}) {
  return logkit::Ax25Frame{.info = logkit::TelemetryInfo(words)};
}

}  // namespace tirvane::testing
