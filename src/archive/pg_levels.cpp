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

void PgArchive::SpanSum::add(const SpanSum& more) {
  records += more.records;
  // The least of the least, the greatest of the greatest; none is no value.
  const auto widen = [](std::optional<std::int64_t>& v, std::optional<std::int64_t> w, bool least) {
    if (w && (!v || (least ? *w < *v : *w > *v))) v = w;
  };
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    widen(min[i], more.min[i], true);
    widen(max[i], more.max[i], false);
  }
}

void PgArchive::addToSpan(std::int64_t timeMs, const std::optional<Values>& values) {
  SpanSum record;
  record.records = 1;
  if (values) record.min = record.max = *values;
  addedSpans_[store::SpanStart(timeMs, kLevelWidthsMs[0])].add(record);
}

void PgArchive::writeLevels() {
  if (touchedSpans_.empty() && addedSpans_.empty()) return;
  // The spans of every level the touched ones lie in: counted again where
  // one below is, else added to.
  std::vector<std::set<std::int64_t>> recount(kLevelWidthsMs.size());
  std::vector<std::map<std::int64_t, SpanSum>> added(kLevelWidthsMs.size());
  recount[0] = touchedSpans_;
  added[0] = addedSpans_;
  for (std::size_t level = 1; level < kLevelWidthsMs.size(); ++level) {
    const std::int64_t width = kLevelWidthsMs[level];
    for (const std::int64_t start : recount[level - 1]) recount[level].insert(store::SpanStart(start, width));
    for (const auto& [start, sum] : added[level - 1]) added[level][store::SpanStart(start, width)].add(sum);
  }
  // $1 the widths, $2 the spans, $3 their records, then each channel's
  // minima and maxima: every level's rows in one statement.
  static const std::string addTo = [] {
    std::string columns, arrays, names, set;
    for (int n = 0; n < kChannelCount; ++n) {
      const std::string c = std::to_string(n);
      columns += ", min" + c + ", max" + c;
      arrays += ", $" + std::to_string(4 + 2 * n) + "::bigint[], $" + std::to_string(5 + 2 * n) + "::bigint[]";
      set += ", min" + c + " = least(levels.min" + c + ", excluded.min" + c + "), max" + c + " = greatest(levels.max" +
             c + ", excluded.max" + c + ")";
    }
    return "INSERT INTO levels(width_ms, start_ms, records" + columns + ") SELECT a.*" +
           " FROM unnest($1::bigint[], $2::bigint[], $3::bigint[]" + arrays +
           ") AS a ORDER BY 1, 2 ON CONFLICT (width_ms, start_ms) " +
           "DO UPDATE SET records = levels.records + excluded.records" + set;
  }();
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
  // Each array's text, the levels' spans one after the other.
  const auto optionals = [](const std::vector<std::map<std::int64_t, SpanSum>>& levels, auto value) {
    std::string text = "{";
    for (const auto& spans : levels)
      for (const auto& [start, sum] : spans) {
        if (text.size() > 1) text += ',';
        const std::optional<std::int64_t> v = value(start, sum);
        text += v ? std::to_string(*v) : "NULL";
      }
    return text + "}";
  };
  Retrying(db_, [&] {
    // The rows, made where missing, added to and held, in one order for
    // every writer (the finest level first, each by time), each row once:
    // no two writers wait on each other in a circle. A span only counted
    // again adds nothing here.
    std::vector<std::map<std::int64_t, SpanSum>> levels(kLevelWidthsMs.size());
    std::string widths = "{";
    for (std::size_t level = 0; level < kLevelWidthsMs.size(); ++level) {
      levels[level] = added[level];
      for (const std::int64_t start : recount[level]) levels[level].try_emplace(start);
      for (std::size_t k = 0; k < levels[level].size(); ++k)
        widths += (widths.size() > 1 ? "," : "") + std::to_string(kLevelWidthsMs[level]);
    }
    std::vector<Param> params{widths + "}",
                              optionals(levels, [](std::int64_t start, const SpanSum&) { return std::optional(start); }),
                              optionals(levels, [](std::int64_t, const SpanSum& s) { return std::optional(s.records); })};
    for (std::size_t i = 0; i < kChannelCount; ++i) {
      params.push_back(optionals(levels, [i](std::int64_t, const SpanSum& s) { return s.min[i]; }));
      params.push_back(optionals(levels, [i](std::int64_t, const SpanSum& s) { return s.max[i]; }));
    }
    db_.exec(addTo, params);
    // Counted with what every other writer committed until now.
    for (std::size_t level = 0; level < recount.size(); ++level) {
      if (recount[level].empty()) continue;
      const std::int64_t width = kLevelWidthsMs[level];
      std::vector<Param> params{std::to_string(width), ArrayText(recount[level]),
                                std::to_string(*recount[level].begin()),
                                std::to_string(*recount[level].rbegin() + width)};
      if (level == 0) {
        db_.exec(recountRecords, params);
      } else {
        params.push_back(std::to_string(kLevelWidthsMs[level - 1]));
        db_.exec(recountSpans, params);
      }
      db_.exec("DELETE FROM levels WHERE width_ms = $1::bigint AND start_ms = ANY($2::bigint[]) AND records = 0",
               {std::to_string(width), ArrayText(recount[level])});
    }
  });
  touchedSpans_.clear();
  addedSpans_.clear();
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
