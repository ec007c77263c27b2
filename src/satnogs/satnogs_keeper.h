// Keeps frames the SatNOGS network heard, by way of the archive's intake
// (each station decoded as its log would be, the one-frame rule the
// archive's): each observer a station (its callsign), its place the
// locator; the frames of one observation of one observer (else of one
// app_source and UTC day) one source, named after it ("SatNOGS observation
// 5678, station 42, network"), found again by its origin, so that a run
// again goes on with it and keeps nothing twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/frame_intake.h"
#include "satnogs/satnogs_frames.h"

namespace tirvane {

struct SatnogsKeeping {
  std::uint64_t frames = 0;      // given
  std::uint64_t kept = 0;        // the satellite's, kept (or found kept)
  std::uint64_t passedOver = 0;  // another satellite's, not the satellite's, no station
};

// `origin` names where they came from (the server, or the file);
// `station` is the station of frames without an observer (an export);
// frames naming another catalog number than `norad` are passed over.
// Durable when it returns; ArchiveError where the archive could not keep
// a station's frames (the others are kept).
SatnogsKeeping KeepSatnogsFrames(Archive& archive, FrameIntake& intake, const std::vector<SatnogsFrame>& frames,
                                 const std::string& origin, const std::string& station, std::optional<int> norad);

}  // namespace tirvane
