// The real main window, driven as a user would: files come from a stand-in
// for the file dialog, elements are found by their object names.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <numeric>
#include <filesystem>
#include <fstream>

#include "decoder/telemetry_store.h"
#include "logkit/frame_builder.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "core/chart_layout.h"
#include "ui/main_window.h"
#include "ui/xy_plot.h"
#include "ui/window_style.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;
using logkit::TelemetryWords;

namespace {

// A log of n telemetry frames; record i has uptime i, and a time text with
// milliseconds from the given minute on.
LogBuilder TelemetryLog(int n, int firstUptime = 1, bool withTime = true) {
  // The loop counts from 0 and the window numbers records from 1, so record r is built with i = r
  // - 1. By default record 7 has uptime 7, the minute 10:06 and a raw temperature of 6.
  LogBuilder log;
  for (int i = 0; i < n; ++i) {
    // The fields after the time end up in channels 34 to 36 as 120.5, 33.3 and 100. The minute is
    // i % 60 and the hour 10 + i / 60, so i = 99 gives 11:39. Without this line a record has no
    // time, and the chart labels it by its number.
    if (withTime)
      log.timestamp(QStringLiteral("asy: 2014-11-17 %1:%2:07.250 UTC;120.5;33.25;100")
                        .arg(10 + i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .toStdString());
    TelemetryWords words;
    words.uptime = static_cast<std::uint32_t>(firstUptime + i);
    words.mode = 4;
    words.bootReason = 195732;
    // recordViewShowsPanelFormats expects 3.00 and a field strength of 5.00 from these: 6 and 8
    // halved are 3 and 4, and a vector of 3 and 4 has the length 5.
    words.mag[0] = 6;
    words.mag[1] = 8;
    // The raw count rises by one a record. The expected texts put 0 at 25.00 C and a step at 0.14
    // C, so record 7 (i = 6) reads 25.84 and record 17 reads 27.24. Limits and tooltips in the
    // tests below rest on this scale.
    words.imuTemperature = static_cast<std::int16_t>(i);
    log.frame(Ax25Frame{.info = logkit::TelemetryInfo(words)});
  }
  return log;
}

}  // namespace

// Qt Test calls init(), one private slot and cleanup() in turn, once for each data row where a
// slot has a _data partner. The window and the temporary directory come from the fixture base, so
// a test may use them between make() in init() and unmake() in cleanup(). Tests act through menu
// commands, clicks and the model, then read the widgets back.
class MainWindowTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:
  // What the replaced file dialog answers; nullopt is the user cancelling. It keeps its value
  // until the next choose().
  std::optional<QStringList> nextChoice;
  // How often the file dialog was asked for since init(); it tells a command that opened the
  // dialog from one that did nothing.
  int dialogShown = 0;

  // Writes the log into the test's own directory under the given name and returns the full path,
  // ready for choose().
  QString write(const QString& name, const LogBuilder& log) {
    return testing::WriteLog(dir->filePath(name), log);
  }
  // Looks up a descendant of the window by type and object name. A missing element ends the whole
  // test program through qFatal, not just the one test, so callers use the result without a null
  // check. Tests that want an ordinary failure instead call findChild themselves and verify the
  // pointer.
  template <typename T>
  T* find(const QString& name) {
    T* element = window->findChild<T*>(name);
    if (!element) qFatal("no element %s", qPrintable(name));
    return element;
  }
  QString text(const QString& name) { return find<QLineEdit>(name)->text(); }
  QString value(int channel) { return text(QStringLiteral("Text1(%1)").arg(channel)); }
  QPlainTextEdit* pane(const char* name) { return find<QPlainTextEdit>(QLatin1String(name)); }
  // Opens files the way a user does and returns when decoding is over. The answer has to be stored
  // before the action is triggered, because trigger() runs the command at once and the dialog
  // function reads nextChoice during that call. After a cancelled dialog the wait simply finds
  // nothing being decoded.
  void choose(std::optional<QStringList> paths) {
    nextChoice = std::move(paths);
    window->findChild<QAction*>(QStringLiteral("MenuFileOpen"))->trigger();
    waitForDecoding();
  }
  // Decoding runs in steps from the event loop.
  void waitForDecoding() {
    // The macro runs the event loop while it polls, which is what lets the decoding steps go on.
    // On a timeout it records the failure and returns from this helper alone; the calling test
    // carries on to its next line.
    QTRY_VERIFY_WITH_TIMEOUT(!window->model().decoding(), 20000);
  }
  // Reads the colour from the box's palette, not from drawn pixels; everySurfaceIsTheWindowsGrey
  // looks at the pixels.
  QColor boxColour(int channel) {
    return find<QLineEdit>(QStringLiteral("Text1(%1)").arg(channel))->palette().color(QPalette::Base);
  }

 private slots:
  // Runs before every test and every data row. The dialog function is installed after make()
  // because it is reached through the window.
  void init() {
    make();
    dialogShown = 0;
    window->dialogs().openFiles = [this](QWidget*) {
      ++dialogShown;
      return nextChoice;
    };
  }
  void cleanup() { unmake(); }

  // File > Limits...: a value outside its warning limits on a yellow box,
  // outside its critical ones on a red box, each bold with the bound in
  // its tooltip, by the limits in force for the record's mode; the chart
  // draws them and counts the records outside.
  void limitsOnThePanelAndTheChart() {
    const QString limits = dir->filePath(QStringLiteral("limits.ini"));
    // Two sections for one channel: a general one and one for mode Nominal. The log below is in
    // mode Mission throughout, so the bound of 10 must not count; if it did, every record would be
    // in warning, being at 25.00 or more.
    testing::WriteBytes(limits,
                        "[IMU Temp]\nwarning_high = 25.2\ncritical_high = 25.5\n"
                        "[IMU Temp]\nmode = Nominal\nwarning_high = 10\n");
    // The lambda holds the local path by reference, so it is good for the length of this test. The
    // later reload goes through it again, after the same file has been rewritten.
    window->dialogs().limitsFile = [&](QWidget*, const QString&) { return std::optional(limits); };
    find<QAction>(QStringLiteral("MenuFileLimits"))->trigger();
    // The file has three bounds in two sections, so the number in the status line counts sections.
    QCOMPARE(text(QStringLiteral("Text4")), QStringLiteral("2 limits from ") + limits);
    choose(QStringList{write("a.kss", TelemetryLog(6))});  // 25.00 to 25.70 C in mode Mission
    QLineEdit* box = find<QLineEdit>(QStringLiteral("Text1(31)"));
    // With 0.14 C a step, record 1 is at 25.00 and within limits, record 3 at 25.28 is above 25.2,
    // and record 6 at 25.70 is above both bounds, where critical wins. Record 2 at 25.14 comes
    // last to prove that the colour, the bold type and the tooltip go away again. Within limits
    // the box has the selected colour, as opening a log charts this channel.
    const struct {
      int record;
      QColor colour;
      const char* tip;
    } shown[] = {{1, style::kSelectedBox, ""},
                 {3, style::kWarningBox, "warning: above warning_high 25.20 ("},
                 {6, style::kCriticalBox, "critical: above critical_high 25.50 ("},
                 {2, style::kSelectedBox, ""}};
    for (const auto& s : shown) {
      window->showRecord(s.record);
      QCOMPARE(boxColour(31), s.colour);
      // An empty tip stands for a value within limits: its first character is the terminating
      // zero, so neither bold type nor a tooltip is expected.
      QCOMPARE(box->font().bold(), *s.tip != 0);
      QVERIFY2(*s.tip ? box->toolTip().startsWith(QLatin1String(s.tip)) : box->toolTip().isEmpty(), qPrintable(box->toolTip()));
    }
    window->showRecord(6);
    QVERIFY(box->toolTip().endsWith(QStringLiteral(" (") + limits + QStringLiteral(", line 1)")));
    // Black text on either colour at 4.5:1 or more.
    const auto luminance = [](QColor c) {
      const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // Black has luminance 0, so the ratio is (L + 0.05) / 0.05, and 4.5 is reached from L = 0.175
    // upwards.
    for (const QColor c : {style::kWarningBox, style::kCriticalBox}) QVERIFY((luminance(c) + 0.05) / 0.05 >= 4.5);
    // The chart: the bounds of the limits in force in the run's mode.
    std::vector<double> lines;
    // Just the two general bounds may be drawn, on the value axis; Nominal's 10 stays out because
    // the run has no record in that mode.
    for (const auto& [axis, value] : window->parts().chart.limitLines()) {
      QCOMPARE(axis, window->parts().chart.yAxis);
      lines.push_back(value);
    }
    QCOMPARE(lines, (std::vector<double>{25.2, 25.5}));
    // Records 3 to 6, at 25.28, 25.42, 25.56 and 25.70, are above 25.2. A record above both bounds
    // counts once.
    QVERIFY2(window->parts().chart.rangeStatistics().endsWith(QStringLiteral(", 4 outside limits")),
             qPrintable(window->parts().chart.rangeStatistics()));
    // In little room (a plot beside another at 1024 x 600) the line ends in
    // "…", never cut in a word.
    const QSize before = window->size();
    // The layout and the size are kept so that both can be put back; the rest of the test goes on
    // with the window as it was.
    const ChartLayout alone = window->plots().layout();
    ChartLayout beside = alone;
    beside.plots.push_back({{ChannelIndex{9}}, 1, true});  // Nice Batt Voltage
    window->plots().applyLayout(beside);
    window->resize(1024, 600);
    // A resize may take effect only after the window system has answered, so the size is polled
    // before the chart is measured.
    QTRY_COMPARE(window->size(), QSize(1024, 600));
    window->parts().chart.replot();
    const QString fitted = window->parts().chart.shownStatistics();
    // The shown text must differ from the full one as well as end in the ellipsis. The chart's
    // width goes into the failure message, since the fit depends on it.
    QVERIFY2(fitted != window->parts().chart.rangeStatistics() && fitted.endsWith(QChar(0x2026)),
             qPrintable(fitted + QStringLiteral(" %1").arg(window->parts().chart.width())));
    window->plots().applyLayout(alone);
    window->resize(before);
    QTRY_COMPARE(window->size(), before);
    // File > Alarms...: the run's alarms, in the order they came, each
    // until acknowledged; a double click shows its record.
    find<QAction>(QStringLiteral("MenuFileAlarms"))->trigger();
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("AlarmsTable"));
    QVERIFY(table && table->isVisible());
    // Four records are outside but there are two alarms: record 3 brings the warning and record 5
    // the critical one. Records 4 and 6 stay at the level already reached and add no row.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("warning"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("warning_high 25.20"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("25.56"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("critical"));
    // One row is selected, so the first button must acknowledge that alarm and leave the other
    // open; the second button then takes the rest.
    table->selectRow(0);
    window->findChild<QPushButton*>(QStringLiteral("AcknowledgeAlarms"))->click();
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("yes"));
    QVERIFY(window->model().alarmBook().alarms()[0].acknowledged && !window->model().alarmBook().alarms()[1].acknowledged);
    window->findChild<QPushButton*>(QStringLiteral("AcknowledgeAllAlarms"))->click();
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("yes"));
    // The signal is emitted directly, so no cell position has to be worked out for a mouse click.
    // Row 1 is the critical alarm, which came with record 5.
    emit table->cellDoubleClicked(1, 0);
    QCOMPARE(window->model().shownRecord(), 5);
    // Back to a record in critical, so that the checks after the failed load and after the new run
    // have a red box to look at.
    window->showRecord(6);
    // A file with a fault: named, and the limits before stay.
    testing::WriteBytes(limits, "[IMU Temp]\nwarning_high = hot\n");
    find<QAction>(QStringLiteral("MenuFileLimits"))->trigger();
    QCOMPARE(text(QStringLiteral("Text4")),
             limits + QStringLiteral(": line 2: warning_high takes a number with a decimal point, not \"hot\"; no "
                                     "limit of it is used"));
    // Record 6 can still be red only if the bound of 25.5 from the first load is in force.
    QCOMPARE(boxColour(31), style::kCriticalBox);
    // A run begun (a live session before its first frame) empties the
    // boxes, and with their values go the limits' colours.
    emit window->model().runStarted();
    QCOMPARE(text(QStringLiteral("Text1(31)")), QString());
    QVERIFY(boxColour(31) != style::kCriticalBox && boxColour(31) != style::kWarningBox);
  }

  // A mode's bounds stand over the records in that mode only, dotted; the
  // general ones across the chart.
  void aModesBoundsStandWhereTheRunIsInIt() {
    // Without time lines in this log the records stand on the axis by number, which is what the
    // keys checked at the end refer to.
    LogBuilder log;
    for (int i = 0; i < 6; ++i) {
      TelemetryWords words;
      words.uptime = static_cast<std::uint32_t>(1 + i);
      words.mode = i < 2 || i == 5 ? 4 : 3;  // Mission, Nominal 3 to 5, Mission
      words.imuTemperature = static_cast<std::int16_t>(i);
      log.frame(Ax25Frame{.info = logkit::TelemetryInfo(words)});
    }
    const QString limits = dir->filePath(QStringLiteral("modes.ini"));
    testing::WriteBytes(limits, "[IMU Temp]\nwarning_high = 30\n[IMU Temp]\nmode = Nominal\nwarning_high = 10\n");
    // Loaded through the model, without the menu, and before there is a run: the lines must come
    // from limits already in force when the log is decoded.
    QVERIFY(window->model().loadLimitsFile(LocalPath(limits)));
    choose(QStringList{write("modes.kss", log)});
    std::vector<std::pair<double, double>> nominal;
    int general = 0;
    // The item's class tells the two kinds apart: a straight line has no ends and crosses the
    // whole chart, while a line item runs from a start key to an end key.
    for (QCPAbstractItem* item : window->parts().chart.limitItems()) {
      if (auto* across = qobject_cast<QCPItemStraightLine*>(item)) {
        QCOMPARE(across->point1->value(), 30.0);
        QCOMPARE(across->pen().style(), Qt::DashLine);
        ++general;
      } else if (auto* stretch = qobject_cast<QCPItemLine*>(item)) {
        QCOMPARE(stretch->start->value(), 10.0);
        QCOMPARE(stretch->pen().style(), Qt::DotLine);
        nominal.emplace_back(stretch->start->key(), stretch->end->key());
      }
    }
    QCOMPARE(general, 1);
    // Records 3 to 5 (keys 3 to 5 on the record axis), to half-way to
    // their neighbours.
    QCOMPARE(nominal, (std::vector<std::pair<double, double>>{{2.5, 5.5}}));
  }

  // Limits that cannot be read (LIMITS= or remembered, loaded at start)
  // are named after every run decoded, and in the Alarms window: the
  // station is never without alarms without knowing.
  void limitsThatCannotBeReadStaySaid() {
    const QString limits = dir->filePath(QStringLiteral("broken.ini"));
    testing::WriteBytes(limits, "[IMU Temp]\nwarning_high = hot\n");
    // The load fails before any log is opened, so the reason has to be kept until the status line
    // of the next run and the Alarms window can tell it.
    QVERIFY(!window->model().loadLimitsFile(LocalPath(limits)));
    const QString why =
        limits + QStringLiteral(": line 2: warning_high takes a number with a decimal point, not \"hot\"; no limit of it is used");
    choose(QStringList{write("a.kss", TelemetryLog(3))});
    QCOMPARE(text(QStringLiteral("Text4")), QStringLiteral("3 records decoded from 1 file; ") + why);
    find<QAction>(QStringLiteral("MenuFileAlarms"))->trigger();
    auto* heading = window->findChild<QLabel*>(QStringLiteral("AlarmsHeading"));
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("No limits: ") + why + QStringLiteral(". File > Limits... loads others."));
  }

  // Chart > One Channel Against Another...: a point a record in view, at
  // the records' own values; a zoom narrows them; a click shows a record.
  void oneChannelAgainstAnother() {
    choose(QStringList{write("xy.kss", TelemetryLog(20))});
    find<QAction>(QStringLiteral("MenuChartXy"))->trigger();
    XyWindow* xy = window->parts().xy;
    QVERIFY(xy && xy->isVisible());
    xy->setChannels(channel::kUptime, channel::kImuTemperature);
    const TelemetryStore& store = window->model().session().store();
    // True if the points are exactly the given records, in that order, each at its stored uptime
    // and temperature. Values are compared without tolerance, since the plot is to show the
    // records' own values and not rounded ones.
    const auto same = [&](const std::vector<int>& records) {
      std::vector<int> shown;
      for (const XyWindow::Point& p : xy->points()) {
        const TelemetryRecord& r = store.record(p.record);
        if (p.x != r.values[channel::kUptime] || p.y != r.values[channel::kImuTemperature]) return false;
        shown.push_back(p.record);
      }
      return shown == records;
    };
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 1);
    QVERIFY(same(all));
    // Zooming the main chart is what narrows the other window's points. Limits half-way between
    // records leave no doubt which are in view.
    window->parts().chart.xAxis->setRange(1.5, 8.5);  // records 2 to 8 in view
    QVERIFY(same({2, 3, 4, 5, 6, 7, 8}));
    xy->plot().replot();
    // After the zoom the points begin with record 2, so index 1 is record 3. The replot before it
    // settles the axes that turn its values into pixels.
    const XyWindow::Point& third = xy->points()[1];
    const QPointF at(xy->plot().xAxis->coordToPixel(third.x), xy->plot().yAxis->coordToPixel(third.y));
    QCOMPARE(xy->recordAt(at), 3);
    // Records are numbered from 1, so 0 is free to mean that no point is near the position.
    QCOMPARE(xy->recordAt(at + QPointF(40, 40)), 0);
    QTest::mouseClick(&xy->plot(), Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(window->model().shownRecord(), 3);
  }

  void startsEmptyWithChannelFiveOn() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Varrigan Tirvane-2  Telemetry Decoder (Halvek)"));
    QCOMPARE(window->centralWidget()->size(), MainWindow::designSize());
    QCOMPARE(find<QLabel>("Label1(0)")->text(), QStringLiteral("uptime             "));
    QCOMPARE(find<QLabel>("Label2(0)")->text(), QString());
    QCOMPARE(find<QLabel>("Label2(32)")->text(), QStringLiteral("nT"));
    // The selector stands on channel 5 while the model's selected channel, checked below, is 0.
    // The two agree only once something is charted, which is why the axis must carry no name yet.
    QVERIFY(find<QRadioButton>("Option1(5)")->isChecked());
    QVERIFY(!find<QScrollBar>("HScroll1")->isEnabled());
    QVERIFY(find<QCheckBox>("Check1")->isChecked());
    QCOMPARE(find<QGroupBox>("Frame1")->title(), QString());
    // Before the first selection the boxes have the window's grey; after it they are white, with
    // the selected one yellowish.
    QCOMPARE(boxColour(5), QColor(240, 240, 240));
    QCOMPARE(text("Text2"), QString());
    QCOMPARE(window->model().charted().selected(), 0);
    // Nothing charted: no axis names "uptime" beside channel 5's selector.
    QCOMPARE(window->parts().chart.yAxis->label(), QString());
    // Where the satellite is, told at start, leaves the counter empty.
    window->orbit().setUp(QStringLiteral("52.52,13.41,34"), std::nullopt, {});
    QCOMPARE(text("Text2"), QString());
  }

  void recordViewShowsPanelFormats() {
    choose(QStringList{write("a.kss", TelemetryLog(250, 123456))});
    QCOMPARE(text("Text2"), QStringLiteral("#1 / 250"));
    // 123456 s is one day of 86400 s and 37056 s more, which is 10 h, 17 min and 36 s. Record 7 is
    // six seconds later.
    QCOMPARE(value(0), QStringLiteral("123456  (1d 10:17:36)"));
    QCOMPARE(value(2), QStringLiteral("Mission"));
    QCOMPARE(value(3), QStringLiteral("No cmds for long time"));
    QCOMPARE(value(25), QStringLiteral("3.00"));
    QCOMPARE(value(32), QStringLiteral("5.00"));
    QCOMPARE(value(34), QStringLiteral("120.5"));
    QCOMPARE(value(35), QStringLiteral("33.3"));  // 33.25 is a tie: away from zero
    QCOMPARE(value(36), QStringLiteral("100"));
    QCOMPARE(find<QLabel>("Label5")->text(), QStringLiteral("2014-11-17 10:00:07.250 UTC"));
    window->showRecord(7);
    QCOMPARE(text("Text2"), QStringLiteral("#7 / 250"));
    QCOMPARE(value(0), QStringLiteral("123462  (1d 10:17:42)"));
    QCOMPARE(value(31), QStringLiteral("25.84"));
  }

  // The rows take channels with different units, and one without, where the chart's title must do
  // without the brackets.
  void selectionIsExclusiveAcrossGroups_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caption");
    QTest::newRow("uptime, no unit") << 0 << QStringLiteral("uptime             ");
    QTest::newRow("field strength") << 32 << QStringLiteral("calc. mag. field F  (nT)");
    QTest::newRow("illumination") << 36 << QStringLiteral("Illumination        (%)");
    QTest::newRow("gyroscope X") << 28 << QStringLiteral("Gyroscope X         (deg/s)");
  }
  void selectionIsExclusiveAcrossGroups() {
    QFETCH(int, channel);
    QFETCH(QString, caption);
    choose(QStringList{write("a.kss", TelemetryLog(3))});
    // The local variable does not get in the way here: a name before :: is looked up among
    // namespaces and types only. The check itself sets the starting point, as opening a log charts
    // the IMU temperature whatever the selector showed before.
    QCOMPARE(window->model().charted().selected(), channel::kImuTemperature);
    QCOMPARE(find<QGroupBox>("Frame1")->title(), QStringLiteral("IMU Temp            (C)"));
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1(%1)").arg(channel)),
                      Qt::LeftButton);
    QCOMPARE(window->model().charted().selected(), channel);
    QCOMPARE(find<QGroupBox>("Frame1")->title(), caption);
    // Qt makes radio buttons exclusive only among those with the same parent, so across group
    // boxes the window has to clear the others itself. Hence the look at every channel, not just
    // at the one clicked.
    for (int i = 0; i < kChannelCount; ++i) {
      const bool selected = i == channel;
      QCOMPARE(find<QRadioButton>(QStringLiteral("Option1(%1)").arg(i))->isChecked(), selected);
      QCOMPARE(boxColour(i), selected ? QColor(255, 255, 192) : QColor(255, 255, 255));
    }
  }

  void theStatusLineIsReadable() {
    // WCAG's contrast ratio of the status text against its background.
    const auto luminance = [](QColor c) {
      // red(), green() and blue() run from 0 to 255, so the value is brought to 0 to 1 before the
      // curve is applied.
      const auto channel = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const QPalette palette = find<QLineEdit>("Text4")->palette();
    const double a = luminance(palette.color(QPalette::Text)), b = luminance(palette.color(QPalette::Base));
    // The lighter colour goes on top, so the ratio is right for dark text on light as well as for
    // light on dark.
    const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
  }

  void menusHaveMnemonicsAndTheUsualKeys() {
    const struct {
      const char* action;
      QKeySequence keys;
    } keys[] = {{"MenuFileOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
                {"MenuChartSaveAs", QKeySequence(Qt::CTRL | Qt::Key_S)},
                {"MenuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                {"MnuInfo", QKeySequence(Qt::Key_F1)},
                {"MenuFileCancel", QKeySequence(Qt::Key_Escape)}};
    for (const auto& k : keys) QCOMPARE(find<QAction>(k.action)->shortcut(), k.keys);
    // Every menu and command has a mnemonic, none twice in one menu; the
    // texts read as they always have.
    QStringList top;
    for (QAction* menu : window->menuBar()->actions()) {
      top << menu->text().remove(QLatin1Char('&'));
      QVERIFY2(menu->text().contains(QLatin1Char('&')), qPrintable(menu->text()));
      if (!menu->menu()) continue;
      QSet<QChar> taken;
      for (QAction* action : menu->menu()->actions()) {
        if (action->isSeparator()) continue;
        const qsizetype at = action->text().indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0, qPrintable(action->text()));
        // The mnemonic is the character after the ampersand. It is lowered because the key works
        // in either case, so "S" and "s" in one menu would clash.
        const QChar key = action->text().at(at + 1).toLower();
        QVERIFY2(!taken.contains(key), qPrintable(action->text()));
        taken.insert(key);
      }
    }
    QCOMPARE(top, (QStringList{"File", "TLM File", "Chart", "Info"}));
    // Ctrl+O asks for logs, wherever the focus is.
    window->activateWindow();
    // Shortcuts act in the active window; without this wait the key could be sent before the
    // window is ready for it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogShown, 1);
  }

  void chartLabelSpacing_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("spacing");  // 0: every point
    // The spacings fit records / 40 rounded with ties to the even number: 60 / 40 = 1.5 gives 2,
    // and 100 / 40 = 2.5 gives 2 as well. The labels are then records / n, 60 / 2 = 30 and 100 / 2
    // = 50. Up to 40 records there is no spacing at all.
    QTest::newRow("40 records, every point") << 40 << 40 << 0;
    QTest::newRow("41 records, n = 1") << 41 << 41 << 1;
    QTest::newRow("60 records, n = 2") << 60 << 30 << 2;
    QTest::newRow("100 records, n = 2") << 100 << 50 << 2;
  }
  void chartLabelSpacing() {
    QFETCH(int, records);
    QFETCH(int, labels);
    QFETCH(int, spacing);
    choose(QStringList{write("a.kss", TelemetryLog(records))});
    const ChannelChart& chart = window->parts().chart;
    QCOMPARE(chart.pointCount(), records);
    QCOMPARE(static_cast<int>(chart.labelledRecords().size()), labels);
    QCOMPARE(chart.labelSpacing().value_or(0), spacing);
    QCOMPARE(chart.labelOf(1), QStringLiteral("10:00"));
    // For 100 records the minute is 99 % 60 = 39 and the hour 10 + 99 / 60 = 11, so "10:39"
    // becomes "11:39". With 60 or fewer the hour stays 10.
    QCOMPARE(chart.labelOf(records), QStringLiteral("10:%1").arg((records - 1) % 60, 2, 10, QLatin1Char('0')).replace(0, 2, QString::number(10 + (records - 1) / 60)));
  }

  void chartSpacingOfTheLastLongFillStays() {
    choose(QStringList{write("long.kss", TelemetryLog(400))});
    // 400 records set a spacing of 10. The 20 that follow are too few to set their own, so the old
    // one holds and records 1 and 11 get labels, where a fresh window would label all 20.
    QCOMPARE(window->parts().chart.labelSpacing(), std::optional<int>(10));
    choose(QStringList{write("short.kss", TelemetryLog(20, 1, false))});
    QCOMPARE(window->parts().chart.pointCount(), 20);
    QCOMPARE(window->parts().chart.labelledRecords(), (std::vector<int>{1, 11}));
    QCOMPARE(window->parts().chart.labelOf(11), QStringLiteral("11"));  // no time: the number
  }

  void barsAndLineToggle() {
    choose(QStringList{write("a.kss", TelemetryLog(50))});
    QVERIFY(window->parts().chart.showsBars());
    auto* bars = find<QCheckBox>("Check1");
    // The box starts checked, so the first click turns the bars off and the second brings them
    // back. Points, channel and colours must survive both.
    QTest::mouseClick(bars, Qt::LeftButton);
    QVERIFY(!window->parts().chart.showsBars());
    QCOMPARE(window->parts().chart.pointCount(), 50);
    QTest::mouseClick(bars, Qt::LeftButton);
    QVERIFY(window->parts().chart.showsBars());
    QCOMPARE(window->model().charted().selected(), channel::kImuTemperature);
    QCOMPARE(boxColour(31), QColor(255, 255, 192));
  }

  void twoFilesNumberOnAndDumpHasHeader() {
    const QString first = write("a.kss", TelemetryLog(30));
    const QString second = write("b.kss", TelemetryLog(2, 1000));
    choose(QStringList{first, second});
    QCOMPARE(window->model().logs().shown, (QStringList{first, second}));
    QCOMPARE(window->model().logs().current, second);
    QCOMPARE(text("Text2"), QStringLiteral("#1 / 32"));
    const QStringList dump = pane("Text7")->toPlainText().split('\n');
    // Two header lines, 32 records and the empty piece that split() leaves after the last line
    // break. Record n is therefore at index n + 1.
    QCOMPARE(dump.size(), 2 + 32 + 1);
    QVERIFY(dump[0].startsWith(QStringLiteral("     01 02 03")));
    QCOMPARE(dump[1], QString(238, '-'));
    QVERIFY(dump[2].startsWith(QStringLiteral("001: FF FF F0 00 00 00 01 ")));
    // Numbering runs on into the second file: record 32 is its second, with uptime 1001, which is
    // 00 00 03 E9 with the high byte first.
    QVERIFY(dump[33].startsWith(QStringLiteral("032: FF FF F0 00 00 03 E9 ")));
    window->showRecord(31);
    QCOMPARE(value(0), QStringLiteral("1000  (0d 00:16:40)"));
  }

  void cancelChangesNothing() {
    choose(QStringList{write("a.kss", TelemetryLog(5))});
    window->showRecord(3);
    const QString dump = pane("Text7")->toPlainText();
    choose(std::nullopt);
    // One for the log opened first and one for the cancelled dialog, which proves that the command
    // did ask.
    QCOMPARE(dialogShown, 2);
    QCOMPARE(text("Text2"), QStringLiteral("#3 / 5"));
    QCOMPARE(value(0), QStringLiteral("3  (0d 00:00:03)"));
    QCOMPARE(pane("Text7")->toPlainText(), dump);
    QCOMPARE(window->model().session().recordCount(), 5);
  }

  void tooManyFilesIsRefusedAndChangesNothing() {
    const QString first = write("a.kss", TelemetryLog(5));
    choose(QStringList{first});
    QStringList many;
    // Thirty paths with file names of 84 characters each; the letters start again at "a" after 26.
    // None of these files is written, so the refusal has to come without reading them.
    for (int i = 0; i < 30; ++i) many << dir->filePath(QString(80, QChar('a' + i % 26)) + ".kss");
    QString message;
    // The message box blocks inside choose() in an event loop of its own, so its answer must be
    // queued beforehand; the timer then fires in that loop. With no box open the message stays
    // empty and the comparison below fails.
    QTimer::singleShot(0, [&message] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        message = box->text();
        box->accept();
      }
    });
    choose(many);
    QCOMPARE(message, QStringLiteral("Es wurden zu viele Dateien ausgewählt!"));
    QCOMPARE(window->model().logs().shown, QStringList{first});
    QCOMPARE(window->model().session().recordCount(), 5);
    QCOMPARE(value(0), QStringLiteral("1  (0d 00:00:01)"));
  }

  void noRecordsShowNothing() {
    choose(QStringList{write("a.kss", TelemetryLog(5))});
    LogBuilder beaconOnly;
    beaconOnly.timestamp("2014-11-17 10:00:00.000 UTC")
        .frame(Ax25Frame{.info = logkit::BeaconInfo("M hello")});
    // The second log decodes but holds no telemetry, so everything shown from the first must go.
    // The counter still reads "#1", out of 0.
    choose(QStringList{write("none.kss", beaconOnly)});
    QCOMPARE(text("Text2"), QStringLiteral("#1 / 0"));
    for (int i = 0; i < kChannelCount; ++i) QCOMPARE(value(i), QString());
    QCOMPARE(find<QLabel>("Label5")->text(), QString());
    QCOMPARE(window->parts().chart.pointCount(), 0);
  }

  void panesKeepTheirLinesAcrossOpens() {
    LogBuilder log = TelemetryLog(1);
    // These three frames have no time line of their own; the beacon is shown with the last time
    // before it, that of the telemetry record. The byte B0 is the degree sign in Latin-1 and must
    // come out as one.
    log.frame(Ax25Frame{.info = logkit::BeaconInfo("M hello \xB0")})
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF4, 0x01}})
        .frame(Ax25Frame{.info = {0xFF, 0xFF, 0xF5, 0x02}});
    const QString path = write("a.kss", log);
    choose(QStringList{path});
    choose(QStringList{path});
    // Opening the same log twice doubles the lines of these panes, as they add to what they hold.
    // The dump in Text7 belongs to the current run and starts afresh.
    QCOMPARE(pane("Text3")->toPlainText(),
             QStringLiteral("10:00:07.250 UTC: M hello °\n10:00:07.250 UTC: M hello °\n"));
    QCOMPARE(pane("Text5")->toPlainText(), QStringLiteral("FF FF F4 01 \nFF FF F4 01 \n"));
    QCOMPARE(pane("Text6")->toPlainText().count('\n'), 2);
    QCOMPARE(pane("Text7")->toPlainText().count('\n'), 3);  // header and one record
  }

  void panesKeepTheNewestLinesAndSayHowManyWentBefore() {
    // The bound in characters is set far out of reach, so that the ten lines are what counts here.
    window->parts().panes.setCapacity(10, 1'000'000);
    LogBuilder log;
    for (int i = 1; i <= 25; ++i)
      log.frame(Ax25Frame{.info = logkit::BeaconInfo("M beacon " + std::to_string(i))});
    choose(QStringList{write("a.kss", log)});
    const QStringList lines = pane("Text3")->toPlainText().split('\n', Qt::SkipEmptyParts);
    const long long letGo = window->parts().panes.linesLetGo(Pane::Beacons);
    QCOMPARE(lines.front(), QStringLiteral("[%1 earlier lines not kept here]").arg(letGo));
    QVERIFY2(lines.size() - 1 <= 10, qPrintable(lines.join('|')));
    // The notice takes the first line, hence size - 1. Lines kept and lines let go must add up to
    // the 25 sent: with 15 gone, ten are left and the first of them is beacon 16.
    QCOMPARE(lines.size() - 1 + letGo, 25);
    QCOMPARE(lines.back(), QStringLiteral("M beacon 25"));
    QCOMPARE(lines[1], QStringLiteral("M beacon %1").arg(letGo + 1));  // nothing in between lost

    // A bound in characters holds as well, across opens.
    window->parts().panes.setCapacity(1000, 200);
    choose(QStringList{write("b.kss", log)});
    // The 40 on top of the bound leave room for the notice line, which is not part of the kept
    // text.
    QVERIFY(pane("Text3")->toPlainText().size() <= 200 + 40);
    QVERIFY(pane("Text3")->toPlainText().endsWith(QStringLiteral("M beacon 25\n")));
  }

  void logWhoseNameIsNotUtf8IsRead() {
    // Latin-1 "café.kss", as an older station names its logs.
    const std::string path = QFile::encodeName(dir->path()).toStdString() + "/caf\xE9.kss";
    const LogBuilder log = TelemetryLog(2);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the window opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(log.bytes().data()),
               static_cast<std::streamsize>(log.bytes().size()));
    // The path goes in as raw bytes, past the dialog, whose QString could not carry a byte that is
    // no valid UTF-8. currentLocal must give the same bytes back.
    window->openLocalFiles({path});
    waitForDecoding();
    QCOMPARE(window->model().session().recordCount(), 2);
    QCOMPARE(text("Text4"), QStringLiteral("2 records decoded from 1 file"));
    QCOMPARE(window->model().logs().currentLocal, path);
    std::filesystem::remove(path);  // a name Qt's own clean-up cannot reach
  }

  void unreadableFileIsNamed() {
    const QString missing = dir->filePath("missing.kss");
    // The missing file comes first on purpose: it must be reported without keeping the second one
    // from being read.
    choose(QStringList{missing, write("a.kss", TelemetryLog(2))});
    QCOMPARE(text("Text4"), missing + QStringLiteral(" could not be read: No such file or directory"));
    QCOMPARE(window->model().session().recordCount(), 2);
    // A name alone that names no file (typed in the dialog) keeps the run.
    choose(QStringList{missing});
    QCOMPARE(text("Text4"), missing + QStringLiteral(" could not be read: No such file or directory; the run shown stays"));
    QCOMPARE(window->model().session().recordCount(), 2);
    QCOMPARE(text("Text1(31)").isEmpty(), false);
  }

  void nothingIsClipped() {
    choose(QStringList{write("a.kss", TelemetryLog(3, 123456))});
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      // Captions are padded with spaces at the end, which may run out of the label unseen, so only
      // the trimmed text is measured.
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text().trimmed()) <=
                   label->contentsRect().width(),
               qPrintable(label->objectName() + ": " + label->text()));
    }
    for (int i = 0; i < kChannelCount; ++i) {
      auto* box = find<QLineEdit>(QStringLiteral("Text1(%1)").arg(i));
      // Room for what the box shows, and for a wide value such as a
      // battery current while charging hard.
      // The widest texts a box can get: the uptime's and a wide value.
      const QString widest = i == 0 ? QStringLiteral("4294967295  (49710d 06:28:15)")
                                    : QStringLiteral("-88888.88");
      for (const QString& shown : {box->text(), widest})
        QVERIFY2(box->fontMetrics().horizontalAdvance(shown) + 8 <= box->width(),
                 qPrintable(box->objectName() + ": " + shown));
    }
  }

  void clickOnTheChartShowsThatRecord() {
    choose(QStringList{write("a.kss", TelemetryLog(50))});
    ChannelChart& chart = window->parts().chart;
    chart.replot();
    // The click goes to the column of record 17 at half the height of the plot, so the record has
    // to be found from the position along the axis. The replot before it makes coordToPixel() use
    // the current range.
    const QPoint at(static_cast<int>(chart.xAxis->coordToPixel(17)),
                    chart.axisRect()->center().y());
    QTest::mouseClick(&chart, Qt::LeftButton, {}, at);
    QCOMPARE(text("Text2"), QStringLiteral("#17 / 50"));
    QCOMPARE(value(0), QStringLiteral("17  (0d 00:00:17)"));
    // Record 17 has i = 16, hence minute 16 and 25.00 + 16 * 0.14 = 27.24.
    QCOMPARE(chart.pointToolTip(17), QStringLiteral("Record 17  10:16\n27.24 C"));  // with its unit
  }

  void everySurfaceIsTheWindowsGrey() {
    // The screenshot's converter makes exactly RGB(240, 240, 240) transparent.
    const QImage picture = window->clientAreaImage();
    // Positions are mapped to the central widget, the area the picture covers, so a probe can be
    // given in its own widget's coordinates.
    const auto at = [&](QWidget* widget, QPoint point) {
      return picture.pixelColor(widget->mapTo(window->centralWidget(), point));
    };
    auto* page = find<QWidget>("TelemetryPage");
    auto* group = find<QGroupBox>("Frame2");
    auto* chartGroup = find<QGroupBox>("Frame1");
    auto* box = find<QLineEdit>("Text1(7)");
    const QColor grey(240, 240, 240);
    const struct {
      const char* surface;
      QColor colour;
    } probes[] = {
        {"client area", picture.pixelColor(2, picture.height() - 2)},
        {"tab page", at(page, {page->width() - 3, page->height() - 3})},
        {"group frame interior", at(group, {group->width() / 2, group->height() - 6})},
        {"chart group", at(chartGroup, {chartGroup->width() / 2, 10})},
        {"value box before the first selection", at(box, {box->width() - 4, box->height() / 2})},
    };
    for (const auto& probe : probes)
      QVERIFY2(probe.colour == grey,
               qPrintable(QStringLiteral("%1: %2").arg(probe.surface, probe.colour.name())));
  }

  void statusSumsUpWhatWasPassedOverAndTheReportTellsAll() {
    LogBuilder log = TelemetryLog(2);
    log.raw({0xC0, 0x00, 0x01});  // a frame cut off by the end of the log
    choose(QStringList{write("a.kss", log)});
    QCOMPARE(text("Text4"), QStringLiteral("2 records decoded from 1 file; passed over: 1 cut "
                                           "off by the end (File > Decode Report...)"));
    // The pattern allows any number of spaces before the count, so the report's column width may
    // change without breaking the test.
    QVERIFY(window->model().decodeReport().contains(
        QRegularExpression(QStringLiteral("frames cut off by the end +1\n"))));
  }

  void cancelEndsDecodingAndKeepsWhatWasDecoded() {
    const QString big = write("big.kss", TelemetryLog(3000));
    // Opened directly and not through choose(), which would wait until decoding was over and leave
    // nothing to cancel. Four times 3000 records make 12000, and fewer than that prove that it
    // stopped early.
    window->openFiles({big, big, big, big});
    QVERIFY(window->model().decoding());
    auto* cancel = window->findChild<QAction*>(QStringLiteral("MenuFileCancel"));
    QVERIFY(cancel->isEnabled());  // the one command that works while decoding
    QVERIFY(!window->findChild<QAction*>(QStringLiteral("WriteCSVFile"))->isEnabled());
    cancel->trigger();
    waitForDecoding();
    QVERIFY(window->model().session().recordCount() < 12000);
    // How far decoding gets depends on the machine, so the number expected in the text is taken
    // from the session.
    QCOMPARE(text("Text4"), QStringLiteral("Decoding cancelled: %1 records decoded")
                                .arg(window->model().session().recordCount()));
    QVERIFY(!cancel->isEnabled());
  }

  void closingWhileDecodingStops() {
    QString big = write("big.kss", TelemetryLog(3000));
    bool closed = false;
    // Queued before choose(), so that the close happens while choose() waits in the event loop,
    // between two decoding steps. close() returns true if the window accepted it, that is, was not
    // held back by the work going on.
    QTimer::singleShot(0, [&] {
      closed = window->close();
    });
    choose(QStringList{big, big, big});
    QVERIFY(closed);
    QVERIFY(!window->model().decoding());
    QVERIFY(window->model().session().recordCount() < 9000);
  }
};

// Supplies main() with a QApplication and runs the slots of the class. The moc file is included
// below because Q_OBJECT is used in a source file, not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
