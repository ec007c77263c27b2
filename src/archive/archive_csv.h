// The archive's records as CSV, as --query and the window's Export Range
// write them: the header "time;stations;" and the channels' names without
// their padding; a row a record: its time, the stations that heard it, the
// values exactly as the CSV export writes them, ";" after every field.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "limits/limits.h"

namespace tirvane {

// With `limits`, each channel's value is followed by its level under the
// limits in force for the record's mode: a column "NAME level" that reads
// "warning", "critical" or nothing (within its limits, no limit, no value).
std::string ArchiveCsvHeader(const std::vector<int>& channels, const Limits* limits = nullptr);
void AppendArchiveCsvRow(const ArchivedRecord& record, const std::vector<int>& channels, char decimalMark,
                         std::string& out, const Limits* limits = nullptr);

// The query's records as CSV, the header first, the channels those the
// query asks for, handed to `sink` in pieces of whole lines; `each` (when
// given) sees every record first, to tell how far the writing got.
// ArchiveError when the archive cannot be read.
void WriteArchiveCsv(ArchiveReading& archive, const TelemetryQuery& query, char decimalMark,
                     const std::function<void(std::string_view)>& sink,
                     const std::function<void(const ArchivedRecord&)>& each = {}, const Limits* limits = nullptr);

// "YYYY-MM-DD HH:MM:SS.mmm UTC" of milliseconds since 1970.
std::string ArchiveTimeText(std::int64_t ms);

}  // namespace tirvane
