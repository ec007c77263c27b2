#include "sids/sids_keeper.h"

#include <vector>

#include "decoder/frame_dispatch.h"
#include "decoder/telemetry_frame.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {

SidsKeeper::~SidsKeeper() {
  if (!station_) return;
  try {
    archive_.commitSource();
  } catch (const ArchiveError&) {
    // Every report was kept when it was answered; nothing waits here.
  }
}

SidsKeeper::Outcome SidsKeeper::keep(const SidsReport& report, std::string& why) {
  if (report.noradId != norad_) {
    why = "noradID " + std::to_string(report.noradId) + " is not this server's satellite " + std::to_string(norad_);
    return Outcome::Refused;
  }
  // The frame as the decoder takes it: a KISS type byte before the AX.25.
  std::vector<std::uint8_t> frame;
  frame.reserve(report.frame.size() + 1);
  frame.push_back(0);
  frame.insert(frame.end(), report.frame.begin(), report.frame.end());
  const FrameKind kind = ClassifyFrame(frame, false);
  if (kind == FrameKind::Other || kind == FrameKind::Timestamp) {
    why = "the frame is not Tirvane-2's";
    return Outcome::Refused;
  }
  ArchiveReception reception;
  reception.timeMs = report.timeMs;
  reception.azimuth = report.azimuth;
  reception.elevation = report.elevation;
  TelemetryRecord record;
  if (kind == FrameKind::Telemetry) {
    FileState state;
    state.currentTimestamp = UtcTimeText(static_cast<std::uint64_t>(report.timeMs)).value_or("");
    if (report.azimuth) state.stationAzimuth = *report.azimuth, state.stationGiven |= 1;
    if (report.elevation) state.stationElevation = *report.elevation, state.stationGiven |= 2;
    double lastHeading = 0;
    DecodeTelemetryFrame(frame, state, lastHeading, record);
  }
  try {
    // Each station's reports are a live source of their own.
    if (station_ != report.source) {
      if (station_) archive_.commitSource();
      station_.reset();
      archive_.beginSource({ArchiveSource::Kind::Live, report.source, "SiDS", 0, 0});
      station_ = report.source;
    }
    archive_.addFrame(kind, report.frame, reception, kind == FrameKind::Telemetry ? &record : nullptr);
    archive_.flush();
  } catch (const ArchiveError& error) {
    if (station_) {
      archive_.abandonSource();
      station_.reset();
    }
    why = std::string("the archive could not keep it: ") + error.what();
    return Outcome::ArchiveFailed;
  }
  ++kept_;
  return Outcome::Kept;
}

}  // namespace tirvane
