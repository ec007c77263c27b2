/*
 * Works in two passes: each frame is first matched to a station, decoded and given a source key,
 * then the decoded frames are regrouped by key and handed to the intake one source at a time. The
 * vectors decoded and sourceKeys run in step, so an index names a frame in one and its source in
 * the other. A frame that fails a check in the first pass is counted in passedOver and goes no
 * further.
 */
#include "satnogs/satnogs_keeper.h"

#include <map>

#include "orbit/observer.h"
#include "time/calendar.h"

namespace tirvane {

SatnogsKeeping KeepSatnogsFrames(Archive& archive, FrameIntake& intake, const std::vector<SatnogsFrame>& frames,
                                 const std::string& origin, const std::string& station, std::optional<int> norad) {
  SatnogsKeeping keeping;
  keeping.frames = frames.size();
  std::vector<FrameIntake::Frame> decoded;
  std::vector<std::string> sourceKeys;  // each decoded frame's source
  std::map<std::string, ArchiveSource> sources;
  for (const SatnogsFrame& f : frames) {
    const std::string name = f.callsign.empty() ? station : f.callsign;
    // A frame that names no catalog number gets through; only one naming a different number is
    // dropped, and only when norad is given.
    if ((norad && f.norad && *f.norad != *norad) || !IsStationName(name)) {
      ++keeping.passedOver;
      continue;
    }
    std::optional<FrameIntake::Frame> frame = intake.decode(name, f.ax25, f.timeMs, std::nullopt, std::nullopt);
    if (!frame) {
      ++keeping.passedOver;
      continue;
    }
    // A locator that ReadLocation cannot place is ignored, and the frame is still kept.
    if (!f.locator.empty() && ReadLocation(f.locator).location) frame->place = f.locator;
    // An observation is a pass of one station; frames of no observation
    // (sids, manual) go by the day.
    const std::string day = UtcText(static_cast<double>(f.timeMs), TimeUnit::Day, TimeRounding::Down);
    // With origin "db", observation 5678 heard by KB9JHU gives the key "db/observation
    // 5678/KB9JHU"; a sids frame without an observation gives "db/sids ", the day, then "/KB9JHU".
    // A later run finds its source by this text, so changing the format would make known frames
    // look like a new source.
    const std::string part = f.observationId ? "observation " + std::to_string(*f.observationId)
                                             : (f.appSource.empty() ? std::string("frames") : f.appSource) + " " + day;
    const std::string key = origin + "/" + part + "/" + name;
    if (!sources.count(key)) {
      std::string label = "SatNOGS";
      if (f.observationId) label += " observation " + std::to_string(*f.observationId);
      if (f.stationId) label += ", station " + std::to_string(*f.stationId);
      if (!f.appSource.empty()) label += ", " + f.appSource;
      sources[key] = {ArchiveSource::Kind::Stream, name, label, 0, 0, key};
    }
    decoded.push_back(std::move(*frame));
    sourceKeys.push_back(key);
  }
  // One source a station and observation: the intake keeps station by
  // station, so each station's frames are given source by source.
  std::map<std::string, std::vector<std::size_t>> bySource;
  // Indexes go in ascending, so each source keeps the order of the input. From here on decoded no
  // longer grows, which keeps the pointers put into batch valid.
  for (std::size_t i = 0; i < decoded.size(); ++i) bySource[sourceKeys[i]].push_back(i);
  std::string why;
  for (const auto& [key, indexes] : bySource) {
    std::vector<const FrameIntake::Frame*> batch;
    for (const std::size_t i : indexes) batch.push_back(&decoded[i]);
    const std::vector<bool> kept = intake.keep(
        archive, batch,
        [&](const std::string&) {
          return FrameIntake::Source{sources[key], archive.keptUpTo(key).value_or(0) + 1};
        },
        why);
    // A true counts as 1, so this adds up the frames the intake reports as kept.
    for (const bool k : kept) keeping.kept += k;
    if (!why.empty()) throw ArchiveError(why);
  }
  return keeping;
}

}  // namespace tirvane
