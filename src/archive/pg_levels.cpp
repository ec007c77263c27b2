// The PostgreSQL archive's levels: each channel's minimum and maximum over
// spans of time, kept as records arrive (as in the SQLite archive), so that
// a mission's chart reads a few thousand rows however many records it
// holds. Each writer counts the spans it touched again, from the records,
// while it holds their rows: two writers of one span take turns, and the
// one that counts last sees what the other committed.
#include <cmath>
#include <limits>

#include "archive/pg_store.h"

namespace tirvane::pg {
namespace {

// What `each` makes of every channel's number, joined: the column lists of
// the levels' statements.
template <typename Each>
std::string EveryChannel(Each each) {
  std::string text;
  for (int i = 0; i < kChannelCount; ++i) text += each(std::to_string(i));
  return text;
}

// ", min(f.c0), max(f.c0), ..." over the records, or over the spans of the
// level below.
std::string Extremes(bool ofSpans) {
  return EveryChannel([&](const std::string& n) {
    return ofSpans ? ", min(n.min" + n + "), max(n.max" + n + ")" : ", min(f.c" + n + "), max(f.c" + n + ")";
  });
}

std::string ExtremeColumns() {
  return EveryChannel([](const std::string& n) { return ", min" + n + ", max" + n; });
}

}  // namespace

std::string LevelsSchema() {
  std::string sql = "CREATE TABLE levels(width_ms bigint NOT NULL, start_ms bigint NOT NULL, records bigint NOT NULL";
  sql += EveryChannel([](const std::string& n) { return ", min" + n + " bigint, max" + n + " bigint"; });
  return sql + ", PRIMARY KEY(width_ms, start_ms));\n";
}

std::string TalliesSchema() {
  return "CREATE TABLE tallies(records bigint NOT NULL, receptions bigint NOT NULL, frames bigint NOT NULL);\n";
}

void PgArchive::writeLevels() {
  if (touchedSpans_.empty()) return;
  // The spans of every level the touched ones lie in.
  std::vector<std::set<std::int64_t>> spans(kLevelWidthsMs.size());
  spans[0] = touchedSpans_;
  for (std::size_t level = 1; level < kLevelWidthsMs.size(); ++level)
    for (const std::int64_t start : spans[level - 1]) spans[level].insert(store::SpanStart(start, kLevelWidthsMs[level]));
  // Each level's spans counted in one pass over the range they cover,
  // grouped by span and joined by equality: no plan can make it a scan of
  // the records for every span (statistics are missing in an import's
  // transaction).
  const auto setColumns = [] {
    return EveryChannel([](const std::string& n) { return ", min" + n + " = a.min" + n + ", max" + n + " = a.max" + n; });
  };
  const auto extremes = [](const std::string& minOf, const std::string& maxOf) {
    return EveryChannel([&](const std::string& n) {
      return ", min(g." + minOf + n + ") AS min" + n + ", max(g." + maxOf + n + ") AS max" + n;
    });
  };
  // $1 the width, $2 the spans, $3 and $4 the range they cover, $5 the
  // width of the level below.
  static const std::string recountRecords =
      "UPDATE levels l SET records = a.n" + setColumns() + " FROM (SELECT s.start, count(g.start) AS n" +
      extremes("c", "c") +
      " FROM unnest($2::bigint[]) AS s(start) LEFT JOIN (SELECT time_ms - ((time_ms % $1::bigint) + $1::bigint) % "
      "$1::bigint AS start" + store::ChannelColumns(", ", "") +
      " FROM frames WHERE kind = 4 AND time_ms >= $3::bigint AND time_ms < $4::bigint) AS g ON g.start = s.start "
      "GROUP BY s.start) AS a WHERE l.width_ms = $1::bigint AND l.start_ms = a.start";
  static const std::string recountSpans =
      "UPDATE levels l SET records = a.n" + setColumns() + " FROM (SELECT s.start, coalesce(sum(g.records), 0) AS n" +
      extremes("min", "max") +
      " FROM unnest($2::bigint[]) AS s(start) LEFT JOIN (SELECT start_ms - ((start_ms % $1::bigint) + $1::bigint) % "
      "$1::bigint AS start, * FROM levels WHERE width_ms = $5::bigint AND start_ms >= $3::bigint "
      "AND start_ms < $4::bigint) AS g ON g.start = s.start GROUP BY s.start) AS a "
      "WHERE l.width_ms = $1::bigint AND l.start_ms = a.start";
  Retrying(db_, [&] {
    // The rows, made where missing and held, in one order for every
    // writer (the finest level first, each by time), each row once: no two
    // writers wait on each other in a circle.
    for (std::size_t level = 0; level < spans.size(); ++level)
      db_.exec("INSERT INTO levels(width_ms, start_ms, records) SELECT $1::bigint, s, 0 FROM unnest($2::bigint[]) AS s "
               "ORDER BY s ON CONFLICT (width_ms, start_ms) DO UPDATE SET records = levels.records",
               {std::to_string(kLevelWidthsMs[level]), ArrayText(spans[level])});
    // Counted with what every other writer committed until now.
    for (std::size_t level = 0; level < spans.size(); ++level) {
      const std::int64_t width = kLevelWidthsMs[level];
      const std::vector<Param> params{std::to_string(width), ArrayText(spans[level]), std::to_string(*spans[level].begin()),
                                      std::to_string(*spans[level].rbegin() + width)};
      if (level == 0) {
        db_.exec(recountRecords, params);
      } else {
        std::vector<Param> more = params;
        more.push_back(std::to_string(kLevelWidthsMs[level - 1]));
        db_.exec(recountSpans, more);
      }
    }
    for (std::size_t level = 0; level < spans.size(); ++level)
      db_.exec("DELETE FROM levels WHERE width_ms = $1::bigint AND start_ms = ANY($2::bigint[]) AND records = 0",
               {std::to_string(kLevelWidthsMs[level]), ArrayText(spans[level])});
  });
  touchedSpans_.clear();
}

void PgArchive::queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                            const std::function<void(const ArchiveSpan&)>& each) {
  std::vector<int> channels = query.channels;
  if (channels.empty())
    for (int i = 0; i < kChannelCount; ++i) channels.push_back(i);
  std::string columns;
  for (const int c : channels) columns += ", min" + std::to_string(c) + ", max" + std::to_string(c);
  const Result r = db_.exec("SELECT start_ms, records" + columns +
                                " FROM levels WHERE width_ms = $1 AND start_ms >= $2 AND start_ms <= $3 ORDER BY start_ms",
                            {std::to_string(widthMs),
                             std::to_string(query.fromMs.value_or(std::numeric_limits<std::int64_t>::min())),
                             std::to_string(query.toMs.value_or(std::numeric_limits<std::int64_t>::max()))});
  ArchiveSpan span;
  span.widthMs = widthMs;
  span.min.fill(std::nan(""));
  span.max.fill(std::nan(""));
  for (int row = 0; row < r.rows(); ++row) {
    span.startMs = r.integer(row, 0);
    span.records = static_cast<std::uint64_t>(r.integer(row, 1));
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const int column = 2 + 2 * static_cast<int>(i);
      const auto c = static_cast<std::size_t>(channels[i]);
      span.min[c] = r.isNull(row, column) ? std::nan("") : static_cast<double>(r.integer(row, column)) / 100;
      span.max[c] = r.isNull(row, column + 1) ? std::nan("") : static_cast<double>(r.integer(row, column + 1)) / 100;
    }
    each(span);
  }
}

void PgArchive::buildLevels() {
  // Every span of the finest level from the records, each wider one from
  // the level below.
  const std::string w0 = std::to_string(kLevelWidthsMs[0]);
  db_.exec("INSERT INTO levels(width_ms, start_ms, records" + ExtremeColumns() + ") SELECT " + w0 +
           ", start, count(*)" + Extremes(false) + " FROM (SELECT time_ms - ((time_ms % " + w0 + ") + " + w0 + ") % " +
           w0 + " AS start, * FROM frames WHERE kind = 4 AND time_ms IS NOT NULL) AS f GROUP BY start");
  for (std::size_t level = 1; level < kLevelWidthsMs.size(); ++level) {
    const std::string w = std::to_string(kLevelWidthsMs[level]);
    db_.exec("INSERT INTO levels(width_ms, start_ms, records" + ExtremeColumns() + ") SELECT " + w +
             ", start, sum(records)" + Extremes(true) + " FROM (SELECT start_ms - ((start_ms % " + w + ") + " + w +
             ") % " + w + " AS start, * FROM levels WHERE width_ms = " + std::to_string(kLevelWidthsMs[level - 1]) +
             ") AS n GROUP BY start");
  }
}

}  // namespace tirvane::pg
