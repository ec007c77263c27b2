// The window's part in where the satellite is: loading element sets and
// setting the station's place, the computed export check, the chart of the
// pointing error, the next pass in the bottom row and the Passes window.
#include <QDateTime>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

#include "core/settings.h"
#include "ui/main_window.h"
#include "ui/passes_window.h"
#include "ui/record_view.h"
#include "ui/window_style.h"

namespace tirvane {
// Menu items made here lead to methods that ask the user through function members, pass the answer
// to the model and report in the status line. Changes to the orbit come back through the model's
// orbitChanged signal, which repaints the next pass, the record, an open Passes window and the
// pointing error chart. The present time is read through clock_, so these views share one source
// of time. addOrbitFileItems() sets clock_, the askers and the ticker, and so must run before
// setUpOrbit(), which ends in showNextPass() and uses both clock and ticker.
void MainWindow::addOrbitFileItems(QMenu* file) {
  clock_ = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
  file->addAction(QStringLiteral("Load &Elements..."), this, &MainWindow::loadElements)
      ->setObjectName(QStringLiteral("MenuFileLoadElements"));
  file->addAction(QStringLiteral("Station &Location..."), this, &MainWindow::askStationLocation)
      ->setObjectName(QStringLiteral("MenuFileStationLocation"));
  file->addAction(QStringLiteral("Pa&sses..."), this, &MainWindow::showPasses)
      ->setObjectName(QStringLiteral("MenuFilePasses"));
  file->addAction(QStringLiteral("S&iDS Servers..."), this, &MainWindow::askSidsServers)
      ->setObjectName(QStringLiteral("MenuFileSidsServers"));
  // nullopt means cancelled, while an empty list is a real answer: askSidsServers() takes it as a
  // wish to stop sending. Blank lines are dropped and the rest trimmed, so a trailing newline adds
  // no server.
  sidsAsker_ = [](QWidget* parent, const QStringList& now) -> std::optional<QStringList> {
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(
        parent, QStringLiteral("SiDS Servers"),
        QStringLiteral("Live sessions send every frame of the satellite they hear to these servers,\n"
                       "a URL a line (https://db.satnogs.org/api/telemetry/, a team's server):"),
        now.join(QLatin1Char('\n')), &ok);
    if (!ok) return std::nullopt;
    QStringList urls;
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) urls << line.trimmed();
    return urls;
  };
  elementFileChooser_ = [](QWidget* parent) -> std::optional<QString> {
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Load Elements"), Settings().openFolder(),
        QStringLiteral("Element sets (*.tle *.txt *.3le *.2le);;All files (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  // An empty text confirmed with OK is passed on as an answer, unlike an empty path in the file
  // chooser above, which counts as cancelling.
  locationAsker_ = [](QWidget* parent, const QString& now) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, QStringLiteral("Station Location"),
        QStringLiteral("Where the station is: LAT,LON[,ALT_M] in degrees (north and east\n"
                       "positive) and metres, or a Maidenhead locator (JO62qm):"),
        QLineEdit::Normal, now, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  // The bottom row's next pass, told afresh every half minute.
  nextPassTicker_ = new QTimer(this);
  // Set up but not started: showNextPass() starts it once there is a pass to tell and stops it
  // when there is none.
  nextPassTicker_->setInterval(30'000);
  connect(nextPassTicker_, &QTimer::timeout, this, &MainWindow::showNextPass);
  // A hidden Passes window is skipped because showPasses() refreshes it before showing it again.
  // The chart is redrawn just when it depends on computed values, and keeps the user's zoom.
  connect(model_.get(), &RunModel::orbitChanged, this, [this] {
    showNextPass();
    recordView_->showModelRecord();  // computed values, or no longer
    if (passesWindow_ && passesWindow_->isVisible()) passesWindow_->refresh(clock_());
    if (model_->chartsPointingError()) drawChart(true);
  });
}

void MainWindow::addOrbitExportItem(QMenu* exports) {
  QAction* computed = exports->addAction(QStringLiteral("Com&puted Positions"));
  computed->setObjectName(QStringLiteral("MenuTlmComputedPositions"));
  computed->setCheckable(true);
  computed->setChecked(Settings().exportComputed());
  computed->setToolTip(
      QStringLiteral("The files carry computed azimuth, elevation and illumination where the log has none"));
  // Handed over directly because toggled is connected further down, after setChecked(). That order
  // also keeps restoring the stored choice from writing it back to the settings.
  model_->setExportComputed(computed->isChecked());
  connect(computed, &QAction::toggled, this, [this](bool on) {
    model_->setExportComputed(on);
    Settings().setExportComputed(on);
  });
}

void MainWindow::addOrbitChartItem(QMenu* chart) {
  pointingErrorAction_ = chart->addAction(QStringLiteral("&Logged minus Computed"));
  pointingErrorAction_->setObjectName(QStringLiteral("MenuChartLoggedMinusComputed"));
  pointingErrorAction_->setCheckable(true);
  pointingErrorAction_->setToolTip(
      QStringLiteral("The logged azimuth and elevation minus the computed ones: the station's pointing or "
                     "clock error"));
  // Goes straight to the model and is not stored, so unlike the export item above, this one is not
  // restored from the settings here.
  connect(pointingErrorAction_, &QAction::toggled, model_.get(), &RunModel::setChartsPointingError);
}

// An empty location leaves the model's own in place. A named element file is used instead of the
// kept elements, and if it fails to load, the problem goes to the status and the kept ones are not
// tried.
void MainWindow::setUpOrbit(const QString& location, std::optional<int> norad, const std::string& elementFile) {
  model_->setNorad(norad);
  if (!location.isEmpty()) model_->setLocationText(location);
  if (!elementFile.empty()) {
    if (const QString problem = model_->loadElementFile(elementFile); !problem.isEmpty())
      model_->setStatus(problem);
  } else {
    model_->loadKeptElements();
  }
  showNextPass();
}

void MainWindow::loadElements() {
  const auto path = elementFileChooser_(this);
  if (!path) return;
  const QString problem = model_->loadElementFile(LocalPath(*path));
  // A failure replaces the status. After a success the model's own status is kept, with the hint
  // appended when there is no location yet.
  if (!problem.isEmpty()) model_->setStatus(problem);
  else if (!model_->location())
    model_->setStatus(model_->status() + QStringLiteral("; File > Station Location... sets where the station is"));
}

void MainWindow::askStationLocation() {
  const auto text = locationAsker_(this, model_->locationText());
  if (!text) return;
  // If the model turns the text down, neither the settings nor the status are touched here. On
  // success the model's own text of the location is stored, not the raw input.
  if (model_->setLocationText(*text)) {
    Settings().setStationLocation(model_->locationText());
    model_->setStatus(model_->locationText().isEmpty()
                          ? QStringLiteral("No station location")
                          : QStringLiteral("Station location: %1").arg(model_->locationText()));
  }
}

void MainWindow::showPasses() {
  // Made on first use and then reused; as a child of the main window it is deleted with it.
  if (!passesWindow_) passesWindow_ = new PassesWindow(*model_, this);
  passesWindow_->refresh(clock_());
  passesWindow_->show();
  passesWindow_->raise();
  passesWindow_->activateWindow();
}

// The text of the last showNextPass(), not worked out anew, so it can lag by up to the ticker's 30
// seconds.
QString MainWindow::nextPassText() const { return nextPassFull_; }

void MainWindow::showNextPass() {
  const QString text = model_->nextPassText(clock_());
  nextPassFull_ = text;
  // Without a track the tip is left as it was. With one, it names the epoch of the element set
  // that setFor() picks for the present moment, so the user can judge how old the elements are.
  if (const Track* track = model_->track()) {
    const ElementSet& set = track->setFor(clock_());
    // The three texts go into a single arg() call, which fills the places in one pass, so a
    // percent sign inside one of them is not taken for a place marker.
    nextPass_->setToolTip(QStringLiteral("%1\nFrom the element set of %2 for %3; File > Passes... lists the coming days")
                              .arg(text,
                                   QDateTime::fromMSecsSinceEpoch(set.epochMs(), QTimeZone::utc())
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm UTC")),
                                   model_->locationText()));
  }
  const bool shown = !text.isEmpty();
  nextPass_->setVisible(shown);
  layoutBottomRow();
  // Starting a running timer would begin its 30 seconds again, so frequent orbit changes could
  // keep putting off the tick. Once stopped, it takes another call, such as the one from
  // orbitChanged, to start it.
  if (shown && !nextPassTicker_->isActive()) nextPassTicker_->start();
  if (!shown) nextPassTicker_->stop();
}

void MainWindow::setSidsServers(const QStringList& urls) {
  // Kept before the checks below, so the dialog still offers these URLs when sending cannot start.
  sidsServers_ = urls;
  std::vector<std::string> list;
  for (const QString& url : urls) list.push_back(url.toStdString());
  if (list.empty()) {
    model_->setSidsForwarding({}, sidsQueues_, {});
    return;
  }
  // The reports name the station's place and the satellite: without them
  // nothing is sent, and the status says why.
  if (!model_->location() || !model_->norad()) {
    model_->setSidsForwarding({}, sidsQueues_, {});
    // The location is named first: if both are missing, the user hears of the satellite's number
    // after setting the place and trying again.
    model_->setStatus(!model_->location()
                          ? QStringLiteral("Not sending to SiDS servers: File > Station Location... sets where the station is")
                          : QStringLiteral("Not sending to SiDS servers: the satellite's number is not known (NORAD= in conf.ini)"));
    return;
  }
  SidsStation station;
  // The early return above guarantees that number and location hold values, which makes these
  // dereferences valid.
  station.norad = *model_->norad();
  station.name = model_->station();
  station.longitude = model_->location()->longitudeDeg;
  station.latitude = model_->location()->latitudeDeg;
  model_->setSidsForwarding(list, sidsQueues_, station);
}

void MainWindow::askSidsServers() {
  const auto urls = sidsAsker_(this, sidsServers_);
  if (!urls) return;
  for (const QString& url : *urls) {
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
      model_->setStatus(QStringLiteral("SiDS servers: \"%1\" is no http:// or https:// URL").arg(url));
      return;
    }
  }
  Settings().setSidsServers(*urls);
  setSidsServers(*urls);
  // With URLs given but no forwarder, setSidsServers() has already put the reason in the status,
  // and this message must not cover it.
  if (model_->sidsForwarder() || urls->isEmpty())
    model_->setStatus(urls->isEmpty() ? QStringLiteral("Not sending to SiDS servers")
                                      : QStringLiteral("Live sessions send what they hear to %1 SiDS server%2")
                                            .arg(urls->size())
                                            .arg(urls->size() == 1 ? "" : "s"));
}

}  // namespace tirvane
