// What a chart of channels over the records is made of, without drawing
// it: where each record stands on the x axis, the points a line or the bars
// are drawn through, the statistics of a range and the captions. Plain
// C++, so that the run model, the window's chart and the chart file share
// one reckoning.
#pragma once

#include <string>
#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

// On the time axis a line does not run across the gap between two passes.
inline constexpr double kPassGapSeconds = 300;

// Where records 1..recordCount stand on the x axis, at index record - 1:
// the record's number, or on the time axis its reception time in seconds
// since 1970 (NaN when it has no usable time).
struct RecordPlaces {
  std::vector<double> keys;
  int withoutTime = 0;  // records left out of the time axis
};
RecordPlaces PlaceRecords(const TelemetryStore& store, bool timeAxis);

// A channel's value in records 1..recordCount, at index record - 1; NaN
// where a record holds none (HasValue).
std::vector<double> ChannelValues(const TelemetryStore& store, ChannelIndex channel);

// The points drawn for one channel: every record with a place. In record
// order, or, with breakAtGaps, in order of place with a point without value
// (NaN) halfway between two records more than kPassGapSeconds apart.
struct ChartPoints {
  std::vector<double> keys;
  std::vector<double> values;
};
ChartPoints PlottedPoints(const std::vector<double>& keys, const std::vector<double>& values,
                          bool breakAtGaps);

// The records whose place lies in [lower, upper], in order of place.
std::vector<int> RecordsInRange(const std::vector<double>& keys, double lower, double upper);

// Count, minimum, mean and maximum of the values (not NaN) whose place lies
// in [lower, upper]; count 0 when none does.
struct RangeStatistics {
  int count = 0;
  double minimum = 0;
  double mean = 0;
  double maximum = 0;
  bool operator==(const RangeStatistics&) const = default;
};
RangeStatistics StatisticsInRange(const std::vector<double>& keys,
                                  const std::vector<double>& values, double lower, double upper);

// A charted channel as axes, legends and tables name it: "IMU Temp (C)",
// "uptime" (name and unit without their padding).
std::string ChartChannelCaption(ChannelIndex channel);

// The chart group's caption: the first channel's caption as it always
// reads ("IMU Temp            (C)"), then those charted besides it
// (", Raw Batt Voltage (V)").
std::string ChartGroupCaption(const std::vector<ChannelIndex>& channels);

// The channels' names without padding, joined by ", ".
std::string ChartChannelNames(const std::vector<ChannelIndex>& channels);

}  // namespace tirvane
