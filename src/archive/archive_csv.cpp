/*
 * Turns queried archive records into CSV text. The writer starts a buffer with the header, appends
 * a row for each record the archive hands over, and passes the buffer on whenever it reaches 65536
 * bytes. Header and rows must be given the same channels and the same presence of limits, or their
 * columns no longer line up.
 */
#include "archive/archive_csv.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "decoder/timestamp_frame.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "time/calendar.h"

namespace tirvane {

std::string ArchiveCsvHeader(const std::vector<int>& channels, const Limits* limits) {
  std::string text = "time;stations;";
  for (const int c : channels) {
    text += ChannelName(c);
    text += ';';
    if (limits) {
      text += ChannelName(c);
      text += " level;";
    }
  }
  return text + "\r\n";
}

void AppendArchiveCsvRow(const ArchivedRecord& record, const std::vector<int>& channels, char decimalMark,
                         std::string& out, const Limits* limits) {
  out += ArchiveTimeText(record.timeMs);
  out += ';';
  // Station names are the user's words: a name that starts like a formula
  // is no formula in a spreadsheet.
  AppendTextField(record.stations, out);
  out += ';';
  for (const int c : channels) {
    const double v = record.values[static_cast<std::size_t>(c)];
    // NaN leaves the field empty, but its separator is still written, so later columns keep their
    // place.
    if (!std::isnan(v)) AppendFixed(v, 2, decimalMark, out);
    out += ';';
    if (limits) {
      const ChannelLimit* limit = std::isnan(v) ? nullptr : limits->inForce(c, record.values[channel::kMode]);
      if (const LimitLevel level = limit ? JudgeValue(*limit, v).level : LimitLevel::InLimits;
          level != LimitLevel::InLimits)
        out += LevelName(level);
      out += ';';
    }
  }
  out += "\r\n";
}

void WriteArchiveCsv(ArchiveReading& archive, const TelemetryQuery& query, char decimalMark,
                     const std::function<void(std::string_view)>& sink,
                     const std::function<void(const ArchivedRecord&)>& each, const Limits* limits) {
  std::string text = ArchiveCsvHeader(query.channels, limits);
  // The limits in force depend on the mode: read it too.
  TelemetryQuery asked = query;
  // An empty list already reads every channel; adding the mode to it would narrow the read to the
  // mode alone.
  if (limits && !asked.channels.empty() &&
      std::find(asked.channels.begin(), asked.channels.end(), channel::kMode) == asked.channels.end())
    asked.channels.push_back(channel::kMode);
  archive.queryTelemetry(asked, [&](const ArchivedRecord& record) {
    if (each) each(record);
    // Takes the caller's channels, not the widened list, so a mode read only for judging gets no
    // column.
    AppendArchiveCsvRow(record, query.channels, decimalMark, text, limits);
    // Large pieces: a pipe or a file takes them at once.
    if (text.size() >= (1 << 16)) {
      sink(text);
      text.clear();
    }
  });
  // The rest below the threshold; with no records at all, this is the header alone.
  sink(text);
}

// Times before 1970 become words, and a time UtcText gives no text for becomes "?", so the field
// is never empty.
std::string ArchiveTimeText(std::int64_t ms) {
  if (ms < 0) return "before 1970";
  const std::string text = UtcText(static_cast<double>(ms), TimeUnit::Millisecond, TimeRounding::Down);
  return text.empty() ? "?" : text;
}

}  // namespace tirvane
