/*
 * Turns archived records into CSV text. One buffer starts with the header, takes a row for each
 * record the query gives, and goes to the sink whenever it reaches 65536 bytes and once more at
 * the end. Header and rows walk the same channel list in the same order, which keeps values under
 * their names.
 */
#include "archive/archive_csv.h"

#include <cmath>
#include <string_view>

#include "decoder/timestamp_frame.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"

namespace tirvane {

// The channel numbers index the table unchecked, so callers must pass valid ones.
std::string ArchiveCsvHeader(const std::vector<int>& channels) {
  std::string text = "time;stations;";
  for (const int c : channels) {
    std::string_view name = ChannelTable[static_cast<std::size_t>(c)].name;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    text += name;
    text += ';';
  }
  return text + "\r\n";
}

void AppendArchiveCsvRow(const ArchivedRecord& record, const std::vector<int>& channels, char decimalMark,
                         std::string& out) {
  out += ArchiveTimeText(record.timeMs);
  out += ';';
  // Station names are the user's words: a name that starts like a formula
  // is no formula in a spreadsheet.
  AppendTextField(record.stations, out);
  out += ';';
  for (const int c : channels) {
    const double v = record.values[static_cast<std::size_t>(c)];
    // NaN leaves the field empty, but its separator still follows, so later columns keep their
    // places.
    if (!std::isnan(v)) AppendFixed(v, 2, decimalMark, out);
    out += ';';
  }
  out += "\r\n";
}

void WriteArchiveCsv(ArchiveReading& archive, const TelemetryQuery& query, char decimalMark,
                     const std::function<void(std::string_view)>& sink,
                     const std::function<void(const ArchivedRecord&)>& each) {
  std::string text = ArchiveCsvHeader(query.channels);
  archive.queryTelemetry(query, [&](const ArchivedRecord& record) {
    if (each) each(record);
    AppendArchiveCsvRow(record, query.channels, decimalMark, text);
    // Large pieces: a pipe or a file takes them at once.
    if (text.size() >= (1 << 16)) {
      // The buffer is cleared right after, so the sink must use the piece before it returns.
      sink(text);
      text.clear();
    }
  });
  // With no record found, this hands over the header alone.
  sink(text);
}

std::string ArchiveTimeText(std::int64_t ms) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned time.
  return ms < 0 ? std::string("before 1970") : UtcTimeText(static_cast<std::uint64_t>(ms)).value_or("?");
}

}  // namespace tirvane
