#include "sids/sids_keeper.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "decoder/telemetry_frame.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {

SidsKeeper::SidsKeeper(Archive& archive, int norad) : archive_(archive), norad_(norad), run_(RandomText(8)) {
  try {
    for (const ArchivedElementSet& set : archive_.elementSets())
      if (set.catalogNumber == norad_) {
        earliestMs_ = set.epochMs;  // by epoch: the first is the earliest
        break;
      }
  } catch (const ArchiveError&) {
    // No element sets to go by: the start of 1990 stands.
  }
}

std::int64_t SidsKeeper::now() const {
  return clock_ ? clock_()
                : std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
}

std::optional<SidsKeeper::Checked> SidsKeeper::check(SidsReport report, std::string& why) const {
  if (report.noradId != norad_) {
    why = "noradID " + std::to_string(report.noradId) + " is not this server's satellite " + std::to_string(norad_);
    return std::nullopt;
  }
  constexpr std::int64_t kDayMs = 86'400'000;
  if (report.timeMs > now() + kDayMs) {
    why = "timestamp " + SidsTimestamp(report.timeMs) + " is more than a day ahead of this server's clock";
    return std::nullopt;
  }
  if (report.timeMs < earliestMs_) {
    why = "timestamp " + SidsTimestamp(report.timeMs) + " is before the satellite could be heard (" +
          SidsTimestamp(earliestMs_) + ")";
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
    if (!state.currentTimestamp.empty()) state.currentTimeMs = report.timeMs;
    if (report.azimuth) state.stationAzimuth = *report.azimuth, state.stationGiven |= 1;
    if (report.elevation) state.stationElevation = *report.elevation, state.stationGiven |= 2;
    double lastHeading = 0;
    DecodeTelemetryFrame(frame, state, lastHeading, checked.record);
  }
  checked.report = std::move(report);
  return checked;
}

std::vector<bool> SidsKeeper::keep(const std::vector<Checked>& batch, std::string& why) {
  std::vector<bool> kept(batch.size(), false);
  // Each station's reports together, in the order they came.
  std::map<std::string, std::vector<std::size_t>> byStation;
  for (std::size_t i = 0; i < batch.size(); ++i) byStation[batch[i].report.source].push_back(i);
  const std::string day = UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(now(), 0)))
                              .value_or("9999-12-31")
                              .substr(0, 10);
  for (const auto& [station, reports] : byStation) {
    DaySource& source = sources_[station];
    const std::string origin = archive_.identity() + "/sids/" + run_ + "/" + day + "/" + station;
    if (source.origin != origin) source = {origin, 1};
    try {
      SourceTransaction keeping(archive_, {ArchiveSource::Kind::Live, station, "SiDS", 0, 0, origin});
      std::uint64_t next = source.next;
      for (const std::size_t i : reports) {
        const Checked& c = batch[i];
        ArchiveReception reception;
        reception.timeMs = c.report.timeMs;
        reception.azimuth = c.report.azimuth;
        reception.elevation = c.report.elevation;
        reception.offset = next++;
        archive_.addFrame(c.kind, c.report.frame, reception, c.kind == FrameKind::Telemetry ? &c.record : nullptr);
      }
      keeping.commit();
      source.next = next;
      for (const std::size_t i : reports) kept[i] = true;
      kept_ += reports.size();
    } catch (const ArchiveError& error) {
      why = std::string("the archive could not keep it: ") + error.what();
    }
  }
  return kept;
}

}  // namespace tirvane
