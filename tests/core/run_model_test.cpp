// The run model on its own, with the toolkit's core and no widgets: logs
// opened in steps from the event loop, a cancel, live frames in batches,
// exports that may not replace the run's logs, and what the status says.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "core/run_model.h"
#include "core/settings.h"
#include "decode_helpers.h"
#include "qt_files.h"

using namespace tirvane;
using logkit::LogBuilder;

namespace {

// Each turn of the loop adds two frames, a time frame and a telemetry frame, so n records come
// from 2n frames. Record i carries uptime i and a time i seconds after the fixed day. The second
// argument lets a later batch go on where an earlier one ended: Telemetry(3) makes uptimes 1 to 3
// and Telemetry(2, 4) makes 4 and 5.
LogBuilder Telemetry(int count, int first = 1) {
  LogBuilder log;
  for (int i = first; i < first + count; ++i)
    log.binaryTime(testing::kTodayMs + static_cast<std::uint64_t>(i) * 1000)
        .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}));
  return log;
}

// The model takes paths as bytes in the file system's encoding, while the tests build them as
// QString.
std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

class RunModelTest : public QObject {
  Q_OBJECT

 private:
  // The folder is declared before the model, so that it outlives the model even where the members
  // are destroyed without cleanup().
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<RunModel> model;

  QString path(const char* name) const { return dir->filePath(QLatin1String(name)); }
  QString write(const char* name, const LogBuilder& log) {
    return testing::WriteLog(path(name), log);
  }
  // Opens the logs and lets the event loop run until the open is done.
  void open(const QStringList& logs) {
    // The spy has to stand before openLogs(), or the first change to busy would be missed. A check
    // that fails in this helper returns from the helper alone; the calling test runs on.
    QSignalSpy busy(model.get(), &RunModel::busyChanged);
    std::vector<std::string> local;
    for (const QString& log : logs) local.push_back(Local(log));
    model->openLogs(local);
    // Still decoding right after the call: openLogs() has only started the work, and the event
    // loop that QTRY runs below carries it out.
    QVERIFY(model->decoding());
    QTRY_VERIFY_WITH_TIMEOUT(!model->decoding(), 20000);
    // One change to busy and one back, however many logs were given.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.first().first().toBool(), true);
    QCOMPARE(busy.last().first().toBool(), false);
  }

 private slots:
  void initTestCase() { testing::FreshSettings(); }
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    model = std::make_unique<RunModel>('.');
  }
  void cleanup() {
    // The model goes first, while the folder with its logs still exists.
    model.reset();
    dir.reset();
  }

  void opensLogsInStepsFromTheEventLoop() {
    // Large enough for several steps: the open returns at once, and each
    // log tells the views when it is done.
    LogBuilder big = Telemetry(9000);
    while (big.size() < (3u << 20)) big.frame(logkit::Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0x01}});
    const QString a = write("a.kss", big), b = write("b.kss", Telemetry(5));
    QSignalSpy decoded(model.get(), &RunModel::fileDecoded);
    QSignalSpy statuses(model.get(), &RunModel::statusChanged);
    open({a, b});
    // The small second log may be done in the same turn as the end of the first, and then one
    // signal stands for both.
    QVERIFY(decoded.count() >= 1 && decoded.count() <= 2);  // once a turn at most
    // 9000 and 5 telemetry frames; the frames that pad the first log add no record.
    QCOMPARE(model->session().recordCount(), 9005);
    QCOMPARE(model->logs().shown, (QStringList{a, b}));
    QCOMPARE(model->logs().current, b);
    QVERIFY(statuses.count() > 2);  // the percentage while it decodes
    QVERIFY(statuses.first().first().toString().startsWith(QStringLiteral("Decoding a.kss (file 1 of 2): ")));
    QCOMPARE(model->status(), QStringLiteral("9005 records decoded from 2 files"));
    // A table per log, in the order decoded.
    const QString report = model->decodeReport();
    // The count is captured after a run of spaces of any length, so the check does not hang on the
    // table's column width.
    const QRegularExpression stored(QStringLiteral("telemetry frames stored as records +(\\d+)"));
    QStringList counts;
    for (auto it = stored.globalMatch(report); it.hasNext();) counts << it.next().captured(1);
    QCOMPARE(counts, (QStringList{QStringLiteral("9000"), QStringLiteral("5")}));
    QVERIFY(report.indexOf(a) < report.indexOf(b));
  }

  void manyLogsAreShownOnceATurnAndSummedUpInTheReport() {
    // A folder of hundreds of small logs: the views are not redrawn after
    // each, and the report names the first 200 and sums up the rest.
    std::vector<std::string> logs;
    const LogBuilder one = Telemetry(1);
    for (int i = 0; i < 450; ++i) {
      // The name is kept in a variable because write() gets a bare pointer into it. Three digits
      // with leading zeros give 000.kss to 449.kss.
      const QByteArray name = QStringLiteral("%1.kss").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
      logs.push_back(Local(write(name.constData(), one)));
    }
    QSignalSpy decoded(model.get(), &RunModel::fileDecoded);
    // The last argument hands over a failure already put into words; it is no log to open, and the
    // status below repeats it after the count.
    model->openLogs(logs, dir->path(), {"/x/locked could not be read: Permission denied"});
    QTRY_VERIFY_WITH_TIMEOUT(!model->decoding(), 20000);
    QVERIFY2(decoded.count() < 50, qPrintable(QString::number(decoded.count())));
    QCOMPARE(model->session().recordCount(), 450);
    const QString report = model->decodeReport();
    // 200 logs with a table of their own and one table for the rest: 201. The 450 - 200 = 250
    // others hold one record each, which makes their sum 250 as well.
    QCOMPARE(report.count(QStringLiteral("telemetry frames stored as records")), 201);
    QVERIFY(report.contains(QStringLiteral("the 250 further logs together\n")));
    QVERIFY(report.contains(QRegularExpression(QStringLiteral("further logs together\n  telemetry frames stored as records +250\n"))));
    QCOMPARE(model->status(), QStringLiteral("450 records decoded from 450 files in %1; "
                                             "/x/locked could not be read: Permission denied")
                                  .arg(dir->path()));
  }

  void cancelEndsTheOpenAfterItsStep() {
    LogBuilder big = Telemetry(9000);
    while (big.size() < (8u << 20)) big.frame(logkit::Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0x01}});
    const QString a = write("a.kss", big), b = write("b.kss", Telemetry(5));
    model->openLogs({Local(a), Local(b)});
    // Called before the event loop has had a turn, so the open is still under way and ends only in
    // the QTRY below.
    model->cancelDecoding();
    QTRY_VERIFY_WITH_TIMEOUT(!model->decoding(), 20000);
    // How many records the finished step yields is left open; the status has to name the number
    // that the session really holds.
    QVERIFY(model->session().recordCount() < 9005);
    QCOMPARE(model->status(),
             QStringLiteral("Decoding cancelled: %1 records decoded").arg(model->session().recordCount()));
    // What was decoded stays, and the next open starts afresh.
    open({b});
    // Five and not more: the records kept from the cancelled open are gone once the next one
    // starts.
    QCOMPARE(model->session().recordCount(), 5);
  }

  void statusNamesWhatCouldNotBeRead() {
    const QString good = write("good.kss", Telemetry(3));
    open({good, path("missing.kss")});
    QCOMPARE(model->logs().failures, 1);
    // A single failure is told in full in the status. With several, as further down, the status
    // gives only their number and statusDetail() has one line for each, in the order given.
    QCOMPARE(model->status(), path("missing.kss") +
                                  QStringLiteral(" could not be read: No such file or directory"));
    QCOMPARE(model->logs().failed.size(), 1u);
    QCOMPARE(model->logs().failed.front().path, Local(path("missing.kss")));
    open({good, path("gone1.kss"), dir->path()});
    QCOMPARE(model->status(), QStringLiteral("2 of 3 logs could not be read"));
    QCOMPARE(model->statusDetail(),
             path("gone1.kss") + QStringLiteral(" could not be read: No such file or directory\n") +
                 dir->path() + QStringLiteral(" could not be read: Is a directory"));
    // The readable log is decoded despite the two failures, and its records replace those of the
    // open before: 3, not 6.
    QCOMPARE(model->session().recordCount(), 3);
  }

  void exportsNeverReplaceTheRunsLogs() {
    // A log named as its own CSV would be: the CSV is refused, the log stays.
    const QString log = write("pass.csv", Telemetry(3));
    // The bytes are taken before any export, so the comparison at the end would show a log that
    // was emptied or changed before the refusal.
    const QByteArray before = [&] {
      QFile f(log);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    open({log});
    model->writeExport(RunModel::Export::Csv);
    QCOMPARE(model->status(), log + QStringLiteral(" could not be written: it is a log read in this run"));
    // The range file's path is given outright instead of being derived from the log's name, and it
    // is refused just the same.
    model->writeRangeFile(Local(log));
    QCOMPARE(model->status(), log + QStringLiteral(" could not be written: it is a log read in this run"));
    QFile after(log);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // Other exports go beside it.
    model->writeExport(RunModel::Export::Tlm);
    QCOMPARE(model->status(), path("pass.tlm") + QStringLiteral(" has been written"));
  }

  void rangeInViewChoosesTheRecordsExported() {
    open({write("pass.kss", Telemetry(10))});
    model->charted().select(0);
    model->charted().toggle(31);
    QCOMPARE(model->charted().all(), (std::vector<ChannelIndex>{0, 31}));
    model->charted().setRangeInView(2.5, 5.5);
    // Records count from 1, so the range 2.5 to 5.5 holds the third, fourth and fifth of the ten.
    QCOMPARE(model->recordsInView(), (std::vector<int>{3, 4, 5}));
    model->writeRangeFile(Local(path("range.csv")));
    QFile csv(path("range.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll().count("\r\n"), 4);  // a heading and three records
  }

  void selectorOfChannelFiveIsOnUntilAChannelIsSelected() {
    QCOMPARE(model->charted().selected(), 0);
    // With nothing selected yet the two differ: the selected channel is 0 while the selector
    // stands on 5. From the first select() on, both name the same channel.
    QCOMPARE(model->charted().selectorOn(), 5);
    model->charted().select(12);
    QCOMPARE(model->charted().selectorOn(), 12);
  }

  void sessionsAreRecordedIntoTheHomeFolderWithoutADocumentsFolder() {
    // The variable belongs to the whole process, so its old value is kept and put back for the
    // tests that follow.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(dir->path()));
    // A new Settings is asked each time, before and after the folder Documents is made.
    QCOMPARE(Settings().liveFolder(), dir->path());
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Documents")));
    QCOMPARE(Settings().liveFolder(), path("Documents"));
    qputenv("HOME", home);
  }

  void aSessionThatReceivedNothingLeavesNoLog() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(model->connectTo(QStringLiteral("127.0.0.1"), server.serverPort(), Local(dir->path())));
    // The connection is completed in the event loop, so its state is waited for, not read at once.
    QTRY_VERIFY(model->liveGlance().connected);
    model->disconnectLive();
    QCOMPARE(model->status(),
             QStringLiteral("Disconnected from 127.0.0.1:%1; nothing was received, so no log was written")
                 .arg(server.serverPort()));
    // The folder is new for this test, so a file found here could only come from the session.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
  }

  void liveFramesReachTheViewsInBatches() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QSignalSpy grew(model.get(), &RunModel::recordsGrew);
    QVERIFY(model->connectTo(QStringLiteral("127.0.0.1"), server.serverPort(), Local(dir->path())));
    QVERIFY(model->live());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket* peer = server.nextPendingConnection();
    QTRY_VERIFY(model->liveGlance().connected);
    // Three frames sent at once reach the views as one batch, and the
    // shown record follows the newest.
    peer->write(testing::LogBytes(Telemetry(3)));
    peer->flush();
    // The records are waited for first and the signal after them, since the views may be told
    // later than the session grows.
    QTRY_COMPARE(model->session().recordCount(), 3);
    QTRY_COMPARE(grew.count(), 1);
    QCOMPARE(model->shownRecord(), 3);
    // Six frames for three records, because a time frame goes ahead of each telemetry frame.
    QVERIFY2(model->status().contains(QStringLiteral("connected · 6 frames, 3 records")),
             qPrintable(model->status()));
    QVERIFY(model->status().contains(QStringLiteral(" · recording to ") + model->logs().current));
    // The user looks at an older record: it stays while more arrive.
    model->showRecord(1);
    peer->write(testing::LogBytes(Telemetry(2, 4)));
    peer->flush();
    QTRY_COMPARE(model->session().recordCount(), 5);
    QTRY_COMPARE(grew.count(), 2);
    // The shown record follows the newest only while the newest is the one shown; with record 1
    // chosen, the two new records leave it in place.
    QCOMPARE(model->shownRecord(), 1);
    model->disconnectLive();
    QVERIFY(!model->live());
    QVERIFY(model->status().startsWith(QStringLiteral("Disconnected from 127.0.0.1:")));
  }
};

// Starts the tests with a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(RunModelTest)
#include "run_model_test.moc"
