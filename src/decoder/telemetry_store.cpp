/*
 * Answers channel lookups by number or name and keeps decoded records in one block of memory set
 * aside at construction. Slots of that block are constructed from the front as needed and then
 * reused, so made_ counts live objects while count_ counts positions taken in the present run.
 * Filling goes through takeNextPosition(), which empties a slot and returns its position, and then
 * through record() at that position. first_ leaves 0 only once a rolling store is full, so until
 * then position p lies in slot p - 1.
 */
#include "decoder/telemetry_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace tirvane {

// Cuts the padding from the table's name. The index is not checked and must lie in 0 to 36; the
// view points into the table's literals, so it stays valid.
std::string_view ChannelName(ChannelIndex channel) {
  std::string_view name = ChannelTable[static_cast<std::size_t>(channel)].name;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

std::optional<ChannelIndex> ChannelNamed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  int number = 0;
  // A text counts as a number only when all of it is consumed: "12" gives channel 12 and "37"
  // gives nothing, while "3v3 Current" stops after the 3 and is looked up as a name.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc{} && end == text.data() + text.size())
    return number >= 0 && number < kChannelCount ? std::optional<ChannelIndex>(number) : std::nullopt;
  const auto same = [](std::string_view a, std::string_view b) {
    // The sizes must agree first, because std::equal reads as many characters from b as a has. The
    // casts matter since std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (ChannelIndex c = 0; c < kChannelCount; ++c)
    if (same(ChannelName(c), text)) return c;
  return std::nullopt;
}

using F = ChannelFormat;
using S = ChannelSource;

// "12v Currrent" and "Azimut" are spelled as the satellite team labels them.
const std::array<ChannelInfo, kChannelCount> ChannelTable = {{
    {"uptime             ", "", "Platform", F::UptimeText, S::Frame},
    {"reset counter      ", "", "Platform", F::WholeNumber, S::Frame},
    {"current mode       ", "", "Platform", F::ModeName, S::Frame},
    {"last boot reason   ", "", "Platform", F::BootReasonName, S::Frame},
    {"heap free          ", "", "Platform", F::WholeNumber, S::Frame},
    {"last seen sequence ", "", "CDH / Thermal", F::WholeNumber, S::Frame},
    {"Ant Deploy Stat    ", "", "CDH / Thermal", F::WholeNumber, S::Frame},
    {"low voltage count  ", "", "Power", F::TwoDecimals, S::Frame},
    {"Raw Batt Voltage   ", "V", "Power", F::TwoDecimals, S::Frame},
    {"Nice Batt Voltage  ", "V", "Power", F::TwoDecimals, S::Frame},
    {"Battery Current    ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"Array 1 Voltage    ", "V", "Power", F::TwoDecimals, S::Frame},
    {"Array 1+ Current   ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"Array 1- Current   ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"Array 2 Voltage    ", "V", "Power", F::TwoDecimals, S::Frame},
    {"Array 2+ Current   ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"Array 2- Current   ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"3v3 Current        ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"5v Current         ", "mA", "Power", F::TwoDecimals, S::Frame},
    {"12v Currrent       ", "mA", "Power", F::WholeNumber, S::Frame},
    {"Batt Temperature   ", "C", "CDH / Thermal", F::WholeNumber, S::Frame},
    {"Radio Temperature  ", "C", "CDH / Thermal", F::WholeNumber, S::Frame},
    {"Sun vector X       ", "", "X-Axis", F::WholeNumber, S::Frame},
    {"Sun vector Y       ", "", "Y-Axis", F::WholeNumber, S::Frame},
    {"Sun vector Z       ", "", "Z-Axis", F::WholeNumber, S::Frame},
    {"Magnetometer X     ", "nT", "X-Axis", F::TwoDecimals, S::Frame},
    {"Magnetometer Y     ", "nT", "Y-Axis", F::TwoDecimals, S::Frame},
    {"Magnetometer Z     ", "nT", "Z-Axis", F::TwoDecimals, S::Frame},
    {"Gyroscope X        ", "deg/s", "X-Axis", F::TwoDecimals, S::Frame},
    {"Gyroscope Y        ", "deg/s", "Y-Axis", F::WholeNumber, S::Frame},
    {"Gyroscope Z        ", "deg/s", "Z-Axis", F::WholeNumber, S::Frame},
    {"IMU Temp           ", "C", "CDH / Thermal", F::TwoDecimals, S::Frame},
    {"calc. mag. field F ", "nT", "Magnetic field (calculated)", F::TwoDecimals, S::Derived},
    {"heading            ", "deg", "Magnetic field (calculated)", F::TwoDecimals, S::Derived},
    {"Azimut             ", "deg", "Satellite at QTH", F::OneDecimal, S::Station},
    {"Elevation          ", "deg", "Satellite at QTH", F::OneDecimal, S::Station},
    {"Illumination       ", "%", "Satellite at QTH", F::WholeNumber, S::Station},
}};

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Rounded up to whole large pages, since aligned_alloc may demand a size that is a multiple of the
// alignment. Records of 352 bytes, for example, need 3,520,000 bytes, which become two pages or
// 4,194,304.
constexpr std::size_t kRoomBytes =
    (TelemetryStore::kCapacity * sizeof(TelemetryRecord) + kLargePage - 1) / kLargePage * kLargePage;

TelemetryRecord* NewRoom() {
  void* room = std::aligned_alloc(kLargePage, kRoomBytes);
  if (!room) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(room, kRoomBytes, MADV_HUGEPAGE);  // a request: without large pages all works the same
#endif
  return static_cast<TelemetryRecord*>(room);
}

}  // namespace

// Only gives back the memory, which came from aligned_alloc and so needs free; the destructor must
// have ended the records before this runs.
void TelemetryStore::Room::operator()(TelemetryRecord* records) const { std::free(records); }

TelemetryStore::TelemetryStore() : records_(NewRoom()) {}

TelemetryStore::~TelemetryStore() { std::destroy_n(records_.get(), made_); }

TelemetryStore::TelemetryStore(const TelemetryStore& other) : TelemetryStore() { *this = other; }

// Copies slot by slot, not position by position, so first_ can be taken over unchanged. Missing
// slots are constructed beforehand because copy_n assigns to living objects; surplus ones are
// emptied but stay constructed, so made_ never shrinks.
TelemetryStore& TelemetryStore::operator=(const TelemetryStore& other) {
  if (this == &other) return *this;
  for (; made_ < other.made_; ++made_) new (records_.get() + made_) TelemetryRecord();
  std::copy_n(other.records_.get(), other.made_, records_.get());
  for (int i = other.made_; i < made_; ++i) records_[static_cast<std::size_t>(i)] = TelemetryRecord{};
  count_ = other.count_;
  first_ = other.first_;
  dropped_ = other.dropped_;
  rolling_ = other.rolling_;
  return *this;
}

std::optional<int> TelemetryStore::takeNextPosition() {
  if (full()) {
    if (!rolling_) return std::nullopt;
    // The oldest slot becomes the newest position.
    const std::size_t oldest = slot(1);
    // With first_ at 0, slot 0 is emptied and first_ becomes 1; position 10000 then maps to 1 +
    // 10000 - 1 = 10000, which wraps to slot 0.
    first_ = first_ + 1 == kCapacity ? 0 : first_ + 1;
    ++dropped_;
    records_[oldest] = TelemetryRecord{};
    return count_;
  }
  ++count_;
  // The first use of a slot constructs it in raw memory; after a reset the slot already holds a
  // record, which is overwritten.
  if (count_ > made_)
    new (records_.get() + made_++) TelemetryRecord();
  else
    records_[slot(count_)] = TelemetryRecord{};
  return count_;
}

const TelemetryRecord& TelemetryStore::record(int position) const {
  assert(position >= 1 && position <= kCapacity);
  static const TelemetryRecord kNeverTaken;
  // Slots past made_ are raw memory and must not be read, so a shared empty record stands in for
  // them.
  if (position > made_) return kNeverTaken;
  return records_[slot(position)];
}

TelemetryRecord& TelemetryStore::record(int position) {
  assert(position >= 1 && position <= kCapacity);
  // Constructs every slot up to the position, leaving no gap, because the destructor relies on the
  // first made_ slots being alive. count_ is not changed.
  for (; made_ < position; ++made_) new (records_.get() + made_) TelemetryRecord();
  return records_[slot(position)];
}

}  // namespace tirvane
