// Frames from a KISS TCP server, decoded as they arrive and, if asked,
// appended to a log that decodes later exactly as it did live.
//
// Servers differ in what they send besides the frames: some send a binary
// time frame (KISS type 9, eight bytes) before every frame, some a station
// text, most nothing. A frame that no time frame of the server precedes is
// stamped with this computer's clock at its arrival. In the log every frame
// is preceded by a type-9 text frame of its reception time (the server's own
// text where it sent one, so its station values are kept).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <chrono>

#include "decoder/decoder_session.h"
#include "decoder/timestamp_frame.h"
#include "decoder/kiss_reader.h"

namespace tirvane {

// Appends whole frames to a log file. Each append is one write of all its
// frames; a write that fails is undone, so the log never holds half a frame.
//
// Only a regular file that is empty or a KISS log is taken, one recorder at
// a time (a lock on the file), and never through a link that another user
// made in a shared folder such as /tmp. A log that does not exist yet is
// made with its first frame. A log moved or deleted while recording is
// noticed before the next frame, which starts a new one.
class LiveLog {
 public:
  LiveLog() = default;
  ~LiveLog();
  LiveLog(const LiveLog&) = delete;
  LiveLog& operator=(const LiveLog&) = delete;

  // Takes `path` for appending (created with the first frame when missing,
  // never cut). The reason stands in error() on failure.
  bool open(const std::string& path);
  // Makes sure the next append goes to the file that bears the log's name:
  // opens it when it is not open yet, or anew when it was moved or deleted
  // (notice() then says so). False with error() when it cannot be opened.
  // Whether the file still bears the name is looked at every
  // placeCheckMs() at most: a flood of frames costs no file system calls.
  bool checkPlace();
  static constexpr int kPlaceCheckMs = 250;
  void setPlaceCheckMs(int ms) { placeCheckMs_ = ms; }
  // Closes the log and opens its name afresh (after log rotation).
  bool reopen();
  // The frames (each its own bytes, type byte first), each in its FENDs and
  // escaped, in one write; a write cut short is undone.
  bool append(std::span<const FrameBytes> frames);
  // Nothing was appended to the file open now: it starts without the time
  // and station values of what was recorded before.
  bool fresh() const { return fd_ < 0 || fresh_; }
  const std::string& error() const { return error_; }
  // What the user should know about the log (moved, deleted), once.
  std::string takeNotice();
  const std::string& path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool openFile();
  void close();

  int fd_ = -1;
  bool fresh_ = true;
  int placeCheckMs_ = kPlaceCheckMs;
  std::chrono::steady_clock::time_point placeChecked_{};
  unsigned long long device_ = 0, inode_ = 0;
  std::string path_;
  std::string error_;
  std::string notice_;
  std::string buffer_;
};

class LiveDecoder {
 public:
  // log may be null (no recording).
  LiveDecoder(DecoderSession& session, LiveLog* log) : session_(session), log_(log) {}

  // A new connection: per-stream state starts afresh, a frame half received
  // on the last connection is counted as cut off.
  void startConnection();
  // Returns whether a frame was cut off (the server stopped in its middle).
  bool connectionEnded();

  // Bytes that arrived at arrivalMs (milliseconds since 1970, UTC). Returns
  // false when the log could not be written: the reason is logError().
  bool feed(std::span<const std::uint8_t> bytes, std::uint64_t arrivalMs);

  // A recorder runs for days: when the store is full it starts over, so
  // that every telemetry frame still becomes a record (numbered by the
  // caller). The window keeps the store's bound instead.
  void setRecycleStore(bool recycle) { recycleStore_ = recycle; }

  const std::string& logError() const { return logError_; }
  // What the user should know about the log (moved, deleted), once.
  std::string takeLogNotice() { return log_ ? log_->takeNotice() : std::string(); }
  std::uint64_t framesHeard() const { return framesHeard_; }
  // Reception time of the newest frame, as written into the log.
  const std::string& lastFrameTime() const { return lastFrameTime_; }
  // What the connection gave so far, the receiver's counts included.
  DecodeReport report() const;

 private:
  bool onFrame(const KissFrame& frame, std::uint64_t arrivalMs);

  DecoderSession& session_;
  LiveLog* log_;
  KissReceiver receiver_;
  bool recycleStore_ = false;
  bool connected_ = false;
  // Keeps a time frame of the server's for the next frame.
  void keepTimeFrame(FrameBytes frame);

  // The server's time frames since the last frame, as they go into the log
  // before the next one: a station text as sent, a binary time as its text.
  // Those that a later one makes no difference to are dropped, so that the
  // log reopens to the time and station values shown live, whatever the
  // server sends between two frames.
  struct KeptTimeFrame {
    std::string bytes;
    StationValues sets;  // the station values it sets
  };
  // Adds a frame to `frames`, dropping those it makes no difference to.
  static void supersede(std::vector<KeptTimeFrame>& frames, KeptTimeFrame frame);
  std::vector<KeptTimeFrame> serverTimes_;
  // The time frames in the log that set the station values in force: a
  // new log file (the old one moved, deleted or rotated) starts with them.
  std::vector<KeptTimeFrame> stationFrames_;
  // The connection they came on ended: they no longer give the time.
  bool serverTimesLapsed_ = false;
  void lapseServerTimes();
  // The time the log's time frames leave in force for the next frame;
  // nullopt when unknown (nothing written yet, or a type-9 frame without a
  // time was). A frame received at the same time shares it.
  std::optional<std::string> loggedTime_;
  std::string arrivalFrame_;  // reused: the type-9 frame of an arrival time
  std::vector<FrameBytes> logFrames_;  // reused: what one frame adds to the log
  std::string lastFrameTime_;
  std::string logError_;
  std::uint64_t framesHeard_ = 0;
};

}  // namespace tirvane
