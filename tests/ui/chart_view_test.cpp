// The chart as a tool: zoom and pan stay within the records, labels are
// chosen anew for the range in view and never overlap or vanish, the value
// axis fits the values in view, the axis says what is charted.
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "logkit/frame_builder.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "ui/chart_cursor.h"
#include "ui/window_style.h"
#include "ui/chart_export.h"
#include "ui/main_window.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;

namespace {

// n records over one day, the raw IMU temperature rising and falling.
LogBuilder Day(int n) {
  // The hour runs evenly through the day (i * 24 / n), while minute and second both follow i % 60:
  // of 10,000 records, record 2 is at 00:01:01. The raw temperature goes from -10 to 39 and starts
  // over after 50 records.
  LogBuilder log;
  for (int i = 0; i < n; ++i) {
    char time[64];
    std::snprintf(time, sizeof time, "2014-11-17 %02d:%02d:%02d UTC", i * 24 / n, i % 60, i % 60);
    log.timestamp(time).frame(Ax25Frame{.info = logkit::TelemetryInfo(
                               {.imuTemperature = static_cast<std::int16_t>(i % 50 - 10)})});
  }
  return log;
}

}  // namespace

class ChartViewTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:

  ChannelChart& chart() { return window->parts().chart; }
  QMap<double, QString> ticks() {
    return qSharedPointerDynamicCast<QCPAxisTickerText>(chart().xAxis->ticker())->ticks();
  }

 private slots:
  void initTestCase() {
    make();
    QVERIFY(openAndWait({testing::WriteLog(dir->filePath("day.kss"), Day(10000))}));
    chart().replot();
  }
  void cleanupTestCase() { unmake(); }

  void labelsNeverOverlapNorVanish_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // Record n stands at n and takes half a unit on either side, so 10,000 records fill 0.5 to
    // 10000.5.
    QTest::newRow("all records") << 0.5 << 10000.5;
    QTest::newRow("a thousand") << 2000.0 << 3000.0;
    QTest::newRow("a hundred") << 5000.0 << 5100.0;
    QTest::newRow("twenty") << 7000.0 << 7020.0;
    QTest::newRow("the fewest") << 42.0 << 47.0;
    QTest::newRow("at the very end") << 9990.0 << 10000.5;
  }
  void labelsNeverOverlapNorVanish() {
    QFETCH(double, from);
    QFETCH(double, to);
    chart().xAxis->setRange(from, to);
    // Read straight after the range change, without a replot: the labels must already be those of
    // the new range.
    const QMap<double, QString> labels = ticks();
    int shown = 0;
    double lastPixel = -1e9;
    const QFontMetrics metrics(chart().xAxis->tickLabelFont());
    QString lastLabel;
    for (auto it = labels.begin(); it != labels.end(); ++it) {
      // The ticker may hold labels beyond the view; those are not drawn and do not count.
      if (!chart().xAxis->range().contains(it.key())) continue;
      const double pixel = chart().xAxis->coordToPixel(it.key());
      // Level labels: half of each on either side of its tick.
      const double room = (metrics.horizontalAdvance(lastLabel) + metrics.horizontalAdvance(it.value())) / 2.0;
      // With neighbouring labels 60 and 80 pixels wide, their ticks must be at least 70 apart.
      QVERIFY2(pixel - lastPixel >= room, qPrintable(QStringLiteral("overlap at %1").arg(it.key())));
      lastLabel = it.value();
      lastPixel = pixel;
      ++shown;
    }
    QVERIFY2(shown >= 2, qPrintable(QStringLiteral("%1 labels").arg(shown)));
    QCOMPARE(labels.first(), chart().labelOf(static_cast<int>(labels.firstKey())));
  }

  void zoomAndPanStayWithinTheRecords() {
    chart().xAxis->setRange(-500, 20000);
    QCOMPARE(chart().rangeInView(), QCPRange(0.5, 10000.5));
    chart().xAxis->setRange(100, 100.5);  // closer than a few records
    QCOMPARE(chart().rangeInView().size(), 5.0);
    chart().xAxis->setRange(9999, 10010);  // panned past the end
    QCOMPARE(chart().rangeInView().upper, 10000.5);
    QCOMPARE(chart().rangeInView().size(), 11.0);
    QTest::mouseDClick(&chart(), Qt::LeftButton, {}, chart().axisRect()->center());
    QCOMPARE(chart().rangeInView(), QCPRange(0.5, 10000.5));
    chart().xAxis->setRange(100, 200);
    chart().setFocus();
    QTest::keyClick(&chart(), Qt::Key_Home);  // over the chart: everything again
    QCOMPARE(chart().rangeInView(), QCPRange(0.5, 10000.5));
    // Everything shown already: Home goes to the first record.
    window->showRecord(40);
    QTest::keyClick(&chart(), Qt::Key_Home);
    QCOMPARE(chart().rangeInView(), QCPRange(0.5, 10000.5));
    QCOMPARE(window->model().shownRecord(), 1);
  }

  void valueAxisFitsTheValuesInView() {
    // Records 21 to 30 are all above 0: the lowest and highest of them.
    const auto& store = window->model().session().store();
    double low = 1e300, high = -1e300;
    for (int r = 21; r <= 30; ++r) {
      low = std::min(low, store.record(r).values[channel::kImuTemperature]);
      high = std::max(high, store.record(r).values[channel::kImuTemperature]);
    }
    double lowest = low;  // of all records
    for (int r = 1; r <= store.recordCount(); ++r)
      lowest = std::min(lowest, store.record(r).values[channel::kImuTemperature]);
    QVERIFY(high > low && lowest < low && low > 0);
    window->model().charted().setBars(false);
    chart().xAxis->setRange(20.5, 30.5);
    const QCPRange line = chart().yAxis->range();
    QVERIFY2(line.lower <= low && line.lower > low - (high - low) * 0.2 && line.upper >= high &&
                 line.upper < high + (high - low) * 0.2,
             qPrintable(QStringLiteral("%1..%2 for %3..%4").arg(line.lower).arg(line.upper).arg(low).arg(high)));
    window->model().charted().setBars(true);  // bars stand on 0
    chart().xAxis->setRange(20.5, 30.5);
    QVERIFY(chart().yAxis->range().lower <= 0 && chart().yAxis->range().upper >= high);
    chart().showAllRecords();
    QVERIFY(chart().yAxis->range().lower <= lowest);  // the lower ones come back
  }

  void timeAxisPlacesRecordsAtTheirTimes() {
    // Two passes six hours apart, and two records heard before any time.
    LogBuilder passes;
    passes.frame(Ax25Frame{.info = logkit::TelemetryInfo({.uptime = 1})})
        .frame(Ax25Frame{.info = logkit::TelemetryInfo({.uptime = 2})});
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < 5; ++i) {
        char time[64];
        std::snprintf(time, sizeof time, "2014-11-17 %02d:%02d:%02d.500 UTC", 4 + 6 * pass, 10, 10 * i);
        passes.timestamp(time).frame(Ax25Frame{.info = logkit::TelemetryInfo({.uptime = 10u + i})});
      }
    MainWindow other('.');
    other.resizeToDesign();
    other.show();
    other.openFiles({testing::WriteLog(dir->filePath("passes.kss"), passes)});
    QTRY_VERIFY(!other.model().decoding());
    auto* box = other.findChild<QCheckBox*>(QStringLiteral("TimeAxisBox"));
    QVERIFY(box && !box->isChecked());
    box->click();
    ChannelChart& timeChart = other.parts().chart;
    QVERIFY(timeChart.timeAxis());
    QCOMPARE(timeChart.recordsWithoutTime(), 2);
    QVERIFY(std::isnan(timeChart.keyOf(1)));
    QCOMPARE(timeChart.keyOf(3), 1416197400.5);  // 2014-11-17 04:10:00.5 UTC
    QCOMPARE(timeChart.keyOf(8) - timeChart.keyOf(7), 6 * 3600.0 - 40);  // the gap shows
    QCOMPARE(timeChart.xAxis->label(), QStringLiteral("time (UTC)"));
    bool noted = false;
    for (int i = 0; i < timeChart.itemCount(); ++i)
      if (auto* text = qobject_cast<QCPItemText*>(timeChart.item(i)); text && text->visible())
        noted = noted || text->text() == QStringLiteral("2 records without time not shown");
    QVERIFY(noted);
    // A bar is one record wide in time (the records stand 10 s apart), but
    // never narrower than a pixel: over the whole six hours it is wider.
    auto* bars = qobject_cast<QCPBars*>(timeChart.plottable(0));
    QVERIFY(bars && bars->data()->size() == 10);
    const double pixel = timeChart.xAxis->range().size() / timeChart.axisRect()->width();
    QVERIFY2(pixel > 10 && bars->width() == pixel, qPrintable(QString::number(bars->width())));
    // A click on a record's place shows that record.
    timeChart.xAxis->setRange(timeChart.keyOf(8) - 30, timeChart.keyOf(8) + 30);
    QCOMPARE(bars->width(), 10.0);
    timeChart.replot();
    QTest::mouseClick(&timeChart, Qt::LeftButton, {},
                      QPoint(static_cast<int>(timeChart.xAxis->coordToPixel(timeChart.keyOf(8))),
                             timeChart.axisRect()->center().y()));
    QCOMPARE(other.model().shownRecord(), 8);
    QCOMPARE(timeChart.markedRecord(), 8);
    // The switch is remembered for the next window.
    MainWindow next('.');
    QVERIFY(next.model().charted().timeAxis());
    next.model().charted().setTimeAxis(false);
  }

  void severalChannelsWithALegendAndASecondAxisForOtherUnits() {
    window->selectChannel(channel::kImuTemperature);  // C
    const auto ctrlClick = [&](int channel) {
      QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("Option1(%1)").arg(channel)),
                        Qt::LeftButton, Qt::ControlModifier, QPoint(6, 8));
    };
    ctrlClick(9);   // Nice Batt Voltage, V: a second axis
    ctrlClick(20);  // Batt Temperature, C: the first axis
    // Only the selected channel's selector is on.
    QVERIFY(!window->findChild<QRadioButton*>(QStringLiteral("Option1(9)"))->isChecked());
    QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("Option1(31)"))->isChecked());
    QCOMPARE(window->model().charted().extras(), (std::vector<ChannelIndex>{9, 20}));
    QCOMPARE(chart().graphCount(), 3);  // the line of the first channel, and two more
    QVERIFY(chart().legend->visible());
    QCOMPARE(chart().legend->itemCount(), 3);
    QVERIFY(chart().yAxis2->visible());
    QCOMPARE(chart().yAxis2->label(), QStringLiteral("Nice Batt Voltage (V)"));
    QCOMPARE(chart().graph(1)->valueAxis(), chart().yAxis2);
    QCOMPARE(chart().graph(2)->valueAxis(), chart().yAxis);
    QCOMPARE(chart().graph(1)->pen().color(), ChannelChart::extraColour(0));
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(9)"))->styleSheet().contains(
        ChannelChart::extraColour(0).name()));
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(20)"))->styleSheet().contains(
        ChannelChart::extraColour(1).name()));
    // A third unit gets a plot of its own below, sharing the records.
    ctrlClick(10);  // Battery Current, mA
    QCOMPARE(window->parts().plots.plotCount(), std::size_t{2});
    QCOMPARE(InteractiveChart::wholeLabel(*window->parts().plots.chart(1).yAxis), QStringLiteral("Battery Current (mA)"));
    QCOMPARE(window->parts().plots.chart(1).channels(), (std::vector<ChannelIndex>{10}));
    QCOMPARE(chart().graphCount(), 3);
    // Put on the first plot (dropped there), it gets a value axis of its
    // own, labelled, at its own scale.
    QVERIFY(window->model().charted().put(10, 0));
    QVERIFY(window->parts().plots.chart(1).empty());
    QCOMPARE(chart().graph(3)->valueAxis()->axisType(), QCPAxis::atRight);
    QVERIFY(chart().graph(3)->valueAxis() != chart().yAxis2);
    QCOMPARE(InteractiveChart::wholeLabel(*chart().graph(3)->valueAxis()), QStringLiteral("Battery Current (mA)"));
    const auto& store = window->model().session().store();
    double low = 1e300, high = -1e300;
    for (int r = 1; r <= store.recordCount(); ++r) {
      low = std::min(low, store.record(r).values[10]);
      high = std::max(high, store.record(r).values[10]);
    }
    const QCPRange third = chart().graph(3)->valueAxis()->range();
    QVERIFY2(third.lower <= low && third.upper >= high && third != chart().yAxis->range() &&
                 third != chart().yAxis2->range(),
             qPrintable(QStringLiteral("%1..%2").arg(third.lower).arg(third.upper)));
    // The legend in the order charted, the caption naming every channel,
    // and neither the legend nor the table over the plot.
    QStringList legend;
    for (int i = 0; i < chart().legend->itemCount(); ++i)
      legend << qobject_cast<QCPPlottableLegendItem*>(chart().legend->item(i))->plottable()->name();
    QCOMPARE(legend, (QStringList{"IMU Temp (C)", "Nice Batt Voltage (V)", "Batt Temperature (C)",
                                  "Battery Current (mA)"}));
    QCOMPARE(window->parts().chartCaption,
             QStringLiteral("IMU Temp            (C), Nice Batt Voltage (V), Batt Temperature (C), "
                            "Battery Current (mA)"));
    chart().replot();
    const QRect plot = chart().axisRect()->outerRect();
    QVERIFY(!chart().legend->outerRect().intersects(plot));
    // On a small screen too, the caption stops before the check boxes and
    // no axis's title runs past the plot's height into the legend.
    const QSize before = window->size();
    for (const QSize size : {QSize(1366, 768 - 60), QSize(1024, 600 - 60)}) {
      window->resize(size);
      QTRY_COMPARE(window->size(), size);
      chart().replot();
      auto* group = window->findChild<QGroupBox*>(QStringLiteral("Frame1"));
      const int boxes = window->findChild<QCheckBox*>(QStringLiteral("MissionBox"))->x();
      QVERIFY2(10 + group->fontMetrics().horizontalAdvance(group->title()) < boxes, qPrintable(group->title()));
      QVERIFY(group->title() == window->parts().chartCaption || group->title().endsWith(QChar(0x2026)));
      for (QCPAxis* axis : chart().axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight))
        QVERIFY2(QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label()) <= chart().axisRect()->height(),
                 qPrintable(axis->label()));
    }
    QCOMPARE(InteractiveChart::wholeLabel(*chart().graph(3)->valueAxis()), QStringLiteral("Battery Current (mA)"));
    window->resize(before);
    QTRY_COMPARE(window->size(), before);
    QCOMPARE(chart().rangeStatistics().count(QLatin1Char('\n')), 3);
    QVERIFY(chart().plotLayout()->elementAt(2)->outerRect().top() >= plot.bottom());
    ctrlClick(9);  // off again: the others keep their colours
    QCOMPARE(window->model().charted().extras(), (std::vector<ChannelIndex>{20, 10}));
    QVERIFY(!chart().yAxis2->visible() || InteractiveChart::wholeLabel(*chart().yAxis2) == QStringLiteral("Battery Current (mA)"));
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(9)"))->styleSheet().isEmpty());
    QCOMPARE(chart().graph(1)->pen().color(), ChannelChart::extraColour(1));
    QCOMPARE(chart().graph(2)->pen().color(), ChannelChart::extraColour(2));
    ctrlClick(21);  // takes the colour set free
    QCOMPARE(chart().graph(3)->pen().color(), ChannelChart::extraColour(0));
    // A plain click charts one channel again, as it always has.
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("Option1(5)")), Qt::LeftButton,
                      {}, QPoint(6, 8));
    QCOMPARE(window->model().charted().selected(), 5);
    QVERIFY(window->model().charted().extras().empty());
    QVERIFY(!chart().legend->visible());
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("Text1(20)"))->styleSheet().isEmpty());
  }

  // A read-out wider than half the plot: wherever the pointer is, it
  // stands whole inside the plot, beside the pointer where there is room
  // on either side (it once went to the side with more room and was cut).
  void theCursorStandsWhollyInsideThePlot() {
    // A bare plot, 360 pixels wide, without a main window or records: the cursor needs nothing
    // more, and the text fills over half of so small a plot.
    QCustomPlot plot;
    plot.resize(360, 200);
    plot.show();
    // Lets the resize and the show take effect, so the replot lays out the axis rectangle at its
    // final size.
    QApplication::processEvents();
    plot.replot();
    ChartCursor cursor(plot);
    const QString text = QStringLiteral("Record 9999  2014-11-17 10:10:10.500 UTC\nNice Batt Voltage: 8.14 V");
    const QRect rect = plot.axisRect()->rect();
    for (int x = rect.left(); x <= rect.right(); x += 7) {
      cursor.showAt(plot.xAxis->pixelToCoord(x), x, text);
      const QRect box = cursor.box();
      // Proves that the case is the narrow one; with a smaller font the rest could pass without
      // testing it.
      QVERIFY2(box.width() > rect.width() / 2, qPrintable(QString::number(box.width())));
      QVERIFY2(rect.contains(box), qPrintable(QStringLiteral("pointer at %1: box %2..%3 in %4..%5")
                                                  .arg(x).arg(box.left()).arg(box.right())
                                                  .arg(rect.left()).arg(rect.right())));
      // 8 pixels are kept between pointer and box. In a plot from 0 to 300 with a box of 160, a
      // pointer at 100 has 192 free on its right, so the box must stand clear of it; at 150 there
      // are 142 on both sides and the box may cover the pointer.
      if (box.width() <= rect.right() - x - 8 || box.width() <= x - 8 - rect.left())
        QVERIFY2(box.left() > x || box.right() < x, qPrintable(QString::number(x)));
    }
  }

  void theCursorLeavesWithTheMouseAndStaysOutOfPictures() {
    window->selectChannel(channel::kImuTemperature);
    chart().replot();
    int step = 0;
    const auto hover = [&] {
      QTest::mouseMove(&chart(), chart().axisRect()->center() + QPoint(++step * 7, 0));
      QVERIFY(chart().cursorShown());
    };
    hover();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart(), &leave);
    QVERIFY(!chart().cursorShown());
    // Shown again, or the next check would pass whatever the export did.
    hover();
    ChartBytes(chart(), ChartFormat::Png, QStringLiteral("title"));
    QVERIFY(!chart().cursorShown());
    hover();
    window->clientAreaImage();  // what the S button saves
    QVERIFY(!chart().cursorShown());
  }

  void barsNeverVanishAndLabelsStandLevelOncePerTime() {
    // Seven days, 10,000 records: on the time axis the closest records
    // stand seconds apart, far less than a pixel.
    LogBuilder week;
    for (int i = 0; i < 10000; ++i) {
      char time[64];
      const int day = i * 7 / 10000, second = i % 1430;
      std::snprintf(time, sizeof time, "2014-11-%02d %02d:%02d:%02d UTC", 17 + day, second / 60 % 24,
                    second % 60, second % 60);
      week.timestamp(time).frame(Ax25Frame{.info = logkit::TelemetryInfo({.imuTemperature = 50})});
    }
    MainWindow own('.');
    own.resizeToDesign();
    own.show();
    own.openFiles({testing::WriteLog(dir->filePath("week.kss"), week)});
    QTRY_VERIFY_WITH_TIMEOUT(!own.model().decoding(), 20000);
    ChannelChart& chart = own.parts().chart;
    const auto barPixels = [&] {
      chart.replot();
      const QImage image = chart.toPixmap().toImage();
      const QRect plot = chart.axisRect()->rect();
      int count = 0;
      for (int y = plot.top(); y < plot.bottom(); y += 4)
        for (int x = plot.left(); x < plot.right(); ++x)
          count += image.pixelColor(x, y) == QColor(40, 90, 170);
      return count;
    };
    for (const bool timeAxis : {false, true}) {
      own.model().charted().setTimeAxis(timeAxis);
      QVERIFY2(barPixels() > 1000, timeAxis ? "time axis" : "record axis");
    }
    own.model().charted().setTimeAxis(false);

    // Record-axis labels stand level, never say the same twice in a row, and
    // give the date where it changes.
    QCOMPARE(chart.xAxis->tickLabelRotation(), 0.0);
    const QMap<double, QString> labels = qSharedPointerDynamicCast<QCPAxisTickerText>(chart.xAxis->ticker())->ticks();
    QVERIFY(labels.size() >= 3);
    QVERIFY2(labels.first().endsWith(QStringLiteral("\n2014-11-17")), qPrintable(labels.first()));
    QString previous;
    QStringList dates;
    for (const QString& label : labels) {
      QVERIFY2(label != previous, qPrintable(label));
      previous = label;
      if (label.contains(QLatin1Char('\n'))) dates << label.section(QLatin1Char('\n'), 1);
    }
    QVERIFY2(dates.size() >= 3 && dates.last() == QStringLiteral("2014-11-23"), qPrintable(dates.join(' ')));
    QCOMPARE(dates.removeDuplicates(), 0);
  }

  void chartSavedAsSvgWithItsTitle() {
    window->selectChannel(channel::kImuTemperature);
    const QString path = dir->filePath("chart.svg");
    QString suggested;
    window->dialogs().chartFile = [&](QWidget*, const QString& name) {
      suggested = name;
      return std::optional(path);
    };
    window->findChild<QAction*>(QStringLiteral("MenuChartSaveAs"))->trigger();
    QCOMPARE(suggested, dir->filePath("day_chart.png"));  // beside the log, named after it
    QCOMPARE(window->parts().statusText, path + " has been written");
    QFile svg(path);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    QVERIFY(text.contains("IMU Temp \xE2\x80\x94 day.kss"));  // title with the log's name
    QVERIFY(text.contains("IMU Temp (C)"));
  }

  void saveAsHonoursTheTypeChosen() {
    QCOMPARE(WithChosenType("/d/chart1", "PNG (*.png)"), QStringLiteral("/d/chart1.png"));
    QCOMPARE(WithChosenType("/d/chart1", "PDF (*.pdf)"), QStringLiteral("/d/chart1.pdf"));
    QCOMPARE(WithChosenType("/d/chart1.SVG", "PNG (*.png)"), QStringLiteral("/d/chart1.SVG"));
    QCOMPARE(WithChosenType("/d/v1.2", "SVG (*.svg)"), QStringLiteral("/d/v1.2.svg"));
    // In the dialog: "chart1" typed with PNG chosen.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->selectedFiles().value(0), dir->filePath("day_chart.png"));
      dialog->selectFile(dir->filePath("chart1"));
      dialog->selectNameFilter(QStringLiteral("PNG (*.png)"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto path = DialogChartFileChooser()(window.get(), dir->filePath("day_chart.png"));
    QCOMPARE(path.value_or(QString()), dir->filePath("chart1.png"));
  }

  void cursorAndTableOfTheRangeInView() {
    window->selectChannel(channel::kImuTemperature);
    chart().xAxis->setRange(20.5, 30.5);
    const auto& store = window->model().session().store();
    double low = 1e300, high = -1e300, sum = 0;
    for (int r = 21; r <= 30; ++r) {
      const double v = store.record(r).values[channel::kImuTemperature];
      low = std::min(low, v);
      high = std::max(high, v);
      sum += v;
    }
    const auto fixed = [](double v) { return QString::number(v, 'f', 2); };
    QCOMPARE(chart().rangeStatistics(),
             QStringLiteral("IMU Temp (C): 10 records, min %1, mean %2, max %3")
                 .arg(fixed(low), fixed(sum / 10), fixed(high)));
    // The cursor names the record's time and every charted value.
    const QString expected =
        QStringLiteral("Record 25  %1\nIMU Temp  %2 C")
            .arg(QString::fromStdString(store.record(25).timestamp),
                 fixed(store.record(25).values[channel::kImuTemperature]));
    QCOMPARE(chart().cursorText(25), expected);
    chart().replot();
    QTest::mouseMove(&chart(), QPoint(static_cast<int>(chart().xAxis->coordToPixel(25)),
                                      chart().axisRect()->center().y()));
    bool shown = false;
    for (int i = 0; i < chart().itemCount(); ++i)
      if (auto* text = qobject_cast<QCPItemText*>(chart().item(i)); text && text->visible())
        shown = shown || text->text() == expected;
    QVERIFY(shown);
    chart().showAllRecords();
  }

  void rangeInViewExportedAsCsv() {
    window->selectChannel(channel::kImuTemperature);
    window->model().charted().toggle(9);
    chart().xAxis->setRange(1.5, 6.5);  // records 2 to 6
    const QString path = dir->filePath("range.csv");
    QString suggested;
    window->dialogs().rangeFile = [&](QWidget*, const QString& name) {
      suggested = name;
      return std::optional(path);
    };
    window->findChild<QAction*>(QStringLiteral("MenuFileExportRange"))->trigger();
    QCOMPARE(suggested, dir->filePath("day_range.csv"));
    QCOMPARE(window->parts().statusText, path + " has been written");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 7);  // header, five records, and nothing after the last CR LF
    QCOMPARE(lines[0], QByteArray("timestamp;IMU Temp           ;Nice Batt Voltage  ;\r"));
    const auto& record = window->model().session().store().record(2);
    QCOMPARE(lines[1], QByteArray(record.timestamp.c_str()) + ';' +
                           QByteArray::number(record.values[channel::kImuTemperature], 'f', 2) + ';' +
                           QByteArray::number(record.values[9], 'f', 2) + ";\r");
    window->selectChannel(channel::kImuTemperature);
    chart().showAllRecords();
  }

  void pdfAndSvgCarryTheTitle() {
    window->selectChannel(channel::kImuTemperature);
    const QString title = QStringLiteral("IMU Temp \u2014 day.kss");
    const QByteArray svg = ChartBytes(chart(), ChartFormat::Svg, title);
    QVERIFY(svg.contains(title.toUtf8()) && svg.contains("IMU Temp (C)"));
    // The PDF's text is drawn with embedded glyphs; its title stands in its
    // information dictionary, in UTF-16.
    const QByteArray pdf = ChartBytes(chart(), ChartFormat::Pdf, title);
    QVERIFY(pdf.startsWith("%PDF-"));
    QByteArray utf16;
    for (const QChar c : title) utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QVERIFY(pdf.contains(utf16) || pdf.contains(utf16.toHex().toUpper()) || pdf.contains(utf16.toHex()));
    // A title wider than the picture: in lines that each fit, broken
    // between channels, nothing of it lost.
    const QString wide = ChartTitle({9, 8, 10, 31, 20, 21}, QStringLiteral("/data/passes/2026-12-30-DK0ABC-night.kss"));
    const QFont font = style::BoldFont(style::kCaptionPoints);
    const QStringList lines = ChartHeading(wide, font, 400).split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 1);
    for (const QString& line : lines) QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= 400, qPrintable(line));
    QCOMPARE(lines.join(QLatin1Char(' ')), wide);
    QVERIFY(lines.front().endsWith(QLatin1Char(',')));
  }

  void valuesAsStoredAndNoValueWhereThereIsNone() {
    // Gyroscope Y, which the panel rounds to whole numbers, at -0.40; an
    // IMU temperature outside its window in record 2; the station's view
    // given for record 3 only.
    LogBuilder log;
    log.timestamp("2014-11-17 10:00:00 UTC")
        .frame(Ax25Frame{.info = logkit::TelemetryInfo({.gyro = {0, -32, 0}, .imuTemperature = -96})})
        .timestamp("2014-11-17 10:00:10 UTC")
        .frame(Ax25Frame{.info = logkit::TelemetryInfo({.imuTemperature = 600})})
        .timestamp("2014-11-17 10:00:20 UTC;277.4;-11.8;40")
        .frame(Ax25Frame{.info = logkit::TelemetryInfo({.imuTemperature = -49})});
    MainWindow own('.');
    own.resizeToDesign();
    own.show();
    own.openFiles({testing::WriteLog(dir->filePath("honest.kss"), log)});
    QTRY_VERIFY(!own.model().decoding());
    const auto box = [&](int channel) {
      return own.findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(channel))->text();
    };
    own.showRecord(2);
    QCOMPARE(box(channel::kImuTemperature), QString());
    QCOMPARE(box(channel::kAzimuth), QString());
    QCOMPARE(box(channel::kIllumination), QString());
    own.showRecord(3);
    QCOMPARE(box(channel::kImuTemperature), QStringLiteral("18.14"));
    QCOMPARE(box(channel::kAzimuth), QStringLiteral("277.4"));
    QCOMPARE(box(channel::kIllumination), QStringLiteral("40"));
    own.showRecord(1);
    QCOMPARE(box(29), QStringLiteral("0"));  // the panel keeps its format

    // The chart leaves record 2 out: no bar, a gap, not in the table.
    own.selectChannel(channel::kImuTemperature);
    QCOMPARE(qobject_cast<QCPBars*>(own.parts().chart.plottable(0))->data()->size(), 2);
    QCOMPARE(own.parts().chart.rangeStatistics(),
             QStringLiteral("IMU Temp (C): 2 records, min 11.56, mean 14.85, max 18.14"));
    QCOMPARE(own.parts().chart.cursorText(2),
             QStringLiteral("Record 2  2014-11-17 10:00:10 UTC\nIMU Temp  no value"));
    own.selectChannel(29);
    QCOMPARE(own.parts().chart.pointToolTip(1), QStringLiteral("Record 1  10:00\n-0.40 deg/s"));
    QCOMPARE(own.parts().chart.cursorText(1),
             QStringLiteral("Record 1  2014-11-17 10:00:00 UTC\nGyroscope Y  -0.40 deg/s"));
    own.selectChannel(channel::kAzimuth);
    QCOMPARE(own.parts().chart.rangeStatistics(),
             QStringLiteral("Azimut (deg): 1 records, min 277.40, mean 277.40, max 277.40"));
  }

  void valueAxisSaysWhatIsCharted() {
    window->selectChannel(channel::kImuTemperature);
    QCOMPARE(chart().yAxis->label(), QStringLiteral("IMU Temp (C)"));
    window->selectChannel(0);
    QCOMPARE(chart().yAxis->label(), QStringLiteral("uptime"));
    // Day sets no uptime, so it reads 0; the second record is heard at 00:01:01 and the tip leaves
    // out the seconds.
    QCOMPARE(chart().pointToolTip(2), QStringLiteral("Record 2  00:01\n0  (0d 00:00:00)"));
    window->selectChannel(channel::kImuTemperature);
  }
};

// Makes the application object, then runs the slots. The moc output is included below because the
// Q_OBJECT class stands in this source file.
QTEST_MAIN(ChartViewTest)
#include "chart_view_test.moc"
