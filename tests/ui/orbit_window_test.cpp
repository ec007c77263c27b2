// The window and where the satellite is: computed values on the panel,
// marked, where the log gave none and only there; the chart of the logged
// minus the computed pointing; the next pass and the Passes window; element
// sets loaded and kept in the archive; the station's place asked for and a
// wrong one refused; exports with computed values only when asked.
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

#include "archive/archive.h"
#include "archive/archive_elements.h"
#include "core/settings.h"
#include "decode_helpers.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "sids/sids_queue.h"
#include "ui/main_window.h"
#include "ui/sky_plot.h"
#include "ui/passes_window.h"
#include "ui/settings_dialogs.h"

using namespace tirvane;
using logkit::LogBuilder;

namespace {

// The path is joined from string literals at compile time, so TIRVANE_SOURCE_DIR must be a quoted
// macro; the test then finds the example whatever its working folder is.
const QString kElements = QStringLiteral(TIRVANE_SOURCE_DIR "/examples/tirvane-2.tle");
// Latitude comes first, then longitude; the refusal of "95,13" further down depends on that order.
const QString kBerlin = QStringLiteral("52.52,13.41,34");
// Milliseconds since 1970, the same unit the test clock returns below.
constexpr std::uint64_t kHighest = 1'416'220'125'000;  // 2014-11-17 10:28:45 UTC, the pass's highest point

// A record with a binary time and none of the station's view, then one
// whose station logged azimuth 250.0, elevation 58.0 and illumination 100.
LogBuilder TwoRecords() {
  LogBuilder log;
  log.binaryTime(kHighest).frame(testing::TelemetryFrame({.uptime = 1}));
  // One second after the first record, so the computed pointing is nearly the same for both and
  // what differs is whether the log has its own values.
  log.timestamp("RX asy: 2014-11-17 10:28:46.000 UTC;250.0;58.0;100.0").frame(testing::TelemetryFrame({.uptime = 2}));
  return log;
}

}  // namespace

class OrbitWindowTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:
  void open(const LogBuilder& log) { QVERIFY(openAndWait({testing::WriteLog(path(QStringLiteral("pass.kss")), log)})); }

 private slots:
  void init() { make({.size = QSize(1366, 768), .keeping = true}); }
  void cleanup() { unmake(); }

  void computedValuesAreMarkedWhereTheLogHasNone() {
    window->orbit().setUp(kBerlin, std::nullopt, kElements.toStdString());
    QVERIFY(window->model().orbit().track());
    open(TwoRecords());
    window->showRecord(1);
    // As --position tells it for Berlin: 258.77, 60.00, lit.
    QCOMPARE(box(34)->text(), QStringLiteral("258.8"));
    QCOMPARE(box(35)->text(), QStringLiteral("60.0"));
    QCOMPARE(box(36)->text(), QStringLiteral("100"));
    for (int c = 34; c <= 36; ++c) {
      QVERIFY(box(c)->property("computed").toBool());
      QVERIFY(box(c)->font().italic());
      QVERIFY2(box(c)->toolTip().startsWith(QStringLiteral("Computed from the element set of TIRVANE-2 (10 hours old)")),
               qPrintable(box(c)->toolTip()));
    }
    // The station's own values are shown as logged, unmarked.
    window->showRecord(2);
    QCOMPARE(box(34)->text(), QStringLiteral("250.0"));
    QCOMPARE(box(35)->text(), QStringLiteral("58.0"));
    for (int c = 34; c <= 36; ++c) {
      QVERIFY(!box(c)->property("computed").toBool());
      QVERIFY(box(c)->toolTip().isEmpty());
    }
    // Without a place nothing is computed.
    window->model().orbit().setLocationText(QString());
    window->showRecord(1);
    QCOMPARE(box(34)->text(), QString());
    QVERIFY(!box(34)->property("computed").toBool());
  }

  // Chart > Sky Plot...: the records in view on the sky, the computed
  // track as --position gives it at each record's time, the logged
  // pointing beside it, the shown record ringed; a pass of the Passes
  // window from its rise to its set.
  void aPassOnTheSky() {
    // North up, east right, the zenith in the middle.
    const QRectF square(0, 0, 200, 200);
    QCOMPARE(SkyPlot::place(square, 0, 0), QPointF(100, 0));
    QCOMPARE(SkyPlot::place(square, 90, 0), QPointF(200, 100));
    QCOMPARE(SkyPlot::place(square, 123, 90), QPointF(100, 100));
    QVERIFY(std::abs(SkyPlot::place(square, 180, 30).y() - (100 + 100 * 2.0 / 3)) < 1e-9);

    window->orbit().setUp(kBerlin, std::nullopt, kElements.toStdString());
    open(TwoRecords());
    window->showRecord(2);
    window->findChild<QAction*>(QStringLiteral("MenuChartSkyPlot"))->trigger();
    SkyWindow* sky = window->orbit().skyWindow();
    QVERIFY(sky && sky->isVisible());
    const SkyPlot& plot = sky->plot();
    const Track& track = *window->model().orbit().track();
    QCOMPARE(plot.computed().size(), 2u);
    for (const SkyPoint& p : plot.computed()) {
      Sighting seen;
      QCOMPARE(track.at(p.timeMs, seen), Sgp4Fault::None);
      QCOMPARE(p.azimuthDeg, seen.look.azimuthDeg);
      QCOMPARE(p.elevationDeg, seen.look.elevationDeg);
    }
    // As --position tells it for Berlin at the first record's time: 258.77, 60.00.
    QVERIFY(std::abs(plot.computed()[0].azimuthDeg - 258.77) < 0.01 && std::abs(plot.computed()[0].elevationDeg - 60.00) < 0.01);
    QCOMPARE(plot.logged().size(), 1u);
    QCOMPARE(plot.logged()[0].azimuthDeg, 250.0);
    QCOMPARE(plot.logged()[0].elevationDeg, 58.0);
    QVERIFY(plot.marked() && plot.marked()->azimuthDeg == 250.0);
    QVERIFY2(sky->heading().startsWith(QStringLiteral("The records in view, 2014-11-17 10:28:45 to 2014-11-17 10:28:46 UTC")),
             qPrintable(sky->heading()));
    QVERIFY(!sky->plot().grab().isNull());

    window->orbit().setClock([] { return 1'416'207'600'000.0; });  // the morning of that day
    window->orbit().showPasses();
    PassesWindow* passes = window->orbit().passesWindow();
    QVERIFY(!passes->passes().empty());
    const Pass pass = passes->passes().front();
    emit passes->table()->cellDoubleClicked(0, 0);
    QVERIFY(plot.logged().empty() && !plot.marked());
    QVERIFY(plot.computed().size() > 10);
    QCOMPARE(plot.computed().front().timeMs, pass.aosMs);
    QCOMPARE(plot.computed().back().timeMs, pass.losMs);
    QVERIFY(std::abs(plot.computed().front().azimuthDeg - pass.aosAzimuthDeg) < 0.01);
    QVERIFY(std::abs(plot.computed().front().elevationDeg) < 0.05);
  }

  void theChartShowsLoggedMinusComputed() {
    window->orbit().setUp(kBerlin, std::nullopt, kElements.toStdString());
    open(TwoRecords());
    window->selectChannel(34);
    window->findChild<QAction*>(QStringLiteral("MenuChartLoggedMinusComputed"))->trigger();
    ChannelChart& chart = window->parts().chart;
    QCPGraph* azimuth = nullptr;
    QCPGraph* elevation = nullptr;
    for (int i = 0; i < chart.graphCount(); ++i) {
      if (chart.graph(i)->name() == QStringLiteral("Azimut logged - computed (deg)")) azimuth = chart.graph(i);
      if (chart.graph(i)->name() == QStringLiteral("Elevation logged - computed (deg)")) elevation = chart.graph(i);
    }
    QVERIFY(azimuth && elevation);
    // Only the record with both: the second, a second after the highest
    // point.
    const auto view = window->model().orbit().computedView(window->model().session().store(), 2);
    QVERIFY(view && view->azimuthDeg > 255 && view->azimuthDeg < 262);
    const std::vector<double> az = window->model().orbit().loggedMinusComputed(window->model().session().store(), 34);
    QVERIFY(std::isnan(az[0]));
    QCOMPARE(az[1], 250.0 - view->azimuthDeg);
    const std::vector<double> el = window->model().orbit().loggedMinusComputed(window->model().session().store(), 35);
    QCOMPARE(el[1], 58.0 - view->elevationDeg);
    int drawn = 0;
    for (auto it = azimuth->data()->constBegin(); it != azimuth->data()->constEnd(); ++it) drawn += !std::isnan(it->value);
    QCOMPARE(drawn, 1);
    // In colours no channel and not the marker has.
    QCOMPARE(azimuth->pen().color(), elevation->pen().color());
    QVERIFY(azimuth->pen().style() != elevation->pen().style());
    for (int i = 0; i < 5; ++i) QVERIFY(ChannelChart::extraColour(static_cast<std::size_t>(i)) != azimuth->pen().color());
    // Off again: gone.
    QAction* action = window->findChild<QAction*>(QStringLiteral("MenuChartLoggedMinusComputed"));
    action->trigger();
    for (int i = 0; i < chart.graphCount(); ++i)
      QVERIFY(!chart.graph(i)->name().contains(QStringLiteral("computed")));
    // A run without logged pointing: said, and no empty axis drawn.
    LogBuilder unpointed;
    unpointed.binaryTime(kHighest).frame(testing::TelemetryFrame({.uptime = 1}));
    open(unpointed);
    action->trigger();
    QCOMPARE(window->parts().statusText,
             QStringLiteral("Logged minus Computed: the run has no logged azimuth or elevation to compare"));
    for (int i = 0; i < chart.graphCount(); ++i)
      QVERIFY(!chart.graph(i)->name().contains(QStringLiteral("computed")));
    action->trigger();
  }

  // Runs first on the real clock, where the 2014 elements are far too old, and then on a fixed
  // clock on the day they describe.
  void theNextPassAndThePassesWindow() {
    QVERIFY(window->orbit().nextPassText().isEmpty());
    window->orbit().setUp(kBerlin, std::nullopt, kElements.toStdString());
    // The example's elements are years old now: no pass is made up from
    // them, and the Passes window says why and for when they are.
    QVERIFY2(window->orbit().nextPassText().contains(QRegularExpression(
                 QStringLiteral("^no next pass: the elements are [0-9.]+ days old, too far to predict from$"))),
             qPrintable(window->orbit().nextPassText()));
    window->findChild<QAction*>(QStringLiteral("MenuFilePasses"))->trigger();
    // The pointer is kept and read again after showPasses() below, so the open window has to be
    // refilled, not replaced by another one.
    PassesWindow* passes = window->orbit().passesWindow();
    QVERIFY(passes && passes->isVisible());
    QCOMPARE(passes->table()->rowCount(), 0);
    QVERIFY2(passes->findChild<QLabel*>()->text().startsWith(
                 QStringLiteral("The element set of 2014-11-17 is ")),
             qPrintable(passes->findChild<QLabel*>()->text()));
    // On the morning of their epoch: the next pass, and three days of them.
    constexpr double kMorning = 1'416'207'600'000.0;  // 2014-11-17 07:00 UTC
    // kMorning is constexpr, so the lambda can return it without a capture.
    window->orbit().setClock([] { return kMorning; });
    // Set up again under the new clock. The empty element path leaves the sets given before in
    // use.
    window->orbit().setUp(kBerlin, std::nullopt, {});
    // The middle part may hold digits, blanks and the letters of "h" and "min", so "next pass in 2
    // h 5 min, up to 41°" would match.
    QVERIFY2(window->orbit().nextPassText().contains(
                 QRegularExpression(QStringLiteral("^(next pass in [0-9 hmin]+|pass now), up to [0-9]+\u00B0$"))),
             qPrintable(window->orbit().nextPassText()));
    window->orbit().showPasses();
    // The same start and number of days as the Passes window uses, so the row count can be checked
    // against the search itself.
    const PassSearch search = window->model().orbit().passes(kMorning, PassesWindow::kDays);
    QVERIFY(search.passes.size() >= 10);
    QCOMPARE(passes->table()->rowCount(), static_cast<int>(search.passes.size()));
    // Column 3 of the first row holds the highest elevation, shown with a degree sign.
    const QString highest = passes->table()->item(0, 3)->text();
    QVERIFY2(highest.endsWith(QStringLiteral("\u00B0")), qPrintable(highest));
    window->orbit().setClock([] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); });
  }

  void loadedElementsAreKeptInTheArchive() {
    window->dialogs().elementFile = [](QWidget*) { return std::optional<QString>(kElements); };
    window->findChild<QAction*>(QStringLiteral("MenuFileLoadElements"))->trigger();
    QTRY_VERIFY2(window->parts().statusText.startsWith(
                 QStringLiteral("1 element set of TIRVANE-2 loaded, kept in the archive; File > Station Location...")),
             qPrintable(window->parts().statusText));
    QCOMPARE(KeptElementSets(*OpenSqliteArchive(archive)).size(), 1u);
    // A window started later finds them there.
    window.reset();
    window = std::make_unique<MainWindow>('.');
    window->mission().setArchive(archive, "DK0ABC");
    window->orbit().setUp(kBerlin, std::nullopt, {});
    QVERIFY(window->model().orbit().track());
    QCOMPARE(window->model().orbit().elementSets().front().name, std::string("TIRVANE-2"));
    // A file that is no element file is named with its line.
    const QString bad = dir->path() + QStringLiteral("/bad.tle");
    testing::WriteBytes(bad, QByteArray("1 99002U\n2 99002\n"));
    window->dialogs().elementFile = [bad](QWidget*) { return std::optional<QString>(bad); };
    window->orbit().loadElements();
    QVERIFY2(window->parts().statusText.endsWith(
                 QStringLiteral("bad.tle: line 1: a line of an element set has 69 characters, this one 8")),
             qPrintable(window->parts().statusText));
  }

  void theStationsPlaceIsAskedForAndAWrongOneRefused() {
    window->dialogs().place = [](QWidget*, const QString&) { return std::optional<QString>("95,13"); };
    window->orbit().askStationLocation();
    QCOMPARE(window->parts().statusText, QStringLiteral("Station location: the latitude 95 is outside -90 to 90"));
    QVERIFY(Settings().stationLocation().isEmpty());
    QVERIFY(!window->model().orbit().location());
    window->dialogs().place = [](QWidget*, const QString&) { return std::optional<QString>(" JO62qm "); };
    window->orbit().askStationLocation();
    QCOMPARE(Settings().stationLocation(), QStringLiteral("JO62qm"));
    QCOMPARE(window->parts().statusText, QStringLiteral("Station location: JO62qm"));
    QVERIFY(window->model().orbit().location());
  }

  void sidsServersAreAskedForAndNeedThePlaceAndTheSatellite() {
    window->sids().setQueues((dir->path() + QStringLiteral("/queues")).toStdString());
    SidsChoice answer{{QStringLiteral("http://127.0.0.1:9/api/telemetry/")}, std::nullopt};
    window->dialogs().sidsServers = [&](QWidget*, const SidsChoice&) { return std::optional<SidsChoice>(answer); };
    QAction* servers = window->findChild<QAction*>(QStringLiteral("MenuFileSidsServers"));
    // Kept, but nothing is sent before the station's place is known.
    servers->trigger();
    QCOMPARE(Settings().sidsServers(), answer.urls);
    QVERIFY(!window->model().sidsForwarder());
    QVERIFY2(window->parts().statusText.startsWith(QStringLiteral("Not sending to SiDS servers: File > Station Location...")),
             qPrintable(window->parts().statusText));
    // The satellite's number the dialog took is the window's, and kept.
    window->orbit().setUp(kBerlin, std::nullopt, {});
    answer.norad = 99002;
    servers->trigger();
    QCOMPARE(window->model().orbit().norad(), std::optional<int>(99002));
    QCOMPARE(Settings().norad(), std::optional<int>(99002));
    QVERIFY(window->model().sidsForwarder());
    QCOMPARE(window->parts().statusText, QStringLiteral("Live sessions send what they hear to 1 SiDS server"));
    // The reports name the program and its version, as the recorder's do.
    const QString version = QString::fromStdString(window->model().sidsForwarder()->station().version);
    QVERIFY2(QRegularExpression(QStringLiteral("^tirvane-decoder \\d+\\.\\d+\\.\\d+$")).match(version).hasMatch(),
             qPrintable(version));
    // None: no more sending. A report that still waited for the server
    // taken off stays in its queue, and where is said.
    const std::string queue = (dir->path() + QStringLiteral("/queues/")).toStdString() +
                              SidsQueueName(answer.urls.front().toStdString());
    QVERIFY(SidsQueue(queue).append("noradID=99002&source=DK0ABC"));
    const QString url = answer.urls.front();
    answer = {};
    servers->trigger();
    QVERIFY(!window->model().sidsForwarder());
    QCOMPARE(window->parts().statusText, QStringLiteral("Not sending to SiDS servers; 1 report for ") + url +
                                       QStringLiteral(" wait in ") + QString::fromStdString(queue) +
                                       QStringLiteral(" (sent if it is put back)"));
  }

  // The dialogs say a fault in red inside them and stay open with what
  // was typed; OK closes them only when all is right.
  void theDialogsSayWhatIsWrongAndStayOpen() {
    // Clicks the real button, so the dialog's own check runs as it does for a user. The dialogs
    // are opened with show(), which returns at once and lets the test go on.
    const auto pressOk = [](QDialog& dialog) {
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    // Strong red with little green and blue: 170, 0, 0 passes, while 200, 80, 80 does not.
    const auto isRed = [](const QLabel& label) {
      const QColor c = label.palette().color(QPalette::WindowText);
      return c.red() > 150 && c.green() < 50 && c.blue() < 50;
    };
    PlaceDialog place(window.get(), QStringLiteral("95,13"));
    place.show();
    pressOk(place);
    QVERIFY(place.isVisible());
    QCOMPARE(place.fault(), QStringLiteral("the latitude 95 is outside -90 to 90"));
    QVERIFY(isRed(place.faultLabel()));
    QCOMPARE(place.edit().text(), QStringLiteral("95,13"));
    // The same dialog, still open after the refusal, must accept a corrected text.
    place.edit().setText(QStringLiteral(" JO62qm "));
    pressOk(place);
    QCOMPARE(place.result(), int(QDialog::Accepted));
    QCOMPARE(place.place(), QStringLiteral("JO62qm"));

    // An empty fault means that OK accepts the input and closes the dialog.
    struct Case {
      QString urls, norad;
      bool placeKnown;
      QString fault;
    };
    // The first four rows have one thing wrong each, so the message cannot depend on which fault
    // is checked first.
    const Case cases[] = {
        {"ftp://team.example.org/", "99002", true, "\"ftp://team.example.org/\" is no http:// or https:// URL"},
        {"https://db.example.org/api/telemetry/", "", true, "Reports name the satellite: give its catalog number"},
        {"https://db.example.org/api/telemetry/", "TIRVANE", true, "\"TIRVANE\" is no catalog number (1 to 339999)"},
        {"https://db.example.org/api/telemetry/", "99002", false,
         "Reports name where the station is: set it with File > Station Location... first"},
        {"https://db.example.org/api/telemetry/\n\n  http://team:8080/ ", "99002", true, ""},
        {"", "", false, ""},  // sending nothing needs nothing
    };
    // A new dialog for each row, so no fault text is left from the row before.
    for (const Case& c : cases) {
      SidsDialog dialog(window.get(), {}, std::nullopt, QStringLiteral("DK0ABC"), c.placeKnown);
      dialog.urlEdit().setPlainText(c.urls);
      dialog.noradEdit().setText(c.norad);
      dialog.show();
      pressOk(dialog);
      QCOMPARE(dialog.fault(), c.fault);
      QCOMPARE(dialog.isVisible(), !c.fault.isEmpty());
      // What was typed stays as it was, even when accepted: the fifth row keeps its blank line and
      // the blanks around the second URL.
      QCOMPARE(dialog.urlEdit().toPlainText(), c.urls);
    }
    SidsDialog dialog(window.get(), {}, std::nullopt, QStringLiteral("DK0ABC"), true);
    dialog.urlEdit().setPlainText(QStringLiteral("https://a.example/\n\n  http://b.example:8080/ "));
    dialog.noradEdit().setText(QStringLiteral(" 99002 "));
    // Read without pressing OK: the text is split by lines, the empty line is dropped and the
    // blanks are cut off, which leaves two URLs.
    QCOMPARE(dialog.urls(), (QStringList{QStringLiteral("https://a.example/"), QStringLiteral("http://b.example:8080/")}));
    QCOMPARE(dialog.norad(), std::optional<int>(99002));
  }

  void exportsCarryComputedValuesOnlyWhenAsked() {
    window->orbit().setUp(kBerlin, std::nullopt, kElements.toStdString());
    open(TwoRecords());
    const QString csv = dir->path() + QStringLiteral("/pass.csv");
    const auto firstRow = [&] {
      QFile file(csv);
      if (!file.open(QIODevice::ReadOnly)) return QByteArray();
      return file.readAll().split('\n').value(1).trimmed();
    };
    window->model().writeExport(RunModel::Export::Csv);
    QVERIFY2(firstRow().endsWith(";0.00;0.00;0.00;"), firstRow().constData());
    QAction* computed = window->findChild<QAction*>(QStringLiteral("MenuTlmComputedPositions"));
    QVERIFY(!computed->isChecked());
    computed->trigger();
    QVERIFY(Settings().exportComputed());
    window->model().writeExport(RunModel::Export::Csv);
    QVERIFY2(firstRow().endsWith(";258.77;60.00;100.00;"), firstRow().constData());
  }
};

// Supplies main() with a QApplication. The .moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(OrbitWindowTest)
#include "orbit_window_test.moc"
