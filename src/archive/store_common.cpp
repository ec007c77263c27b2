/*
 * Rules shared by the archive's engines on how rows compare, how times fall into spans and which
 * stretches of frames are in memory. Station values become a key in two parts, a mask of what was
 * given and three numbers, and the key's order exists both in memory and as SQL text, so the two
 * must change together. FrameWindow keeps only time ranges, never frames: cover() answers with
 * ranges to load and already counts them as held, so the caller has to load each of them.
 */
#include "archive/store_common.h"

#include <algorithm>
#include <chrono>

namespace tirvane::store {

std::string ChannelColumns(const char* prefix, const char* suffix) {
  std::string columns;
  for (int i = 0; i < kChannelCount; ++i) columns += std::string(prefix) + "c" + std::to_string(i) + suffix;
  return columns;
}

std::optional<std::string> WithStation(const std::string& list, const std::string& name) {
  std::vector<std::string> names;
  // An empty list is skipped, as it would otherwise split into one empty name. The binary search
  // below needs the names sorted already, which inserting at its answer preserves.
  for (std::size_t start = 0; start <= list.size() && !list.empty();) {
    const auto comma = std::min(list.find(',', start), list.size());
    names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) return std::nullopt;
  names.insert(at, name);
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ",") + n;
  return joined;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::int64_t> StationHundredths(const std::optional<double>& v) {
  return v ? Hundredths(*v) : std::nullopt;
}

std::array<std::int64_t, 3> StationChannels(const ArchiveReception& reception) {
  return {StationHundredths(reception.azimuth).value_or(0), StationHundredths(reception.elevation).value_or(0),
          StationHundredths(reception.illumination).value_or(0)};
}

// The mask tells a real 0 from a value not given, which StationChannels makes alike: azimuth and
// illumination without elevation give 1 + 4 = 5.
std::uint8_t StationGiven(const ArchiveReception& reception) {
  return static_cast<std::uint8_t>((reception.azimuth ? 1 : 0) | (reception.elevation ? 2 : 0) |
                                   (reception.illumination ? 4 : 0));
}

StationKey StationKeyOf(const ArchiveReception& reception) { return {StationGiven(reception), StationChannels(reception)}; }

std::string StationKeyPrecedes(const std::string& given, const std::string& az, const std::string& el,
                               const std::string& il, const std::string& rowGiven) {
  const std::string c = "c" + std::to_string(channel::kAzimuth), d = "c" + std::to_string(channel::kElevation),
                    e = "c" + std::to_string(channel::kIllumination);
  // NULL columns count as 0, as in StationChannels; left NULL they could make the whole condition
  // NULL. `given` is pasted in twice, so a bare ? there would need two bindings.
  return "(" + given + " > " + rowGiven + " OR (" + given + " = " + rowGiven + " AND (" + az + ", " + el + ", " + il +
         ") < (coalesce(" + c + ", 0), coalesce(" + d + ", 0), coalesce(" + e + ", 0))))";
}

std::int64_t SpanStart(std::int64_t timeMs, std::int64_t width) {
  const std::int64_t q = timeMs / width;
  // Division rounds toward zero, so a negative time with a remainder goes one span lower: with
  // width 1000, -1 gives -1000 and not 0, while -1000 stays put.
  return (q - (timeMs % width < 0 ? 1 : 0)) * width;
}

FrameWindow::Plan FrameWindow::cover(std::int64_t timeMs, std::size_t held) {
  constexpr std::int64_t kAhead = 30 * 60 * 1000;
  const std::int64_t from = timeMs - kSameFrameMs, to = timeMs + kSameFrameMs;
  Plan plan;
  // Held already: the stretch that starts at or before `from` reaches `to`.
  auto at = loaded_.upper_bound(from);
  if (at != loaded_.begin() && std::prev(at)->second >= to) return plan;
  // Asked only once the time proved uncovered, so a full window goes on serving times it already
  // holds.
  if (held > kMostHeld) {
    plan.restart = true;
    loaded_.clear();
  }
  // The gaps of [from, to + kAhead] between the stretches held, loaded and
  // joined to them.
  std::int64_t lo = from, hi = to + kAhead;
  at = loaded_.upper_bound(lo);
  // A stretch ending right before `lo` is joined as well, which keeps the map's stretches from
  // touching.
  if (at != loaded_.begin() && std::prev(at)->second >= lo - 1) {
    at = std::prev(at);
    lo = at->first;
  }
  // With 0-100 and 200-300 held, and lo 50 and hi 250, lo becomes 0, the only load is 101-199, and
  // one stretch 0-300 remains.
  std::int64_t cursor = lo;
  while (at != loaded_.end() && at->first <= hi + 1) {
    if (at->first > cursor) plan.loads.emplace_back(cursor, at->first - 1);
    cursor = std::max(cursor, at->second + 1);
    hi = std::max(hi, at->second);
    at = loaded_.erase(at);
  }
  if (cursor <= hi) plan.loads.emplace_back(cursor, hi);
  loaded_[lo] = hi;
  return plan;
}

void FrameWindow::holdEmpty(std::int64_t fromMs, std::int64_t toMs) {
  if (fromMs > toMs) return;
  std::int64_t lo = fromMs, hi = toMs;
  auto at = loaded_.upper_bound(lo);
  if (at != loaded_.begin() && std::prev(at)->second >= lo - 1) {
    at = std::prev(at);
    lo = at->first;
  }
  while (at != loaded_.end() && at->first <= hi + 1) {
    hi = std::max(hi, at->second);
    at = loaded_.erase(at);
  }
  loaded_[lo] = hi;
}

}  // namespace tirvane::store
