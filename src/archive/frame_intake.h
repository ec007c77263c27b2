// The way in to the archive for frames that come one at a time, each with
// its reception, from stations other than ours: a SiDS report, a frame
// SatNOGS's network heard. (A log's and a live session's frames come
// through their decoder session's frame sink, ArchiveFrameSink.)
//
// A frame is decoded as it would be in a log of its station: each station
// has the decoder's state of its own (the heading of its last frame that
// had one carries to the next), then kept with its reception as one of a
// source's, station by station. The one-frame rule is the archive's, as
// for every other frame: a frame heard by several stations, whichever way
// each gave it, is one frame with a reception each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoder/frame_dispatch.h"
#include "decoder/telemetry_store.h"

namespace tirvane {

class FrameIntake {
 public:
  // A frame decoded, ready to keep.
  struct Frame {
    std::string station;
    FrameKind kind = FrameKind::Other;
    std::vector<std::uint8_t> bytes;  // AX.25, without the KISS type byte
    ArchiveReception reception;       // its time and pointing; its offset is given when kept
    TelemetryRecord record;           // telemetry's values
    std::string place;                // where the station said it was, where it did (a locator, "LAT,LON")
  };

  // The station's next frame decoded: nullopt for one that is not the
  // satellite's (another's, a station's time frame). `timeMs` is when it
  // was heard, the pointing where the station gave it.
  std::optional<Frame> decode(const std::string& station, std::vector<std::uint8_t> ax25, std::int64_t timeMs,
                              std::optional<double> azimuth, std::optional<double> elevation);

  // A station's source for a batch, and the offset of its first frame in
  // it (the frames after it numbered on).
  struct Source {
    ArchiveSource source;
    std::uint64_t firstOffset = 1;
  };
  // Keeps frames durably, station by station, in the order given: for each
  // whether it was kept. A station whose frames the archive could not keep
  // (why says why) holds up no other; a frame given again is kept once.
  // The places the kept frames' stations said are kept after them.
  std::vector<bool> keep(ArchiveWriting& archive, const std::vector<const Frame*>& frames,
                         const std::function<Source(const std::string& station)>& sourceOf, std::string& why);

  // Stations whose decoder state is held (one each). Names come from
  // strangers: past kHeldStations a new station's frames are decoded each
  // afresh (no heading carried), those held keep theirs.
  static constexpr std::size_t kHeldStations = 4096;
  std::size_t stations() const { return headings_.size(); }

 private:
  std::map<std::string, double> headings_;  // each station's last heading
};

}  // namespace tirvane
