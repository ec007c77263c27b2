/*
 * Turns stored records into what a chart draws and says: x positions, channel values, points with
 * breaks, selections, statistics and captions. Keys and values are parallel arrays where record n
 * sits at index n - 1, and NaN marks a missing place or value. PlaceRecords and ChannelValues fill
 * them, and the functions after them rely on that layout.
 */
#include "core/chart_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>

#include "decoder/value_text.h"

namespace tirvane {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// False for a NaN key, so records without a place drop out of selections and statistics with no
// check of their own.
bool InRange(double key, double lower, double upper) { return lower <= key && key <= upper; }

}  // namespace

RecordPlaces PlaceRecords(const TelemetryStore& store, bool timeAxis) {
  RecordPlaces places;
  const int count = store.recordCount();
  // Starting from NaN leaves a record without a time unplaced on a time axis, where it is counted;
  // other times turn from milliseconds to seconds, 1500 to 1.5.
  places.keys.assign(static_cast<std::size_t>(count), kNoValue);
  for (int n = 1; n <= count; ++n) {
    const std::optional<std::int64_t> timeMs = store.record(n).timeMs;
    if (!timeAxis) places.keys[static_cast<std::size_t>(n - 1)] = n;
    else if (timeMs) places.keys[static_cast<std::size_t>(n - 1)] = static_cast<double>(*timeMs) / 1000;
    else ++places.withoutTime;
  }
  return places;
}

std::vector<double> ChannelValues(const TelemetryStore& store, ChannelIndex channel) {
  std::vector<double> values(static_cast<std::size_t>(store.recordCount()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TelemetryRecord& record = store.record(static_cast<int>(i) + 1);
    values[i] = HasValue(record, channel) ? record.values[static_cast<std::size_t>(channel)] : kNoValue;
  }
  return values;
}

ChartPoints PlottedPoints(const std::vector<double>& keys, const std::vector<double>& values,
                          bool breakAtGaps) {
  ChartPoints points;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // NaN keys have to go before the sort below, whose comparison would not be a valid order with
    // them. NaN values stay.
    if (std::isnan(keys[i])) continue;
    points.keys.push_back(keys[i]);
    points.values.push_back(values[i]);
  }
  // Without breaks the points keep record order; only the path below sorts them by key.
  if (!breakAtGaps) return points;
  std::vector<int> order(points.keys.size());
  // Sorting indices rather than keys keeps each key paired with its value.
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return points.keys[a] < points.keys[b]; });
  ChartPoints broken;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const double key = points.keys[order[n]];
    if (n > 0 && key - points.keys[order[n - 1]] > kPassGapSeconds) {
      // A NaN point halfway marks the gap: keys 100 and 900, if further apart than
      // kPassGapSeconds, get one at 500.
      broken.keys.push_back((key + points.keys[order[n - 1]]) / 2);
      broken.values.push_back(kNoValue);
    }
    broken.keys.push_back(key);
    broken.values.push_back(points.values[order[n]]);
  }
  return broken;
}

std::vector<int> RecordsInRange(const std::vector<double>& keys, double lower, double upper) {
  std::vector<int> records;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (InRange(keys[i], lower, upper)) records.push_back(static_cast<int>(i) + 1);
  // Stable, so records with equal keys stay in record order.
  std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
    return keys[static_cast<std::size_t>(a - 1)] < keys[static_cast<std::size_t>(b - 1)];
  });
  return records;
}

RangeStatistics StatisticsInRange(const std::vector<double>& keys,
                                  const std::vector<double>& values, double lower, double upper) {
  RangeStatistics s;
  // Infinite starting bounds let the first value counted replace both.
  double low = std::numeric_limits<double>::infinity(), high = -low, sum = 0;
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    if (!InRange(keys[i], lower, upper) || std::isnan(values[i])) continue;
    ++s.count;
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
    sum += values[i];
  }
  // Leaves before the infinities could be handed out or the sum divided by zero.
  if (s.count == 0) return s;
  s.minimum = low;
  s.mean = sum / s.count;
  s.maximum = high;
  return s;
}

std::string ChartChannelCaption(ChannelIndex channel) {
  const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(channel)];
  std::string caption(Trimmed(info.name));
  if (const std::string_view unit = Trimmed(info.unit); !unit.empty()) {
    caption += " (";
    caption += unit;
    caption += ')';
  }
  return caption;
}

std::string ChartGroupCaption(const std::vector<ChannelIndex>& channels) {
  std::string caption;
  for (const ChannelIndex c : channels) {
    if (caption.empty()) caption = ChannelCaption(c);
    else caption += ", " + ChartChannelCaption(c);
  }
  return caption;
}

std::string ChartChannelNames(const std::vector<ChannelIndex>& channels) {
  std::string names;
  for (const ChannelIndex c : channels) {
    if (!names.empty()) names += ", ";
    names += Trimmed(ChannelTable[static_cast<std::size_t>(c)].name);
  }
  return names;
}

}  // namespace tirvane
