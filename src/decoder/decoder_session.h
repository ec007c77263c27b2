// A decoding session: the record store and everything that lives from one
// decode run to the next (the latest heading), plus the per-file state.
//
// The session writes pane lines and the shown timestamp to a PaneSink. A log
// is decoded in steps of one block, so that a caller that must not block
// (the window) lets its events run between them; decodeLogFile runs the
// same steps in one call. Nothing here knows about the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/decode_report.h"
#include "decoder/frame_dispatch.h"
#include "decoder/kiss_reader.h"
#include "decoder/telemetry_store.h"
#include "decoder/timestamp_frame.h"

namespace tirvane {

// Receives what decoding shows the user. Lines carry no line end and are
// Windows-1252 bytes.
class PaneSink {
 public:
  virtual ~PaneSink() = default;
  // Lets the decoder skip formatting lines nobody reads.
  virtual bool wantsLines(Pane) const { return true; }
  virtual void appendLine(Pane pane, std::string_view line) = 0;
  // The latest reception time read from a ground-station text frame.
  virtual void showTimestamp(std::string_view) {}
  // A telemetry frame became record n (its values are filled).
  virtual void recordAdded(int /*n*/, const TelemetryRecord& /*record*/) {}
};

// Receives every whole frame of the satellite (not time frames, not frames
// the end of a log cut off) with what is known of its reception: whoever
// keeps frames (the archive).
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // `bytes` as received, the KISS type byte first; `state` the reception
  // time and station values in force for it; `end` where it ends in its
  // stream (KissFrame::end); `record` its record, for telemetry that was
  // stored.
  virtual void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state,
                          std::uint64_t end, const TelemetryRecord* record) = 0;
};

// Hands each frame to several sinks, in the order they were added.
class FrameSinks final : public FrameSink {
 public:
  void add(FrameSink* sink) {
    if (sink) sinks_.push_back(sink);
  }
  bool empty() const { return sinks_.empty(); }
  void clear() { sinks_.clear(); }
  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override {
    for (FrameSink* sink : sinks_) sink->frameHeard(kind, bytes, state, end, record);
  }

 private:
  std::vector<FrameSink*> sinks_;
};

struct DecodeProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesTotal = 0;  // 0 when unknown
  int recordCount = 0;
};

// A report with what a KISS receiver passed over filled in.
DecodeReport WithReceiverCounts(DecodeReport report, const KissReceiver::Counters& counters);

// Why a path that names a device, a FIFO or a socket is not read.
inline constexpr std::string_view kNotARegularFile = "is not a regular file";

struct FileOutcome {
  enum class Status { Decoded, Cancelled, CannotOpen, ReadError };
  Status status = Status::Decoded;
  std::string reason;  // for CannotOpen and ReadError, e.g. "No such file or directory"
  bool ok() const { return status == Status::Decoded; }
};

// Gives a log out in blocks.
class LogBlockReader {
 public:
  virtual ~LogBlockReader() = default;
  // The next block; empty at the end; nullopt after a read error (reason).
  virtual std::optional<std::span<const std::uint8_t>> next(std::string& reason) = 0;
  virtual std::uint64_t size() const = 0;
  virtual std::uint64_t bytesRead() const = 0;
};

// Reads a log from disk in blocks: only a regular file, and only as far as
// it reached when it was opened.
class LogFileReader final : public LogBlockReader {
 public:
  LogFileReader() = default;
  ~LogFileReader() override;
  LogFileReader(const LogFileReader&) = delete;
  LogFileReader& operator=(const LogFileReader&) = delete;

  FileOutcome open(const std::filesystem::path& path);
  std::optional<std::span<const std::uint8_t>> next(std::string& reason) override;
  void close();
  std::uint64_t size() const override { return size_; }
  std::uint64_t bytesRead() const override { return read_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
  std::vector<std::uint8_t> buffer_;
};

class DecoderSession {
 public:
  explicit DecoderSession(PaneSink* panes = nullptr) : panes_(panes) {}

  void setPaneSink(PaneSink* panes) { panes_ = panes; }
  void setFrameSink(FrameSink* frames) { frames_ = frames; }

  // Start of a decode run (File > Open): the record count goes back to 0.
  // The latest heading is kept, as it is across files. A rolling store (a
  // live session in the window) keeps the newest records once full.
  void beginRun(bool rollingStore = false);
  // A run that stores no record: every telemetry frame is decoded for the
  // frame sink alone (the archive's import), none kept or counted as left
  // out.
  void beginRunForSinkOnly();
  // A record that comes from elsewhere than a frame of a log (the
  // archive), after those there: its position, or nullopt when the store
  // is full.
  std::optional<int> appendRecord(const TelemetryRecord& record);

  // Decodes a log in steps, after the records already there: beginLogFile
  // opens it (a failure is returned at once), then every decodeLogStep
  // decodes one block until it returns the outcome. Only a regular file is
  // read, and only as far as it reached when reading began.
  FileOutcome beginLogFile(const std::filesystem::path& path);
  // The same for a log held in memory, which must outlive the steps.
  void beginLogBytes(std::span<const std::uint8_t> log);
  std::optional<FileOutcome> decodeLogStep();
  // Ends the log being decoded after the last step (a cancel): what was
  // decoded stays.
  void abandonLogFile() { stepReader_.reset(); }
  DecodeProgress stepProgress() const {
    if (!stepReader_) return {0, 0, store_.recordCount()};
    return {stepReader_->bytesRead(), stepReader_->size(), store_.recordCount()};
  }

  // The steps in one call: the whole log, from disk or from memory.
  FileOutcome decodeLogFile(const std::filesystem::path& path);
  FileOutcome decodeLogBytes(std::span<const std::uint8_t> log);

  // Frames that arrive one by one (a live connection): the per-file state
  // starts afresh with startStream(), each frame is dispatched as it comes.
  void startStream() { startFile(); }
  void dispatch(FrameBytes frame, std::uint64_t end = 0) {
    dispatchFrame(KissFrame{frame, false, false, end});
    settleTimeFrames();
  }
  // Stamps the frames that follow with this reception time, as a time
  // frame would (the station values stay).
  void stampTime(std::string_view timeText);
  // A frame half received when a connection ended: counted, not used.
  void countCutOff() { ++report_.cutOffAtEnd; }

  const TelemetryStore& store() const { return store_; }
  int recordCount() const { return store_.recordCount(); }
  // Heading of the latest telemetry frame that had one, across files and runs.
  double lastHeading() const { return lastHeading_; }
  // As of the last frame dispatched, the end of a block, or the end of a log.
  const FileState& fileState() const { return file_; }

  // Telemetry frames of this run that found the store full and were not kept.
  std::uint64_t framesNotStored() const { return framesNotStored_; }

  // What the file being decoded, or decoded last, gave and passed over.
  DecodeReport fileReport() const;

 private:
  FileOutcome finishLog();
  void startFile();
  void dispatchFrame(const KissFrame& frame);
  void tellFrameSink(FrameKind kind, const KissFrame& frame);
  // Reads the time frames kept since the last frame that needed them.
  void settleTimeFrames();

  PaneSink* panes_;
  FrameSink* frames_ = nullptr;
  TelemetryStore store_;
  double lastHeading_ = 0;
  std::uint64_t framesNotStored_ = 0;
  TelemetryRecord beyondStore_;  // a frame the store cannot hold, for the frame sink
  bool sinkOnly_ = false;
  DecodeReport report_;  // of the current file, without the receiver's counts
  FileState file_;
  PendingTimeFrames timeFrames_;
  KissReceiver receiver_;
  std::unique_ptr<LogBlockReader> stepReader_;  // of the log being decoded
  std::string line_;  // reused for every pane line
};

}  // namespace tirvane
