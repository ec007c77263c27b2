/*
 * Turns heard frames into form-encoded reports and posts them to each server independently, one
 * request at a time per server. frameHeard fills the queues and starts idle servers, sendNext
 * posts the front report, and answered either removes it and goes on or starts the retry timer.
 * Replies and timers need a running event loop.
 */
#include "core/sids_forwarder.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace tirvane {

SidsForwarder::SidsForwarder(const std::vector<std::string>& urls, const std::string& queues, SidsStation station,
                             QObject* parent)
    : QObject(parent), station_(std::move(station)) {
  for (const std::string& url : urls) {
    // Held by pointer because the timer and reply callbacks keep the Server's address, which must
    // not move as the vector grows.
    auto server = std::make_unique<Server>();
    server->url = QUrl(QString::fromStdString(url));
    server->queue = std::make_unique<SidsQueue>(queues + "/" + SidsQueueName(url));
    if (!server->queue->error().empty()) problem_ = QString::fromStdString(server->queue->error());
    server->retry.setSingleShot(true);
    Server* s = server.get();
    connect(&server->retry, &QTimer::timeout, this, [this, s] { sendNext(*s); });
    servers_.push_back(std::move(server));
  }
  // What waited from an earlier run goes first.
  for (auto& server : servers_) sendNext(*server);
}

SidsForwarder::~SidsForwarder() {
  for (auto& server : servers_)
    if (server->reply) {
      // Disconnected first, since abort() emits finished at once and answered would then run
      // during destruction. The report in flight has not been popped, so it stays queued.
      server->reply->disconnect(this);
      server->reply->abort();
    }
}

void SidsForwarder::frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t,
                               const TelemetryRecord*) {
  if (kind == FrameKind::Other || kind == FrameKind::Timestamp) return;
  // Two bits of stationGiven say which angles hold: 3 passes both, 2 passes the elevation alone.
  const auto report = ReportOfFrame(
      bytes, state.currentTimeMs,
      state.stationGiven & 1 ? std::optional(state.stationAzimuth) : std::nullopt,
      state.stationGiven & 2 ? std::optional(state.stationElevation) : std::nullopt,
      QDateTime::currentMSecsSinceEpoch(), station_);
  if (!report) return;
  const std::string fields = SidsReportFields(*report);
  for (auto& server : servers_) {
    if (!server->queue->append(fields)) {
      problem_ = QString::fromStdString(server->queue->error());
      continue;
    }
    // A request under way leads back to sendNext once answered, and a running timer is left alone,
    // or each new frame would bypass the retry delay.
    if (!server->reply && !server->retry.isActive()) sendNext(*server);
  }
}

std::vector<SidsForwarder::ServerStatus> SidsForwarder::servers() const {
  std::vector<ServerStatus> list;
  for (const auto& server : servers_)
    list.push_back({server->url.toDisplayString(), server->sent, server->queue->waiting(), server->refused,
                    server->lastError});
  return list;
}

std::uint64_t SidsForwarder::waiting() const {
  std::uint64_t n = 0;
  for (const auto& server : servers_) n += server->queue->waiting();
  return n;
}

void SidsForwarder::sendNext(Server& server) {
  if (server.reply) return;
  const auto report = server.queue->front();
  if (!report) return;
  QNetworkRequest request(server.url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  // A stalled transfer must end, or reply would stay set and hold up this server's queue.
  request.setTransferTimeout(15'000);
  server.reply = network_.post(request, QByteArray::fromStdString(*report));
  connect(server.reply, &QNetworkReply::finished, this, [this, &server] { answered(server); });
}

void SidsForwarder::answered(Server& server) {
  QNetworkReply* reply = server.reply;
  // Cleared first because sendNext returns at once while it is set.
  server.reply = nullptr;
  reply->deleteLater();
  // Without an HTTP answer the attribute is empty and status becomes 0, which ends in a retry just
  // as 500 does.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool delivered = status >= 200 && status < 300;
  const bool refused = status >= 400 && status < 500;
  if (delivered || refused) {
    if (refused) {
      ++refused_;
      ++server.refused;
      const QString answer = QString::fromUtf8(reply->readAll()).trimmed();
      server.lastError = QStringLiteral("refused: %1").arg(answer);
      problem_ = QStringLiteral("%1 refused a report: %2").arg(server.url.toDisplayString(), answer);
    } else {
      ++sent_;
      ++server.sent;
      server.lastError.clear();
    }
    if (!server.queue->popFront()) problem_ = QString::fromStdString(server.queue->error());
    server.retryMs = kFirstRetryMs;
    emit reportSent();
    sendNext(server);
    return;
  }
  // Down, unreachable or busy: the report waits, and the server is asked
  // again later, less often the longer it stays away.
  server.lastError = status ? QStringLiteral("HTTP status %1").arg(status) : reply->errorString();
  server.retry.start(server.retryMs);
  // Doubled after use: the waits run 1000, 2000, 4000 and so on to 32000 ms, then stay at 60000.
  server.retryMs = std::min(server.retryMs * 2, kLastRetryMs);
}

}  // namespace tirvane
