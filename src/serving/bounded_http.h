// The TCP side of a server that strangers reach: connections bounded in
// number, in time and in what they may send.
//
// - A request holds at most kMaxRequestBytes, every byte counted (request
//   line, headers and body): the socket buffers no more than that, and a
//   connection whose request grows past it is answered 413 and closed.
// - At most kMaxConnections connections are open at once. When a new one
//   comes while all are taken, the one that has waited longest without
//   bringing a whole request (a slow or idle client) is closed to make
//   room, so that slow clients cannot lock stations out; only when every
//   connection waits for its answer is the new one closed.
// - A connection lasts kConnectionMs from its first byte to its last
//   answer, whatever it sends meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace tirvane {

inline constexpr long long kMaxRequestBytes = 64 * 1024;
inline constexpr int kMaxConnections = 128;
inline constexpr int kConnectionMs = 10'000;

class BoundedSocket final : public QTcpSocket {
 public:
  explicit BoundedSocket(QObject* parent);

  // A whole request came and is being answered; answered() when it was.
  void requestTaken();
  void answered();

  // Waiting for a request, and since when (its start or its last answer).
  bool idle() const { return answering_ == 0; }
  qint64 idleMs() const { return since_.elapsed(); }

 private:
  void counted();

  QElapsedTimer since_;
  qint64 received_ = 0;  // of the request under way
  int answering_ = 0;
  bool refused_ = false;
};

class BoundedTcpServer final : public QTcpServer {
 public:
  using QTcpServer::QTcpServer;

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  bool makeRoom();

  std::vector<BoundedSocket*> open_;
};

}  // namespace tirvane
