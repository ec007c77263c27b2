// A decoding session: the record store and everything that lives from one
// decode run to the next (the latest heading), plus the per-file state.
//
// The session writes pane lines and the shown timestamp to a PaneSink and
// calls a progress hook after every frame, where the window lets pending
// events run; the hook can stop the decoding. Nothing here knows about the
// window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

struct DecodeProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesTotal = 0;  // 0 when unknown
  int recordCount = 0;
};

// Returns false to stop decoding.
using ProgressHook = std::function<bool(const DecodeProgress&)>;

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

// Reads a log from disk in blocks: only a regular file, and only as far as
// it reached when it was opened.
class LogFileReader {
 public:
  LogFileReader() = default;
  ~LogFileReader();
  LogFileReader(const LogFileReader&) = delete;
  LogFileReader& operator=(const LogFileReader&) = delete;

  FileOutcome open(const std::filesystem::path& path);
  // The next block; empty at the end; nullopt after a read error (reason).
  std::optional<std::span<const std::uint8_t>> next(std::string& reason);
  void close();
  std::uint64_t size() const { return size_; }
  std::uint64_t bytesRead() const { return read_; }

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

  // Start of a decode run (File > Open): the record count goes back to 0.
  // The latest heading is kept, as it is across files.
  void beginRun();

  // Decodes one log file into the store, after the records already there.
  // Only a regular file is read, and only as far as it reached when
  // reading began.
  FileOutcome DecodeLogFile(const std::filesystem::path& path, const ProgressHook& progress = {});

  // The same in steps, for a caller that must not block (the window):
  // beginLogFile opens the log (a failure is returned at once), then every
  // decodeLogStep decodes one block until it returns the outcome.
  FileOutcome beginLogFile(const std::filesystem::path& path);
  std::optional<FileOutcome> decodeLogStep();
  void abandonLogFile() { stepReader_.reset(); }
  DecodeProgress stepProgress() const {
    if (!stepReader_) return {0, 0, store_.RecordCount()};
    return {stepReader_->bytesRead(), stepReader_->size(), store_.RecordCount()};
  }

  // Decodes a whole log held in memory, as decodeFile does a file.
  FileOutcome DecodeLogBytes(std::span<const std::uint8_t> log, const ProgressHook& progress = {});

  // Frames that arrive one by one (a live connection): the per-file state
  // starts afresh with startStream(), each frame is dispatched as it comes.
  void startStream() { startFile(); }
  void dispatch(FrameBytes frame) {
    DispatchFrame(KissFrame{frame, false, false});
    settleTimeFrames();
  }
  // Stamps the frames that follow with this reception time, as a time
  // frame would (the station values stay).
  void stampTime(std::string_view timeText);
  // A frame half received when a connection ended: counted, not used.
  void countCutOff() { ++report_.cutOffAtEnd; }

  const TelemetryStore& store() const { return store_; }
  int RecordCount() const { return store_.RecordCount(); }
  // Heading of the latest telemetry frame that had one, across files and runs.
  double LastHeading() const { return lastHeading_; }
  // As of the last frame dispatched, the end of a block, or the end of a log.
  const FileState& fileState() const { return file_; }

  // Telemetry frames of this run that found the store full and were not kept.
  std::uint64_t framesNotStored() const { return framesNotStored_; }

  // What the file being decoded, or decoded last, gave and passed over.
  DecodeReport fileReport() const;

 private:
  template <typename NextBlock>
  FileOutcome decodeStream(std::uint64_t totalBytes, NextBlock&& nextBlock,
                           const ProgressHook& progress);
  void startFile();
  void DispatchFrame(const KissFrame& frame);
  // Reads the time frames kept since the last frame that needed them.
  void settleTimeFrames();

  PaneSink* panes_;
  TelemetryStore store_;
  double lastHeading_ = 0;
  std::uint64_t framesNotStored_ = 0;
  DecodeReport report_;  // of the current file, without the receiver's counts
  FileState file_;
  PendingTimeFrames timeFrames_;
  KissReceiver receiver_;
  std::unique_ptr<LogFileReader> stepReader_;  // of beginLogFile
  std::string line_;  // reused for every pane line
};

}  // namespace tirvane
