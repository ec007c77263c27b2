// The window and the mission archive: what it opens is kept (each log
// once, beyond the store's 10,000 records too), the Mission switch charts
// the archive over the whole mission, a zoom reaches single records, a
// click opens a record's pass, Export Range writes from the archive.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

#include "archive/archive.h"
#include "archive/archive_csv.h"
#include "archive/archive_import.h"
#include "pg_server.h"
#include "core/settings.h"
#include "decode_helpers.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "ui/main_window.h"
#include "ui/xy_plot.h"

using namespace tirvane;
using logkit::LogBuilder;
using testing::kTodayMs;

namespace {

constexpr int kHeap = 4;
constexpr std::int64_t kPassApart = 6 * 3600'000, kSpike = 2 * 3600'000 + 6 * 3600'000 + 700'000;

// Three passes six hours apart, 1,500 records each a second apart, heap
// free 1000 but for one spike in the second pass.
LogBuilder ThreePasses() {
  LogBuilder log;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < 1500; ++i) {
      const std::int64_t t = 2 * 3600'000 + pass * kPassApart + i * 1000;
      log.binaryTime(kTodayMs + static_cast<std::uint64_t>(t))
          .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(t / 1000),
                                          .heapFree = t == kSpike ? 60000u : 1000u}));
    }
  return log;
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The time of a record so many milliseconds into the test's day.
QString At(std::int64_t ms) { return QString::fromStdString(ArchiveTimeText(static_cast<std::int64_t>(kTodayMs) + ms)); }

std::uint64_t Records(const std::string& archive) { return OpenArchive(archive)->summary().telemetryRecords; }

}  // namespace

class MissionWindowTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:
  // Opens a log and waits for the archive's answer, which comes after the
  // decoding.
  void open(const QString& path) { QVERIFY(openAndWait({path}, true)); }
  // The mission shown with heap free charted, from an archive of three passes.
  void showMission() {
    const std::string log = (dir->path() + QStringLiteral("/passes.kss")).toStdString();
    testing::WriteLog(QString::fromStdString(log), ThreePasses());
    QVERIFY(ImportLog(*OpenArchive(archive), log, "DK0ABC").ok);
    window->model().charted().select(kHeap);
    QVERIFY(window->mission().show(true));
    QVERIFY(window->parts().mission.isVisible());
    QVERIFY(!window->parts().chart.isVisible());
    waitForDrawing();
  }
  // The chart reads the archive aside; the drawing comes a moment later,
  // the window answering meanwhile.
  void waitForDrawing() { QTRY_VERIFY(!window->parts().mission.reading()); }
  // Waits for the redraw a zoom asks for.
  void zoomTo(std::int64_t fromMs, std::int64_t toMs) {
    MissionChart& chart = window->parts().mission;
    QSignalSpy drawn(&chart, &MissionChart::rangeInViewChanged);
    chart.xAxis->setRange(static_cast<double>(fromMs) / 1000, static_cast<double>(toMs) / 1000);
    QTRY_VERIFY(!drawn.isEmpty());
    chart.replot();
  }

 private slots:
  void init() { make({.size = QSize(1366, 768), .keeping = true}); }
  void cleanup() { unmake(); }

  void whatItOpensIsKeptOnce() {
    QVERIFY(window->parts().keepInArchive->isChecked());  // on at first
    // More telemetry than the store holds: the archive keeps it all.
    LogBuilder log;
    for (unsigned i = 0; i < 10'050; ++i)
      log.binaryTime(kTodayMs + i * 1000ull).frame(testing::TelemetryFrame({.uptime = i}));
    const QString path = testing::WriteLog(dir->path() + QStringLiteral("/long.kss"), log);
    open(path);
    QCOMPARE(window->model().session().recordCount(), 10'000);
    QCOMPARE(Records(archive), 10'050u);
    QVERIFY2(window->model().decodeReport().contains(
                 QStringLiteral("  archive: 10050 telemetry records new, 0 already kept, 0 other frames, "
                                "10050 receptions\n")),
             qPrintable(window->model().decodeReport()));
    // Opened again: already there.
    open(path);
    QVERIFY(window->model().decodeReport().contains(QStringLiteral("  archive: already in the archive from DK0ABC\n")));
    // Off: nothing is kept, and the setting is remembered.
    window->parts().keepInArchive->trigger();
    QVERIFY(!Settings().keepInArchive());
    open(testing::WriteLog(dir->path() + QStringLiteral("/other.kss"), ThreePasses()));
    QCOMPARE(Records(archive), 10'050u);
  }

  // A team's database in place of the file: kept once, the mission drawn
  // from it, a record's pass opened, as from the file.
  void aTeamDatabaseServesAsTheFileDoes() {
    archive = testing::FreshDatabase();
    window->mission().setArchive(archive, "DK0ABC");
    const QString path = testing::WriteLog(dir->path() + QStringLiteral("/pass.kss"), ThreePasses());
    open(path);
    QCOMPARE(Records(archive), 4500u);
    QVERIFY2(window->model().decodeReport().contains(QStringLiteral("  archive: 4500 telemetry records new")),
             qPrintable(window->model().decodeReport()));
    open(path);
    QVERIFY(window->model().decodeReport().contains(QStringLiteral("  archive: already in the archive from DK0ABC\n")));
    window->model().charted().select(kHeap);
    QVERIFY(window->mission().show(true));
    MissionChart& chart = window->parts().mission;
    waitForDrawing();
    QVERIFY(chart.showsBands());
    const double spike = static_cast<double>(kTodayMs + kSpike) / 1000;
    QVERIFY2(chart.cursorTextAt(spike).contains(QStringLiteral("heap free  min 1000.00  max 60000.00")),
             qPrintable(chart.cursorTextAt(spike)));
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 120'000, at + 120'000);
    QCOMPARE(chart.drawing().records.size(), 241u);
    QCOMPARE(chart.cursorTextAt(spike), At(kSpike) + QStringLiteral("  DK0ABC\nheap free  60000.00"));
    // The cursor's text stands whole inside the plot, at either edge too.
    chart.replot();
    const QRect plot = chart.axisRect()->rect();
    for (const int x : {plot.left() + 2, plot.right() - 2}) {
      QTest::mouseMove(&chart, QPoint(x, plot.center().y()));
      QVERIFY(chart.cursorShown());
      QVERIFY(plot.contains(chart.cursorBox()));
    }
  }

  // Another program holding the archive's write lock (an import): the
  // window decodes on and says it waits, the log's frames wait aside, and
  // once the lock is let go all of the log is kept. A log cancelled
  // meanwhile is not waited for.
  void anotherProgramWritingIsWaitedForAside() {
    LogBuilder log;
    for (unsigned i = 0; i < 25'000; ++i)
      log.binaryTime(kTodayMs + i * 1000ull).frame(testing::TelemetryFrame({.uptime = i}));
    const QString path = testing::WriteLog(dir->path() + QStringLiteral("/long.kss"), log);
    const auto other = OpenArchive(archive);
    const auto holdLock = [&] { QVERIFY(other->beginSource({ArchiveSource::Kind::Log, "OTHER", "other.kss", 1, 1, {}})); };

    holdLock();
    window->openFiles({path});
    QTRY_VERIFY_WITH_TIMEOUT(status().contains(QStringLiteral(" · waiting for the archive: ")), 10000);
    QVERIFY2(status().endsWith(QStringLiteral(": database is locked")), qPrintable(status()));
    QVERIFY(window->model().decoding() && window->model().missionArchive().busy());
    window->model().cancelDecoding();
    QTRY_VERIFY(!window->model().decoding() && !window->model().missionArchive().busy());
    QVERIFY2(status().startsWith(QStringLiteral("Decoding cancelled")), qPrintable(status()));

    window->openFiles({path});
    QTRY_VERIFY_WITH_TIMEOUT(status().contains(QStringLiteral(" · waiting for the archive")), 10000);
    other->abandonSource();
    QTRY_VERIFY_WITH_TIMEOUT(!window->model().decoding() && !window->model().missionArchive().busy(), 30000);
    QCOMPARE(Records(archive), 25'000u);
    QVERIFY2(window->model().decodeReport().contains(QStringLiteral("  archive: 25000 telemetry records new")),
             qPrintable(window->model().decodeReport()));
    // Once kept, the status line no longer says it is being kept.
    QCOMPARE(status(), QStringLiteral("15000 telemetry frames were not stored: the decoder holds at most 10000 records"));
  }

  void anArchiveThatCannotBeOpenedIsSaidAndTheLogStillOpens() {
    testing::WriteBytes(QString::fromStdString(archive), QByteArray("not an archive at all", 21));
    open(testing::WriteLog(dir->path() + QStringLiteral("/pass.kss"), ThreePasses()));
    QCOMPARE(window->model().session().recordCount(), 4500);
    QVERIFY2(status().endsWith(QStringLiteral("; not kept in the archive: ") + QString::fromStdString(archive) +
                               QStringLiteral(": is not a tirvane-decoder archive (not an SQLite database)")),
             qPrintable(status()));
    QCOMPARE(ReadBytes(QString::fromStdString(archive)), QByteArray("not an archive at all", 21));
  }

  void aMissingOrEmptyArchiveHasNoMission() {
    // Looking makes no archive.
    QVERIFY(!window->mission().show(false) && !window->mission().show(true));
    QCOMPARE(status(), QStringLiteral("no archive at ") + QString::fromStdString(archive));
    QVERIFY(!QFile::exists(QString::fromStdString(archive)));
    OpenArchive(archive).reset();
    QVERIFY(!window->mission().show(true));
    QVERIFY(!window->findChild<QCheckBox*>(QStringLiteral("MissionBox"))->isChecked());
    QVERIFY(window->parts().chart.isVisible());
    QVERIFY2(status().startsWith(QStringLiteral("The archive holds no telemetry records with a time yet")),
             qPrintable(status()));
  }

  void theWholeMissionAsBandsThenRecords() {
    showMission();
    MissionChart& chart = window->parts().mission;
    QVERIFY(chart.showsBands());
    QCOMPARE(window->findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(), QStringLiteral("Mission: heap free"));
    // The spike's span tells it.
    const double spike = static_cast<double>(kTodayMs + kSpike) / 1000;
    QVERIFY2(chart.cursorTextAt(spike).contains(QStringLiteral("heap free  min 1000.00  max 60000.00")),
             qPrintable(chart.cursorTextAt(spike)));
    // Zoomed in to minutes: the records themselves, with who heard them.
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 120'000, at + 120'000);
    QVERIFY(!chart.showsBands());
    QCOMPARE(chart.drawing().records.size(), 241u);
    QCOMPARE(chart.cursorTextAt(spike), At(kSpike) + QStringLiteral("  DK0ABC\nheap free  60000.00"));
    // Home: the whole mission again.
    QTest::keyClick(&chart, Qt::Key_Home);
    QTRY_VERIFY(chart.showsBands());
    const QCPRange whole = chart.xAxis->range();
    // Also through the window, with the focus in the chart: not record 1
    // of the run under a chart still zoomed.
    zoomTo(at - 120'000, at + 120'000);
    chart.setFocus();
    QTest::keyClick(window.get(), Qt::Key_Home);
    QTRY_VERIFY(chart.showsBands());
    QCOMPARE(chart.xAxis->range(), whole);
    // A double click on a band: the whole mission, not the band zoomed
    // into by the click that ends it.
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, chart.axisRect()->center());
    QTRY_COMPARE(chart.xAxis->range(), whole);
    QTest::qWait(50);
    QCOMPARE(chart.xAxis->range(), whole);
  }

  // Every plot shows the mission with the switch, each its own channels,
  // all at the range any of them is zoomed to; a layout turns it on.
  void everyPlotShowsTheMission() {
    showMission();
    QVERIFY(window->model().charted().put(0, 1));  // uptime, on a plot below
    PlotStack& plots = window->parts().plots;
    QCOMPARE(plots.plotCount(), std::size_t{2});
    MissionChart& below = plots.mission(1);
    QVERIFY(below.isVisible());
    QTRY_VERIFY(!below.reading() && !window->parts().mission.reading());
    QVERIFY(below.showsBands());
    QCOMPARE(below.legend->visible(), false);
    QVERIFY2(below.yAxis->label().startsWith(QStringLiteral("uptime")), qPrintable(below.yAxis->label()));
    QVERIFY(!window->parts().mission.yAxis->label().contains(QStringLiteral("uptime")));
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 120'000, at + 120'000);
    QCOMPARE(below.xAxis->range(), window->parts().mission.xAxis->range());
    QTRY_VERIFY(!below.reading());
    QVERIFY(!below.showsBands());
    QCOMPARE(below.drawing().records.size(), 241u);
    // A record clicked on the plot below opens its pass, marked on both.
    below.replot();
    const QPoint spot(static_cast<int>(below.xAxis->coordToPixel(static_cast<double>(at) / 1000)),
                      below.axisRect()->center().y());
    QTest::mouseClick(&below, Qt::LeftButton, {}, spot);
    QTRY_VERIFY(window->parts().chart.isVisible());
    QCOMPARE(window->model().session().recordCount(), 1500);
    QVERIFY(below.markedPass().has_value());
    QCOMPARE(below.markedPass(), window->parts().mission.markedPass());
    QVERIFY(plots.chart(1).isVisible() && !below.isVisible());
    ChartLayout layout = window->plots().layout();
    QVERIFY(!layout.mission);
    layout.mission = true;
    window->plots().applyLayout(layout);
    QVERIFY(window->mission().shown());
    QVERIFY(below.isVisible());
    QCOMPARE(window->plots().layout(), layout);
  }

  // One channel against another over the mission: the archive's records
  // in view, their values as kept, following the zoom; a click on a point
  // opens its pass.
  void oneChannelAgainstAnotherOverTheMission() {
    showMission();
    trigger("MenuChartXy");
    XyWindow& xy = *window->parts().xy;
    xy.setChannels(0, kHeap);  // uptime across, heap free up
    QTRY_VERIFY(!xy.reading());
    QCOMPARE(xy.points().size(), std::size_t{4500});
    QVERIFY2(xy.heading().startsWith(QStringLiteral("4500 records of the mission in view")), qPrintable(xy.heading()));
    const auto spike = std::find_if(xy.points().begin(), xy.points().end(), [](const XyWindow::Point& p) { return p.y == 60000; });
    QVERIFY(spike != xy.points().end());
    QCOMPARE(spike->timeMs, static_cast<std::int64_t>(kTodayMs) + kSpike);
    QCOMPARE(spike->x, static_cast<double>(kSpike / 1000));
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 120'000, at + 120'000);
    QTRY_VERIFY(!xy.reading() && xy.points().size() == 241);
    xy.plot().replot();
    const QPointF pixel(xy.plot().xAxis->coordToPixel(spike->x), xy.plot().yAxis->coordToPixel(60000));
    QTest::mouseClick(&xy.plot(), Qt::LeftButton, {}, pixel.toPoint());
    QTRY_VERIFY(window->parts().chart.isVisible());
    QCOMPARE(window->model().session().recordCount(), 1500);
    // The run again: its records, by number.
    QTRY_VERIFY(!xy.reading());
    QCOMPARE(xy.points().front().record, 1);
  }

  // A box drawn with Shift zooms to it, Back returns; the read-out follows
  // a wheel step under a pointer that stays, and names a span's end day
  // where it is another.
  void aMissionToWalkThrough() {
    // A short pass over midnight besides the three.
    const std::uint64_t midnightMs = (kTodayMs / 86'400'000 + 1) * 86'400'000;
    LogBuilder night;
    for (int i = 0; i < 240; ++i)
      night.binaryTime(midnightMs - 120'000 + static_cast<std::uint64_t>(i) * 1000)
          .frame(testing::TelemetryFrame({.uptime = static_cast<std::uint32_t>(i), .heapFree = 1000u}));
    const std::string nightLog = (dir->path() + QStringLiteral("/night.kss")).toStdString();
    testing::WriteLog(QString::fromStdString(nightLog), night);
    QVERIFY(ImportLog(*OpenArchive(archive), nightLog, "DK0ABC").ok);
    showMission();
    MissionChart& chart = window->parts().mission;
    chart.replot();  // laid out for the drawing: pixels and times as the chart maps them
    const QCPRange whole = chart.xAxis->range();
    const double midnight = static_cast<double>(midnightMs) / 1000;
    const QString overMidnight = chart.cursorTextAt(midnight - 60);  // a span that ends on the next day
    QVERIFY2(overMidnight.contains(QRegularExpression(QStringLiteral(
                 "^(\\d{4}-\\d\\d-\\d\\d) \\d\\d:\\d\\d \u2013 (?!\\1)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC"))),
             qPrintable(overMidnight));
    // Shift and a drag over the second pass: that stretch, in one step.
    const double passStart = static_cast<double>(kTodayMs + 2 * 3600'000 + kPassApart) / 1000;
    const double from = passStart - 600, to = passStart + 1500 + 600;
    const int y = chart.axisRect()->center().y();
    const QPoint a(static_cast<int>(chart.xAxis->coordToPixel(from)), y), b(static_cast<int>(chart.xAxis->coordToPixel(to)), y);
    QSignalSpy drawn(&chart, &MissionChart::rangeInViewChanged);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::ShiftModifier, a);
    QTest::mouseMove(&chart, (a + b) / 2);
    QTest::mouseMove(&chart, b);
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::ShiftModifier, b);
    const double pixel = whole.size() / chart.axisRect()->width();
    QVERIFY2(std::abs(chart.xAxis->range().lower - from) <= 2 * pixel && std::abs(chart.xAxis->range().upper - to) <= 2 * pixel,
             qPrintable(QStringLiteral("%1..%2").arg(chart.xAxis->range().lower - from).arg(chart.xAxis->range().upper - to)));
    QTRY_VERIFY(!drawn.isEmpty());
    waitForDrawing();
    chart.replot();
    // A second box down to minutes: the records themselves.
    const double spike = static_cast<double>(kTodayMs + kSpike) / 1000;
    const QCPRange pass = chart.xAxis->range();
    QTest::mousePress(&chart, Qt::LeftButton, Qt::ControlModifier, QPoint(static_cast<int>(chart.xAxis->coordToPixel(spike - 60)), y));
    QTest::mouseMove(&chart, QPoint(static_cast<int>(chart.xAxis->coordToPixel(spike + 60)), y));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::ControlModifier, QPoint(static_cast<int>(chart.xAxis->coordToPixel(spike + 60)), y));
    waitForDrawing();
    QTRY_VERIFY(!chart.showsBands());
    // Back, twice: the pass, then the whole mission.
    QTest::keyClick(&chart, Qt::Key_Backspace);
    QCOMPARE(chart.xAxis->range(), pass);
    window->findChild<QAction*>(QStringLiteral("MenuChartBack"))->trigger();
    QCOMPARE(chart.xAxis->range(), whole);
    QVERIFY(!chart.canGoBack());
    waitForDrawing();
    chart.replot();
    // The read-out under the pointer, then a wheel step with the pointer
    // still: it tells what is under it now.
    const QPoint still(static_cast<int>(chart.xAxis->coordToPixel(spike)), y);
    QTest::mouseMove(&chart, still);
    QTRY_VERIFY(chart.cursorShown());
    QWheelEvent wheel(still, chart.mapToGlobal(still), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    QVERIFY(chart.xAxis->range().size() < whole.size());
    waitForDrawing();
    QTRY_COMPARE(chart.cursorShownText(), chart.cursorTextAt(chart.xAxis->pixelToCoord(still.x())));
  }

  // Limits crossed a whole mission away are marked along the top, from the
  // levels, and the records themselves once they are drawn.
  void limitsCrossedAreMarkedAtEveryZoom() {
    const QString limits = dir->path() + QStringLiteral("/limits.ini");
    testing::WriteBytes(limits, "[heap free]\nwarning_high = 50000\ncritical_high = 59000\n");
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    showMission();
    MissionChart& chart = window->parts().mission;
    QVERIFY(chart.showsBands());
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    const auto marks = chart.limitMarks();
    QCOMPARE(marks.size(), 1u);
    QCOMPARE(marks.front().second, LimitLevel::Critical);
    QVERIFY(std::abs(marks.front().first - at) <= chart.drawing().spanWidthMs);
    zoomTo(at - 60'000, at + 60'000);
    QVERIFY(!chart.showsBands());
    QCOMPARE(chart.limitMarks(), (std::vector<std::pair<std::int64_t, LimitLevel>>{{at, LimitLevel::Critical}}));
    // Named in the legend, apart from the channels' own colours.
    QStringList named;
    for (int i = 0; i < chart.legend->itemCount(); ++i)
      if (auto* item = qobject_cast<QCPPlottableLegendItem*>(chart.legend->item(i))) named << item->plottable()->name();
    QVERIFY2(named.contains(QStringLiteral("\u26A0 critical: 1 record")), qPrintable(named.join(", ")));
    // Limits the mission keeps: no mark.
    testing::WriteBytes(limits, "[heap free]\nwarning_high = 70000\n");
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    waitForDrawing();
    QTRY_VERIFY(chart.limitMarks().empty());
    // Each version loaded is kept in the archive for the team, once: the
    // same limits loaded again (at the next start) are no new version.
    const auto versions = [&] { return OpenArchive(archive, ArchiveUse::Read)->limitVersions(); };
    QTRY_COMPARE(versions().size(), 2u);
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    testing::WriteBytes(limits, "[heap free]\nwarning_high = 65000\n");
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    QTRY_COMPARE(versions().size(), 3u);
    QCOMPARE(versions().back().text, std::string("[heap free]\nwarning_high = 65000\n"));
    QCOMPARE(versions()[1].text, std::string("[heap free]\nwarning_high = 70000\n"));
  }

  void aClickOnARecordOpensItsPass() {
    showMission();
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 60'000, at + 60'000);
    MissionChart& chart = window->parts().mission;
    const QPoint spot(static_cast<int>(chart.xAxis->coordToPixel(static_cast<double>(at) / 1000)),
                      chart.axisRect()->center().y());
    QCOMPARE(chart.recordNear(spot), std::optional(at));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, spot);
    // The pass: its 1,500 records (30 minutes either side hold no other).
    QTRY_VERIFY(window->parts().chart.isVisible());
    QCOMPARE(window->model().session().recordCount(), 1500);
    QCOMPARE(QString::fromStdString(window->model().session().store().record(window->model().shownRecord()).timestamp),
             At(kSpike));
    QCOMPARE(window->model().session().store().record(window->model().shownRecord()).values[kHeap], 60000.0);
    QVERIFY2(status().startsWith(QStringLiteral("1500 records of the pass at ") + At(kSpike) +
                                 QStringLiteral(" from the archive (30 minutes either side)")),
             qPrintable(status()));
    QVERIFY(!window->findChild<QCheckBox*>(QStringLiteral("MissionBox"))->isChecked());
    // Marked on the mission, which keeps its zoom: Back from the pass (it
    // has no view before) shows the mission as it was.
    const QCPRange zoomed = chart.xAxis->range();
    const auto& store = window->model().session().store();
    QCOMPARE(chart.markedPass(), std::optional(std::pair(*store.record(1).timeMs, *store.record(1500).timeMs)));
    window->findChild<QAction*>(QStringLiteral("MenuChartBack"))->trigger();
    QVERIFY(window->parts().mission.isVisible());
    QCOMPARE(chart.xAxis->range(), zoomed);
    waitForDrawing();
    QVERIFY(!chart.showsBands());
    // Another log opened: no pass of the mission's is marked any more.
    window->mission().show(false);
    LogBuilder three;
    for (unsigned i = 0; i < 3; ++i) three.binaryTime(kTodayMs + i * 1000ull).frame(testing::TelemetryFrame({.uptime = i}));
    const QString other = testing::WriteLog(dir->path() + QStringLiteral("/other.kss"), three);
    open(other);
    QCOMPARE(chart.markedPass(), std::nullopt);
  }

  void exportRangeWritesTheArchivesRecordsInView() {
    showMission();
    const auto at = static_cast<std::int64_t>(kTodayMs) + kSpike;
    zoomTo(at - 2000, at + 2000);
    const QString out = dir->path() + QStringLiteral("/range.csv");
    window->dialogs().rangeFile = [&](QWidget*, const QString&) { return std::optional(out); };
    QSignalSpy finished(&window->model().missionArchive(), &MissionArchive::rangeFinished);
    trigger("MenuFileExportRange");
    // Written aside: the window answers meanwhile, and hears the end.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
    QString expected = QStringLiteral("time;stations;heap free;\r\n");
    for (const std::int64_t ms : {-2000, -1000, 0, 1000, 2000})
      expected += At(kSpike + ms) + (ms ? QStringLiteral(";DK0ABC;1000.00;\r\n") : QStringLiteral(";DK0ABC;60000.00;\r\n"));
    QCOMPARE(QString::fromLatin1(ReadBytes(out)), expected);
    // Never over the archive.
    window->dialogs().rangeFile = [&](QWidget*, const QString&) { return std::optional(QString::fromStdString(archive)); };
    trigger("MenuFileExportRange");
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), false);
    QVERIFY(OpenSqliteArchive(archive)->summary().telemetryRecords == 4500);
  }

  // Export Range of the whole mission cancelled: no file, nothing left
  // beside it, and the window says so.
  void exportRangeCancelledLeavesNoFile() {
    showMission();
    const QString folder = dir->path() + QStringLiteral("/cancelled");
    QVERIFY(QDir().mkpath(folder));
    const QString out = folder + QStringLiteral("/mission.csv");
    window->dialogs().rangeFile = [&](QWidget*, const QString&) { return std::optional(out); };
    QSignalSpy finished(&window->model().missionArchive(), &MissionArchive::rangeFinished);
    trigger("MenuFileExportRange");
    QVERIFY(window->model().missionArchive().exportingRange());
    auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("RangeProgress"));
    QVERIFY(progress);
    progress->findChild<QPushButton*>()->click();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), false);
    QCOMPARE(status(), QStringLiteral("Export Range cancelled: nothing was written"));
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(!window->model().missionArchive().exportingRange());
  }
};

QTEST_MAIN(MissionWindowTest)
#include "mission_window_test.moc"
