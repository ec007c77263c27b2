// The PostgreSQL archive's class, shared by the files that make it. Not for
// the archive's callers, who know only archive/archive.h.
//
// The one-frame rule runs as in the SQLite archive, in memory over a window
// of the frames around the receptions being added; what it decides is
// written in batches by COPY. Where several programs write at once, the
// database decides: under claims that make writers of nearby frames of
// identical bytes take turns, a frame another program kept meanwhile makes
// this program's copy of it a reception of that frame.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "archive/archive.h"
#include "archive/pg_connection.h"
#include "archive/store_common.h"

namespace tirvane::pg {

// The Postgres error codes worth a second try: a deadlock, a serialization
// failure. Waiting longer each time lets the other transaction end first.
template <typename F>
inline void Retrying(Connection& db, F&& step) {
  for (int attempt = 1;; ++attempt) {
    db.exec("SAVEPOINT step");
    try {
      step();
      db.exec("RELEASE SAVEPOINT step");
      return;
    } catch (const Error& error) {
      if ((error.state() != "40P01" && error.state() != "40001") || attempt == 8) throw;
      db.exec("ROLLBACK TO SAVEPOINT step");
      db.exec("RELEASE SAVEPOINT step");
      std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt + std::rand() % 100));
    }
  }
}

// A PostgreSQL array's text of integers: "{1,2,3}".
template <typename Range>
std::string ArrayText(const Range& values) {
  std::string text = "{";
  for (const std::int64_t v : values) {
    if (text.size() > 1) text += ',';
    AppendNumber(text, v);
  }
  return text + "}";
}

// A frame's content key: 64 bits of the SHA-256 of its bytes, which no
// sender can make equal to another frame's on purpose.
std::int64_t ContentKey(std::span<const std::uint8_t> bytes);

// The claims by which writers take turns over frames of identical bytes
// (see pg_claims.cpp): the table and the frames' index by hour and content.
std::string ClaimsSchema();
// The hours a frame at timeMs (an SQL expression) claims, as a set of rows.
std::string ClaimedHours(const std::string& timeMs);

// The chart's levels as the archive keeps them: the table, with a
// minimum and a maximum column per channel.
std::string LevelsSchema();
// The summary's counts as transactions add to them.
std::string TalliesSchema();

// A frame the one-frame rule knows: kept, or new in the batch being made.
struct KnownFrame {
  std::int64_t id = 0;
  std::int64_t timeMs = 0;
  bool telemetry = false;
  std::vector<std::uint8_t> bytes;
  std::string heardBy;
  int pending = -1;  // its place among the batch's new frames; -1: kept
  bool timed = true;
  std::uint64_t hash = 0;  // ContentHash of the bytes
  std::int64_t key = 0;    // ContentKey of the bytes
  store::StationKey station;  // of its first reception, for a tie
};

class PgArchive final : public Archive {
 public:
  PgArchive(const std::string& uri, bool reading);
  ~PgArchive() override;

  bool beginSource(const ArchiveSource& source) override;
  void addFrame(FrameKind kind, std::span<const std::uint8_t> bytes, const ArchiveReception& reception,
                const TelemetryRecord* record) override;
  void commitSource() override;
  void flush() override;
  void abandonSource() override;
  const ArchiveCounts& counts() const override { return counts_; }
  ArchiveSummary summary() override;
  std::vector<std::string> stations() override;
  std::optional<std::pair<std::int64_t, std::int64_t>> telemetryTimes() override;
  void queryTelemetry(const TelemetryQuery& query,
                      const std::function<void(const ArchivedRecord&)>& each) override;
  void queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                   const std::function<void(const ArchiveSpan&)>& each) override;
  std::size_t keepElementSets(const std::vector<ArchivedElementSet>& sets) override;
  std::vector<ArchivedElementSet> elementSets() override;
  std::size_t keepLimits(const std::vector<ArchivedLimits>& versions) override;
  std::vector<ArchivedLimits> limitVersions() override;
  std::size_t keepStationPlaces(const std::vector<StationPlace>& places) override;
  std::vector<StationPlace> stationPlaces() override;
  void keepFetchMark(const std::string& key, std::int64_t ms) override;
  std::optional<std::int64_t> fetchMark(const std::string& key) override;
  std::vector<ArchivedFrame> telemetryFramesAt(std::int64_t timeMs) override;
  std::vector<StationSummary> stationSummaries() override;
  const std::string& identity() override { return identity_; }
  std::vector<KeptSource> keptSources() override;
  void replaySource(std::int64_t sourceId, std::optional<std::uint64_t> afterOffset, const ReplayFrame& each) override;
  std::optional<std::uint64_t> keptUpTo(const std::string& origin) override;
  const std::string& path() const override { return db_.where(); }

 private:
  // The one-frame rule's way into the engine (pg_frames.cpp).
  struct RulePort;
  using Values = std::array<std::optional<std::int64_t>, kChannelCount>;  // in hundredths
  struct NewFrame {
    KnownFrame* frame;
    FrameKind kind;
    std::uint8_t stationGiven;
    std::optional<Values> values;
  };
  struct Reception {
    std::int64_t frameId;
    std::uint64_t offset;
    std::optional<std::int64_t> timeMs;
    std::optional<std::int64_t> azimuth, elevation, illumination;
    bool telemetry = false;
  };
  // What a transaction adds to the archive's counts (the summary's), kept
  // as a row of its own when it commits: exact however many write at once.
  struct Tally {
    std::int64_t records = 0, receptions = 0, frames = 0;  // receptions: of telemetry
  };

  void open();
  void upgrade(std::int64_t from);
  void begin();
  void rollback();
  // Runs what does not wait for the batch in a transaction of its own, or
  // within the one open.
  template <typename F>
  auto inTransaction(F&& work);
  std::int64_t nextFrameId();
  // Stations by name, and live sources (committed) by their origin: rows
  // never taken away, asked for once a connection.
  std::unordered_map<std::string, std::int64_t> stationIds_;
  std::unordered_map<std::string, std::int64_t> liveSources_;
  // Analyses the tables a log's statements plan by, where they grew much.
  void refreshStatistics();
  // The station's sources, whose receptions are not kept twice.
  void loadStationSources();
  void coverWindow(std::int64_t timeMs);
  // Loads the frames of a stretch of time; returns the time of the first
  // frame after it, if any.
  std::optional<std::int64_t> loadWindow(std::int64_t fromMs, std::int64_t toMs);
  KnownFrame* findTimed(std::uint64_t hash, std::span<const std::uint8_t> bytes, std::int64_t timeMs,
                        bool& crowded);
  // Forgets the window's frames but the batch's and the untimed.
  void restartWindow();
  // The frame another program kept first, of which this batch's copy is
  // a reception.
  struct KeptFirst {
    std::int64_t id = 0, timeMs = 0;
  };
  void writeBatch();
  void writeMoves();
  struct Move;
  void writeNewFrames(std::map<std::int64_t, KeptFirst>& kept, std::set<std::int64_t>& joins,
                      std::map<std::int64_t, Move>& moves);
  // Claims the hours near frames (of a content key, at a time), after any
  // other writer holding one of them has ended; returns (the places of)
  // those whose own hour was claimed before, the only ones that may meet
  // another frame of their bytes.
  struct Claimant {
    std::int64_t key, timeMs;
  };
  std::vector<std::size_t> claim(const std::vector<Claimant>& claimants);
  bool claimsAllNew_ = true;  // the last claims made were all new
  // For each frame (by id, at a time): the frame of the same bytes nearest
  // that time within kSameFrameMs, but for itself and those of `besides`.
  std::map<std::int64_t, KeptFirst> nearestOthers(const std::vector<std::int64_t>& ids,
                                                  const std::vector<std::int64_t>& times,
                                                  const std::vector<std::int64_t>& besides);
  void writeChanges();
  void writeTally();
  void writeHeardBy();
  void writeReceptions(const std::map<std::int64_t, KeptFirst>& kept);
  void forgetBatch();
  // The levels' spans the transaction's records touched, under their rows'
  // locks: exact whoever writes at the same time. Spans that only gained
  // new records take their count and extremes added; those whose records
  // moved, left or changed are counted again from the records (the finest)
  // and from the level below (the wider).
  void writeLevels();
  // Every span of every level, counted from the records (an upgrade).
  void buildLevels();
  void touchSpan(std::int64_t timeMs) { touchedSpans_.insert(store::SpanStart(timeMs, kLevelWidthsMs[0])); }
  // What new records add to a span: their number and their extremes.
  struct SpanSum {
    std::int64_t records = 0;
    Values min, max;
    void add(const SpanSum& more);
  };
  void addToSpan(std::int64_t timeMs, const std::optional<Values>& values);

  Connection db_;
  bool reading_;  // opened to read only: never made
  std::string identity_;
  bool inTransaction_ = false;
  bool inSource_ = false;
  bool live_ = false;
  std::int64_t sourceId_ = 0;
  std::int64_t stationId_ = 0;
  std::set<std::int64_t> stationSources_;  // the station's sources, this one with them
  std::string stationName_;
  ArchiveCounts counts_;
  std::deque<std::int64_t> freeIds_;

  // The window: frames within kSameFrameMs of the receptions being added,
  // by the hash of their bytes.
  store::FrameWindow windowSpan_;
  // Every frame the window holds, the batch's new frames and the source's
  // untimed ones.
  std::list<KnownFrame> frames_;
  store::HashIndex<KnownFrame*> window_;
  std::vector<KnownFrame*> found_;  // of one lookup
  std::unordered_multimap<std::uint64_t, KnownFrame*> untimed_;  // of this source
  // (frame, time) of this station's receptions around the window.
  struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const {
      return static_cast<std::size_t>(static_cast<std::uint64_t>(p.first) * 0x9E3779B97F4A7C15ULL ^
                                      static_cast<std::uint64_t>(p.second));
    }
  };
  std::unordered_set<std::pair<std::int64_t, std::int64_t>, PairHash> heard_;

  // The batch being made.
  std::vector<NewFrame> newFrames_;
  std::vector<Reception> receptions_;
  // The transaction's changes to frames kept before it, written as it
  // ends: frames whose time moves to an earlier reception (its time, its
  // station bits and station channels), ...
  struct Move {
    std::int64_t key = 0;  // the frame's content key
    std::int64_t timeMs = 0;
    std::uint8_t stationGiven = 0;
    std::array<std::int64_t, 3> station{};
  };
  std::map<std::int64_t, Move> moves_;
  // ... frames this station joins (the list as read, and with it), ...
  std::map<std::int64_t, std::pair<std::string, std::string>> heardBy_;
  // ... and frames another program kept first that this station joins.
  std::set<std::int64_t> joins_;
  Tally tally_;  // of the transaction
  // Spans of the finest level whose records the transaction moved or
  // changed (counted again), and what its new records add to theirs.
  std::set<std::int64_t> touchedSpans_;
  std::map<std::int64_t, SpanSum> addedSpans_;
};

}  // namespace tirvane::pg
