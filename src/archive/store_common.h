// What the archive's engines share: the one-frame rule's window of frames
// around the receptions being added, and small helpers of their rows. Not
// for the archive's callers, who know only archive/archive.h.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"

namespace tirvane::store {

// Records of one time handed on in the order of their frames' bytes,
// whatever the order they were kept in: two stations' logs imported either
// way round, or one archive and its copy, give the same answer. Records
// come in the order of their times; add() holds those of the time under
// way, finish() hands on the last of them.
class SameTimeOrder {
 public:
  explicit SameTimeOrder(const std::function<void(const ArchivedRecord&)>& each) : each_(each) {}
  void add(const ArchivedRecord& record, std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
    if (count_ > 0 && held_[0].record.timeMs != record.timeMs) finish();
    if (held_.size() == count_) held_.emplace_back();
    Held& h = held_[count_++];
    h.record = record;
    h.bytes.assign(head.begin(), head.end());
    h.bytes.insert(h.bytes.end(), body.begin(), body.end());
  }
  void finish() {
    if (count_ > 1) {
      order_.resize(count_);
      for (std::size_t i = 0; i < count_; ++i) order_[i] = &held_[i];
      std::stable_sort(order_.begin(), order_.end(), [](const Held* a, const Held* b) { return a->bytes < b->bytes; });
      for (const Held* h : order_) each_(h->record);
    } else if (count_ == 1) {
      each_(held_[0].record);
    }
    count_ = 0;
  }

 private:
  struct Held {
    ArchivedRecord record;
    std::vector<std::uint8_t> bytes;
  };
  const std::function<void(const ArchivedRecord&)>& each_;
  std::vector<Held> held_;  // the first count_ are in use
  std::vector<const Held*> order_;
  std::size_t count_ = 0;
};

// ", c0, c1, ..." with a prefix and suffix around each channel's column.
std::string ChannelColumns(const char* prefix, const char* suffix);

// The list "A,C" with `name` in its place ("A,B,C"); nullopt when it holds
// the name already.
std::optional<std::string> WithStation(const std::string& list, const std::string& name);
std::int64_t NowMs();
// A station's value in hundredths, as the archive keeps it.
std::optional<std::int64_t> StationHundredths(const std::optional<double>& v);
// A record's azimuth, elevation and illumination channels in hundredths:
// its frame's earliest reception's, whoever kept it first, and 0 where that
// reception gave none (as the decoder fills them).
std::array<std::int64_t, 3> StationChannels(const ArchiveReception& reception);
// Of two receptions of a record at the same time, the one whose station
// values the record takes, whichever was kept first: the one that gave more
// of them (azimuth, elevation, illumination, as bits), then the least
// azimuth, elevation and illumination. So every order of keeping gives
// one answer.
struct StationKey {
  int given = 0;                       // bits: azimuth 1, elevation 2, illumination 4
  std::array<std::int64_t, 3> values{};  // StationChannels
  bool precedes(const StationKey& other) const {
    if (given != other.given) return given > other.given;
    return values < other.values;
  }
};
StationKey StationKeyOf(const ArchiveReception& reception);
// Which station values a reception gives, as StationKey's bits.
std::uint8_t StationGiven(const ArchiveReception& reception);
// The SQL condition "the new values (given, az, el, il) precede the row's
// (station_given, c34, c35, c36)", as StationKey::precedes.
std::string StationKeyPrecedes(const std::string& given, const std::string& az, const std::string& el,
                               const std::string& il, const std::string& rowGiven);
// The start of the span of this width a time falls in.
std::int64_t SpanStart(std::int64_t timeMs, std::int64_t width);

inline std::uint64_t FrameHash(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
  return ContentHash(body, ContentHash(head));
}

// Of the frames [first, last) (those whose bytes hash alike), the one
// nearest the time within kSameFrameMs whose bytes are these (`same`);
// `crowded` when another of these bytes is within it too.
template <typename It, typename Frame, typename Same>
Frame* NearestFrame(It first, It last, Frame* (*frameOf)(It), std::int64_t timeMs, Same&& same, bool& crowded) {
  const auto apart = [&](const Frame& f) { return f.timeMs > timeMs ? f.timeMs - timeMs : timeMs - f.timeMs; };
  Frame* nearest = nullptr;
  crowded = false;
  for (auto it = first; it != last; ++it) {
    Frame& frame = *frameOf(it);
    if (apart(frame) > kSameFrameMs || !same(frame)) continue;
    if (nearest) crowded = true;
    if (!nearest || apart(frame) < apart(*nearest)) nearest = &frame;
  }
  return nearest;
}

// Frames by a 64-bit hash, many to a hash, in one flat table probed in
// line: a log's frames are mostly new, and a node-based table costs a
// cache miss or more for each one added or asked for.
template <typename V>
class HashIndex {
 public:
  void add(std::uint64_t key, V value) {
    if ((used_ + 1) * 10 > slots_.size() * 7) grow();
    std::size_t at = home(key);
    while (state_[at] == kFull) at = (at + 1) & (slots_.size() - 1);
    if (state_[at] == kEmpty) ++used_;
    slots_[at] = {key, std::move(value)};
    state_[at] = kFull;
    ++size_;
  }
  // Calls each(value) for every value added under the key.
  template <typename Each>
  void forEach(std::uint64_t key, Each&& each) const {
    if (slots_.empty()) return;
    for (std::size_t at = home(key); state_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1))
      if (state_[at] == kFull && slots_[at].key == key) each(slots_[at].value);
  }
  // Takes out one entry of the key with this value; false when none.
  bool remove(std::uint64_t key, const V& value) {
    if (slots_.empty()) return false;
    for (std::size_t at = home(key); state_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1))
      if (state_[at] == kFull && slots_[at].key == key && slots_[at].value == value) {
        state_[at] = kRemoved;
        --size_;
        return true;
      }
    return false;
  }
  // Emptied and its memory given back.
  void clear() {
    slots_ = {};
    state_ = {};
    used_ = size_ = 0;
    shift_ = kFirstShift;
  }
  std::size_t size() const { return size_; }

 private:
  enum : std::uint8_t { kEmpty, kFull, kRemoved };
  struct Slot {
    std::uint64_t key = 0;
    V value{};
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - shift_));
  }
  // Twice as large (or as large, where removed entries make the room),
  // the entries placed anew.
  void grow() {
    std::vector<Slot> slots = std::move(slots_);
    std::vector<std::uint8_t> state = std::move(state_);
    if (slots.empty() || size_ * 10 > slots.size() * 3) ++shift_;
    slots_.assign(std::size_t{1} << shift_, Slot{});
    state_.assign(slots_.size(), kEmpty);
    used_ = size_ = 0;
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (state[i] == kFull) add(slots[i].key, std::move(slots[i].value));
  }

  std::vector<Slot> slots_;
  std::vector<std::uint8_t> state_;
  std::size_t used_ = 0, size_ = 0;  // used: full or removed
  static constexpr int kFirstShift = 9;
  int shift_ = kFirstShift;  // log2 of the table's size, once grown (first to 1024)
};

// The stretches of time whose frames an engine holds in memory for the
// one-frame rule: every frame within kSameFrameMs of the receptions being
// added, loaded half an hour ahead at a time, so that a pass costs a query
// or two. What was loaded stays while the engine holds fewer than
// kMostHeld frames, so a log whose clock goes back (a station's clock that
// starts again each day) loads each stretch once, not once a lap; past
// that, the engine starts afresh.
class FrameWindow {
 public:
  static constexpr std::size_t kMostHeld = 1 << 19;
  struct Plan {
    bool restart = false;  // forget what is held, then load
    std::vector<std::pair<std::int64_t, std::int64_t>> loads;  // ranges of frame times, both ends included
  };
  // What to load so that the window covers a reception at this time, the
  // engine holding `held` frames.
  Plan cover(std::int64_t timeMs, std::size_t held);
  // A stretch known to hold no frame (found after a load, up to the next
  // frame): held as if loaded.
  void holdEmpty(std::int64_t fromMs, std::int64_t toMs);
  void clear() { loaded_.clear(); }

 private:
  std::map<std::int64_t, std::int64_t> loaded_;  // from -> to, both included; apart, not touching
};

}  // namespace tirvane::store
