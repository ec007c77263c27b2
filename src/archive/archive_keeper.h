// Keeping what a decoder hears as it hears it: the frame sink that hands
// a decoding session's frames to an archive, and the keeper of logs and
// live sessions for a caller that decodes in steps (the window's and the
// recorder's writer thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/live_keeper.h"
#include "decoder/decoder_session.h"

namespace tirvane {

// The log's size and the hash of its bytes, which make it known again
// under another name; false with the reason where it cannot be read.
bool HashLog(const std::string& path, std::uint64_t& hash, std::uint64_t& size, std::string& reason);

// Hands the frames a decoder hears to an archive, with their receptions.
// Frames of a log are placed by where they end in it; frames of a live
// session (numbered) by their order of arrival.
class ArchiveFrameSink final : public FrameSink {
 public:
  explicit ArchiveFrameSink(ArchiveWriting& archive, bool numbered = false)
      : archive_(archive), numbered_(numbered) {}
  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;

 private:
  ArchiveWriting& archive_;
  bool numbered_;
  std::uint64_t arrived_ = 0;
};

// Keeps in an archive what a decoding session reads as it reads it, for a
// caller that decodes in steps (the window, by way of its writer thread):
// each log whole or not at all, a live session as it comes (a LiveKeeper:
// what the archive cannot take yet waits for the next flush). A failure of
// the archive (a full disk) ends the keeping of a log, never the decoding:
// error() says why.
class ArchiveKeeper final {
 public:
  ArchiveKeeper(Archive& archive, std::string station) : archive_(archive), station_(std::move(station)) {}
  ~ArchiveKeeper() { end(false); }
  ArchiveKeeper(const ArchiveKeeper&) = delete;
  ArchiveKeeper& operator=(const ArchiveKeeper&) = delete;

  // The station what begins next is kept under.
  void setStation(std::string station) { station_ = std::move(station); }
  // A log about to be decoded: true when its frames are to be kept (keep()),
  // false when the archive holds this log from this station already
  // (result() says so) or failed (error(); busy() when another program held
  // it longer than we waited).
  bool beginLog(const std::string& path);
  void beginLive(const std::string& server);
  // A frame of the log or session begun; nothing when none is being kept.
  void keep(HeardFrame frame);
  // Keeps what arrived of a live session so far, or tries again.
  void flush();
  // The log or session ends: kept when read whole, else forgotten.
  void end(bool whole);
  bool live() const { return live_ != nullptr; }
  // What the last log gave, in words for a report ("120 telemetry records
  // new, 0 already kept, 65 other frames, 185 receptions").
  const std::string& result() const { return result_; }
  // The last failure, with the archive's path; empty: none.
  const std::string& error() const { return error_; }
  bool busy() const { return busy_; }
  // A live session's frames not kept yet (waiting for the archive, or let
  // go because too many waited); after its end, those it ended without.
  std::uint64_t liveNotKept() const { return live_ ? live_->waiting() + live_->letGo() : liveNotKept_; }

 private:
  void fail(const ArchiveError& error);

  Archive& archive_;
  std::string station_;
  std::optional<SourceTransaction> log_;  // the log being kept
  std::unique_ptr<LiveKeeper> live_;
  std::string result_, error_;
  bool busy_ = false;
  std::uint64_t liveNotKept_ = 0;
};

// The words for what keeping a log gave.
std::string CountsText(const ArchiveCounts& counts);

// A reception as the file state in force for a frame gives it.
ArchiveReception ReceptionOf(const FileState& state, std::uint64_t end);

}  // namespace tirvane
