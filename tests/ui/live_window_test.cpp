// The window during a live session: frames from a KISS TCP server of the
// test's own arrive in the shown run, the panel follows the newest record
// while the user is on the last one, the session is recorded into a log
// that the exports are named after.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "decode_helpers.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "temp_dir.h"
#include "archive/archive.h"
#include "ui/main_window.h"
#include "ui/window_style.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;

namespace {

using testing::kTodayMs;

LogBuilder Telemetry(int first, int count) {
  LogBuilder log;
  for (int i = first; i < first + count; ++i)
    log.binaryTime(kTodayMs + static_cast<std::uint64_t>(i) * 1000)
        .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i)}));
  return log;
}

}  // namespace

class LiveWindowTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:
  QTcpServer server;
  QTcpSocket* peer = nullptr;

  QString text(const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name))->text(); }
  void send(const LogBuilder& log) {
    peer->write(testing::LogBytes(log));
    peer->flush();
  }
  void connectWindow() {
    window->dialogs().liveTarget = [this](QWidget*, const LiveTarget&) {
      return std::optional(LiveTarget{QStringLiteral("127.0.0.1"), server.serverPort(), dir->path()});
    };
    window->findChild<QAction*>(QStringLiteral("MenuFileConnect"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    peer = server.nextPendingConnection();
    QTRY_VERIFY(window->model().liveGlance().connected);
  }

 private slots:
  void init() {
    QVERIFY(server.listen(QHostAddress::LocalHost));
    make();
  }
  void cleanup() {
    window.reset();
    server.close();
    unmake();
  }

  void framesArriveAndThePanelFollowsTheNewest() {
    connectWindow();
    send(Telemetry(1, 3));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#3 / 3"));
    QCOMPARE(text("Text1(0)"), QStringLiteral("3  (0d 00:00:03)"));
    QTRY_VERIFY2(text("Text4").contains(QStringLiteral("6 frames, 3 records")),
                 qPrintable(text("Text4")));
    QVERIFY(text("Text4").contains(QStringLiteral("last frame 2026-12-13 00:18:37.058 UTC")));
    QVERIFY(text("Text4").contains(QStringLiteral("recording to ") + dir->path() + "/tirvane-"));
    QCOMPARE(window->parts().chart.pointCount(), 3);

    // The user goes back: the panel stays there while records come in.
    window->showRecord(2);
    send(Telemetry(4, 2));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#2 / 5"));
    QCOMPARE(window->parts().chart.pointCount(), 5);
    // Back on the last record, it follows again.
    window->showRecord(5);
    send(Telemetry(6, 1));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#6 / 6"));
  }

  void aSessionIsKeptInTheArchiveAsItComes() {
    const std::string archive = (dir->path() + QStringLiteral("/archive.sqlite")).toStdString();
    window->mission().setArchive(archive, "DK0ABC");
    const auto kept = [&] { return OpenSqliteArchive(archive)->summary(); };
    connectWindow();
    send(Telemetry(1, 3));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#3 / 3"));
    // Within a second, while the session goes on.
    QTRY_COMPARE_WITH_TIMEOUT(kept().telemetryRecords, 3u, 3000);
    QVERIFY(window->model().live());
    // Off: the next session keeps nothing.
    window->parts().keepInArchive->trigger();
    window->model().disconnectLive();
    connectWindow();
    send(Telemetry(10, 2));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#2 / 2"));
    window->model().disconnectLive();
    QCOMPARE(kept().telemetryRecords, 3u);
    QCOMPARE(kept().stations, std::vector<std::string>{"DK0ABC"});
  }

  void theSessionIsALogThatExportsAreNamedAfter() {
    connectWindow();
    LogBuilder sent = Telemetry(1, 2);
    sent.frame(Ax25Frame{.info = logkit::BeaconInfo("M live")});
    send(sent);
    QTRY_COMPARE(window->model().session().recordCount(), 2);
    QTRY_VERIFY(window->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
                    ->toPlainText()
                    .contains(QStringLiteral(" UTC: M live")));
    const QString log = window->model().logs().current;
    QVERIFY2(QFileInfo(log).fileName().contains(QRegularExpression(
                 QStringLiteral("^tirvane-\\d{8}-\\d{6}\\.kss$"))),
             qPrintable(log));
    window->findChild<QAction*>(QStringLiteral("WriteCSVFile"))->trigger();
    const QString csv = log.left(log.size() - 4) + QStringLiteral(".csv");
    QCOMPARE(text("Text4"), csv + QStringLiteral(" has been written"));

    // File > Open asks first; answered no, the session goes on.
    window->dialogs().endLive = [](QWidget*, const QString&) { return false; };
    window->dialogs().openFiles = [log](QWidget*) { return std::optional(QStringList{log}); };
    window->findChild<QAction*>(QStringLiteral("MenuFileOpen"))->trigger();
    QVERIFY(window->model().live());
    // Answered yes: the session ends and its log opens with the same records.
    window->dialogs().endLive = [](QWidget*, const QString&) { return true; };
    window->findChild<QAction*>(QStringLiteral("MenuFileOpen"))->trigger();
    QVERIFY(!window->model().live());
    QTRY_VERIFY(!window->model().decoding());
    QCOMPARE(window->model().session().recordCount(), 2);
    QCOMPARE(QString::fromStdString(window->model().session().store().record(2).timestamp),
             QStringLiteral("2026-12-13 00:18:36.058 UTC"));
  }

  void aSessionIsARunOfItsOwn() {
    // The records of an open log are not what the session received.
    const QString opened = dir->filePath(QStringLiteral("earlier.kss"));
    testing::WriteLog(opened, Telemetry(1, 3));
    window->openFiles({opened});
    QTRY_COMPARE(window->model().session().recordCount(), 3);
    connectWindow();
    // Shown until the session's first frame comes.
    QCOMPARE(window->model().session().recordCount(), 3);
    send(Telemetry(100, 2));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#2 / 2"));
    QCOMPARE(window->parts().chart.pointCount(), 2);
    QCOMPARE(window->model().session().store().record(1).values[channel::kUptime], 100);
  }

  // An alarm of the limits shows in the live indicator as it happens, the
  // last one in its tooltip; the records go on coming.
  void alarmsShowInTheIndicator() {
    const QString limits = dir->filePath(QStringLiteral("limits.ini"));
    testing::WriteBytes(limits, "[uptime]\nwarning_high = 101\ncritical_high = 104\n");
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    auto* indicator = window->findChild<QLabel*>(QStringLiteral("LiveIndicator"));
    connectWindow();
    send(Telemetry(100, 3));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#3 / 3"));
    QTRY_VERIFY2(indicator->text().endsWith(QStringLiteral(" \u00B7 \u26A0 1 alarm")), qPrintable(indicator->text()));
    send(Telemetry(103, 3));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#6 / 6"));
    QTRY_VERIFY2(indicator->text().endsWith(QStringLiteral(" \u00B7 \u26A0 2 alarms (1 critical)")),
                 qPrintable(indicator->text()));
    QVERIFY2(indicator->toolTip().endsWith(QStringLiteral("Last alarm: critical: uptime 105.00 above critical_high "
                                                          "104.00 at 2026-12-13 00:20:19.058 UTC")),
             qPrintable(indicator->text() + QStringLiteral(" // ") + indicator->toolTip()));
    QCOMPARE(indicator->palette().color(QPalette::WindowText), style::kLiveWarning);
    // At 1024 x 600 the connection's state stays whole at the start; the
    // counts give way at the end, whole in the tooltip.
    const QSize before = window->size();
    window->resize(1024, 600);
    QTRY_COMPARE(window->size(), QSize(1024, 600));
    QTRY_VERIFY2(indicator->text().startsWith(QStringLiteral("\u25CF connected \u00B7 ")), qPrintable(indicator->text()));
    QVERIFY2(indicator->fontMetrics().horizontalAdvance(indicator->text()) <= indicator->contentsRect().width(),
             qPrintable(indicator->text()));
    QVERIFY2(indicator->toolTip().contains(QStringLiteral(" \u00B7 \u26A0 2 alarms (1 critical)")),
             qPrintable(indicator->toolTip()));
    window->resize(before);
    QTRY_COMPARE(window->size(), before);
  }

  void theOldestRecordsMakeRoomForTheNewest() {
    constexpr int kSent = TelemetryStore::kCapacity + 5;
    connectWindow();
    send(Telemetry(1, 10));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#10 / 10"));
    window->showRecord(8);  // the user stays on a record of their choice
    send(Telemetry(11, kSent - 10));
    QTRY_VERIFY_WITH_TIMEOUT(text("Text4").contains(QStringLiteral("10000 records (the newest; 5 older made room")),
                             20000);
    QCOMPARE(window->model().session().recordCount(), TelemetryStore::kCapacity);
    const TelemetryStore& store = window->model().session().store();
    QCOMPARE(store.record(1).values[channel::kUptime], 6);
    QCOMPARE(store.record(TelemetryStore::kCapacity).values[channel::kUptime], kSent);
    // The decode report counts the session's records and says how many the
    // window holds.
    QVERIFY2(window->model().decodeReport().endsWith(
                 QStringLiteral("The window holds the newest 10000 of the 10005 records received; the session log "
                                "keeps every frame.\n")),
             qPrintable(window->model().decodeReport()));
    // Still the same record: uptime 8, now at position 3.
    QCOMPARE(window->model().shownRecord(), 3);
    QCOMPARE(text("Text1(0)"), QStringLiteral("8  (0d 00:00:08)"));
    // The session log keeps every frame.
    const QString log = window->model().logs().current;
    window->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"))->trigger();
    window->openFiles({log});
    QTRY_VERIFY(!window->model().decoding());
    QCOMPARE(window->model().session().framesNotStored(), 5u);
  }

  void closingAsksDuringASession() {
    connectWindow();
    QStringList asked;
    bool answer = false;
    window->dialogs().endLive = [&](QWidget*, const QString& question) {
      asked << question;
      return answer;
    };
    window->findChild<QAction*>(QStringLiteral("MenuFileExit"))->trigger();
    QCOMPARE(asked, QStringList{MainWindow::kEndLiveToExit});
    QVERIFY(window->isVisible());
    QVERIFY(window->model().live());
    answer = true;
    QVERIFY(window->close());
    QVERIFY(!window->model().live());
    // Without a session nothing is asked.
    window->show();
    QVERIFY(window->close());
    QCOMPARE(asked.size(), 2);
  }

  void connectChecksItsFolderBeforeItCloses() {
    const QString file = dir->filePath(QStringLiteral("a-file"));
    testing::WriteBytes(file, "x");
    QCOMPARE(LiveFolderProblem(dir->path()), QString());
    QCOMPARE(LiveFolderProblem(QString()), QStringLiteral("Choose a folder to record into."));
    QCOMPARE(LiveFolderProblem(file), file + QStringLiteral(" is not a folder"));
    const QString missing = dir->filePath(QStringLiteral("gone"));
    QCOMPARE(LiveFolderProblem(missing), missing + QStringLiteral(": No such file or directory"));

    // The dialog says so and stays open; with a good folder it closes.
    QStringList shown;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      // Its title and the last folder's whole path fit.
      auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("LiveFolder"));
      QVERIFY(folder->width() >= folder->fontMetrics().horizontalAdvance(folder->text()));
      QVERIFY(dialog->width() >= dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100);
      folder->setText(missing);
      auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      ok->click();
      QVERIFY(dialog->isVisible());
      // The message in red, whole.
      auto* problem = dialog->findChild<QLabel*>(QStringLiteral("LiveProblem"));
      QApplication::processEvents();
      QVERIFY(problem->height() >= problem->heightForWidth(problem->width()));
      QVERIFY(problem->geometry().bottom() < dialog->findChild<QDialogButtonBox*>()->geometry().top());
      shown << problem->text();
      dialog->findChild<QLineEdit*>(QStringLiteral("LiveFolder"))->setText(dir->path());
      ok->click();
    });
    const QString deep = dir->filePath(QStringLiteral("stations/DK0ABC/passes of the night"));
    QVERIFY(QDir().mkpath(deep));
    const auto target = DialogLiveTargetChooser()(
        window.get(), LiveTarget{QStringLiteral("127.0.0.1"), 8001, deep});
    QCOMPARE(shown, QStringList{missing + QStringLiteral(": No such file or directory")});
    QVERIFY(target);
    QCOMPARE(target->folder, dir->path());
  }

  void theSessionAtAGlance() {
    auto* indicator = window->findChild<QLabel*>(QStringLiteral("LiveIndicator"));
    QVERIFY(!indicator->isVisible());
    connectWindow();
    QTRY_VERIFY(indicator->text().startsWith(QStringLiteral("\u25CF connected")));
    QVERIFY(indicator->isVisible());
    QVERIFY(indicator->text().endsWith(QStringLiteral(" 0 records")));
    QCOMPARE(indicator->palette().color(QPalette::WindowText), style::kLiveGood);
    // Beacons heard while the Telemetry page is shown mark the beacon tab.
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(0);
    const int pageTop = tabs->currentWidget()->mapTo(window.get(), QPoint()).y();
    LogBuilder sent = Telemetry(1, 3);
    sent.frame(Ax25Frame{.info = logkit::BeaconInfo("M one")}).frame(Ax25Frame{.info = logkit::BeaconInfo("M two")});
    send(sent);
    QTRY_COMPARE(tabs->tabBar()->tabToolTip(1), QStringLiteral("2 new beacons"));
    QVERIFY(!tabs->tabIcon(1).isNull());
    // The mark does not move the page.
    QCOMPARE(tabs->currentWidget()->mapTo(window.get(), QPoint()).y(), pageTop);
    QTRY_VERIFY2(indicator->text().contains(QStringLiteral("last frame 0 s ago \u00B7 3 records")),
                 qPrintable(indicator->text()));
    tabs->setCurrentIndex(1);  // seen
    QCOMPARE(tabs->tabBar()->tabToolTip(1), QString());
    QVERIFY(tabs->tabIcon(1).isNull());
    // Lost: in the warning colour until back.
    peer->abort();
    QTRY_VERIFY2(indicator->text().startsWith(QStringLiteral("\u25CF lost, retrying")), qPrintable(indicator->text()));
    QCOMPARE(indicator->palette().color(QPalette::WindowText), style::kLiveWarning);
    // Whole in the bold of a warning, on a small screen too, the counter
    // beside it whole as well.
    for (const QSize size : {QSize(1366, 768 - 60), QSize(1024, 600 - 60)}) {
      window->resize(size);
      QTRY_COMPARE(window->size(), size);
      QTRY_VERIFY(indicator->width() >= indicator->fontMetrics().horizontalAdvance(indicator->text()));
      auto* counter = window->findChild<QLineEdit*>(QStringLiteral("Text2"));
      counter->setText(QStringLiteral("#10000 / 10000"));
      QVERIFY(counter->width() > counter->fontMetrics().horizontalAdvance(counter->text()) + 4);
      QVERIFY(!indicator->geometry().intersects(counter->geometry()));
    }
    window->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"))->trigger();
    QVERIFY(!indicator->isVisible());
  }

  // A server not there yet: "cannot connect", not "lost"; Reconnect Now
  // tries at once, not after the wait that grows with each refusal.
  void aConnectionNeverMadeIsSaidSoAndTriedAgainAtOnce() {
    auto* indicator = window->findChild<QLabel*>(QStringLiteral("LiveIndicator"));
    QAction* reconnect = window->findChild<QAction*>(QStringLiteral("MenuFileReconnect"));
    QVERIFY(!reconnect->isEnabled());
    // A run open before: it stays shown while nothing comes.
    window->openFiles({testing::WriteLog(dir->filePath(QStringLiteral("before.kss")), Telemetry(1, 12))});
    QTRY_VERIFY_WITH_TIMEOUT(!window->model().decoding(), 20000);
    window->showRecord(4);
    const QString report = window->model().decodeReport();
    const quint16 port = server.serverPort();
    server.close();
    window->dialogs().liveTarget = [port, this](QWidget*, const LiveTarget&) {
      return std::optional(LiveTarget{QStringLiteral("127.0.0.1"), port, dir->path()});
    };
    window->findChild<QAction*>(QStringLiteral("MenuFileConnect"))->trigger();
    QTRY_VERIFY2(indicator->text().startsWith(QStringLiteral("\u25CF cannot connect, retrying")),
                 qPrintable(indicator->text()));
    QVERIFY2(text("Text4").contains(QStringLiteral("cannot connect: ")), qPrintable(text("Text4")));
    // No frame, no log: none is named.
    QVERIFY2(!text("Text4").contains(QStringLiteral("recording to")), qPrintable(text("Text4")));
    QVERIFY2(text("Text4").endsWith(QStringLiteral("0 frames, 0 records")), qPrintable(text("Text4")));
    QCOMPARE(window->model().session().recordCount(), 12);
    QCOMPARE(text("Text2"), QStringLiteral("#4 / 12"));
    QCOMPARE(window->parts().chart.pointCount(), 12);
    QVERIFY(indicator->text().endsWith(QStringLiteral(" 0 records")));
    QVERIFY(reconnect->isEnabled());
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    reconnect->trigger();
    // Well within the three seconds before the first try again.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 1500);
    peer = server.nextPendingConnection();
    QTRY_VERIFY(window->model().liveGlance().connected);
    QTRY_VERIFY(indicator->text().startsWith(QStringLiteral("\u25CF connected")));
    QVERIFY(!reconnect->isEnabled());
    QCOMPARE(window->model().session().recordCount(), 12);  // connected, and still nothing came
    // The first frame: the session is the run now.
    send(Telemetry(100, 2));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#2 / 2"));
    QCOMPARE(window->parts().chart.pointCount(), 2);
    QTRY_VERIFY2(text("Text4").contains(QStringLiteral("recording to")), qPrintable(text("Text4")));
    // Disconnected before anything came, a session leaves the report of
    // the run before as it was.
    window->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"))->trigger();
    window->openFiles({dir->filePath(QStringLiteral("before.kss"))});
    QTRY_VERIFY_WITH_TIMEOUT(!window->model().decoding(), 20000);
    server.close();
    window->findChild<QAction*>(QStringLiteral("MenuFileConnect"))->trigger();
    window->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"))->trigger();
    QCOMPARE(window->model().session().recordCount(), 12);
    QCOMPARE(window->model().decodeReport(), report);
  }

  void aZoomedChartFollowsTheNewestRecord() {
    connectWindow();
    send(Telemetry(1, 50));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#50 / 50"));
    ChannelChart& chart = window->parts().chart;
    chart.xAxis->setRange(10.5, 20.5);
    send(Telemetry(51, 5));
    QTRY_COMPARE(text("Text2"), QStringLiteral("#55 / 55"));
    QVERIFY2(chart.rangeInView().contains(55), qPrintable(QString::number(chart.rangeInView().upper)));
    QCOMPARE(chart.rangeInView().size(), 10.0);  // still zoomed
    // So does End after the user went back.
    window->showRecord(1);
    QVERIFY(chart.rangeInView().contains(1));
    QTest::keyClick(window.get(), Qt::Key_End);
    QVERIFY(chart.rangeInView().contains(55));
  }

  void aLostConnectionIsShownAndTriedAgain() {
    connectWindow();
    peer->abort();
    QTRY_VERIFY2(text("Text4").contains(QStringLiteral("connection lost")), qPrintable(text("Text4")));
    // Back by itself after a few seconds (the window's event loop runs).
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    peer = server.nextPendingConnection();
    QTRY_VERIFY(window->model().liveGlance().connected);
    send(Telemetry(1, 1));
    QTRY_COMPARE(window->model().session().recordCount(), 1);
    window->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"))->trigger();
    QVERIFY(!window->model().live());
    QVERIFY(text("Text4").startsWith(QStringLiteral("Disconnected from 127.0.0.1:")));
  }

  void aLogThatCannotBeWrittenEndsTheSessionSafely() {
    // As on a full disk: the session ends from inside the connection's own
    // callback, which must not free the connection under its feet (the
    // sanitizer build runs this too).
    connectWindow();
    {
      testing::FileSizeLimit full(0);
      send(Telemetry(1, 3));
      QTRY_VERIFY2(!window->model().live(), qPrintable(text("Text4")));
    }
    QVERIFY2(text("Text4").endsWith(QStringLiteral(" could not be written: File too large")),
             qPrintable(text("Text4")));
    QCOMPARE(window->model().session().recordCount(), 0);  // nothing shown that is not in the log
    // The event loop runs on (the connection goes now), and a new session works.
    QTest::qWait(50);
    peer = nullptr;
    connectWindow();
    send(Telemetry(1, 1));
    QTRY_COMPARE(window->model().session().recordCount(), 1);
  }
};

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
