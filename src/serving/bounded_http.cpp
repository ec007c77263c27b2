#include "serving/bounded_http.h"

#include <unistd.h>

#include <QTimer>
#include <algorithm>

namespace tirvane {

BoundedSocket::BoundedSocket(QObject* parent) : QTcpSocket(parent) {
  since_.start();
  // The socket takes no more from the network than one request may hold:
  // a request that never ends fills this and no more.
  setReadBufferSize(kMaxRequestBytes + 1);
  QTimer::singleShot(kConnectionMs, this, [this] { abort(); });
  // Connected before the HTTP server's own slot, so it sees what came
  // before the server reads it.
  connect(this, &QIODevice::readyRead, this, &BoundedSocket::counted);
}

void BoundedSocket::counted() {
  if (refused_) return;
  received_ += bytesAvailable();
  if (received_ <= kMaxRequestBytes) return;
  refused_ = true;
  const QByteArray body = "Error: the request is too long\n";
  write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
  disconnectFromHost();
}

void BoundedSocket::requestTaken() {
  ++answering_;
  received_ = 0;
}

void BoundedSocket::answered() {
  answering_ = std::max(0, answering_ - 1);
  since_.restart();
}

bool BoundedTcpServer::makeRoom() {
  BoundedSocket* slowest = nullptr;
  for (BoundedSocket* socket : open_)
    if (socket->idle() && (!slowest || socket->idleMs() > slowest->idleMs())) slowest = socket;
  if (!slowest) return false;
  open_.erase(std::find(open_.begin(), open_.end(), slowest));
  slowest->abort();
  slowest->deleteLater();
  return true;
}

void BoundedTcpServer::incomingConnection(qintptr handle) {
  if (static_cast<int>(open_.size()) >= kMaxConnections && !makeRoom()) {
    ::close(static_cast<int>(handle));
    return;
  }
  auto* socket = new BoundedSocket(this);
  if (!socket->setSocketDescriptor(handle)) {
    delete socket;
    return;
  }
  open_.push_back(socket);
  connect(socket, &QObject::destroyed, this, [this, socket] {
    const auto at = std::find(open_.begin(), open_.end(), socket);
    if (at != open_.end()) open_.erase(at);
  });
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  addPendingConnection(socket);
}

}  // namespace tirvane
