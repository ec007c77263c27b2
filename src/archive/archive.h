// The mission archive: every frame of the satellite that any station heard,
// kept once, with each of its receptions, and the values of each telemetry
// frame, so that a mission is charted and queried whole.
//
// Archive is the storage's one interface; its callers (the import, the
// live recorder, the queries) know nothing of the database behind it.
//
// One frame, many receptions: two receptions are of one frame when their
// bytes are identical and their times at most kSameFrameMs apart; identical
// bytes heard further apart are frames of their own (a beacon repeated every
// orbit). A reception without a time is of one frame only with an identical
// untimed reception of the same source. A frame's time is its earliest
// reception's, unless that would bring it within kSameFrameMs of another
// frame of the same bytes: frames of one content stay further apart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoder/frame_dispatch.h"
#include "decoder/telemetry_store.h"

namespace tirvane {

inline constexpr std::int64_t kSameFrameMs = 10 * 60 * 1000;

// The widths of the spans over which the archive keeps each channel's
// minimum and maximum as records arrive (ten minutes, then eight times as
// wide each): a whole mission draws from a few thousand of them.
inline constexpr std::array<std::int64_t, 5> kLevelWidthsMs = {600'000, 4'800'000, 38'400'000, 307'200'000,
                                                               2'457'600'000};

// What went wrong, in words for the user ("archive.sqlite: database or disk
// is full").
class ArchiveError : public std::runtime_error {
 public:
  explicit ArchiveError(const std::string& what, bool tryAgain = false)
      : std::runtime_error(what), tryAgain_(tryAgain) {}
  // The archive gave way to another program writing at the same moment (a
  // deadlock, or a write lock held longer than we waited): the same work,
  // begun again, may well succeed.
  bool tryAgain() const { return tryAgain_; }

 private:
  bool tryAgain_;
};

// Where frames came from: a log (named by its path, known by its content),
// or a stream kept as it comes (a live session, a receiver's reports of a
// station and day), which the archive's tables call "live".
struct ArchiveSource {
  enum class Kind { Log, Stream };
  Kind kind = Kind::Log;
  std::string station;
  std::string name;              // the log's path, the server of a live session, "SiDS"
  std::uint64_t contentHash = 0;  // of the log's bytes (0 for a stream)
  std::uint64_t size = 0;         // of the log
  // Where a copied source came from: "<archive identity>/<source id>" of
  // the archive that kept it first; empty for a source kept here first.
  std::string origin;
};

// A source as an archive holds it.
struct KeptSource {
  std::int64_t id = 0;
  ArchiveSource source;
};

// One reception of a frame.
struct ArchiveReception {
  std::optional<std::int64_t> timeMs;  // milliseconds since 1970, UTC
  std::optional<double> azimuth, elevation, illumination;
  std::uint64_t offset = 0;  // where the frame ends in its log (KissFrame::end)
};

// What adding a source gave.
struct ArchiveCounts {
  std::uint64_t newRecords = 0;   // telemetry frames kept for the first time
  std::uint64_t keptRecords = 0;  // telemetry frames the archive already held
  std::uint64_t otherFrames = 0;  // beacons, experiment results, image fragments
  std::uint64_t receptions = 0;   // receptions added
};

struct ArchiveSummary {
  std::uint64_t telemetryRecords = 0;
  std::uint64_t telemetryReceptions = 0;
  std::uint64_t frames = 0;
  std::vector<std::string> stations;  // sorted
  std::optional<std::int64_t> firstMs, lastMs;
  std::uint64_t sizeBytes = 0;
};

// A telemetry record as a query gives it.
struct ArchivedRecord {
  std::int64_t timeMs = 0;
  std::string stations;  // that heard it, sorted, joined by ","
  std::array<double, kChannelCount> values{};  // NaN: no value (or not asked for)
  std::uint8_t stationGiven = 0;  // as TelemetryRecord::stationGiven, of its earliest reception
};

// The records of one span of a level: how many, and each channel's least
// and greatest value among them.
struct ArchiveSpan {
  std::int64_t startMs = 0, widthMs = 0;
  std::uint64_t records = 0;
  std::array<double, kChannelCount> min{}, max{};  // NaN: no value (or not asked for)
};

// Where a station said it was, as it said it (a Maidenhead locator, or
// "LAT,LON[,ALT_M]" in degrees and metres), from the first time it said so.
struct StationPlace {
  std::string station;
  std::string place;
  std::int64_t sinceMs = 0;
  bool operator==(const StationPlace&) const = default;
};

// A reception of a frame as the archive tells it: who, when, where the
// antenna pointed, and what it came in (a log, a live session, SiDS).
struct ArchivedReception {
  std::string station;
  std::optional<std::int64_t> timeMs;
  std::optional<double> azimuth, elevation, illumination;
  ArchiveSource::Kind sourceKind = ArchiveSource::Kind::Log;
  std::string sourceName;  // the log's path, the live server, "SiDS"
};

// A telemetry frame kept, with every reception of it.
struct ArchivedFrame {
  std::int64_t id = 0;
  std::vector<std::uint8_t> bytes;  // AX.25, as heard
  std::vector<ArchivedReception> receptions;  // in time order, then by station
};

// What a station gave the archive: its receptions of telemetry records,
// the first and last heard, and the records no other station heard.
struct StationSummary {
  std::string station;
  std::uint64_t receptions = 0;
  std::optional<std::int64_t> firstMs, lastMs;
  std::uint64_t onlyItHeard = 0;
};

struct TelemetryQuery {
  std::optional<std::int64_t> fromMs, toMs;  // both ends included
  std::optional<std::string> station;        // records this station heard
  std::vector<int> channels;                 // the values read (none: all 37)
};

// An element set as published (its two lines, and the name of a
// three-line set), with what the archive orders it by.
struct ArchivedElementSet {
  int catalogNumber = 0;
  std::int64_t epochMs = 0;
  std::string name, line1, line2;
  bool operator==(const ArchivedElementSet&) const = default;
};

// A version of the channels' limits as a team loaded it: the limits file's
// text and when it was loaded. The version loaded last before a record's
// time is the one in force for it.
struct ArchivedLimits {
  std::int64_t loadedMs = 0;
  std::string text;
  bool operator==(const ArchivedLimits&) const = default;
};

// Keeping sources. A source is kept whole or not at all: SourceTransaction
// (below) begins one and abandons it unless it is committed.
class ArchiveWriting {
 public:
  virtual ~ArchiveWriting() = default;

  // Starts keeping a source: false when the archive already holds this log
  // from this station (nothing to do). A log is kept all of it or nothing
  // (one transaction until commitSource); a live session is kept as it
  // comes, each flush() keeping what arrived since the last.
  virtual bool beginSource(const ArchiveSource& source) = 0;
  // A frame of the source: its AX.25 bytes (KISS type byte and escapes
  // removed), its reception, and for telemetry its values.
  virtual void addFrame(FrameKind kind, std::span<const std::uint8_t> bytes,
                        const ArchiveReception& reception, const TelemetryRecord* record) = 0;
  // Keeps what was added since beginSource (or the last flush), durably.
  virtual void commitSource() = 0;
  // A live session: keeps what arrived so far, durably, and goes on.
  virtual void flush() = 0;
  // Forgets it (a log that could not be read whole).
  virtual void abandonSource() = 0;
  virtual const ArchiveCounts& counts() const = 0;
  // Keeps element sets, each once (by its lines); gives how many were new.
  // Not while a source is being kept.
  virtual std::size_t keepElementSets(const std::vector<ArchivedElementSet>& sets) = 0;
  // Keeps versions of the limits, each once (by its time and text); gives
  // how many were new. Not while a source is being kept.
  virtual std::size_t keepLimits(const std::vector<ArchivedLimits>& versions) = 0;
  // Keeps stations' places, each once (by station and place; a place said
  // again earlier moves its time back); gives how many were new. Not while
  // a source is being kept.
  virtual std::size_t keepStationPlaces(const std::vector<StationPlace>& places) = 0;
  // Remembers how far a fetch from elsewhere got (its key names what and
  // where, such as a satellite and a server). Not while a source is being
  // kept.
  virtual void keepFetchMark(const std::string& key, std::int64_t ms) = 0;
};

// What the archive holds.
class ArchiveReading {
 public:
  virtual ~ArchiveReading() = default;

  virtual ArchiveSummary summary() = 0;
  // The stations whose frames it keeps, sorted (summary()'s, at once).
  virtual std::vector<std::string> stations() = 0;
  // The times of the first and the last telemetry record, at once however
  // large the archive (summary() counts); nullopt when it holds none.
  virtual std::optional<std::pair<std::int64_t, std::int64_t>> telemetryTimes() = 0;
  // The telemetry records with a time, in time order.
  virtual void queryTelemetry(const TelemetryQuery& query,
                              const std::function<void(const ArchivedRecord&)>& each) = 0;
  // The spans of the level of this width within the query's range (a span
  // counts when it starts there), in time order, over every station.
  virtual void queryLevels(std::int64_t widthMs, const TelemetryQuery& query,
                           const std::function<void(const ArchiveSpan&)>& each) = 0;
  // Every element set kept, by satellite, then by epoch.
  virtual std::vector<ArchivedElementSet> elementSets() = 0;
  // Every version of the limits kept, by the time it was loaded.
  virtual std::vector<ArchivedLimits> limitVersions() = 0;
  // The telemetry frames of this time (milliseconds), in the order kept,
  // each with its receptions; none where no record has it.
  virtual std::vector<ArchivedFrame> telemetryFramesAt(std::int64_t timeMs) = 0;
  // Every station's part, sorted by name. Reads every reception: not for
  // each request of a busy page.
  virtual std::vector<StationSummary> stationSummaries() = 0;
  // Every place kept, by station, then by time.
  virtual std::vector<StationPlace> stationPlaces() = 0;
  // What keepFetchMark kept last under the key.
  virtual std::optional<std::int64_t> fetchMark(const std::string& key) = 0;
};

// Copying between archives: what a copy reads of its origin, and finds of
// what it copied before.
class ArchiveCopying {
 public:
  virtual ~ArchiveCopying() = default;

  // This archive's identity, made with it (a random text), by which copies
  // name their origin.
  virtual const std::string& identity() = 0;
  // Every source, in the order kept.
  virtual std::vector<KeptSource> keptSources() = 0;
  // The frames of a source whose offset is above `afterOffset` (nullopt:
  // every one), in the order of their offsets, each with its reception and, for telemetry,
  // its values as kept.
  using ReplayFrame = std::function<void(FrameKind, std::span<const std::uint8_t>, const ArchiveReception&,
                                         const TelemetryRecord*)>;
  virtual void replaySource(std::int64_t sourceId, std::optional<std::uint64_t> afterOffset, const ReplayFrame& each) = 0;
  // Of the source copied from `origin`: the greatest offset kept (0: none
  // yet); nullopt when there is no such source. A live source copied
  // again grows (beginSource with its origin goes on with it).
  virtual std::optional<std::uint64_t> keptUpTo(const std::string& origin) = 0;
};

// An archive opened: each engine is all three, over one connection.
class Archive : public ArchiveWriting, public ArchiveReading, public ArchiveCopying {
 public:
  // The file, or the database's address, in messages.
  virtual const std::string& path() const = 0;
};

// What a chart draws of the mission between two times on so many pixels:
// spans of a level where many records share a pixel (their band from
// minimum to maximum hides no spike), else the records themselves.
struct MissionDrawing {
  std::int64_t spanWidthMs = 0;  // 0: records
  std::vector<ArchiveSpan> spans;
  std::vector<ArchivedRecord> records;
  // Records read for one channel against another: of about `inRange`
  // records in the range, every `every`-th (1: all).
  std::uint64_t inRange = 0;
  std::uint64_t every = 1;
};
MissionDrawing DrawMission(ArchiveReading& archive, const std::vector<int>& channels, std::int64_t fromMs,
                           std::int64_t toMs, int pixels);
// The records between two times with the values of two channels (one
// plotted against the other), in time order: all of them, or where the
// range holds more than `most` (as its levels count them), every n-th,
// n the least that keeps them within `most`.
MissionDrawing ReadPairs(ArchiveReading& archive, int x, int y, std::int64_t fromMs, std::int64_t toMs,
                         std::uint64_t most);

// Keeping one source as one transaction, as SOCI's `transaction`: begun
// when made, kept by commit(), forgotten when it goes without one (an error
// thrown past it, a log not read whole), whoever returns or throws.
class SourceTransaction {
 public:
  SourceTransaction(ArchiveWriting& archive, const ArchiveSource& source);
  ~SourceTransaction();
  SourceTransaction(const SourceTransaction&) = delete;
  SourceTransaction& operator=(const SourceTransaction&) = delete;

  // False when the archive holds this log from this station already:
  // nothing to keep, nothing to commit.
  bool begun() const { return begun_; }
  void commit();

 private:
  ArchiveWriting& archive_;
  bool begun_ = false, ended_ = false;
};

// How many of a frame's first bytes are its AX.25 head (addresses, control
// and, where the frame has one, protocol byte), which the archive keeps
// once for all the frames that share it; 0 when the frame has no
// well-formed head.
std::size_t Ax25HeadLength(std::span<const std::uint8_t> bytes);

// What an archive is opened for. Keeping makes it where there is none;
// reading never makes or writes one (an archive of an older program is
// still brought up to date), and is refused with "no archive at PATH"
// where there is none.
enum class ArchiveUse { Keep, Read };

// Opens the archive at path (a file name, whatever SQLite would make of
// it), making it and its folder when there is none. A file that is not an
// archive, or an archive of a newer program, is refused (ArchiveError) and
// left as it was; an older one is upgraded in one transaction.
// Another program writing is waited for up to `waitMs`, then the archive
// is "locked".
std::unique_ptr<Archive> OpenSqliteArchive(const std::string& path, int waitMs = 30'000,
                                           ArchiveUse use = ArchiveUse::Keep);
// Opens the archive in a PostgreSQL database named by a libpq connection
// URI ("postgresql://user@host:5432/mission"), making its tables when the
// database has none. The password comes from ~/.pgpass or PGPASSWORD: an
// address that holds one is refused, and an address that cannot be read
// is never repeated (it may hold one). Refusals as for SQLite.
std::unique_ptr<Archive> OpenPostgresArchive(const std::string& uri, ArchiveUse use = ArchiveUse::Keep);
// Either, by the name given: a postgresql:// (or postgres://) address, or
// a file.
std::unique_ptr<Archive> OpenArchive(const std::string& where, ArchiveUse use = ArchiveUse::Keep,
                                     int waitMs = 30'000);
bool IsDatabaseAddress(std::string_view where);
// Whether a name that is no database address looks like one ("scheme:" at
// its start, an "@" or a "//"): a new archive is never made under it.
bool LooksLikeAddress(std::string_view where);
// Whether opening the archive would find one rather than make it: a file
// that is there (else errno says why), or a database address (the server
// tells only when asked).
bool ArchiveIsThere(const std::string& where);

// So many random bytes as lowercase hexadecimal: names no other archive,
// session or run has.
std::string RandomText(std::size_t bytes);

// $XDG_DATA_HOME/tirvane-decoder/archive.sqlite, or under ~/.local/share.
std::string DefaultArchivePath();

// Whether a text can name a station: not empty, UTF-8 (every archive, a
// database's too, keeps it as text), and without ";", ",", tabs or line
// breaks (names go into CSV fields and lists joined by ",").
bool IsStationName(std::string_view name);
// The station frames are kept under: the name configured, when it is one,
// else this computer's name.
std::string StationName(const std::string& configured);

// A value in hundredths, rounded as the CSV export rounds it (the exact
// decimal expansion, halves away from zero), as the archive keeps values:
// a few integer bytes where a double takes eight. nullopt for no value.
std::optional<std::int64_t> Hundredths(double v);

// A 64-bit hash of bytes (not for security: to find equal frames and logs);
// `previous`, the hash of the bytes before them, chains a long file block by
// block.
std::uint64_t ContentHash(std::span<const std::uint8_t> bytes, std::uint64_t previous = 0);

}  // namespace tirvane
