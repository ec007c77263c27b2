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
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/pg_store.h"

namespace tirvane::pg {
namespace {

constexpr std::int64_t kClaimHourMs = 3600 * 1000;
static_assert(kClaimHourMs >= 2 * kSameFrameMs, "a frame's neighbourhood spans at most two hours");

// Integer division rounds towards zero, here as in SQL: hour 0 is twice as
// long as the others, which the rule allows (it needs hours in time order,
// each at least twice kSameFrameMs long).
std::int64_t ClaimHour(std::int64_t timeMs) { return timeMs / kClaimHourMs; }
std::string HourOf(const std::string& timeMs) { return "(" + timeMs + ") / " + std::to_string(kClaimHourMs); }

}  // namespace

std::int64_t ContentKey(std::span<const std::uint8_t> bytes) {
  // One digest context a thread, made once: fetching the digest for every
  // frame would cost more than computing it.
  struct Digest {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Digest() {
      EVP_MD_CTX_free(context);
      EVP_MD_free(md);
    }
  };
  thread_local Digest digest;
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!digest.md || !digest.context || !EVP_DigestInit_ex2(digest.context, digest.md, nullptr) ||
      !EVP_DigestUpdate(digest.context, bytes.data(), bytes.size()) ||
      !EVP_DigestFinal_ex(digest.context, sum, &length) || length < 8)
    throw ArchiveError("SHA-256 is not available (OpenSSL)");
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = key << 8 | sum[i];
  return static_cast<std::int64_t>(key);
}

std::string ClaimsSchema() {
  return "CREATE TABLE frame_claims(hour bigint NOT NULL, content_key bigint NOT NULL, "
         "PRIMARY KEY(hour, content_key));\n"
         "CREATE INDEX frames_by_content ON frames((" + HourOf("time_ms") + "), content_key, time_ms);\n";
}

std::string ClaimedHours(const std::string& timeMs) {
  const std::string near = std::to_string(kSameFrameMs);
  return "generate_series(" + HourOf(timeMs + " - " + near) + ", " + HourOf(timeMs + " + " + near) + ")";
}

std::vector<std::size_t> PgArchive::claim(const std::vector<Claimant>& claimants) {
  if (claimants.empty()) return {};
  std::vector<std::pair<std::int64_t, std::int64_t>> wanted;  // (hour, content key)
  for (const Claimant& c : claimants)
    for (std::int64_t h = ClaimHour(c.timeMs - kSameFrameMs); h <= ClaimHour(c.timeMs + kSameFrameMs); ++h)
      wanted.emplace_back(h, c.key);
  // In order (two writers claiming the same hours take them in the same
  // order), each once.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  const auto rowsOf = [](const std::vector<std::pair<std::int64_t, std::int64_t>>& claims,
                         const std::vector<std::pair<std::int64_t, std::int64_t>>& skipped) {
    std::string rows;
    rows.reserve(claims.size() * 28);
    for (const auto& claim : claims) {
      if (std::binary_search(skipped.begin(), skipped.end(), claim)) continue;
      AppendNumber(rows, claim.first);
      rows += '\t';
      AppendNumber(rows, claim.second);
      rows += '\n';
    }
    return rows;
  };
  // While nobody else's frames are near (a log of new passes), the claims
  // are all new: made at once, without looking for them first. One made
  // before refuses them all (and another writer's not yet ended is waited
  // for first), and then they are looked for, this time and the next.
  if (claimsAllNew_) {
    db_.exec("SAVEPOINT claims");
    try {
      db_.copy("COPY frame_claims(hour, content_key) FROM STDIN", rowsOf(wanted, {}));
      db_.exec("RELEASE SAVEPOINT claims");
      return {};
    } catch (const Error& error) {
      if (error.state() != "23505") throw;
      db_.exec("ROLLBACK TO SAVEPOINT claims");
      db_.exec("RELEASE SAVEPOINT claims");
    }
  }
  std::vector<std::int64_t> hours, keys;
  for (const auto& [h, k] : wanted) {
    hours.push_back(h);
    keys.push_back(k);
  }
  // The claims made before (another writer's, or this one's) are locked: a
  // writer holding one ends first, and what it kept is seen by the next
  // statement. The others are made here; where another writer made one
  // meanwhile and has not ended, making it waits for that end, and when
  // that writer kept it, the claims are taken again.
  std::vector<std::pair<std::int64_t, std::int64_t>> made;
  for (;;) {
    db_.exec("SAVEPOINT claims");
    try {
      const Result before = db_.exec(
          "SELECT c.hour, c.content_key FROM unnest($1::bigint[], $2::bigint[]) AS w(hour, content_key) "
          "JOIN frame_claims c ON c.hour = w.hour AND c.content_key = w.content_key "
          "ORDER BY c.hour, c.content_key FOR UPDATE OF c",
          {ArrayText(hours), ArrayText(keys)});
      made.clear();
      for (int i = 0; i < before.rows(); ++i) made.emplace_back(before.integer(i, 0), before.integer(i, 1));
      const std::string rows = rowsOf(wanted, made);
      if (!rows.empty()) db_.copy("COPY frame_claims(hour, content_key) FROM STDIN", rows);
      db_.exec("RELEASE SAVEPOINT claims");
      break;
    } catch (const Error& error) {
      if (error.state() != "23505") throw;
      db_.exec("ROLLBACK TO SAVEPOINT claims");
      db_.exec("RELEASE SAVEPOINT claims");
    }
  }
  claimsAllNew_ = made.empty();
  std::vector<std::size_t> near;
  for (std::size_t i = 0; i < claimants.size(); ++i)
    if (std::binary_search(made.begin(), made.end(), std::pair(ClaimHour(claimants[i].timeMs), claimants[i].key)))
      near.push_back(i);
  return near;
}

std::map<std::int64_t, PgArchive::KeptFirst> PgArchive::nearestOthers(const std::vector<std::int64_t>& ids,
                                                                     const std::vector<std::int64_t>& times,
                                                                     const std::vector<std::int64_t>& besides) {
  std::map<std::int64_t, KeptFirst> nearest;
  if (ids.empty()) return nearest;
  static const std::string sql = [] {
    const std::string near = std::to_string(kSameFrameMs);
    return "SELECT m.id, o.id, o.time_ms FROM unnest($1::bigint[], $2::bigint[]) AS m(id, t) "
           "JOIN frames f ON f.id = m.id CROSS JOIN LATERAL (SELECT o.id, o.time_ms FROM frames o WHERE " +
           HourOf("o.time_ms") + " = ANY(ARRAY[" + HourOf("m.t - " + near) + ", " + HourOf("m.t + " + near) +
           "]) AND o.content_key = f.content_key AND o.time_ms BETWEEN m.t - " + near + " AND m.t + " + near +
           " AND o.bytes = f.bytes AND o.id <> m.id AND o.id <> ALL($3::bigint[]) "
           "ORDER BY abs(o.time_ms - m.t), o.id LIMIT 1) AS o";
  }();
  const Result r = db_.exec(sql, {ArrayText(ids), ArrayText(times), ArrayText(besides)});
  for (int i = 0; i < r.rows(); ++i) nearest[r.integer(i, 0)] = {r.integer(i, 1), r.integer(i, 2)};
  return nearest;
}

}  // namespace tirvane::pg
