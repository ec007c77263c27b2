// A connection to a KISS TCP server (Dire Wolf, gr-satellites): hands over
// the bytes as they arrive with their arrival time, says when the connection
// is made, lost or refused, and connects again every few seconds if asked.
// No widgets: the recorder uses it without a window.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>

namespace tirvane {

class KissTcpClient : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRetryMs = 3000;
  static constexpr int kLongestRetryMs = 60000;
  static constexpr qint64 kReadBufferBytes = 64 * 1024;
  // A peer that went away is noticed within about a minute.
  static constexpr int kKeepAliveIdleS = 20;
  static constexpr int kKeepAliveIntervalS = 10;
  static constexpr int kKeepAliveProbes = 4;
  static constexpr unsigned kDeadPeerMs = 60000;

  explicit KissTcpClient(QObject* parent = nullptr);

  // Connects to host:port; with retry a refused or lost connection is
  // tried again after kRetryMs, then after twice as long each time it is
  // refused again, up to kLongestRetryMs; a connection made starts over.
  void start(const QString& host, quint16 port, bool retry);
  void stop();
  // Waiting to try again: tries at once, and as often as at first after.
  void retryNow();
  bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // "[::1]:8001", "localhost:8001"
  QString serverText() const;
  // How long until the next try after a refusal or loss.
  int retryMs() const { return retryMs_; }

  // Milliseconds since 1970 (UTC) now, to the millisecond.
  static std::uint64_t nowMs();

 signals:
  void connected();
  void received(const QByteArray& bytes, quint64 arrivalMs);
  // The connection ended; closedByServer is false for an error.
  void lost(const QString& reason, bool closedByServer);
  void refused(const QString& reason);

 private:
  void connectNow();
  void noticeADeadPeerWithinAMinute();
  void onError(QAbstractSocket::SocketError error);

  QTcpSocket socket_;
  QTimer retryTimer_;
  QString host_;
  quint16 port_ = 0;
  bool retry_ = false;
  bool wasConnected_ = false;
  bool stopping_ = false;
  int retryMs_ = kRetryMs;
};

}  // namespace tirvane
