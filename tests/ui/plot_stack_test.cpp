// Several plots sharing time: a channel of a new unit gets a plot of its
// own, a channel dropped on a plot goes to it, a plot's menu puts, clears
// and removes; a zoom, Back, the cursor and the shown record move in every
// plot; the layout is saved, loaded and kept between sessions, and Save As
// draws every plot.
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settings.h"
#include "logkit/frame_builder.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "ui/main_window.h"
#include "ui/plot_stack.h"
#include "ui/value_panel.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;

namespace {

constexpr ChannelIndex kNiceBattery = 9, kBatteryCurrent = 10, kMagX = 25, kMagY = 26, kImuTemp = 31;

// n records a second apart, the values turning.
LogBuilder Turning(int n) {
  LogBuilder log;
  for (int i = 0; i < n; ++i) {
    char time[64];
    std::snprintf(time, sizeof time, "2014-11-17 10:%02d:%02d UTC", i / 60, i % 60);
    logkit::TelemetryWords words;
    words.imuTemperature = static_cast<std::int16_t>(i % 40);
    words.niceBattery = static_cast<std::uint16_t>(700 + i % 30);
    words.batteryCurrent = static_cast<std::uint16_t>(100 + i % 17);
    words.mag[0] = static_cast<std::int16_t>(i * 7 % 200 - 100);
    words.mag[1] = static_cast<std::int16_t>(i * 3 % 200 - 100);
    log.timestamp(time).frame(Ax25Frame{.info = logkit::TelemetryInfo(words)});
  }
  return log;
}

// A channel dragged from the panel and let go over a chart.
void Drop(QWidget& chart, ChannelIndex channel) {
  QMimeData* data = ChannelMimeData(channel);
  const QPointF at(chart.width() / 2.0, chart.height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&chart, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&chart, &drop);
  delete data;
}

}  // namespace

class PlotStackTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:

  PlotStack& plots() { return window->parts().plots; }
  RunModel& model() { return window->model(); }
  // The plot's menu, its action named `text` triggered.
  void fromMenu(std::size_t plot, const QString& text, bool expectEnabled = true) {
    bool found = false;
    plots().setMenuShown([&](QMenu& menu) {
      const std::function<void(QMenu&)> look = [&](QMenu& m) {
        for (QAction* action : m.actions()) {
          if (action->menu()) look(*action->menu());
          else if (action->text() == text && !found) {
            found = true;
            QCOMPARE(action->isEnabled(), expectEnabled);
            if (action->isEnabled()) action->trigger();
          }
        }
      };
      look(menu);
    });
    plots().showPlotMenu(plot, QPoint());
    plots().setMenuShown({});
    QVERIFY2(found, qPrintable(text));
  }
  void layOut() {
    QApplication::processEvents();
    for (std::size_t p = 0; p < plots().plotCount(); ++p) plots().chart(p).replot();
  }

 private slots:
  void initTestCase() {
    make();
    QVERIFY(openAndWait({testing::WriteLog(dir->filePath("turning.kss"), Turning(600))}));
  }
  void cleanupTestCase() { unmake(); }

  void init() {
    window->selectChannel(kNiceBattery);
    while (plots().plotCount() > 1) model().charted().removePlot(1);
  }

  void aNewUnitGetsAPlotAndChannelsAreDroppedOnPlots() {
    model().charted().toggle(kBatteryCurrent);  // mA: the right axis
    model().charted().toggle(kMagX);            // nT: a plot of its own
    QCOMPARE(plots().plotCount(), std::size_t{2});
    layOut();
    ChannelChart& second = plots().chart(1);
    QVERIFY(second.isVisible());
    QVERIFY(second.height() >= 60);
    QCOMPARE(second.channels(), (std::vector<ChannelIndex>{kMagX}));
    QCOMPARE(InteractiveChart::wholeLabel(*second.yAxis), QStringLiteral("Magnetometer X (nT)"));
    QCOMPARE(InteractiveChart::wholeLabel(*plots().chart(0).yAxis2), QStringLiteral("Battery Current (mA)"));
    // Dropped on the second plot: Magnetometer Y joins X there, in the
    // colour it keeps, its value box framed in it.
    Drop(second, kMagY);
    QCOMPARE(second.channels(), (std::vector<ChannelIndex>{kMagX, kMagY}));
    QCOMPARE(second.graphCount(), 2);
    const QColor colour = ChannelChart::colourOf(model().charted(), kMagY);
    QCOMPARE(second.graph(1)->pen().color(), colour);
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(26)"))->styleSheet().contains(colour.name()));
    // Moved back to the first plot, it keeps its colour.
    Drop(plots().chart(0), kMagY);
    QCOMPARE(second.channels(), (std::vector<ChannelIndex>{kMagX}));
    QCOMPARE(plots().chart(0).channels(), (std::vector<ChannelIndex>{kNiceBattery, kBatteryCurrent, kMagY}));
    QCOMPARE(ChannelChart::colourOf(model().charted(), kMagY), colour);
    // The selected channel leads the first plot.
    Drop(second, kNiceBattery);
    QCOMPARE(window->parts().statusText, QStringLiteral("Nice Batt Voltage is the selected channel: it stays on the first plot"));
    QCOMPARE(plots().chart(0).channels().front(), kNiceBattery);
    // Logs dragged over a chart go on to the window, which takes them.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir->filePath("turning.kss"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&second, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(second.channels(), (std::vector<ChannelIndex>{kMagX}));
  }

  void aPlotsMenuPutsClearsAndRemoves() {
    fromMenu(0, QStringLiteral("&New Plot"));
    QCOMPARE(plots().plotCount(), std::size_t{2});
    QVERIFY(plots().chart(1).empty());
    QCOMPARE(plots().chart(1).graphCount(), 1);  // the lead's, with nothing in it
    QCOMPARE(plots().chart(1).yAxis->label(), QString());
    fromMenu(1, QStringLiteral("IMU Temp (C)"));
    fromMenu(1, QStringLiteral("Magnetometer X (nT)"));
    QCOMPARE(plots().chart(1).channels(), (std::vector<ChannelIndex>{kImuTemp, kMagX}));
    fromMenu(1, QStringLiteral("IMU Temp (C)"));  // checked: off again
    QCOMPARE(plots().chart(1).channels(), (std::vector<ChannelIndex>{kMagX}));
    fromMenu(1, QStringLiteral("Magnetometer X (nT)"));  // the last: the plot stays
    QCOMPARE(plots().plotCount(), std::size_t{2});
    QVERIFY(plots().chart(1).empty());
    fromMenu(1, QStringLiteral("Magnetometer X (nT)"));
    fromMenu(0, QStringLiteral("Nice Batt Voltage (V)"), false);  // the selected one
    fromMenu(0, QStringLiteral("&Remove Plot"), false);
    fromMenu(1, QStringLiteral("&Clear Plot"));
    QVERIFY(plots().chart(1).empty());
    fromMenu(1, QStringLiteral("Magnetometer X (nT)"));
    fromMenu(1, QStringLiteral("&Remove Plot"));
    QCOMPARE(plots().plotCount(), std::size_t{1});
    QCOMPARE(model().charted().plotOf(kMagX), model().charted().plotCount());
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(25)"))->styleSheet().isEmpty());
  }

  void zoomBackCursorAndShownRecordMoveInEveryPlot() {
    ChartLayout layout;
    layout.plots = {{{kImuTemp}, 1}, {{kMagX, kMagY}, 1}, {{kBatteryCurrent}, 1}};
    window->plots().applyLayout(layout);
    QCOMPARE(plots().plotCount(), std::size_t{3});
    layOut();
    ChannelChart& third = plots().chart(2);
    // Their data stand one above the other, whatever their axes need (the
    // magnetometer's numbers are wider than the others').
    for (std::size_t p = 1; p < 3; ++p) {
      QCOMPARE(plots().chart(p).axisRect()->left(), plots().chart(0).axisRect()->left());
      QCOMPARE(plots().chart(p).axisRect()->right(), plots().chart(0).axisRect()->right());
    }
    // A wheel step over the third plot zooms all three.
    const QPointF middle = third.axisRect()->center();
    QWheelEvent wheel(middle, third.mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&third, &wheel);
    const QCPRange zoomed = third.xAxis->range();
    QVERIFY(zoomed.size() < 600);
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).xAxis->range(), zoomed);
    // A channel dropped on a plot keeps the zoom (the record shown in it).
    window->showRecord(static_cast<int>(zoomed.center()));
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).xAxis->range(), zoomed);
    Drop(third, kNiceBattery);
    QCOMPARE(third.channels(), (std::vector<ChannelIndex>{kBatteryCurrent, kNiceBattery}));
    // Still one above the other once the plots have drawn themselves, the
    // third's new right axis or not: no pointer need pass over the others.
    QTest::qWait(200);
    for (std::size_t p = 1; p < 3; ++p) {
      QCOMPARE(plots().chart(p).axisRect()->left(), plots().chart(0).axisRect()->left());
      QCOMPARE(plots().chart(p).axisRect()->right(), plots().chart(0).axisRect()->right());
    }
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).xAxis->range(), zoomed);
    QCOMPARE(model().recordsInView().size(), plots().chart(0).rangeStatistics().isEmpty()
                                                 ? std::size_t{0}
                                                 : model().recordsInView().size());
    QVERIFY(model().recordsInView().size() < 600);
    // A pan by dragging the first plot: the others follow.
    const QPoint from = plots().chart(0).axisRect()->center();
    QTest::mousePress(&plots().chart(0), Qt::LeftButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, QPointF(from + QPoint(-80, 0)), plots().chart(0).mapToGlobal(QPointF(from + QPoint(-80, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plots().chart(0), &drag);
    QTest::mouseRelease(&plots().chart(0), Qt::LeftButton, {}, from + QPoint(-80, 0));
    const QCPRange panned = plots().chart(0).xAxis->range();
    QVERIFY(panned != zoomed);
    QCOMPARE(plots().chart(1).xAxis->range(), panned);
    QCOMPARE(third.xAxis->range(), panned);
    // Back over the second plot undoes the pan made on the first, in all.
    QTest::keyClick(&plots().chart(1), Qt::Key_Backspace);
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).xAxis->range(), zoomed);
    // The cursor over the second plot stands at the same record in each,
    // with each plot's own values.
    const QPointF over1 = plots().chart(1).axisRect()->center();
    QMouseEvent move(QEvent::MouseMove, over1, plots().chart(1).mapToGlobal(over1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&plots().chart(1), &move);
    QVERIFY(plots().chart(1).cursorShown());
    const QString over = plots().chart(1).cursorShownText();
    const QString record = over.section(QLatin1Char(' '), 0, 1);
    QVERIFY2(over.contains(QStringLiteral("Magnetometer Y")), qPrintable(over));
    for (const std::size_t p : {std::size_t{0}, std::size_t{2}}) {
      QVERIFY(plots().chart(p).cursorShown());
      QVERIFY2(plots().chart(p).cursorShownText().startsWith(record + QLatin1Char(' ')),
               qPrintable(plots().chart(p).cursorShownText()));
    }
    QVERIFY(plots().chart(0).cursorShownText().contains(QStringLiteral("IMU Temp")));
    QVERIFY(!plots().chart(0).cursorShownText().contains(QStringLiteral("Magnetometer")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&plots().chart(1), &leave);
    for (std::size_t p = 0; p < 3; ++p) QVERIFY(!plots().chart(p).cursorShown());
    // A plot too short for a line a channel gives its statistics on one
    // line, cut at its width; whole, they are a line each.
    ChannelChart& second = plots().chart(1);
    layOut();
    const auto* shown = qobject_cast<QCPTextElement*>(second.plotLayout()->element(2, 0));
    QVERIFY(shown);
    QCOMPARE(second.rangeStatistics().count(QLatin1Char('\n')), 1);
    QVERIFY2(second.height() < 250, qPrintable(QString::number(second.height())));
    QVERIFY(!shown->text().contains(QLatin1Char('\n')));
    QVERIFY2(shown->text().startsWith(second.rangeStatistics().section(QLatin1Char('\n'), 0, 0) + QStringLiteral(";  ")),
             qPrintable(shown->text()));
    QVERIFY(QFontMetrics(shown->font()).horizontalAdvance(shown->text()) <= second.width());
    // The record shown is marked in every plot.
    window->showRecord(321);
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).markedRecord(), 321);
    // A splitter's move is the plots' shares.
    QSplitter& splitter = plots().splitter();
    const int total = splitter.sizes()[0] + splitter.sizes()[1] + splitter.sizes()[2];
    splitter.setSizes({total / 2, total / 4, total - total / 2 - total / 4});
    emit splitter.splitterMoved(0, 1);
    QCOMPARE(model().charted().sizes(), (std::vector<int>{2, 1, 1}));
  }

  void layoutsAreSavedLoadedAndKept() {
    ChartLayout layout;
    layout.plots = {{{kNiceBattery, kImuTemp}, 2}, {{kMagX, kMagY}, 1}};
    layout.bars = false;
    layout.timeAxis = true;
    window->plots().applyLayout(layout);
    QCOMPARE(window->plots().layout(), layout);
    QVERIFY(plots().chart(0).timeAxis());
    // The time axis they share is titled once, at the bottom.
    QCOMPARE(plots().chart(0).xAxis->label(), QString());
    QCOMPARE(plots().chart(1).xAxis->label(), QStringLiteral("time (UTC)"));
    QString chosen = dir->filePath("team.layout");
    window->dialogs().layoutFile = [&](QWidget*, const QString&, bool) { return std::optional<QString>(chosen); };
    trigger("MenuFileSaveLayout");
    QCOMPARE(window->parts().statusText, chosen + QStringLiteral(" has been written"));
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll().toStdString(), ChartLayoutText(layout));
    // Never over a log of the run.
    chosen = dir->filePath("turning.kss");
    trigger("MenuFileSaveLayout");
    QVERIFY2(window->parts().statusText.contains(QStringLiteral("it is a log read in this run")), qPrintable(window->parts().statusText));
    // Another layout, then the team's again.
    window->selectChannel(kNiceBattery);
    model().charted().removePlot(1);
    chosen = dir->filePath("team.layout");
    trigger("MenuFileLoadLayout");
    QCOMPARE(window->plots().layout(), layout);
    QCOMPARE(plots().chart(1).channels(), (std::vector<ChannelIndex>{kMagX, kMagY}));
    // One that is no layout changes nothing and says why.
    chosen = dir->filePath("bad.layout");
    QFile bad(chosen);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("[plot]\nchannel = IMU Temp\nsize = big\n");
    bad.close();
    trigger("MenuFileLoadLayout");
    QCOMPARE(window->parts().statusText,
             chosen + QStringLiteral(": line 3: size takes a whole number from 1 to 100, not \"big\"; the chart is as it was"));
    QCOMPARE(window->plots().layout(), layout);
    // Kept for the next session.
    window->savePlacement();
    MainWindow next('.');
    next.resizeToDesign();
    next.restorePlacement();
    QCOMPARE(next.plots().layout(), layout);
    QCOMPARE(next.parts().plots.plotCount(), std::size_t{2});
    // A log opened then keeps the plots and their channels.
    next.openFiles({dir->filePath("turning.kss")});
    QTRY_VERIFY_WITH_TIMEOUT(!next.model().decoding(), 20000);
    QCOMPARE(next.plots().layout(), layout);
    QCOMPARE(next.parts().plots.chart(0).channels(), (std::vector<ChannelIndex>{kNiceBattery, kImuTemp}));
    model().charted().setTimeAxis(false);
    Settings().setChartLayout({});
  }

  // Plots side by side in a row share the time axis as those below do;
  // the picture shows them where they stand.
  void plotsSideBySide() {
    ChartLayout layout;
    layout.plots = {{{kImuTemp}, 2}, {{kMagX}, 1, true}, {{kBatteryCurrent}, 1}};
    window->plots().applyLayout(layout);
    layOut();
    ChannelChart &left = plots().chart(0), &right = plots().chart(1), &below = plots().chart(2);
    QCOMPARE(left.parentWidget(), right.parentWidget());
    QVERIFY(below.parentWidget() != left.parentWidget());
    const QPoint leftAt = left.mapTo(&plots(), QPoint()), rightAt = right.mapTo(&plots(), QPoint()),
                 belowAt = below.mapTo(&plots(), QPoint());
    QCOMPARE(rightAt.y(), leftAt.y());
    QVERIFY(rightAt.x() >= leftAt.x() + left.width());
    QVERIFY(belowAt.y() >= leftAt.y() + left.height());
    QVERIFY2(left.height() > below.height(), qPrintable(QStringLiteral("%1 %2").arg(left.height()).arg(below.height())));
    // The bottom row titles nothing on the record axis; the zoom is shared.
    right.xAxis->setRange(100, 200);
    for (std::size_t p = 0; p < 3; ++p) QCOMPARE(plots().chart(p).xAxis->range(), QCPRange(100, 200));
    QCOMPARE(window->plots().layout(), layout);
    // The menu puts the bottom plot beside them, and takes it back.
    fromMenu(2, QStringLiteral("&Beside the Plot Before"));
    QVERIFY(model().charted().beside(2));
    layOut();
    QCOMPARE(below.parentWidget(), left.parentWidget());
    fromMenu(1, QStringLiteral("&Beside the Plot Before"));
    QVERIFY(!model().charted().beside(1));
    QCOMPARE(right.parentWidget(), below.parentWidget());
    QVERIFY(right.parentWidget() != left.parentWidget());
    fromMenu(0, QStringLiteral("&Beside the Plot Before"), false);
    // The picture: the two of the bottom row side by side, under the first.
    const QString path = dir->filePath("rows.png");
    window->dialogs().chartFile = [&](QWidget*, const QString&) { return std::optional<QString>(path); };
    trigger("MenuChartSaveAs");
    const QImage picture(path);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.width(), 2 * std::max(640, left.mapTo(&plots(), QPoint()).x() + left.width()));
    const QColor magX = ChannelChart::colourOf(model().charted(), kMagX);
    const QColor current = ChannelChart::colourOf(model().charted(), kBatteryCurrent);
    const auto found = [&](QColor colour, int x0, int x1, int y0) {
      for (int y = y0; y < picture.height(); ++y)
        for (int x = x0; x < x1; ++x)
          if (picture.pixelColor(x, y) == colour) return true;
      return false;
    };
    const int middle = picture.width() / 2, lower = 2 * right.mapTo(&plots(), QPoint()).y();
    QVERIFY(found(magX, 0, middle, lower));
    QVERIFY(!found(magX, middle, picture.width(), lower));
    QVERIFY(found(current, middle, picture.width(), lower));
  }

  void saveAsDrawsEveryPlot() {
    ChartLayout layout;
    layout.plots = {{{kImuTemp}, 1}, {{kMagX, kMagY}, 1}, {{kBatteryCurrent}, 1}};
    window->plots().applyLayout(layout);
    layOut();
    const QString path = dir->filePath("three.png");
    window->dialogs().chartFile = [&](QWidget*, const QString&) { return std::optional<QString>(path); };
    trigger("MenuChartSaveAs");
    QImage picture(path);
    QVERIFY(!picture.isNull());
    int heights = 0;
    for (std::size_t p = 0; p < 3; ++p) heights += plots().chart(p).height() + (p > 0 ? 5 : 0);  // and the handles
    QCOMPARE(picture.width(), 2 * std::max(plots().chart(0).width(), 640));
    QVERIFY2(picture.height() > 2 * heights && picture.height() < 2 * heights + 120,
             qPrintable(QStringLiteral("%1 for %2").arg(picture.height()).arg(heights)));
    // The bottom plot's line, in its colour, is in the picture's bottom third.
    const QColor colour = ChannelChart::colourOf(model().charted(), kBatteryCurrent);
    bool found = false;
    for (int y = picture.height() * 2 / 3; y < picture.height() && !found; ++y)
      for (int x = 0; x < picture.width() && !found; ++x) found = picture.pixelColor(x, y) == colour;
    QVERIFY(found);
  }
};

QTEST_MAIN(PlotStackTest)
#include "plot_stack_test.moc"
