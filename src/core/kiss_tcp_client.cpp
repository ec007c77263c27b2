#include "core/kiss_tcp_client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace tirvane {

KissTcpClient::KissTcpClient(QObject* parent) : QObject(parent) {
  retryTimer_.setSingleShot(true);
  retryTimer_.setInterval(kRetryMs);
  connect(&retryTimer_, &QTimer::timeout, this, &KissTcpClient::connectNow);
  // Bytes are taken in bites: a server that floods cannot hold up the event
  // loop with one huge block (the rest waits in the kernel, where TCP slows
  // the server down).
  socket_.setReadBufferSize(kReadBufferBytes);
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    wasConnected_ = true;
    retryMs_ = kRetryMs;
    noticeADeadPeerWithinAMinute();
    emit connected();
  });
  connect(&socket_, &QTcpSocket::readyRead, this, [this] {
    const QByteArray bytes = socket_.readAll();
    if (!bytes.isEmpty()) emit received(bytes, nowMs());
  });
  connect(&socket_, &QTcpSocket::errorOccurred, this, &KissTcpClient::onError);
}

// Dire Wolf says nothing between passes, so silence is no sign of death;
// but a server whose computer or network went away must not be taken for
// connected for the two hours of the system's keep-alive. Probes after 20 s
// of silence, every 10 s, four unanswered ones end the connection; data
// unacknowledged for a minute does too. Then the client connects again.
void KissTcpClient::noticeADeadPeerWithinAMinute() {
  socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const int fd = static_cast<int>(socket_.socketDescriptor());
  const int idle = kKeepAliveIdleS, interval = kKeepAliveIntervalS, probes = kKeepAliveProbes;
  const unsigned userTimeoutMs = kDeadPeerMs;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

std::uint64_t KissTcpClient::nowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

QString KissTcpClient::serverText() const {
  const bool v6 = host_.contains(QLatin1Char(':'));
  return (v6 ? QLatin1Char('[') + host_ + QLatin1Char(']') : host_) + QLatin1Char(':') +
         QString::number(port_);
}

void KissTcpClient::start(const QString& host, quint16 port, bool retry) {
  stop();
  host_ = host;
  port_ = port;
  retry_ = retry;
  stopping_ = false;
  retryMs_ = kRetryMs;
  connectNow();
}

void KissTcpClient::stop() {
  stopping_ = true;
  retryTimer_.stop();
  socket_.abort();
  wasConnected_ = false;
}

void KissTcpClient::retryNow() {
  if (stopping_ || !retryTimer_.isActive()) return;
  retryTimer_.stop();
  retryMs_ = kRetryMs;
  connectNow();
}

void KissTcpClient::connectNow() {
  wasConnected_ = false;
  socket_.abort();
  socket_.connectToHost(host_, port_);
}

void KissTcpClient::onError(QAbstractSocket::SocketError error) {
  if (stopping_) return;
  // Whatever is still buffered belongs to the connection that ends.
  if (const QByteArray rest = socket_.readAll(); !rest.isEmpty()) emit received(rest, nowMs());
  const QString reason = socket_.errorString();
  const bool closedByServer = error == QAbstractSocket::RemoteHostClosedError;
  if (wasConnected_) {
    wasConnected_ = false;
    retryMs_ = kRetryMs;
    emit lost(reason, closedByServer);
  } else {
    emit refused(reason);
  }
  if (retry_ && !stopping_) {
    retryTimer_.start(retryMs_);
    // A server that stays away is asked less and less often.
    if (!wasConnected_) retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
  }
}

}  // namespace tirvane
