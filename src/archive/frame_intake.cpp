/*
 * Decodes single AX.25 frames that come with a station's time and angles, and stores batches of
 * them in an archive. decode() rebuilds what a log would have given the decoder and lends it a
 * heading held for each station between calls. keep() uses one transaction for each station, so an
 * archive failure costs that station's frames and not the others', and its answer has one flag for
 * each frame, in the order given.
 */
#include "archive/frame_intake.h"

#include "decoder/telemetry_frame.h"
#include "decoder/timestamp_frame.h"
#include "time/calendar.h"

namespace tirvane {

std::optional<FrameIntake::Frame> FrameIntake::decode(const std::string& station, std::vector<std::uint8_t> ax25,
                                                      std::int64_t timeMs, std::optional<double> azimuth,
                                                      std::optional<double> elevation) {
  // The frame as the decoder takes it from a log: a KISS type byte first.
  std::vector<std::uint8_t> kiss;
  kiss.reserve(ax25.size() + 1);
  // In KISS, type byte 0 means a data frame on port 0.
  kiss.push_back(0);
  kiss.insert(kiss.end(), ax25.begin(), ax25.end());
  Frame frame;
  frame.kind = ClassifyFrame(kiss, false);
  if (frame.kind == FrameKind::Other || frame.kind == FrameKind::Timestamp) return std::nullopt;
  frame.station = station;
  frame.reception.timeMs = timeMs;
  frame.reception.azimuth = azimuth;
  frame.reception.elevation = elevation;
  if (frame.kind == FrameKind::Telemetry) {
    // What a time frame of the station's log would have set before it.
    FileState state;
    // A negative time is raised to 0 here, because the cast to unsigned would turn -1 into a huge
    // number.
    state.currentTimestamp = UtcTimeText(static_cast<std::uint64_t>(std::max<std::int64_t>(timeMs, 0))).value_or("");
    if (!state.currentTimestamp.empty()) state.currentTimeMs = timeMs;
    // The same bits ReceptionOf() tests: 1 for azimuth, 2 for elevation, so both given make 3.
    if (azimuth) state.stationAzimuth = *azimuth, state.stationGiven |= 1;
    if (elevation) state.stationElevation = *elevation, state.stationGiven |= 2;
    double fresh = 0;
    const auto held = headings_.find(station);
    // Bounds the memory however many station names turn up: once kHeldStations are held, a new
    // station's frames each start from a heading of 0 that is not remembered.
    double& heading = held != headings_.end()                ? held->second
                      : headings_.size() < kHeldStations ? headings_[station]
                                                          : fresh;
    DecodeTelemetryFrame(kiss, state, heading, frame.record);
  }
  frame.bytes = std::move(ax25);
  return frame;
}

std::vector<bool> FrameIntake::keep(ArchiveWriting& archive, const std::vector<const Frame*>& frames,
                                    const std::function<Source(const std::string& station)>& sourceOf,
                                    std::string& why) {
  std::vector<bool> kept(frames.size(), false);
  // Each station's frames together, in the order they came.
  std::map<std::string, std::vector<std::size_t>> byStation;
  for (std::size_t i = 0; i < frames.size(); ++i) byStation[frames[i]->station].push_back(i);
  for (const auto& [station, mine] : byStation) {
    try {
      const Source source = sourceOf(station);
      SourceTransaction keeping(archive, source.source);
      // Offsets run on from the source's first: with firstOffset 7, three frames get 7, 8 and 9.
      std::uint64_t offset = source.firstOffset;
      for (const std::size_t i : mine) {
        const Frame& f = *frames[i];
        ArchiveReception reception = f.reception;
        reception.offset = offset++;
        archive.addFrame(f.kind, f.bytes, reception, f.kind == FrameKind::Telemetry ? &f.record : nullptr);
      }
      keeping.commit();
      // Set only after the commit, so a failure at any earlier frame leaves the station's whole
      // share marked as not kept.
      for (const std::size_t i : mine) kept[i] = true;
    } catch (const ArchiveError& error) {
      why = std::string("the archive could not keep it: ") + error.what();
    }
  }
  // Each station's place once a batch, from its earliest frame that said it.
  std::map<std::pair<std::string, std::string>, std::int64_t> places;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (kept[i] && !frames[i]->place.empty()) {
      const std::int64_t at = frames[i]->reception.timeMs.value_or(0);
      // Station and place together are the key, so a station that names two places in a batch
      // gives two entries. The same place heard at 500 and then 300 is kept with 300.
      const auto [it, fresh] = places.try_emplace({frames[i]->station, frames[i]->place}, at);
      if (!fresh) it->second = std::min(it->second, at);
    }
  if (!places.empty()) {
    std::vector<StationPlace> list;
    for (const auto& [key, since] : places) list.push_back({key.first, key.second, since});
    try {
      archive.keepStationPlaces(list);
    } catch (const ArchiveError& error) {
      // The frames are kept; the places come again with the station's next.
      why = std::string("the archive could not keep the stations' places: ") + error.what();
    }
  }
  return kept;
}

}  // namespace tirvane
