// The SiDS forwarder against the real receiver (this program's
// --serve-sids): every report arrives; while the receiver is stopped the
// reports wait on disk, also across a restart of the forwarder, and arrive
// once the receiver is back; nothing is lost and nothing is kept twice.
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "archive/archive.h"
#include "core/run_model.h"
#include "core/sids_forwarder.h"
#include "decode_helpers.h"
#include "qt_files.h"

using namespace tirvane;

namespace {

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace

class SidsForwarderTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  quint16 port = FreePort();
  std::unique_ptr<QProcess> receiver;

  QString archive() const { return dir.path() + QStringLiteral("/team.sqlite"); }
  static void StartReceiver(std::unique_ptr<QProcess>& process, quint16 at, const QString& archive) {
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(TIRVANE_PROGRAM),
                   {QStringLiteral("--serve-sids"), QStringLiteral("127.0.0.1:%1").arg(at), QStringLiteral("--norad"),
                    QStringLiteral("99002"), QStringLiteral("--archive"), archive});
    QVERIFY(process->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine() || process->bytesAvailable() > 0, 10000);
  }
  static void StopReceiver(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
  }
  void startReceiver() { StartReceiver(receiver, port, archive()); }
  void stopReceiver() { StopReceiver(*receiver); }
  // The uptimes of the records an archive keeps, in order.
  static std::vector<double> KeptUptimes(const QString& path) {
    std::vector<double> uptimes;
    if (!QFile::exists(path)) return uptimes;
    const auto kept = OpenSqliteArchive(path.toStdString());
    kept->queryTelemetry({}, [&](const ArchivedRecord& r) { uptimes.push_back(r.values[0]); });
    return uptimes;
  }
  // Frame n: telemetry of uptime n, heard n seconds into the pass.
  static void hear(SidsForwarder& forwarder, int n) {
    const logkit::Bytes bytes = testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(n)}).bytes();
    FileState state;
    state.currentTimestamp = "2014-11-17 10:23:" + std::to_string(10 + n) + ".000 UTC";
    forwarder.frameHeard(FrameKind::Telemetry, bytes, state, 0, nullptr);
  }
  static SidsStation Station() { return {99002, "DK0ABC", 13.41, 52.52, "test"}; }
  std::string queues() const { return (dir.path() + QStringLiteral("/queues")).toStdString(); }
  std::vector<std::string> urls() const { return {"http://127.0.0.1:" + std::to_string(port) + "/api/telemetry/"}; }

 private slots:
  void nothingLostNothingTwice() {
    startReceiver();
    {
      SidsForwarder forwarder(urls(), queues(), Station());
      for (int n = 0; n < 20; ++n) hear(forwarder, n);
      QTRY_COMPARE_WITH_TIMEOUT(forwarder.sent(), 20u, 10000);
      QCOMPARE(forwarder.waiting(), 0u);
      stopReceiver();
      // The receiver is gone: the reports wait.
      for (int n = 20; n < 40; ++n) hear(forwarder, n);
      QTest::qWait(1500);
      QCOMPARE(forwarder.waiting(), 20u);
      QCOMPARE(forwarder.sent(), 20u);
      // Each server's own counts, and why it is not reached.
      const auto servers = forwarder.servers();
      QCOMPARE(servers.size(), 1u);
      QCOMPARE(servers[0].url, QString::fromStdString(urls()[0]));
      QCOMPARE(servers[0].sent, 20u);
      QCOMPARE(servers[0].waiting, 20u);
      QCOMPARE(servers[0].refused, 0u);
      QVERIFY2(servers[0].lastError.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
               qPrintable(servers[0].lastError));  // "Connection refused"
    }
    // A forwarder started anew finds them on disk and sends them once the
    // receiver is back.
    SidsForwarder again(urls(), queues(), Station());
    QCOMPARE(again.waiting(), 20u);
    startReceiver();
    QTRY_COMPARE_WITH_TIMEOUT(again.waiting(), 0u, 20000);
    QCOMPARE(again.refused(), 0u);
    stopReceiver();
    const auto kept = OpenSqliteArchive(archive().toStdString());
    const ArchiveSummary summary = kept->summary();
    QCOMPARE(summary.telemetryRecords, 40u);
    QCOMPARE(summary.telemetryReceptions, 40u);
    QCOMPARE(summary.stations, std::vector<std::string>{"DK0ABC"});
  }

  // The window's live session sends what it hears as it hears it.
  void aLiveSessionOfTheRunModelShares() {
    QFile::remove(archive());
    startReceiver();
    RunModel model('.');
    model.setSidsForwarding(urls(), (dir.path() + QStringLiteral("/model-queues")).toStdString(), Station());
    QTcpServer kiss;
    QVERIFY(kiss.listen(QHostAddress::LocalHost));
    QVERIFY(model.connectTo(QStringLiteral("127.0.0.1"), kiss.serverPort(), dir.path().toStdString()));
    QTRY_VERIFY_WITH_TIMEOUT(kiss.hasPendingConnections(), 10000);
    QTcpSocket* peer = kiss.nextPendingConnection();
    logkit::LogBuilder log;
    for (int i = 0; i < 3; ++i)
      log.binaryTime(testing::kTodayMs + static_cast<std::uint64_t>(i) * 1000)
          .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}));
    peer->write(testing::LogBytes(log));
    peer->flush();
    QTRY_COMPARE(model.session().recordCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(model.sidsForwarder()->sent(), 3u, 10000);
    model.disconnectLive();
    stopReceiver();
    const auto kept = OpenSqliteArchive(archive().toStdString());
    QCOMPARE(kept->summary().telemetryRecords, 3u);
    QCOMPARE(*kept->telemetryTimes(), std::pair(static_cast<std::int64_t>(testing::kTodayMs),
                                                static_cast<std::int64_t>(testing::kTodayMs) + 2000));
  }

  // The servers change while a live session hears frames: each frame goes
  // to the servers set when it was heard, a server that stays loses
  // nothing, and what waits for a removed server stays on disk until it is
  // set again. (The forwarder given up used to stay among the session's
  // sinks, freed.)
  void serversChangeDuringALiveSession() {
    const quint16 portB = FreePort();
    const QString archiveA = dir.path() + QStringLiteral("/a.sqlite"), archiveB = dir.path() + QStringLiteral("/b.sqlite");
    std::unique_ptr<QProcess> a, b;
    StartReceiver(a, port, archiveA);
    StartReceiver(b, portB, archiveB);
    const std::string queuesFolder = (dir.path() + QStringLiteral("/changing-queues")).toStdString();
    const std::string urlA = urls().front();
    const std::string urlB = "http://127.0.0.1:" + std::to_string(portB) + "/api/telemetry/";

    RunModel model('.');
    model.setSidsForwarding({urlA}, queuesFolder, Station());
    QTcpServer kiss;
    QVERIFY(kiss.listen(QHostAddress::LocalHost));
    QVERIFY(model.connectTo(QStringLiteral("127.0.0.1"), kiss.serverPort(), dir.path().toStdString()));
    QTRY_VERIFY_WITH_TIMEOUT(kiss.hasPendingConnections(), 10000);
    QTcpSocket* peer = kiss.nextPendingConnection();
    int sentFrames = 0;
    const auto send = [&](int count) {
      logkit::LogBuilder log;
      for (int i = 0; i < count; ++i, ++sentFrames)
        log.binaryTime(testing::kTodayMs + static_cast<std::uint64_t>(sentFrames) * 1000)
            .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(sentFrames)}));
      peer->write(testing::LogBytes(log));
      peer->flush();
      QTRY_COMPARE(model.session().recordCount(), sentFrames);
    };
    send(3);                                                          // 0-2: A
    model.setSidsForwarding({urlA, urlB}, queuesFolder, Station());  // 3-5: A and B
    send(3);
    model.setSidsForwarding({urlB}, queuesFolder, Station());        // 6-7: B
    send(2);
    QTRY_COMPARE_WITH_TIMEOUT(model.sidsForwarder()->waiting(), 0u, 10000);
    model.setSidsForwarding({}, queuesFolder, Station());            // 8: none
    send(1);

    // A is away: what is heard for it waits, also once it is removed (with
    // what may still wait for it from before).
    StopReceiver(*a);
    model.setSidsForwarding({urlA}, queuesFolder, Station());        // 9-10: A, waiting
    send(2);
    model.setSidsForwarding({}, queuesFolder, Station());
    QVERIFY(SidsForwarder({urlA}, queuesFolder, Station()).waiting() >= 2u);
    StartReceiver(a, port, archiveA);
    model.setSidsForwarding({urlA}, queuesFolder, Station());
    QTRY_COMPARE_WITH_TIMEOUT(model.sidsForwarder()->waiting(), 0u, 20000);
    model.disconnectLive();
    StopReceiver(*a);
    StopReceiver(*b);
    QCOMPARE(KeptUptimes(archiveA), (std::vector<double>{0, 1, 2, 3, 4, 5, 9, 10}));
    QCOMPARE(KeptUptimes(archiveB), (std::vector<double>{3, 4, 5, 6, 7}));
  }
};

QTEST_GUILESS_MAIN(SidsForwarderTest)
#include "sids_forwarder_test.moc"
