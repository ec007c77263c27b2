// Copying between archives: what one archive holds and another lacks, a
// station's SQLite file to the team's PostgreSQL database or back.
//
// Each source is copied with its origin (the archive that kept it first and
// its number there), so that a copy is known again: a log copied once is
// not copied twice, a live session copied before goes on from its last
// reception, and what came from the archive being copied to is not sent
// back. A log is copied whole or not at all; a live session in steps, so
// that an interrupted copy, run again, completes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace tirvane {

struct SyncOutcome {
  std::uint64_t sourcesCopied = 0;  // sources with anything new for TO
  std::uint64_t sourcesThere = 0;   // sources TO held whole already
  std::uint64_t receptions = 0;     // receptions sent
  std::size_t elementSets = 0;      // element sets new to TO
  std::size_t limitVersions = 0;    // versions of the limits new to TO
  std::size_t stationPlaces = 0;    // stations' places new to TO
  // Sources that could not be copied ("DK0ABC /logs/pass.kss: why"); the
  // others were copied all the same.
  std::vector<std::string> failures;
};

// Copies into `to` what it lacks of `from`; `copied` hears of each source
// that gave something ("A /logs/pass.kss: 120 telemetry records new, ...").
// A source that fails is named in the outcome and the others go on; two
// copies of one archive file (one identity) are refused, as is a failure
// of either archive as a whole (ArchiveError). What was copied stays.
SyncOutcome SyncArchives(Archive& from, Archive& to,
                         const std::function<void(const std::string&)>& copied = {});

}  // namespace tirvane
