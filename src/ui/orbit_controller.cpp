/*
 * Brings element sets and the station's place into the model's OrbitState and shows what follows
 * from them: the next pass, the list of passes and the sky plot. Sets come from a file or from the
 * archive and go through PickSatellite before the state takes them. The state's changed signal
 * then leads to orbitChanged(), which refreshes the label and an open passes window, so the
 * loaders need not do it. setUp() needs the archive's path set beforehand if kept sets are to be
 * found. Problems travel as text, where empty means success, and end in the status line.
 */
#include "ui/orbit_controller.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "archive/archive_elements.h"
#include "core/run_model.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "orbit/satellite.h"
#include "time/calendar.h"
#include "ui/passes_window.h"
#include "ui/settings_dialogs.h"
#include "ui/sky_plot.h"

namespace tirvane {

OrbitController::OrbitController(RunModel& model, QWidget* window, QLabel* nextPass, Dialogs& dialogs)
    : QObject(window),
      model_(model),
      window_(window),
      nextPass_(nextPass),
      nextPassTicker_(new QTimer(this)),
      dialogs_(dialogs) {
  // Now in milliseconds since 1970, as a double like the pass times it is compared with.
  clock_ = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
  dialogs_.elementFile = [](QWidget* parent) -> std::optional<QString> {
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Load Elements"), Settings().openFolder(),
        QStringLiteral("Element sets (*.tle *.txt *.3le *.2le);;All files (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  // Cancelling gives nullopt, while an accepted empty text is a value of its own:
  // askStationLocation() takes it as no location.
  dialogs_.place = [](QWidget* parent, const QString& now) -> std::optional<QString> {
    PlaceDialog dialog(parent, now);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.place();
  };
  // The bottom row's next pass, told afresh every half minute.
  nextPassTicker_->setInterval(30'000);
  connect(nextPassTicker_, &QTimer::timeout, this, &OrbitController::showNextPass);
  connect(&model_.orbit(), &OrbitState::changed, this, &OrbitController::orbitChanged);
}

void OrbitController::addFileItems(QMenu* file) {
  file->addAction(QStringLiteral("Load &Elements..."), this, &OrbitController::loadElements)
      ->setObjectName(QStringLiteral("MenuFileLoadElements"));
  file->addAction(QStringLiteral("Station &Location..."), this, &OrbitController::askStationLocation)
      ->setObjectName(QStringLiteral("MenuFileStationLocation"));
  file->addAction(QStringLiteral("Pa&sses..."), this, &OrbitController::showPasses)
      ->setObjectName(QStringLiteral("MenuFilePasses"));
}

void OrbitController::addExportItem(QMenu* exports) {
  QAction* computed = exports->addAction(QStringLiteral("Com&puted Positions"));
  computed->setObjectName(QStringLiteral("MenuTlmComputedPositions"));
  computed->setCheckable(true);
  // The kept setting is restored before toggled is connected, so restoring does not write it back.
  // For the same reason the model gets its value by hand below.
  computed->setChecked(Settings().exportComputed());
  computed->setToolTip(
      QStringLiteral("The files carry computed azimuth, elevation and illumination where the log has none"));
  model_.exportSettings().computed = computed->isChecked();
  connect(computed, &QAction::toggled, this, [this](bool on) {
    model_.exportSettings().computed = on;
    Settings().setExportComputed(on);
  });
}

void OrbitController::addChartItem(QMenu* chart) {
  chart->addAction(QStringLiteral("S&ky Plot..."), this, &OrbitController::showSkyOfRun)
      ->setObjectName(QStringLiteral("MenuChartSkyPlot"));
  pointingErrorAction_ = chart->addAction(QStringLiteral("&Logged minus Computed"));
  pointingErrorAction_->setObjectName(QStringLiteral("MenuChartLoggedMinusComputed"));
  pointingErrorAction_->setCheckable(true);
  pointingErrorAction_->setToolTip(
      QStringLiteral("The logged azimuth and elevation minus the computed ones: the station's pointing or "
                     "clock error"));
  connect(pointingErrorAction_, &QAction::toggled, this, [this](bool on) {
    // The chart's setting changes first and stays on even when there is nothing to compare; the
    // checks below only choose a status message.
    model_.charted().setPointingError(on);
    if (!on) return;
    // Said where there is nothing to compare, in place of an empty axis.
    if (!model_.orbit().track()) {
      model_.setStatus(QStringLiteral("Logged minus Computed needs the station's place and element sets "
                                      "(File > Station Location..., File > Load Elements...)"));
      return;
    }
    const TelemetryStore& store = model_.session().store();
    bool logged = false;
    // Stops at the first record with either angle, so only a run that logged neither is walked to
    // its end.
    for (int n = 1; n <= store.recordCount() && !logged; ++n)
      logged = HasValue(store.record(n), channel::kAzimuth) || HasValue(store.record(n), channel::kElevation);
    if (!logged)
      model_.setStatus(QStringLiteral("Logged minus Computed: the run has no logged azimuth or elevation to compare"));
  });
}

// The catalogue number goes first, because both ways of loading pick the satellite by it. A given
// file takes the place of the kept sets: if it fails, they are not read instead. The label is
// brought up to date at the end whether or not anything was loaded.
void OrbitController::setUp(const QString& location, std::optional<int> norad, const std::string& elementFile) {
  model_.orbit().setNorad(norad);
  if (!location.isEmpty()) setLocation(location);
  if (!elementFile.empty()) {
    if (const QString problem = loadElementFile(elementFile); !problem.isEmpty()) model_.setStatus(problem);
  } else {
    loadKeptElements();
  }
  showNextPass();
}

// The place is not written to the settings here, so one given through setUp() is not kept;
// askStationLocation() keeps what the user enters.
bool OrbitController::setLocation(const QString& text) {
  const std::string error = model_.orbit().setLocationText(text);
  if (!error.empty()) model_.setStatus(QStringLiteral("Station location: %1").arg(QString::fromStdString(error)));
  return error.empty();
}

QString OrbitController::loadElementFile(const std::string& path) {
  const QString name = QFile::decodeName(path.c_str());
  struct stat st {};
  // A directory, pipe or device is turned away before it is opened, as reading a pipe could wait
  // without end.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return name + QStringLiteral(": no such element file");
  // 64 << 20 is 67,108,864 bytes; a file of exactly that size still passes. The bound matters
  // because the whole file is read into memory.
  if (st.st_size > (64 << 20)) return name + QStringLiteral(": too large for an element file");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const ElementsRead read = ReadElementSets(text.str());
  if (read.error) return name + QStringLiteral(": ") + QString::fromStdString(read.error->text());
  OrbitState& orbit = model_.orbit();
  const SatellitePick pick = PickSatellite(read.sets, orbit.norad(), name.toStdString());
  if (!pick.error.empty()) return QString::fromStdString(pick.error);
  // Kept aside; the status line says so once the archive has them.
  QString kept;
  // Without a writer the sets serve this session only, and the message ends at "loaded". Up to
  // here nothing has been changed, so a file that failed a check leaves the sets in use as they
  // were.
  if (ArchiveWriter* w = model_.missionArchive().writer()) {
    w->keepElementSets(pick.sets);
    kept = RunModel::kKeepingElements;
  }
  orbit.addSets(pick.sets);
  const ElementSet& newest = pick.sets.back();
  model_.setStatus(QStringLiteral("%1 element set%2 of %3 loaded%4")
                       .arg(pick.sets.size())
                       .arg(pick.sets.size() == 1 ? "" : "s")
                       .arg(newest.name.empty() ? QString::number(newest.catalogNumber)
                                                : QString::fromStdString(newest.name))
                       .arg(kept));
  return {};
}

void OrbitController::loadKeptElements() {
  const MissionArchive& archive = model_.missionArchive();
  // The path and the archive's presence are checked before a reader is asked for, so a start
  // without an archive passes quietly. A failed pick is not reported either.
  if (archive.path().empty() || !ArchiveIsThere(archive.path())) return;
  Archive* reader = model_.missionArchive().reader();
  if (!reader) return;
  try {
    const SatellitePick pick = PickSatellite(KeptElementSets(*reader), model_.orbit().norad(), "the archive");
    if (pick.error.empty()) model_.orbit().setSets(pick.sets);
  } catch (const ArchiveError&) {
    // An archive that cannot be read now leaves the window without sets.
  }
}

void OrbitController::loadElements() {
  const auto path = dialogs_.elementFile(window_);
  if (!path) return;
  const QString problem = loadElementFile(LocalPath(*path));
  if (!problem.isEmpty()) model_.setStatus(problem);
  else if (!model_.orbit().location())
    model_.setStatus(model_.status() + QStringLiteral("; File > Station Location... sets where the station is"));
}

void OrbitController::askStationLocation() {
  const auto text = dialogs_.place(window_, model_.orbit().locationText());
  if (!text) return;
  if (setLocation(*text)) {
    // What is kept and shown is the state's own text of the place, read back after it was
    // accepted, not the text as typed.
    const QString place = model_.orbit().locationText();
    Settings().setStationLocation(place);
    model_.setStatus(place.isEmpty() ? QStringLiteral("No station location")
                                     : QStringLiteral("Station location: %1").arg(place));
  }
}

void OrbitController::showPasses() {
  if (!passesWindow_) {
    passesWindow_ = new PassesWindow(model_, window_);
    connect(passesWindow_, &PassesWindow::passChosen, this, &OrbitController::showSkyOfPass);
  }
  // Refreshed on each call, since orbitChanged() passes over a hidden window and its list may be
  // old.
  passesWindow_->refresh(clock_());
  passesWindow_->show();
  passesWindow_->raise();
  passesWindow_->activateWindow();
}

// One window serves both the run and a chosen pass; the later call replaces the plot and heading
// of the earlier.
SkyWindow& OrbitController::sky() {
  if (!skyWindow_) skyWindow_ = new SkyWindow(window_);
  skyWindow_->show();
  skyWindow_->raise();
  return *skyWindow_;
}

void OrbitController::showSkyOfRun() {
  const SkyOfRun run = SkyOfRecordsInView(model_);
  SkyWindow& window = sky();
  window.plot().show(run.computed, run.logged, run.marked);
  window.setHeading(run.heading);
}

void OrbitController::showSkyOfPass(const Pass& pass) {
  const Track* track = model_.orbit().track();
  if (!track) return;
  std::vector<SkyPoint> computed;
  // Every ten seconds from its rise, and at its set.
  std::vector<double> times;
  // The strict comparison keeps the set from being listed twice: a pass of 600 s gives 60 times
  // from 0 to 590 s plus the set at 600, one of 605 s gives 61 plus the set at 605.
  for (double t = pass.aosMs; t < pass.losMs; t += 10'000) times.push_back(t);
  times.push_back(pass.losMs);
  for (const double t : times) {
    Sighting seen;
    // A time at which the orbit cannot be computed is left out, and the points around it stay.
    if (track->at(t, seen) == Sgp4Fault::None) computed.push_back({t, seen.look.azimuthDeg, seen.look.elevationDeg});
  }
  SkyWindow& window = sky();
  window.plot().show(std::move(computed), {}, std::nullopt);
  window.setHeading(QStringLiteral("The pass of %1 to %2 UTC over %3, up to %4\u00B0")
                        .arg(SkyTimeText(pass.aosMs), SkyTimeText(pass.losMs), model_.orbit().locationText())
                        .arg(pass.maxElevationDeg, 0, 'f', 1));
}

void OrbitController::orbitChanged() {
  showNextPass();
  if (passesWindow_ && passesWindow_->isVisible()) passesWindow_->refresh(clock_());
}

// Only the tooltip and visibility are set on the label here; the text goes to nextPassFull_, and
// nextPassChanged tells of it.
void OrbitController::showNextPass() {
  const QString text = model_.orbit().nextPassText(clock_());
  nextPassFull_ = text;
  if (const Track* track = model_.orbit().track()) {
    // The set in use at this moment, its epoch cut to the minute: 12:34:56 reads 12:34.
    const ElementSet& set = track->setFor(clock_());
    nextPass_->setToolTip(QStringLiteral("%1\nFrom the element set of %2 for %3; File > Passes... lists the coming days")
                              .arg(text,
                                   QString::fromStdString(UtcText(static_cast<double>(set.epochMs()),
                                                                  TimeUnit::Minute, TimeRounding::Down)),
                                   model_.orbit().locationText()));
  }
  const bool shown = !text.isEmpty();
  nextPass_->setVisible(shown);
  emit nextPassChanged();
  // Starting a running timer would begin its half minute again, so each change of the orbit would
  // put off the next tick. With no pass to tell the timer rests until orbitChanged() or setUp()
  // calls again.
  if (shown && !nextPassTicker_->isActive()) nextPassTicker_->start();
  if (!shown) nextPassTicker_->stop();
}

}  // namespace tirvane
