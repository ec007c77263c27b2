// The recorder as users run it: the real program against a small KISS TCP
// server of the test's own (drops, reconnects, garbage, floods) and against
// Dire Wolf, a real KISS TCP server, fed with audio made by gen_packets.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include "app/exit_status.h"
#include "decode_helpers.h"
#include "decoder/live_stream.h"
#include "qt_files.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;

namespace {

using testing::kTodayMs;

// Empty parts are skipped, so the newline that ends the last line adds no entry and the size of
// the list is the number of lines printed. Latin-1 turns each byte into one character, whatever
// the program wrote.
QStringList Lines(const QByteArray& text) {
  return QString::fromLatin1(text).split('\n', Qt::SkipEmptyParts);
}

// The records and pane lines a log gives when opened.
testing::DecodeFixture Reopened(const QString& path) {
  testing::DecodeFixture f;
  // The run is begun before the existence check, so a path without a file still gives a started,
  // empty session. Tests can therefore poll Reopened() before the recorder has made its log.
  f.session.beginRun();
  if (!QFile::exists(path)) return f;  // made with its first frame
  // A failed read is only a warning, because this helper has to return a fixture. The caller's
  // comparison of records then decides the test.
  if (!f.session.decodeLogFile(QFile::encodeName(path).toStdString()).ok())
    qWarning("cannot reopen %s", qPrintable(path));
  return f;
}

// Only the exact text "true" counts. Tests that need ss or Dire Wolf skip when the tool is absent
// on a developer's machine but fail under CI, where a skip could go unnoticed.
bool InCi() { return qgetenv("CI") == "true"; }

// One telemetry frame, as a server sends it.
LogBuilder OneFrame() {
  // No time goes before the frame. This suits tests that only count records or look at how the
  // recorder ends.
  LogBuilder log;
  log.frame(testing::TelemetryFrame());
  return log;
}

// Sends the frames and waits until the socket handed them over.
void Send(QTcpSocket* peer, const LogBuilder& log) {
  // waitForBytesWritten() returns after a payload was written, not after the whole buffer was, so
  // this helper is for a few frames. The flood test loops on bytesToWrite() instead.
  peer->write(testing::LogBytes(log));
  peer->waitForBytesWritten();
}

}  // namespace

// A typical test starts the program with record(), takes its connection with accept(), writes KISS
// bytes to that socket and judges the exit status, the standard streams and the log read again
// through Reopened(). With --once the server's disconnect ends the program; without it a test has
// to end it by a signal. Output is read after the process has finished, or polled with QTRY
// macros, since the recorder works at its own pace.
class LiveRecorderTest : public QObject {
  Q_OBJECT

 private:
  // One directory serves all the tests and goes away with the test object, so each test uses file
  // names of its own. A name used twice would let one test see what another left.
  QTemporaryDir dir;
  // It listens only between init() and cleanup(). serverPort() gives 0 once it is closed, so tests
  // that want a port where nobody listens read the number first and close afterwards.
  QTcpServer server;

  // Starts the recorder against our server.
  std::unique_ptr<QProcess> record(QStringList extra, const QString& outputFile = {}) {
    // The caller owns the process. QProcess kills a child that still runs when it is destroyed, so
    // a check that fails halfway leaves no recorder behind.
    auto program = std::make_unique<QProcess>();
    // The redirection has to be set before start(). With it, readAllStandardOutput() has nothing
    // to give and the lines must be read from the file.
    if (!outputFile.isEmpty()) program->setStandardOutputFile(outputFile);
    program->start(QStringLiteral(TIRVANE_PROGRAM),
                   QStringList{QStringLiteral("--live"),
                               QStringLiteral("127.0.0.1:%1").arg(server.serverPort())} +
                       extra);
    // QVERIFY returns without a value and so cannot be used in a function that returns one; qFatal
    // ends the whole run instead. A started process is not yet a connected one: that is what
    // accept() waits for.
    if (!program->waitForStarted()) qFatal("cannot start the program");
    return program;
  }
  QTcpSocket* accept() {
    // Pending connections are looked at first, because waitForNewConnection() could otherwise wait
    // for a further one while the wanted one is already queued. The ten seconds also cover the
    // recorder's pause before its first retry. Null means nobody came, so callers check it before
    // use.
    if (!server.hasPendingConnections() && !server.waitForNewConnection(10000)) return nullptr;
    // The socket is a child of the server object and lives until that is destroyed, unless a test
    // deletes it. Closing the server only stops listening; it does not drop a connection made
    // earlier.
    return server.nextPendingConnection();
  }

 private slots:
  // Qt Test runs this before each test function. No port is named, so the system picks a free one
  // and tests running side by side do not clash.
  void init() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
  void cleanup() { server.close(); }

  void recordsAsTheyComeAndTheLogReopensTheSame() {
    const QString log = dir.filePath(QStringLiteral("once.kss"));
    auto program = record({QStringLiteral("--log"), log, QStringLiteral("--once")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder sent;
    // Each binaryTime() stamps the frames after it: the telemetry gets 00:18:34.058 and the
    // beacon, 500 ms later, 00:18:34.558. The raw bytes come before any frame and must give no
    // line.
    sent.raw(logkit::ToBytes("garbage before the first frame"))
        .binaryTime(kTodayMs)
        .frame(testing::TelemetryFrame({.uptime = 42}))
        .binaryTime(kTodayMs + 500)
        .frame(Ax25Frame{.info = logkit::BeaconInfo("M live")})
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x07}});
    peer->write(testing::LogBytes(sent));
    peer->waitForBytesWritten();
    // disconnectFromHost() first sends what is still buffered, so the frames arrive before the end
    // of the connection does. With --once that end makes the recorder finish instead of connecting
    // again.
    peer->disconnectFromHost();  // the server ends the pass
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 0);
    const QStringList out = Lines(program->readAllStandardOutput());
    // Three frames give three lines, in the order sent; the garbage gives none.
    QCOMPARE(out.size(), 3);
    QVERIFY2(out[0].startsWith(QStringLiteral("record;1;2026-12-13 00:18:34.058 UTC;42.00;")),
             qPrintable(out[0]));
    QCOMPARE(out[1], QStringLiteral("beacon;00:18:34.558 UTC: M live"));
    QVERIFY2(out[2].startsWith(QStringLiteral("experiment;FF FF F4 07 ")), qPrintable(out[2]));

    const auto reopened = Reopened(log);
    // Only the telemetry frame counts as a record. The beacon is looked for in its pane below.
    QCOMPARE(reopened.session.recordCount(), 1);
    QCOMPARE(QString::fromStdString(reopened.record(1).timestamp),
             QStringLiteral("2026-12-13 00:18:34.058 UTC"));
    QCOMPARE(reopened.panes.of(Pane::Beacons).at(0), std::string("00:18:34.558 UTC: M live"));
  }

  // With --limits an alarm is a line among the records', as it happens;
  // a limits file with a fault ends the recorder before it connects.
  void alarmsAsTheyHappen() {
    const QString limits = dir.filePath(QStringLiteral("limits.ini"));
    // With after = 2 the first low value, 7.50, raises nothing and the second, 7.40, gives the
    // warning. The next one, 7.20, is below 7.3 and gives the critical alarm at once, as the run
    // of low values is already long enough.
    testing::WriteBytes(limits, "[Nice Batt Voltage]\nwarning_low = 7.6\ncritical_low = 7.3\nafter = 2\n");
    auto program = record({QStringLiteral("--limits"), limits, QStringLiteral("--once")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder sent;
    for (const std::uint16_t millivolts : {8000, 7500, 7400, 7200, 8100})
      sent.binaryTime(kTodayMs).frame(testing::TelemetryFrame({.niceBattery = millivolts}));
    Send(peer, sent);
    peer->disconnectFromHost();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 0);
    // The telemetry frames print record lines as well, so only the alarm lines are kept for the
    // comparison.
    QStringList alarms = Lines(program->readAllStandardOutput()).filter(QRegularExpression(QStringLiteral("^alarm;")));
    // The whole list is compared, so the return to 8.10 must not print an alarm line, and 8.00 and
    // 7.50 must not either.
    QCOMPARE(alarms, (QStringList{
                         QStringLiteral("alarm;2026-12-13 00:18:34.058 UTC;Nice Batt Voltage;7.40;warning;warning_low 7.60;"),
                         QStringLiteral("alarm;2026-12-13 00:18:34.058 UTC;Nice Batt Voltage;7.20;critical;critical_low 7.30;")}));

    testing::WriteBytes(limits, "[Nice Batt Voltage]\nwarning_low = seven\n");
    // This recorder gets no --once and nobody stops it: it has to end by itself because of the
    // limits file.
    auto refused = record({QStringLiteral("--limits"), limits});
    QVERIFY(refused->waitForFinished(10000));
    QCOMPARE(refused->exitCode(), 1);
    QCOMPARE(QString::fromUtf8(refused->readAllStandardError()),
             QStringLiteral("tirvane-decoder: %1: line 2: warning_low takes a number with a decimal point, not "
                            "\"seven\"; no limit of it is used\n")
                 .arg(limits));
    QVERIFY(!server.hasPendingConnections());
  }

  void keepsEveryFrameInTheArchiveWithinASecond() {
    const QString archive = dir.filePath(QStringLiteral("live.sqlite"));
    const QString log = dir.filePath(QStringLiteral("live-archive.kss"));
    // Without --once the recorder keeps running after the frames, so the archive can be read while
    // it is still open for writing.
    auto program = record({QStringLiteral("--log"), log, QStringLiteral("--archive"), archive,
                           QStringLiteral("--station"), QStringLiteral("DK0ABC")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder sent;
    sent.binaryTime(kTodayMs)
        .frame(testing::TelemetryFrame({.uptime = 42}))
        .binaryTime(kTodayMs + 500)
        .frame(Ax25Frame{.info = logkit::BeaconInfo("M live")})
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x07}});
    Send(peer, sent);
    // Each call starts another program on the same archive, so what it prints has been committed
    // by the recorder and is visible to others. The QTRY macro calls it again until the record
    // shows up.
    const auto info = [&] {
      QProcess reader;
      reader.start(QStringLiteral(TIRVANE_PROGRAM),
                   {QStringLiteral("--archive-info"), QStringLiteral("--archive"), archive});
      reader.waitForFinished(10000);
      return QString::fromUtf8(reader.readAllStandardOutput());
    };
    // Kept while the recorder runs, and whole after a kill -9.
    QTRY_VERIFY_WITH_TIMEOUT(info().contains(QStringLiteral("telemetry records: 1\n")), 5000);
    QVERIFY(info().contains(QStringLiteral("frames: 3\nstations: DK0ABC\nfirst: 2026-12-13 00:18:34.058 UTC")));
    ::kill(static_cast<pid_t>(program->processId()), SIGKILL);
    // SIGKILL cannot be caught, so nothing can be flushed at the end. The three frames counted
    // next must have been in the archive before.
    QVERIFY(program->waitForFinished(10000));
    QVERIFY(info().contains(QStringLiteral("frames: 3\n")));
    QProcess check;
    // The sqlite3 command-line tool checks the file independently of the program under test; it
    // prints a single "ok" when it finds nothing wrong.
    check.start(QStringLiteral("sqlite3"), {archive, QStringLiteral("PRAGMA integrity_check")});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()), QStringLiteral("ok\n"));
    // The session's own log, imported afterwards, adds nothing.
    QProcess import;
    import.start(QStringLiteral(TIRVANE_PROGRAM), {QStringLiteral("--import"), QStringLiteral("--station"),
                                                   QStringLiteral("DK0ABC"), QStringLiteral("--archive"),
                                                   archive, log});
    // The import names the same station as the recorder did, so the telemetry record is recognised
    // as already kept and not even a reception is added.
    QVERIFY(import.waitForFinished(10000));
    QVERIFY2(QString::fromUtf8(import.readAllStandardOutput())
                 .endsWith(QStringLiteral(": 0 telemetry records new, 1 already kept, 0 other frames, 0 receptions\n")),
             qPrintable(import.readAllStandardError()));
    QVERIFY(info().contains(QStringLiteral("telemetry receptions: 1\nframes: 3\n")));
  }

  void aRecorderAndAnImportWriteAtOnce() {
    // Each its own program, as a station's recorder and a team mate's
    // import are: both keep everything, and the archive stays whole.
    const QString archive = dir.filePath(QStringLiteral("shared.sqlite"));
    auto program = record({QStringLiteral("--archive"), archive, QStringLiteral("--station"), QStringLiteral("DK0ABC")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    // The imported frames begin a day (86,400,000 ms) after the live ones, which span only 74
    // seconds. The uptimes 100 to 139 occur in both sets, so it is the times that keep the two
    // apart.
    LogBuilder big;
    for (unsigned i = 0; i < 40'000; ++i)
      big.binaryTime(kTodayMs + 86'400'000 + i * 1000ull).frame(testing::TelemetryFrame({.uptime = i}));
    const QString bigLog = testing::WriteLog(dir.filePath(QStringLiteral("big.kss")), big);
    QProcess import;
    import.start(QStringLiteral(TIRVANE_PROGRAM), {QStringLiteral("--import"), QStringLiteral("--station"),
                                                   QStringLiteral("OE1XYZ"), QStringLiteral("--archive"), archive,
                                                   bigLog});
    QVERIFY(import.waitForStarted());
    // Frames arrive while the import runs.
    for (unsigned burst = 0; burst < 8; ++burst) {
      // Eight bursts of five frames make 40 live records, with uptimes from 100 to 139 and times
      // that never repeat: burst 7, frame 4 is at 74,000 ms.
      LogBuilder live;
      for (unsigned i = 0; i < 5; ++i)
        live.binaryTime(kTodayMs + burst * 10'000 + i * 1000).frame(testing::TelemetryFrame({.uptime = 100 + burst * 5 + i}));
      Send(peer, live);
      // The pauses spread the bursts over about 1.2 seconds, so that they fall at different
      // moments of the import.
      QTest::qWait(150);
    }
    // (It may have ended during the waits above: waitForFinished says false
    // for a process that has.)
    QVERIFY(import.state() == QProcess::NotRunning || import.waitForFinished(120000));
    QCOMPARE(import.exitStatus(), QProcess::NormalExit);
    QCOMPARE(import.exitCode(), 0);
    QVERIFY2(QString::fromUtf8(import.readAllStandardOutput()).contains(QStringLiteral(": 40000 telemetry records new")),
             qPrintable(import.readAllStandardError()));
    const auto records = [&] {
      QProcess reader;
      reader.start(QStringLiteral(TIRVANE_PROGRAM), {QStringLiteral("--archive-info"), QStringLiteral("--archive"), archive});
      reader.waitForFinished(10000);
      return QString::fromUtf8(reader.readAllStandardOutput());
    };
    // 40,000 imported and 40 live records make 40,040; a lower figure means that one writer lost
    // frames to the other. It is polled because the recorder may still be storing its last frames
    // when the import ends.
    QTRY_VERIFY_WITH_TIMEOUT(records().contains(QStringLiteral("telemetry records: 40040\n")), 10000);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    // SIGTERM is the ordinary way to stop a recorder without --once, so it ends with status 0.
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(records().contains(QStringLiteral("stations: DK0ABC, OE1XYZ\n")));
    QProcess check;
    check.start(QStringLiteral("sqlite3"), {archive, QStringLiteral("PRAGMA integrity_check")});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()), QStringLiteral("ok\n"));
  }

  void anArchiveHeldByAnotherProgramIsWaitedForAndWhatItNeverTookIsSaid() {
    // Another program holds the archive's write lock for the whole session:
    // the recorder goes on recording, says once that it keeps trying, and
    // at its end says how many frames the archive did not take and where
    // they are; the status says so.
    const QString archive = dir.filePath(QStringLiteral("held.sqlite"));
    const QString log = dir.filePath(QStringLiteral("held.kss"));
    QProcess made;
    // Importing an empty log is used here only to have the archive made. It has to finish before
    // the lock is taken, as making the archive needs to write to it.
    made.start(QStringLiteral(TIRVANE_PROGRAM), {QStringLiteral("--import"), QStringLiteral("--archive"), archive,
                                                 testing::WriteLog(dir.filePath(QStringLiteral("none.kss")), LogBuilder())});
    QVERIFY(made.waitForFinished(10000));
    // An empty log is no KISS log and keeps nothing, but the archive is made.
    QCOMPARE(made.exitCode(), 1);
    QVERIFY(QFile::exists(archive));
    QProcess holder;
    // The sqlite3 shell reads its commands from standard input and stays, with its transaction
    // open, until that input is closed.
    holder.start(QStringLiteral("sqlite3"), {archive});
    QVERIFY(holder.waitForStarted());
    // BEGIN IMMEDIATE takes the write lock at once, not at the first write. The SELECT runs after
    // it, so its output tells the test that the lock is held; only then may the recorder start.
    holder.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
    QVERIFY(holder.waitForReadyRead(10000));
    auto program = record({QStringLiteral("--log"), log, QStringLiteral("--archive"), archive});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder frames;
    for (unsigned i = 0; i < 3; ++i) frames.binaryTime(kTodayMs + i * 1000).frame(testing::TelemetryFrame({.uptime = i}));
    Send(peer, frames);
    QString err;
    // Reading standard error also empties it, so each attempt adds its piece to err. A message
    // that arrives in two parts is still found.
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(program->readAllStandardError()))
                                 .contains(QStringLiteral("; trying again every second (the log has every frame)")),
                             10000);
    // The recorder tries every second but must say so only once.
    QCOMPARE(err.count(QStringLiteral("trying again every second")), 1);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(10000));
    err += QString::fromLocal8Bit(program->readAllStandardError());
    // The same signal gives status 0 in other tests; here the frames missing from the archive turn
    // it into 1.
    QCOMPARE(program->exitCode(), 1);
    // The notice has to be the last thing written, and it counts the three frames sent above.
    QVERIFY2(err.endsWith(QStringLiteral("tirvane-decoder: 3 frames were not kept in the archive; they are in ") + log +
                          QLatin1Char('\n')),
             qPrintable(err));
    QCOMPARE(Reopened(log).session.recordCount(), 3);
    // The end of its input ends the shell. Its transaction was never committed, so SQLite rolls it
    // back and releases the lock.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
  }

  void cannotConnectOnce() {
    // The port was free a moment ago and has no listener after close(), so the connection is
    // refused at once instead of timing out.
    const quint16 port = server.serverPort();
    server.close();  // nobody listens there now
    QProcess program;
    program.start(QStringLiteral(TIRVANE_PROGRAM),
                  {QStringLiteral("--live"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--once")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 1);
    // The whole of standard error is compared: one line, without any word of trying again.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("tirvane-decoder: cannot connect to 127.0.0.1:%1: Connection refused\n")
                 .arg(port));
  }

  void lostConnectionIsTriedAgainAndSigtermEndsCleanly() {
    const QString log = dir.filePath(QStringLiteral("again.kss"));
    auto program = record({QStringLiteral("--log"), log});
    QTcpSocket* first = accept();
    QVERIFY(first);
    LogBuilder one;
    // The raw bytes open a second frame and never close it. They must not run into the bytes of
    // the next connection, or the second frame would be spoiled and the count of two not reached.
    one.frame(testing::TelemetryFrame({.uptime = 1})).raw({0xC0, 0x00, 0x01});  // cut by the drop
    first->write(testing::LogBytes(one));
    first->waitForBytesWritten();
    // abort() drops the connection without waiting for unsent data, which is why the bytes are
    // waited for just before.
    first->abort();
    QTcpSocket* second = accept();  // the recorder comes back by itself
    QVERIFY(second);
    LogBuilder two;
    two.frame(testing::TelemetryFrame({.uptime = 2}));
    second->write(testing::LogBytes(two));
    second->waitForBytesWritten();
    // The log is polled until both frames are in it; a SIGTERM sent earlier could stop the
    // recorder before it has read the second one.
    QTRY_VERIFY_WITH_TIMEOUT(Reopened(log).session.recordCount() == 2, 10000);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    const QString err = QString::fromLocal8Bit(program->readAllStandardError());
    // One message for each connection made, so the retry is reported like the first.
    QCOMPARE(err.count(QStringLiteral("connected to")), 2);
    QVERIFY2(err.contains(QStringLiteral("lost: ")) && err.contains(QStringLiteral("trying again")),
             qPrintable(err));
    const QStringList out = Lines(program->readAllStandardOutput());
    QCOMPARE(out.size(), 2);
    // The numbering goes on across the lost connection: the first frame after it is record 2, not
    // 1 again.
    QVERIFY(out[1].startsWith(QStringLiteral("record;2;")));
  }

  void floodAndAFrameThatNeverEnds() {
    // The lines go to a file: a pipe nobody reads would hold the recorder.
    const QString lines = dir.filePath(QStringLiteral("flood.txt"));
    auto program = record({QStringLiteral("--once")}, lines);
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder flood;
    // More records are sent than the store keeps. The lines on standard output must still cover
    // all of them, including those the store can no longer hold.
    constexpr int kFrames = TelemetryStore::kCapacity + 2000;  // past the store's bound
    for (int i = 0; i < kFrames; ++i) flood.frame(testing::TelemetryFrame());
    // A closed frame with 3000 bytes of payload; it must give no line and not disturb what was
    // read before it.
    flood.frame(Ax25Frame{.info = logkit::Bytes(3000, 0x41)});
    peer->write(testing::LogBytes(flood));
    // One frame delimiter and then 4 MiB (4 << 20 bytes) with no second one, so the frame never
    // completes.
    peer->write(QByteArray(1, '\xC0') + QByteArray(4 << 20, 'x'));  // never closed
    peer->waitForBytesWritten(10000);
    while (peer->bytesToWrite() > 0) peer->waitForBytesWritten(10000);
    peer->disconnectFromHost();
    QVERIFY(program->waitForFinished(30000));
    // The server ended the pass in the middle of its endless frame: an error.
    QCOMPARE(program->exitCode(), 1);
    QVERIFY(program->readAllStandardError().endsWith(", in the middle of a frame\n"));
    QFile file(lines);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList out = Lines(file.readAll());
    // One line for each telemetry frame and nothing for the 3000-byte frame or the endless one.
    QCOMPARE(out.size(), kFrames);
    // The last number equals the count of all frames sent, so numbering does not start again or
    // stop at the store's capacity.
    QVERIFY(out.back().startsWith(QStringLiteral("record;%1;").arg(kFrames)));
  }

  void logThatCannotBeWrittenEndsTheRecorder() {
    // The log cannot grow, as on a full disk.
    const QString log = dir.filePath(QStringLiteral("cannot-grow.kss"));
    // record() is not used because the child's setup has to be installed before start().
    auto program = std::make_unique<QProcess>();
    // This runs in the child just before the program is executed, and both the ignored signal and
    // the limit carry over into it. Were SIGXFSZ not ignored, it would kill the recorder at the
    // first write; ignored, the write fails with an error the recorder can report.
    program->setChildProcessModifier([] {
      ::signal(SIGXFSZ, SIG_IGN);
      // The soft limit of 0 is the one in force: no regular file can grow by even a byte. Pipes
      // are not subject to it, so standard output and standard error still work.
      const rlimit none{0, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &none);
    });
    program->start(QStringLiteral(TIRVANE_PROGRAM),
                   {QStringLiteral("--live"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                    QStringLiteral("--log"), log});
    QVERIFY(program->waitForStarted());
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    // The log is made with its first frame, so the failure can only show once a frame has arrived.
    Send(peer, OneFrame());
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 1);
    // Entry 0 is the message about the connection, so the failure is entry 1. "File too large" is
    // the system's text for a write beyond the size limit.
    QCOMPARE(QString::fromLocal8Bit(program->readAllStandardError()).split('\n').at(1),
             QStringLiteral("tirvane-decoder: %1 could not be written: File too large").arg(log));
    // The frame that could not be logged must not be printed either: a line on standard output
    // would claim a record the log lacks.
    QCOMPARE(program->readAllStandardOutput(), QByteArray());
  }

private:
  // Standard output into a pipe: nobody reads it (a paused pager, a
  // terminal held with Ctrl+S), or its reader went away.
  struct StdoutPipe {
    // -1 marks an end that is not open. Whoever closes an end sets it to -1, so the destructor
    // does not close a number the system may have given to another file since.
    int fds[2] = {-1, -1};
    StdoutPipe() {
      // With O_CLOEXEC the recorder does not inherit these two descriptors. If it held the reading
      // end itself, closing ours would never make its writes fail.
      if (::pipe2(fds, O_CLOEXEC) != 0) qFatal("pipe");
    }
    ~StdoutPipe() {
      for (const int fd : fds)
        if (fd >= 0) ::close(fd);
    }
    // Once no reading end is left, a write to the pipe raises SIGPIPE or, where that is ignored,
    // fails with EPIPE.
    void closeReadEnd() {
      ::close(fds[0]);
      fds[0] = -1;
    }
  };
  std::unique_ptr<QProcess> recordInto(StdoutPipe& pipe, QStringList extra) {
    auto program = std::make_unique<QProcess>();
    const int fd = pipe.fds[1];
    // QProcess would normally read the child's output itself and so never leave it stalled. The
    // modifier runs after QProcess has set up its channels, so dup2() puts our pipe in their
    // place; the copy it makes stays open when the program is executed.
    program->setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
    program->start(QStringLiteral(TIRVANE_PROGRAM),
                   QStringList{QStringLiteral("--live"),
                               QStringLiteral("127.0.0.1:%1").arg(server.serverPort())} +
                       extra);
    if (!program->waitForStarted()) qFatal("cannot start the program");
    ::close(pipe.fds[1]);  // the recorder holds the only writing end
    // The struct is taken by reference so that this mark reaches the caller's object, whose
    // destructor then leaves the closed end alone.
    pipe.fds[1] = -1;
    return program;
  }

 private slots:
  void aStalledReaderHoldsUpNeitherTheLogNorAStop() {
    const QString log = dir.filePath(QStringLiteral("stalled.kss"));
    // Declared before the process, so it is destroyed after it: the reading end stays open for as
    // long as the recorder runs.
    StdoutPipe pipe;
    auto program = recordInto(pipe, {QStringLiteral("--log"), log});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    // Far more lines than a pipe holds (64 KiB), none of them read.
    constexpr int kFrames = 3000;
    // The start of a line, such as "record;1;2026-12-13 00:18:34.058 UTC;", is already 37 bytes.
    // 3000 of them make 111,000, well above the 65,536 the pipe takes.
    LogBuilder many;
    for (int i = 1; i <= kFrames; ++i)
      many.frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}));
    peer->write(testing::LogBytes(many));
    QVERIFY(peer->waitForBytesWritten(10000));
    // All frames must reach the log although the pipe has long been full, so writing the log may
    // not wait for standard output.
    QTRY_COMPARE_WITH_TIMEOUT(Reopened(log).session.recordCount(), kFrames, 20000);
    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    // The wait is longer than the second allowed below, so that a slow stop fails with its
    // measured time in the message.
    QVERIFY(program->waitForFinished(5000));
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    // Lines left unread are no error when the recorder is asked to stop.
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(Reopened(log).session.recordCount(), kFrames);
  }

  void lostStandardOutputEndsTheRecorder() {
    // A full disk is an error with a message; a reader that went away ends
    // the recorder quietly, as SIGPIPE ends Unix tools. The log stays whole.
    for (const bool full : {true, false}) {
      // Each round has its own log, so the count at the end cannot include a record of the round
      // before.
      const QString log = dir.filePath(full ? QStringLiteral("full.kss") : QStringLiteral("gone.kss"));
      StdoutPipe pipe;
      std::unique_ptr<QProcess> program;
      if (full) {
        // /dev/full can be opened like a file, but each write to it fails with "No space left on
        // device".
        program = record({QStringLiteral("--log"), log}, QStringLiteral("/dev/full"));
      } else {
        program = recordInto(pipe, {QStringLiteral("--log"), log});
        // Closed before any frame is sent, so the first record line already finds the reader gone.
        pipe.closeReadEnd();
      }
      QTcpSocket* peer = accept();
      QVERIFY(peer);
      LogBuilder two;
      two.frame(testing::TelemetryFrame()).frame(testing::TelemetryFrame());
      peer->write(testing::LogBytes(two));
      peer->waitForBytesWritten();
      QVERIFY2(program->waitForFinished(10000), full ? "full" : "gone");
      const QString err = QString::fromLocal8Bit(program->readAllStandardError());
      if (full) {
        QCOMPARE(program->exitCode(), 1);
        QVERIFY2(err.endsWith(QStringLiteral(
                     "tirvane-decoder: standard output could not be written: No space left on device\n")),
                 qPrintable(err));
      } else {
        // A status of its own lets a caller tell a reader that went away from a real failure,
        // which gives 1.
        QCOMPARE(program->exitCode(), kExitOutputGone);
        // Only the message about the connection may appear; the lost reader itself is not
        // mentioned.
        QCOMPARE(err, QStringLiteral("tirvane-decoder: connected to 127.0.0.1:%1\n").arg(server.serverPort()));
      }
      // At least one, not two: the recorder may end over the first line before it has taken in the
      // second frame.
      QVERIFY(Reopened(log).session.recordCount() >= 1);
      // The server would otherwise keep this socket until the end of all the tests.
      delete peer;
    }
  }

  void theLogIsRefusedWithoutWaitingWhenItIsNotOurs() {
    // A FIFO without a reader, a CSV, a log another recorder writes: refused
    // at once, before connecting, and left as they were.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for writing normally blocks until a reader comes. A recorder that did so
    // would hang and miss the five seconds allowed below.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString csv = dir.filePath(QStringLiteral("pass.csv"));
    testing::WriteBytes(csv, "uptime;reset counter\r\n");
    const QString busy = dir.filePath(QStringLiteral("busy.kss"));
    // This recorder has to be writing before the others start. Its log appears only with a first
    // frame, hence the frame and the wait for a size above zero.
    auto first = record({QStringLiteral("--log"), busy});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    Send(peer, OneFrame());
    QTRY_VERIFY(QFile(busy).size() > 0);
    const struct {
      QString path;
      QString why;
    } cases[] = {{fifo, QStringLiteral("is not a regular file")},
                 {csv, QStringLiteral("it is not a KISS log")},
                 {busy, QStringLiteral("another recorder is writing it")}};
    for (const auto& c : cases) {
      auto program = record({QStringLiteral("--log"), c.path});
      QVERIFY2(program->waitForFinished(5000), qPrintable(c.path));
      QCOMPARE(program->exitCode(), 1);
      // The comparison covers all of standard error. There is no "connected to" line in it, so the
      // refusal came before a connection was made.
      QCOMPARE(QString::fromLocal8Bit(program->readAllStandardError()),
               QStringLiteral("tirvane-decoder: %1 could not be written: %2\n").arg(c.path, c.why));
    }
    // "uptime;reset counter" is 20 bytes and the line end two more: the CSV is as long as it was
    // written.
    QCOMPARE(QFile(csv).size(), qint64(22));
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(5000));
    // The refused attempt on its log did not disturb the first recorder.
    QCOMPARE(first->exitCode(), 0);
  }

  void sighupStartsANewLogAsRotationExpects() {
    const QString log = dir.filePath(QStringLiteral("rotated.kss"));
    auto program = record({QStringLiteral("--log"), log});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    LogBuilder first, second;
    first.timestamp("2018-12-03 23:20:06.262 UTC;277.4;-11.8;55.0").frame(testing::TelemetryFrame());
    // This frame comes without a station line of its own. An azimuth of 277.4 in its record can
    // therefore only come from what the recorder put into the new log.
    second.frame(testing::TelemetryFrame({.uptime = 2}));
    peer->write(testing::LogBytes(first));
    peer->waitForBytesWritten();
    // The first record must be in the file before it is renamed, or it could end up in the new log
    // and spoil both counts.
    QTRY_COMPARE(Reopened(log).session.recordCount(), 1);
    // logrotate moves the log away, then tells the recorder.
    QVERIFY(QFile::rename(log, log + QStringLiteral(".1")));
    ::kill(static_cast<pid_t>(program->processId()), SIGHUP);
    // The signal is handled some time after kill() returns. The second frame is held back until
    // the new file exists; sent earlier, it could still go to the old one.
    QTRY_VERIFY(QFile::exists(log));
    peer->write(testing::LogBytes(second));
    peer->waitForBytesWritten();
    // One record, not two: the new log does not repeat what is in the old one.
    QTRY_COMPARE(Reopened(log).session.recordCount(), 1);
    QCOMPARE(Reopened(log + QStringLiteral(".1")).session.recordCount(), 1);
    // The new log carries the station values in force.
    QCOMPARE(Reopened(log).record(1).values[channel::kAzimuth], 277.4);
    // SIGHUP ends a process that does not handle it, so this shows that the recorder took it as a
    // request and went on.
    QCOMPARE(program->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(5000));
    QCOMPARE(program->exitCode(), 0);
  }

  void aLogMovedAwayIsFollowedByANewOneWithAMessage() {
    const QString log = dir.filePath(QStringLiteral("moved.kss"));
    auto program = record({QStringLiteral("--log"), log, QStringLiteral("--once")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    Send(peer, OneFrame());
    QTRY_COMPARE(Reopened(log).session.recordCount(), 1);
    // On Unix a deleted file lives on while a program has it open. Without a look at the name, the
    // recorder would go on writing to a file nobody can open any more.
    QVERIFY(QFile::remove(log));
    QTest::qWait(300);  // the log's name is looked at every quarter second
    Send(peer, OneFrame());
    peer->disconnectFromHost();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 0);
    // The new log holds only the second frame; the first went with the deleted file.
    QCOMPARE(Reopened(log).session.recordCount(), 1);
    QVERIFY(QString::fromLocal8Bit(program->readAllStandardError())
                .contains(QStringLiteral("tirvane-decoder: %1 was moved or deleted while recording: "
                                         "recording goes on in a new %1\n").arg(log)));
  }

  void aFrameCutOffByTheServerIsAnErrorWithOnce() {
    auto program = record({QStringLiteral("--once")});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    const QByteArray frame = testing::LogBytes(LogBuilder().frame(testing::TelemetryFrame()));
    // The second half, with the closing delimiter, is never sent, so the connection ends while a
    // frame is open.
    peer->write(frame.left(frame.size() / 2));
    peer->waitForBytesWritten();
    peer->disconnectFromHost();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitCode(), 1);
    const QByteArray err = program->readAllStandardError();
    QVERIFY2(err.endsWith(", in the middle of a frame\n"), err.constData());
  }

  void aServerThatStaysAwayIsToldOnceAndAskedLessOften() {
    // Two tries in four seconds (after 3 s, then 6 s), one message; and a
    // log is made only with a frame to put in it.
    const quint16 port = server.serverPort();
    server.close();
    const QString log = dir.filePath(QStringLiteral("never.kss"));
    QProcess program;
    program.start(QStringLiteral(TIRVANE_PROGRAM),
                  {QStringLiteral("--live"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--log"), log});
    QVERIFY(program.waitForStarted());
    // The first try comes at the start, the second about 3 s later and the third only 6 s after
    // that, at about 9 s. 4.5 s covers two tries with room to spare.
    QTest::qWait(4500);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(5000));
    // Being stopped while not connected is no failure: status 0, though not a single connection
    // was made.
    QCOMPARE(program.exitCode(), 0);
    // An exact comparison: the second failed try must add nothing.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("tirvane-decoder: cannot connect to 127.0.0.1:%1: Connection refused; "
                            "trying again, less often the longer it lasts (at most a minute apart)\n")
                 .arg(port));
    QVERIFY(!QFile::exists(log));
    // With --once it is not tried again, and leaves no log either.
    program.start(QStringLiteral(TIRVANE_PROGRAM),
                  {QStringLiteral("--live"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--log"), log, QStringLiteral("--once")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(!QFile::exists(log));
  }

  void aPeerThatWentAwayIsProbedWithinHalfAMinute() {
    // The system would wait two hours before the first keep-alive probe;
    // the recorder's connection probes after 20 s of silence (ss shows the
    // timer of the recorder's own socket).
    const QString ss = QStandardPaths::findExecutable(QStringLiteral("ss"));
    if (ss.isEmpty()) {
      if (InCi()) QFAIL("ss (iproute2) is not installed");
      QSKIP("ss (iproute2) is not installed");
    }
    auto program = record({});
    QTcpSocket* peer = accept();
    QVERIFY(peer);
    // The recorder sets the probes once it sees the connection made, a
    // moment after our accept: asked until they show, for a few seconds.
    QString line;
    QRegularExpressionMatch timer;
    // Up to 50 tries with 100 ms between them, about five seconds plus the time ss itself takes;
    // the loop ends with the first match.
    for (int attempt = 0; attempt < 50 && !timer.hasMatch(); ++attempt) {
      if (attempt > 0) QTest::qWait(100);
      QProcess probe;
      // The filter on the destination port picks the recorder's end of the connection; the test's
      // own end has that port as its source. The options ask for TCP sockets, plain numbers,
      // timers and no heading.
      probe.start(ss, {QStringLiteral("-tnoH"), QStringLiteral("state"), QStringLiteral("established"),
                       QStringLiteral("( dport = :%1 )").arg(server.serverPort())});
      QVERIFY(probe.waitForFinished(10000));
      line = QString::fromLocal8Bit(probe.readAllStandardOutput());
      // ss writes the time left as "19sec", "1min59sec" or "200ms". The groups take the minutes,
      // if there are any, the number and the unit, of which "s" is enough for seconds.
      timer = QRegularExpression(QStringLiteral("timer:\\(keepalive,(?:(\\d+)min)?(\\d+)(m?s)")).match(line);
    }
    QVERIFY2(timer.hasMatch(), qPrintable(line));
    // An absent minutes group converts to 0. So "19sec" gives 19, "1min59sec" gives 119 and
    // "200ms" gives 0.2.
    const double seconds = timer.captured(1).toDouble() * 60 +
                           timer.captured(2).toDouble() / (timer.captured(3) == "ms" ? 1000 : 1);
    // The timer counts down, so any value up to 20 fits a probe after 20 s of silence.
    QVERIFY2(seconds <= 20, qPrintable(line));
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(5000));
  }

  void direWolfServesTheFramesItHears() {
    const QString direwolf = QStandardPaths::findExecutable(QStringLiteral("direwolf"));
    const QString genPackets = QStandardPaths::findExecutable(QStringLiteral("gen_packets"));
    if (direwolf.isEmpty() || genPackets.isEmpty()) {
      if (InCi()) QFAIL("direwolf is not installed");
      QSKIP("direwolf is not installed");
    }
    // A free loopback port below 49152.
    quint16 port = 0;
    // The candidates run from 20000 to 48999. The probing server goes out of scope at the end of
    // each round, which frees the port for Dire Wolf.
    for (int attempt = 0; attempt < 50 && !port; ++attempt) {
      QTcpServer probe;
      const auto candidate = static_cast<quint16>(20000 + QRandomGenerator::global()->bounded(29000));
      if (probe.listen(QHostAddress::LocalHost, candidate)) port = candidate;
    }
    QVERIFY(port);
    const QString conf = dir.filePath(QStringLiteral("direwolf.conf"));
    {
      QFile file(conf);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Audio comes from standard input and none is played. The rate and the modem speed have to
      // match those given to gen_packets below, and AGWPORT 0 switches off the interface this test
      // does not need.
      file.write(QStringLiteral("ADEVICE stdin null\nARATE 48000\nMODEM 9600\nKISSPORT %1\nAGWPORT 0\n")
                     .arg(port)
                     .toLatin1());
    }
    // The frames in Dire Wolf's monitor form: bytes that are not printable
    // as <0xhh>, printable ones as they are (it cuts long <0xhh> lines).
    const auto monitor = [](const logkit::Bytes& info) {
      // "<" and ">" enclose the escapes, so they are escaped themselves although printable. A byte
      // 0x0A becomes <0x0a>, with the leading zero filled in.
      QString text = QStringLiteral("TIRVN2>CQ:");
      for (const std::uint8_t b : info)
        text += b >= 0x20 && b < 0x7F && b != '<' && b != '>' ? QString(QChar(b))
                                                              : QStringLiteral("<0x%1>").arg(b, 2, 16, QLatin1Char('0'));
      return text;
    };
    logkit::Bytes telemetry = logkit::TelemetryInfo({.uptime = 4242, .mode = 4});
    // The bytes are changed in place, so the same altered frame goes on the air and into the
    // comparison at the end.
    for (auto& b : telemetry)
      if (b == 0) b = 0x41;  // fewer <0x00> keep the monitor line short
    const QString messages = dir.filePath(QStringLiteral("frames.txt"));
    {
      QFile file(messages);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write((monitor(telemetry) + "\n" + monitor(logkit::BeaconInfo("M from the air")) + "\n")
                     .toLatin1());
    }
    const QString audio = dir.filePath(QStringLiteral("frames.wav"));
    QProcess gen;
    gen.start(genPackets, {QStringLiteral("-B"), QStringLiteral("9600"), QStringLiteral("-r"),
                           QStringLiteral("48000"), QStringLiteral("-o"), audio, messages});
    QVERIFY(gen.waitForFinished(20000));
    QCOMPARE(gen.exitCode(), 0);

    QProcess wolf;
    // Both streams are merged so that the ready message is found on whichever it is printed, and a
    // failure can show all Dire Wolf said.
    wolf.setProcessChannelMode(QProcess::MergedChannels);
    // "-t 0" turns off the colour codes, which could break up the text searched for, and "-" reads
    // the audio from standard input.
    wolf.start(direwolf, {QStringLiteral("-c"), conf, QStringLiteral("-t"), QStringLiteral("0"),
                          QStringLiteral("-")});
    QVERIFY(wolf.waitForStarted());
    QByteArray said;
    // Dire Wolf listens anew after each client: no probe connection first.
    QTRY_VERIFY_WITH_TIMEOUT((said += wolf.readAll()).contains("Ready to accept KISS TCP client"),
                             20000);
    const QString log = dir.filePath(QStringLiteral("air.kss"));
    QProcess program;
    program.start(QStringLiteral(TIRVANE_PROGRAM),
                  {QStringLiteral("--live"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--log"), log, QStringLiteral("--once")});
    // No audio is sent before the recorder is connected, since a frame heard without a client
    // would not reach it. The second condition ends the wait early if the recorder has already
    // stopped.
    QTRY_VERIFY_WITH_TIMEOUT(program.readAllStandardError().contains("connected to") ||
                                 program.state() != QProcess::Running,
                             10000);
    QFile wav(audio);
    QVERIFY(wav.open(QIODevice::ReadOnly));
    wolf.write(wav.readAll() + QByteArray(48000 * 2, '\0'));  // and half a second of silence
    // The loop also ends when a wait fails, so it does not hang if Dire Wolf stops reading.
    while (wolf.bytesToWrite() > 0 && wolf.waitForBytesWritten(10000)) {
    }
    wolf.closeWriteChannel();  // Dire Wolf ends at the end of its audio
    // Kept in a variable so that the wait is over before the failure text collects what Dire Wolf
    // said in the meantime.
    const bool finished = program.waitForFinished(30000);
    QVERIFY2(finished, (said + wolf.readAll()).right(2000).constData());
    QCOMPARE(program.exitCode(), 0);
    // The recorder has finished, so a Dire Wolf still running is only told to stop; its own exit
    // status is not judged.
    if (wolf.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(wolf.processId()), SIGTERM);
    wolf.waitForFinished(5000);

    const QStringList out = Lines(program.readAllStandardOutput());
    QCOMPARE(out.size(), 2);
    const auto reopened = Reopened(log);
    QCOMPARE(reopened.session.recordCount(), 1);
    // The values the core gives the very frame that went on the air.
    testing::DecodeFixture sent;
    // The altered telemetry is decoded here without audio or network, which gives the values the
    // recorded frame must have.
    LogBuilder sentLog;
    sentLog.frame(Ax25Frame{.info = telemetry});
    sent.decode(sentLog);
    QVERIFY(testing::SameValues(reopened.record(1), sent.record(1)));
    // Stamped with this computer's clock on arrival, as the live line says.
    const QString time = QString::fromStdString(reopened.record(1).timestamp);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} UTC$"))
                 .match(time)
                 .hasMatch(),
             qPrintable(time));
    // The time comes from the reopened log, so the live line and the log must carry the same stamp
    // to the millisecond.
    QVERIFY(out[0].startsWith(QStringLiteral("record;1;") + time + ';'));
    QCOMPARE(reopened.panes.of(Pane::Beacons).size(), 1u);
    QVERIFY(QString::fromStdString(reopened.panes.of(Pane::Beacons)[0]).contains(QStringLiteral("M from the air")));
  }
};

// Makes a main() with an event loop for the sockets and processes but no display, so the tests
// also run where there is no screen.
QTEST_GUILESS_MAIN(LiveRecorderTest)
#include "live_recorder_test.moc"
