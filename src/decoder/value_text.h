// Number and value texts, shared by the record view, the exports and the TLM
// report so that a value reads the same everywhere. All take the decimal mark
// of the user's regional settings as an argument; texts are Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoder/telemetry_store.h"
#include "time/calendar.h"

namespace tirvane {

// Nearest whole number, an exact half going to the even neighbour: 2.5 -> "2",
// 3.5 -> "4", -0.5 -> "0".
std::string FormatWholeNumber(double v);

// Patterns "0.0" and "0.00": at least one digit before the mark, exactly
// `decimals` after it. Exact ties round away from zero (0.125 -> "0.13"), as
// in spreadsheet formats; a result of zero carries no minus sign.
std::string FormatFixed(double v, int decimals, char decimalMark);
// The same text appended to `out`, for exports that write many values.
void AppendFixed(double v, int decimals, char decimalMark, std::string& out);

// At most 15 significant digits, no trailing zeros, exponent form ("1E-05",
// "1E+15") below 1E-4 and from 1E15 on.
std::string FormatGeneral(double v, char decimalMark);

// "1d 10:17:36" for 123456 seconds.
std::string FormatUptime(std::uint64_t seconds);

// Names the satellite team gives to codes of channel 2 (mode) and channel 3
// (boot reason).
struct NamedCode {
  double code;
  std::string_view name;
};
extern const std::array<NamedCode, 3> ModeNames;
extern const std::array<NamedCode, 5> BootReasonNames;

std::optional<std::string_view> ModeName(double code);
std::optional<std::string_view> BootReasonName(double code);

// The text of one channel's value as the value panel shows it. A mode or
// boot-reason code outside its table is shown as the code itself; no value
// (NaN) is an empty text.
std::string FormatChannelValue(ChannelIndex channel, double v, char decimalMark);

// The 37 value texts of a record, as the TLM report writes them.
std::array<std::string, kChannelCount> RecordValueTexts(const TelemetryRecord& record,
                                                        char decimalMark);
// The same as the value panel shows them: the station's view only where
// the log gave it.
std::array<std::string, kChannelCount> ShownValueTexts(const TelemetryRecord& record,
                                                       char decimalMark);
// A value as stored, with two decimals (the chart's cursor and tips): the
// panel rounds some channels to whole numbers. Uptime, mode and boot reason
// read as on the panel; empty where the record holds no value.
std::string StoredValueText(const TelemetryRecord& record, ChannelIndex channel, char decimalMark);

// "#7 / 250": the record on screen and the number of records.
std::string RecordCounterText(int shown, int recordCount);

// The chart group's caption for a channel: its name text as it stands
// (trailing blanks included), then " (unit)" when it has a unit.
std::string ChannelCaption(ChannelIndex channel);

// The chart's category label of record n: the five characters starting 13
// before the first "UTC" of its timestamp (the hour and minute of a station
// time); the record number when the timestamp is empty or too short for that.
std::string ChartCategoryLabel(int recordNumber, std::string_view timestamp);
// Points per category label for a chart of recordCount points, so that about
// 40 labels stand along the axis: recordCount / 40 rounded halves to even.
// nullopt for 40 points or fewer, where the axis keeps its spacing.
std::optional<int> ChartLabelSpacing(int recordCount);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates).
bool IsUtf8(std::string_view text);

}  // namespace tirvane
