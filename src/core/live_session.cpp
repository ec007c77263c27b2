/*
 * Bytes from the TCP client reach onBytes(), go through the decoder and come out as frames for the
 * sinks that route() has set on the decoder session. Each sink sits in a slot of its own and
 * route() rebuilds the shared list from the slots, so sinks may be set before or after start(). A
 * session runs once: stop() is final, and start() does nothing afterwards.
 */
#include "core/live_session.h"

#include <utility>

namespace tirvane {

LiveSession::LiveSession(DecoderSession& session, std::unique_ptr<LiveLog> log, QObject* parent)
    : QObject(parent), session_(session), log_(std::move(log)), decoder_(session, log_.get()) {
  batch_.setSingleShot(true);
  batch_.setInterval(kBatchMs);
  connect(&batch_, &QTimer::timeout, this, &LiveSession::batchDue);
  connect(this, &LiveSession::fed, this, [this] {
    // A running timer is not restarted, or a steady stream would put batchDue() off for good:
    // bytes at 0, 20 and 40 ms still give it at about 50 ms.
    if (!batch_.isActive()) batch_.start();
  });
}

LiveSession::~LiveSession() { stop(); }

void LiveSession::start(const QString& host, quint16 port, bool retry) {
  if (client_ || stopped_) return;
  client_ = std::make_unique<KissTcpClient>();
  connect(client_.get(), &KissTcpClient::connected, this, [this] {
    decoder_.startConnection();
    emit connected();
  });
  connect(client_.get(), &KissTcpClient::received, this, &LiveSession::onBytes);
  connect(client_.get(), &KissTcpClient::lost, this, [this](const QString& reason, bool byServer) {
    const bool cutOff = decoder_.connectionEnded();
    emit lost(reason, byServer, cutOff);
  });
  connect(client_.get(), &KissTcpClient::refused, this, &LiveSession::refused);
  // Sinks set before start() are installed here, before the client can deliver anything.
  route();
  client_->start(host, port, retry);
  serverText_ = client_->serverText();
}

void LiveSession::retryNow() {
  if (client_ && !stopped_) client_->retryNow();
}

void LiveSession::stop() {
  if (stopped_) return;
  // Set before anything else, so that a nested stop() returns at once and a later setSink() can
  // only empty its slot.
  stopped_ = true;
  // Frames go nowhere from here on: a sink may go right after this.
  session_.setFrameSink(nullptr);
  for (Held& held : held_) {
    disconnect(held.gone);
    held = {};
  }
  sinks_.clear();
  if (!client_) return;
  client_->stop();
  client_->disconnect(this);
  decoder_.connectionEnded();
}

void LiveSession::setSink(Sink kind, FrameSink* sink, QObject* lifetime) {
  Held& held = held_[static_cast<int>(kind)];
  // Without this, the end of the previous sink's lifetime object would later empty a slot that
  // already holds its successor.
  disconnect(held.gone);
  held = {};
  if (stopped_) return;
  held.sink = sink;
  if (sink && lifetime)
    held.gone = connect(lifetime, &QObject::destroyed, this, [this, kind] { setSink(kind, nullptr); });
  route();
}

void LiveSession::keepIn(ArchiveWriter* writer, const std::string& station) {
  stopKeeping();
  if (!writer || stopped_) return;
  // What arrives is kept every second: a crash loses at most that.
  writer->beginLive(serverText_.toStdString(), station);
  keeper_ = writer;
  setSink(Sink::Archive, writer->sink(), writer);
}

void LiveSession::stopKeeping() {
  // The sink leaves before endLive(), so the writer gets no frame after its keeping has ended.
  setSink(Sink::Archive, nullptr);
  if (ArchiveWriter* writer = keeper_) writer->endLive();
  keeper_ = nullptr;
}

// The one place that hands the decoding its sinks.
void LiveSession::route() {
  if (stopped_ || !client_) return;  // before start() or after stop()
  sinks_.clear();
  for (const Held& held : held_) sinks_.add(held.sink);
  session_.setFrameSink(sinks_.empty() ? nullptr : &sinks_);
}

void LiveSession::onBytes(const QByteArray& bytes, quint64 arrivalMs) {
  if (!std::exchange(heardAny_, true)) emit firstBytes();
  // A handler of firstBytes() may have called stop().
  if (stopped_) return;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::uint64_t heard = decoder_.framesHeard();
  const bool written = decoder_.feed({data, static_cast<std::size_t>(bytes.size())}, arrivalMs);
  if (const std::string notice = decoder_.takeLogNotice(); !notice.empty()) emit logNotice(notice);
  if (!written) {
    // The reason is copied and the session stopped before the signal, so its handler finds
    // stopped() true.
    const std::string reason = decoder_.logError();
    stop();
    emit logFailed(reason);
    return;
  }
  emit fed(decoder_.framesHeard() != heard);
}

}  // namespace tirvane
