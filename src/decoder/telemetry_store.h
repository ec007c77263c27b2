// Telemetry channels and the record store.
//
// The satellite's housekeeping telemetry is handled as 37 numbered channels.
// ChannelTable fixes each channel's name text, unit text, panel group,
// display format and source; the exact texts (trailing spaces included) end
// up on the screen, in the CSV header and in the TLM report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirvane {

using ChannelIndex = int;
inline constexpr int kChannelCount = 37;

enum class ChannelFormat {
  UptimeText,
  WholeNumber,
  ModeName,
  BootReasonName,
  OneDecimal,
  TwoDecimals,
};

enum class ChannelSource { Frame, Derived, Station };

struct ChannelInfo {
  std::string_view name;   // always 19 characters, padded with spaces
  std::string_view unit;   // may be empty
  std::string_view group;  // caption of the panel group holding the channel
  ChannelFormat format;
  ChannelSource source;
};

// Channel indexes that other code refers to by meaning.
namespace channel {
inline constexpr ChannelIndex kUptime = 0;
inline constexpr ChannelIndex kMode = 2;
inline constexpr ChannelIndex kBootReason = 3;
inline constexpr ChannelIndex kMagX = 25;
inline constexpr ChannelIndex kMagY = 26;
inline constexpr ChannelIndex kMagZ = 27;
inline constexpr ChannelIndex kImuTemperature = 31;
inline constexpr ChannelIndex kFieldStrength = 32;
inline constexpr ChannelIndex kHeading = 33;
inline constexpr ChannelIndex kAzimuth = 34;
inline constexpr ChannelIndex kElevation = 35;
inline constexpr ChannelIndex kIllumination = 36;
}  // namespace channel

extern const std::array<ChannelInfo, kChannelCount> ChannelTable;

// One decoded telemetry frame: the ground-station time text that was current
// when the frame was read (Windows-1252 bytes, may be empty) and that time as
// a number where the text held one, and 37 values in engineering units.
//
// A value the frame did not give is NaN (an IMU temperature outside its
// window). The station's view (channels 34 to 36) stands at 0 where the log
// gave none; stationGiven says which were given (bit 0 azimuth, bit 1
// elevation, bit 2 illumination).
struct TelemetryRecord {
  std::string timestamp;
  std::optional<std::int64_t> timeMs;  // the same time as milliseconds since 1970 (UTC)
  std::array<double, kChannelCount> values{};
  std::uint8_t stationGiven = 0;
};

// Whether a record holds a value of a channel: not for an IMU temperature
// outside its window, nor for the station's view where its log gave none.
inline bool HasValue(const std::array<double, kChannelCount>& values, std::uint8_t stationGiven,
                     ChannelIndex channel) {
  const double v = values[static_cast<std::size_t>(channel)];
  if (v != v) return false;  // NaN
  if (channel >= channel::kAzimuth) return (stationGiven >> (channel - channel::kAzimuth) & 1u) != 0;
  return true;
}
inline bool HasValue(const TelemetryRecord& record, ChannelIndex channel) {
  return HasValue(record.values, record.stationGiven, channel);
}

// A channel by its number (0 to 36) or its name as the panel shows it, in
// any case ("IMU Temp", "imu temp"); blanks around either are allowed.
std::optional<ChannelIndex> ChannelNamed(std::string_view text);
// Its name as the panel shows it, without the padding ("IMU Temp").
std::string_view ChannelName(ChannelIndex channel);

// Fixed-capacity store of telemetry records at positions 1 to kCapacity.
// A new decode run only resets the count; a position is emptied when it is
// taken again, so nothing of an earlier run leaks into a new record.
//
// A rolling store (a live session) never refuses a record: once full, the
// oldest record makes room for the newest, and every position moves down
// by one (position 1 is always the oldest record kept).
//
// Room for every position is set aside at once, in large pages where the
// system offers them to a program that asks: filling ten thousand records
// then costs a handful of page faults instead of a thousand, and a short
// log touches no more memory than its records need.
class TelemetryStore {
 public:
  static constexpr int kCapacity = 10000;

  TelemetryStore();
  ~TelemetryStore();
  TelemetryStore(const TelemetryStore& other);
  TelemetryStore& operator=(const TelemetryStore& other);

  int recordCount() const { return count_; }
  bool full() const { return count_ >= kCapacity; }
  bool rolling() const { return rolling_; }
  // Records that made room for newer ones since the run began.
  std::uint64_t recordsDropped() const { return dropped_; }

  // Takes the next position and returns it with an empty record in place, or
  // nullopt when the store already holds kCapacity records and does not roll.
  std::optional<int> takeNextPosition();

  // Start of a decode run: the count goes back to 0; `rolling` as above.
  void reset(bool rolling = false) {
    count_ = 0;
    first_ = 0;
    dropped_ = 0;
    rolling_ = rolling;
  }

  // Record at a 1-based position; the position must lie in 1..kCapacity.
  // A position never taken holds an empty record.
  const TelemetryRecord& record(int position) const;
  TelemetryRecord& record(int position);

 private:
  struct Room {
    void operator()(TelemetryRecord* records) const;
  };
  std::unique_ptr<TelemetryRecord[], Room> records_;  // room for kCapacity records
  // Where position `position` lies in the room.
  std::size_t slot(int position) const {
    int slot = first_ + position - 1;
    if (slot >= kCapacity) slot -= kCapacity;
    return static_cast<std::size_t>(slot);
  }

  int made_ = 0;  // records constructed in that room, from the first on
  int count_ = 0;
  int first_ = 0;  // the room's slot of position 1 (not 0 only once rolled)
  std::uint64_t dropped_ = 0;
  bool rolling_ = false;
};

}  // namespace tirvane
