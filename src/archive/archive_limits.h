// The archive's records judged by the channels' limits, as --check-limits
// asks: where a span of a level lies within every limit of every limited
// channel (its least and greatest values say so), none of its records can
// raise an alarm, and the span is passed over without reading them; only
// the spans that cross a limit are read down to their records.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/archive.h"
#include "limits/limits.h"

namespace tirvane {

struct ArchiveCheck {
  std::uint64_t records = 0;      // judged, read or passed over in spans
  std::uint64_t recordsRead = 0;  // of those, read one by one
};

// Judges the query's records in time order into `watch`, its alarms to
// `raise`. The levels hold every station's records: with a station asked
// for, every record is read. ArchiveError when the archive cannot be read.
ArchiveCheck CheckArchiveLimits(ArchiveReading& archive, const Limits& limits, const TelemetryQuery& query,
                                AlarmWatch& watch, const AlarmWatch::AlarmSink& raise);

}  // namespace tirvane
