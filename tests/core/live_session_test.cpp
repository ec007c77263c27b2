// A live session and its sinks: frames go to the sinks of the moment, a
// sink that is destroyed during the session leaves it by itself, and
// nothing reaches a sink once the session has stopped.
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "core/live_session.h"
#include "decode_helpers.h"
#include "qt_files.h"

using namespace tirvane;
using logkit::LogBuilder;

namespace {

class CountingSink final : public QObject, public FrameSink {
 public:
  void frameHeard(FrameKind, FrameBytes, const FileState&, std::uint64_t, const TelemetryRecord*) override {
    ++frames;
  }
  int frames = 0;
};

QByteArray Frames(int count) {
  LogBuilder log;
  for (int i = 0; i < count; ++i)
    log.frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}));
  return testing::LogBytes(log);
}

}  // namespace

class LiveSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void sinksComeAndGoDuringTheSession() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    DecoderSession decoding;
    decoding.beginRun(true);
    decoding.startStream();
    auto archive = std::make_unique<CountingSink>();
    auto sids = std::make_unique<CountingSink>();
    LiveSession live(decoding, nullptr);
    live.setSink(LiveSession::Sink::Archive, archive.get(), archive.get());
    live.setSink(LiveSession::Sink::Sids, sids.get(), sids.get());
    live.start(QStringLiteral("127.0.0.1"), server.serverPort(), true);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket* peer = server.nextPendingConnection();
    QTRY_VERIFY(live.isConnected());

    peer->write(Frames(3));
    QTRY_COMPARE(archive->frames, 3);
    QCOMPARE(sids->frames, 3);

    // The SiDS sink is destroyed by its owner, without a word to the
    // session: the next frames go to the archive alone.
    sids.reset();
    peer->write(Frames(2));
    QTRY_COMPARE(archive->frames, 5);

    // Another sink takes the archive's place; the one before gets no more.
    auto other = std::make_unique<CountingSink>();
    live.setSink(LiveSession::Sink::Archive, other.get(), other.get());
    peer->write(Frames(4));
    QTRY_COMPARE(other->frames, 4);
    QCOMPARE(archive->frames, 5);
    QCOMPARE(live.decoder().framesHeard(), 9u);

    // Stopped: the frames still on their way reach nobody.
    live.stop();
    QVERIFY(!live.isConnected());
    peer->write(Frames(2));
    peer->flush();
    QTest::qWait(200);
    QCOMPARE(other->frames, 4);
    QCOMPARE(live.decoder().framesHeard(), 9u);
  }
};

QTEST_GUILESS_MAIN(LiveSessionTest)
#include "live_session_test.moc"
