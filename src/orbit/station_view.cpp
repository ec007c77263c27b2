/*
 * Fills the station values a record lacks from the orbit model and marks them in stationGiven, so
 * a second run passes over them.
 */
#include "orbit/station_view.h"

#include <cmath>

namespace tirvane {

std::optional<ComputedView> ComputeView(const Track& track, const TelemetryRecord& record) {
  if (!record.timeMs) return std::nullopt;
  Sighting seen;
  if (track.at(static_cast<double>(*record.timeMs), seen) != Sgp4Fault::None) return std::nullopt;
  // The set pointer leads into the track's own list, so the track must outlive the view.
  return ComputedView{seen.look.azimuthDeg, seen.look.elevationDeg, seen.sunlit ? 100.0 : 0.0, seen.set, seen.ageDays};
}

FilledViews FillComputedViews(TelemetryStore& store, const Track& track) {
  FilledViews filled;
  constexpr std::uint8_t kAll = 0b111;
  for (int n = 1; n <= store.recordCount(); ++n) {
    TelemetryRecord& record = store.record(n);
    if ((record.stationGiven & kAll) == kAll) continue;
    const auto view = ComputeView(track, record);
    if (!view) continue;
    const double values[3] = {view->azimuthDeg, view->elevationDeg, view->illumination};
    for (int k = 0; k < 3; ++k) {
      // Bit k guards channel kAzimuth + k: 0b001 keeps the azimuth and fills the other two.
      if (record.stationGiven >> k & 1u) continue;
      record.values[static_cast<std::size_t>(channel::kAzimuth + k)] = values[k];
      record.stationGiven |= static_cast<std::uint8_t>(1u << k);
    }
    ++filled.records;
    // Ages before a set's epoch are negative, so -3 days outranks 2; >= lets a first age of 0 set
    // oldestSet.
    if (std::fabs(view->ageDays) >= std::fabs(filled.oldestAgeDays)) {
      filled.oldestAgeDays = view->ageDays;
      filled.oldestSet = view->set;
    }
  }
  return filled;
}

}  // namespace tirvane
