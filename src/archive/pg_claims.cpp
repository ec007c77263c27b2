// The one-frame rule under many writers: claims of (hour, content key).
//
// A frame claims every hour that lies within kSameFrameMs of its time, so
// two frames of identical bytes close enough to be one always share a
// claim, and whoever claims second waits for the first writer's end and
// then sees its frames. A claim is a row: its first writer inserts it (and
// another writer's insert waits for that one's end), later writers lock it.
// Rows cost the lock table nothing, however many a log of millions holds
// until it commits, and both they and the frames' index by hour are
// written where the times are, not all over an index of random keys.
#include "archive/pg_store.h"

namespace tirvane::pg {
namespace {

constexpr std::int64_t kClaimHourMs = 3600 * 1000;
static_assert(kClaimHourMs >= 2 * kSameFrameMs, "a frame's neighbourhood spans at most two hours");

std::string HourOf(const std::string& timeMs) { return "(" + timeMs + ") / " + std::to_string(kClaimHourMs); }

}  // namespace

std::string ClaimsSchema() {
  return "CREATE TABLE frame_claims(hour bigint NOT NULL, content_key bigint NOT NULL, "
         "PRIMARY KEY(hour, content_key));\n"
         "CREATE INDEX frames_by_content ON frames((" + HourOf("time_ms") + "), content_key, time_ms);\n";
}

// Integer division rounds towards zero: hour 0 is twice as long as the
// others, which the rule allows (it needs hours in time order, each at
// least twice kSameFrameMs long).
std::string ClaimedHours(const std::string& timeMs) {
  const std::string near = std::to_string(kSameFrameMs);
  return "generate_series(" + HourOf(timeMs + " - " + near) + ", " + HourOf(timeMs + " + " + near) + ")";
}

std::vector<std::int64_t> PgArchive::claim(const std::vector<std::int64_t>& ids,
                                           const std::vector<std::int64_t>& times) {
  if (ids.empty()) return {};
  // In one statement: the claims made now, in order (two writers claiming
  // the same hours take them in the same order); those made before, and
  // the frames whose own hour was claimed before.
  static const std::string claims =
      "WITH m AS (SELECT m.id, m.t, f.content_key FROM unnest($1::bigint[], $2::bigint[]) AS m(id, t) "
      "JOIN frames f ON f.id = m.id), "
      "wanted AS (SELECT DISTINCT h, content_key FROM m, " + ClaimedHours("m.t") + " AS h), "
      "made AS (INSERT INTO frame_claims SELECT h, content_key FROM wanted ORDER BY h, content_key "
      "ON CONFLICT DO NOTHING RETURNING hour, content_key) "
      "SELECT 0, w.h, w.content_key FROM wanted w "
      "WHERE NOT EXISTS (SELECT FROM made c WHERE c.hour = w.h AND c.content_key = w.content_key) "
      "UNION ALL SELECT 1, m.id, 0 FROM m "
      "WHERE NOT EXISTS (SELECT FROM made c WHERE c.hour = " + HourOf("m.t") + " AND c.content_key = m.content_key)";
  const Result r = db_.exec(claims, {ArrayText(ids), ArrayText(times)});
  std::vector<std::int64_t> hours, keys, before;
  for (int i = 0; i < r.rows(); ++i) {
    if (r.integer(i, 0) == 0) {
      hours.push_back(r.integer(i, 1));
      keys.push_back(r.integer(i, 2));
    } else {
      before.push_back(r.integer(i, 1));
    }
  }
  // Claims made before are locked: a writer holding one ends first, and
  // what it kept is seen by the next statement.
  if (!hours.empty())
    db_.exec("SELECT FROM frame_claims WHERE (hour, content_key) IN "
             "(SELECT * FROM unnest($1::bigint[], $2::bigint[])) ORDER BY hour, content_key FOR UPDATE",
             {ArrayText(hours), ArrayText(keys)});
  return before;
}

std::map<std::int64_t, PgArchive::KeptFirst> PgArchive::nearestOthers(const std::vector<std::int64_t>& ids,
                                                                     const std::vector<std::int64_t>& times,
                                                                     const std::vector<std::int64_t>& besides) {
  std::map<std::int64_t, KeptFirst> nearest;
  if (ids.empty()) return nearest;
  const std::string near = std::to_string(kSameFrameMs);
  static const std::string sql =
      "SELECT m.id, o.id, o.time_ms FROM unnest($1::bigint[], $2::bigint[]) AS m(id, t) JOIN frames f ON f.id = m.id "
      "CROSS JOIN LATERAL (SELECT o.id, o.time_ms FROM frames o WHERE " + HourOf("o.time_ms") + " = ANY(ARRAY[" +
      HourOf("m.t - " + near) + ", " + HourOf("m.t + " + near) + "]) AND o.content_key = f.content_key "
      "AND o.time_ms BETWEEN m.t - " + near + " AND m.t + " + near + " AND o.bytes = f.bytes "
      "AND o.id <> m.id AND o.id <> ALL($3::bigint[]) ORDER BY abs(o.time_ms - m.t), o.id LIMIT 1) AS o";
  const Result r = db_.exec(sql, {ArrayText(ids), ArrayText(times), ArrayText(besides)});
  for (int i = 0; i < r.rows(); ++i) nearest[r.integer(i, 0)] = {r.integer(i, 1), r.integer(i, 2)};
  return nearest;
}

}  // namespace tirvane::pg
