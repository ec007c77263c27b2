#include "sids/sids_keeper.h"

#include <algorithm>
#include <map>

#include "decoder/telemetry_frame.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {

std::optional<SidsKeeper::Checked> SidsKeeper::check(SidsReport report, std::string& why) const {
  if (report.noradId != norad_) {
    why = "noradID " + std::to_string(report.noradId) + " is not this server's satellite " + std::to_string(norad_);
    return std::nullopt;
  }
  // The frame as the decoder takes it: a KISS type byte before the AX.25.
  std::vector<std::uint8_t> frame;
  frame.reserve(report.frame.size() + 1);
  frame.push_back(0);
  frame.insert(frame.end(), report.frame.begin(), report.frame.end());
  Checked checked;
  checked.kind = ClassifyFrame(frame, false);
  if (checked.kind == FrameKind::Other || checked.kind == FrameKind::Timestamp) {
    why = "the frame is not Tirvane-2's";
    return std::nullopt;
  }
  if (checked.kind == FrameKind::Telemetry) {
    FileState state;
    state.currentTimestamp = UtcTimeText(static_cast<std::uint64_t>(report.timeMs)).value_or("");
    if (report.azimuth) state.stationAzimuth = *report.azimuth, state.stationGiven |= 1;
    if (report.elevation) state.stationElevation = *report.elevation, state.stationGiven |= 2;
    double lastHeading = 0;
    DecodeTelemetryFrame(frame, state, lastHeading, checked.record);
  }
  checked.report = std::move(report);
  return checked;
}

bool SidsKeeper::keep(const std::vector<Checked>& batch, std::string& why) {
  // Each station's reports together, in the order they came.
  std::map<std::string, std::vector<const Checked*>> byStation;
  for (const Checked& c : batch) byStation[c.report.source].push_back(&c);
  try {
    for (const auto& [station, reports] : byStation) {
      archive_.beginSource({ArchiveSource::Kind::Live, station, "SiDS", 0, 0, {}});
      for (const Checked* c : reports) {
        ArchiveReception reception;
        reception.timeMs = c->report.timeMs;
        reception.azimuth = c->report.azimuth;
        reception.elevation = c->report.elevation;
        archive_.addFrame(c->kind, c->report.frame, reception,
                          c->kind == FrameKind::Telemetry ? &c->record : nullptr);
      }
      archive_.commitSource();
    }
  } catch (const ArchiveError& error) {
    archive_.abandonSource();
    why = std::string("the archive could not keep it: ") + error.what();
    return false;
  }
  kept_ += batch.size();
  return true;
}

}  // namespace tirvane
