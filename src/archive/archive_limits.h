// The archive's records judged by the channels' limits, as --check-limits
// asks: where a span of a level lies within every limit of every limited
// channel (its least and greatest values say so), none of its records can
// raise an alarm, and the span is passed over without reading them; only
// the spans that cross a limit are read down to their records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The same by the versions of the limits the archive keeps (in the order
// loaded), each record by the version loaded last before its time (a
// record before the first version by none); the stretches start again with
// each version. A version that cannot be read is told to `unread` with
// why, and the records until the next version are not judged. `worst` is
// the worst level raised.
ArchiveCheck CheckByKeptVersions(ArchiveReading& archive, const std::vector<ArchivedLimits>& versions,
                                 const TelemetryQuery& query, const AlarmWatch::AlarmSink& raise, LimitLevel& worst,
                                 const std::function<void(const ArchivedLimits&, const std::string& why)>& unread);

// The version in force at a time: the one loaded last before it, read;
// nullopt before the first, or where it cannot be read.
std::optional<Limits> KeptLimitsAt(const std::vector<ArchivedLimits>& versions, std::int64_t timeMs);

}  // namespace tirvane
