// Sends every frame of the satellite this station hears to SiDS servers
// (SatNOGS DB, a team's --serve-sids), with the station's name and place.
// Each report is first kept in a queue on disk, one per server, and taken
// off once the server answered 2xx; a server that is down or a network
// that is gone leaves the reports waiting, sent later oldest first. A
// report the server refuses (4xx) is taken off too: sending it again would
// not change the answer, and it must not hold up those behind it.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder_session.h"
#include "sids/report.h"
#include "sids/sids_queue.h"

class QNetworkReply;

namespace tirvane {

class SidsForwarder final : public QObject, public FrameSink {
  Q_OBJECT
 public:
  // `queues`: the folder that holds a queue folder per server.
  SidsForwarder(const std::vector<std::string>& urls, const std::string& queues, SidsStation station,
                QObject* parent = nullptr);
  ~SidsForwarder() override;

  void frameHeard(FrameKind kind, FrameBytes bytes, const FileState& state, std::uint64_t end,
                  const TelemetryRecord* record) override;

  // Reports waiting, over every server.
  std::uint64_t waiting() const;
  std::uint64_t sent() const { return sent_; }
  std::uint64_t refused() const { return refused_; }
  // The last problem (a queue that cannot be written, a server's refusal);
  // empty: none.
  const QString& problem() const { return problem_; }
  // As every report names it.
  const SidsStation& station() const { return station_; }
  // Each server, in the order given: reports it took, those waiting for
  // it, those it refused, and why the last one failed (a refusal, or the
  // network's words while it stays away; empty once one went through).
  struct ServerStatus {
    QString url;
    std::uint64_t sent = 0, waiting = 0, refused = 0;
    QString lastError;
  };
  std::vector<ServerStatus> servers() const;

  static constexpr int kFirstRetryMs = 1000;
  static constexpr int kLastRetryMs = 60'000;

 signals:
  void reportSent();

 private:
  struct Server {
    QUrl url;
    std::unique_ptr<SidsQueue> queue;
    QNetworkReply* reply = nullptr;
    QTimer retry;
    int retryMs = kFirstRetryMs;
    std::uint64_t sent = 0, refused = 0;
    QString lastError;
  };
  void sendNext(Server& server);
  void answered(Server& server);

  SidsStation station_;
  QNetworkAccessManager network_;
  std::vector<std::unique_ptr<Server>> servers_;
  std::uint64_t sent_ = 0, refused_ = 0;
  QString problem_;
};

}  // namespace tirvane
