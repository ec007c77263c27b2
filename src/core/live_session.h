// One live session: a KISS TCP client, the log the session is recorded
// into, the live decoder that turns what arrives into the run's frames,
// the sinks those frames go to (the archive's writer, SiDS servers) and
// the batch that tells when decoded frames have waited kBatchMs. The
// window's run model and the headless recorder both receive, keep and
// forward through it; what each does with the news (the status line,
// stderr) is theirs.
//
// A sink joins or leaves only through setSink(). A sink that is a QObject
// leaves by itself when it is destroyed, so no frame ever reaches one
// that is gone, whoever destroys it and whenever.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "core/archive_writer.h"
#include "core/kiss_tcp_client.h"
#include "core/sids_forwarder.h"
#include "decoder/decoder_session.h"
#include "decoder/live_stream.h"

namespace tirvane {

class LiveSession final : public QObject {
  Q_OBJECT
 public:
  enum class Sink { Archive, Sids };

  // Frames are decoded into `session` (the caller's, which outlives this)
  // and recorded into `log` when there is one.
  LiveSession(DecoderSession& session, std::unique_ptr<LiveLog> log, QObject* parent = nullptr);
  ~LiveSession() override;

  // Connects, and with `retry` connects again whenever the connection is
  // lost or cannot be made (3 s, then less often, at most a minute apart).
  void start(const QString& host, quint16 port, bool retry);
  // Ends the session: the client stops, a frame cut off by it is counted,
  // and no frame reaches a sink any more. May be called from a handler of
  // the session's own signals (delete the session later, then).
  void stop();
  bool stopped() const { return stopped_; }
  // A connection lost or never made is tried again at once.
  void retryNow();

  bool isConnected() const { return client_ && !stopped_ && client_->isConnected(); }
  QString serverText() const { return serverText_; }
  LiveDecoder& decoder() { return decoder_; }
  const LiveDecoder& decoder() const { return decoder_; }
  // The session's log; nullptr when it records none.
  LiveLog* log() { return log_.get(); }
  const LiveLog* log() const { return log_.get(); }

  // The sink of that kind from now on (nullptr: none). `lifetime`: the
  // object whose destruction takes the sink out (the sink itself, or what
  // owns it); none for a sink that outlives the session.
  void setSink(Sink kind, FrameSink* sink, QObject* lifetime = nullptr);
  // What is heard is kept in the archive through `writer` from now on,
  // under `station` (the writer's live keeping begins; call after
  // start()); stopKeeping() ends that keeping. A writer that goes takes
  // itself out.
  void keepIn(ArchiveWriter* writer, const std::string& station);
  void stopKeeping();
  ArchiveWriter* keeper() const { return keeper_; }
  // And sent to SiDS servers through `forwarder` (nullptr: to none).
  void forwardTo(SidsForwarder* forwarder) { setSink(Sink::Sids, forwarder, forwarder); }

  // Frames decoded wait at most this long before batchDue() tells of them;
  // takeBatch() when they are taken another way.
  static constexpr int kBatchMs = 50;
  void takeBatch() { batch_.stop(); }

 signals:
  void connected();
  // The session's first bytes arrived and are about to be decoded (into
  // the caller's session, which may begin its run now).
  void firstBytes();
  // Bytes arrived and were decoded; `frames` says whether they completed
  // a frame.
  void fed(bool frames);
  // What the user should know about the log (moved away, deleted), once,
  // in the system's bytes (a path need not be UTF-8).
  void logNotice(const std::string& notice);
  // The log could not be written: the session has stopped.
  void logFailed(const std::string& reason);
  // The connection was lost (by the server, or not), `cutOff` when in the
  // middle of a frame.
  void lost(const QString& reason, bool byServer, bool cutOff);
  void refused(const QString& reason);
  // Frames were decoded kBatchMs ago and not taken since.
  void batchDue();

 private:
  void onBytes(const QByteArray& bytes, quint64 arrivalMs);
  bool heardAny_ = false;  // bytes arrived in this session
  void route();

  DecoderSession& session_;
  std::unique_ptr<LiveLog> log_;
  LiveDecoder decoder_;
  // Kept until the session goes, however it was stopped: the client may
  // be what called stop().
  std::unique_ptr<KissTcpClient> client_;
  QString serverText_;
  bool stopped_ = false;
  struct Held {
    FrameSink* sink = nullptr;
    QMetaObject::Connection gone;  // the end of its lifetime takes it out
  };
  Held held_[2];  // by Sink
  FrameSinks sinks_;
  QPointer<ArchiveWriter> keeper_;
  QTimer batch_;
};

}  // namespace tirvane
