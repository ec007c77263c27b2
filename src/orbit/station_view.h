// The station's view of the satellite (azimuth, elevation, illumination)
// computed for a telemetry record, where its log gave none.
#pragma once

#include <optional>

#include "decoder/telemetry_store.h"
#include "orbit/track.h"

namespace tirvane {

struct ComputedView {
  double azimuthDeg = 0, elevationDeg = 0;
  double illumination = 0;  // percent: 100 lit, 0 in the Earth's shadow
  const ElementSet* set = nullptr;
  double ageDays = 0;  // of the set at the record's time
};

// At the record's reception time; nothing for a record without a full
// time, or where the orbit model gives no position.
std::optional<ComputedView> ComputeView(const Track& track, const TelemetryRecord& record);

struct FilledViews {
  int records = 0;             // records that got computed values
  double oldestAgeDays = 0;    // the largest distance from a set's epoch among them
  const ElementSet* oldestSet = nullptr;
};

// Fills channels 34 to 36 of each record where its log gave none, for an
// export asked to carry computed values; logged values stay as they are.
FilledViews FillComputedViews(TelemetryStore& store, const Track& track);

}  // namespace tirvane
