/*
 * Switches the chart's place between the run and the whole mission, opens a picked record's pass
 * as the run, and writes the range in view as CSV. The check box, the stacked plots and
 * passFromMission_ are kept in step by show() and openPass(): opening a pass marks it on the
 * mission and leaves the mission, and going back with no earlier view brings the mission up again.
 * An export over the run goes through the model, one over the mission through the archive, which
 * reports its progress by signals.
 */
#include "ui/mission_controller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

#include "core/run_model.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "export/csv_export.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/plot_stack.h"

namespace tirvane {

MissionController::MissionController(RunModel& model, PlotStack& plots, QCheckBox& missionBox, QWidget* window,
                                     Dialogs& dialogs)
    : QObject(window), model_(model), plots_(plots), box_(missionBox), window_(window), dialogs_(dialogs) {
  // clicked is not emitted by setChecked(), so show() can set the box without being called again.
  connect(&box_, &QCheckBox::clicked, this, [this](bool on) { show(on); });
  connect(&plots_, &PlotStack::passRequested, this, &MissionController::openPass);
  connect(&plots_, &PlotStack::nothingToGoBackTo, this, [this] {
    if (passFromMission_ && !shown()) show(true);
  });
  // Another run: no pass of the mission's any more (openPass marks its own).
  connect(&model_, &RunModel::runStarted, this, [this] {
    passFromMission_ = false;
    plots_.markPass(std::nullopt);
  });
  connect(&model_.missionArchive(), &MissionArchive::grew, &plots_, &PlotStack::refreshMission);
  connect(&model_.alarmBook(), &AlarmBook::limitsChanged, &plots_, &PlotStack::refreshMission);
  connect(&model_.charted(), &ChartedChannels::changed, &plots_, &PlotStack::refreshMission);
  connect(&model_.charted(), &ChartedChannels::channelSelected, &plots_, &PlotStack::refreshMission);
}

void MissionController::setArchive(const std::string& path, const std::string& station) {
  model_.missionArchive().setPath(path);
  model_.missionArchive().setStation(station);
}

bool MissionController::shown() const { return plots_.missionShown() || box_.isChecked(); }

std::pair<std::int64_t, std::int64_t> MissionController::rangeInView() const {
  const MissionChart& mission = plots_.mission(0);
  return {mission.fromMs(), mission.toMs()};
}

// What the plots managed replaces what was asked for: when the archive has nothing to show,
// show(true) gets false back, unchecks the box just clicked and emits shownChanged(false).
bool MissionController::show(bool on) {
  on = plots_.showMission(on);
  box_.setChecked(on);
  if (on) plots_.mission(0).setFocus();
  emit shownChanged(on);
  return on;
}

void MissionController::openPass(std::int64_t timeMs) {
  if (model_.decoding()) return;
  if (model_.live() && !dialogs_.endLive(window_, MainWindow::kEndLiveToOpen)) return;
  if (!model_.openPass(timeMs)) return;
  emit passOpened();
  // Marked on the mission, which keeps its zoom for when it is shown again
  // (the Mission box, or Back from the pass).
  const TelemetryStore& store = model_.session().store();
  // Records count from 1. A run whose first or last record has no time gets no mark. Mark and flag
  // are set after model_.openPass(), because the runStarted handler clears both.
  const std::optional<std::int64_t> first = store.record(1).timeMs, last = store.record(store.recordCount()).timeMs;
  if (first && last) plots_.markPass(std::pair{*first, *last});
  passFromMission_ = true;
  show(false);
}

// With no view left to return to, the plots emit nothingToGoBackTo, and the constructor's handler
// shows the mission if the run was opened from it.
void MissionController::goBack() {
  // The plots share their views: any of them goes back for all.
  plots_.shownCharts().front()->back();
}

void MissionController::exportRange() {
  const bool mission = shown();
  const RunModel::RunLogs& logs = model_.logs();
  if (!mission && logs.currentLocal.empty()) {
    model_.setStatus(QStringLiteral("no input file"));
    return;
  }
  // Filled in only when no chooser is set, so one put there before is kept; nullopt means
  // cancelled.
  if (!dialogs_.rangeFile) {
    dialogs_.rangeFile = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
      const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export the range"),
                                                        suggested, QStringLiteral("CSV (*.csv)"));
      if (path.isEmpty()) return std::nullopt;
      return path;
    };
  }
  // Over the mission: the archive's records in view.
  const QString suggested =
      mission || logs.currentLocal.empty()
          ? QDir(Settings().openFolder()).filePath(QStringLiteral("mission_range.csv"))
          : QFile::decodeName(OutputPathFor(logs.currentLocal, "_range.csv").c_str());
  const std::optional<QString> path = dialogs_.rangeFile(window_, suggested);
  if (!path) return;
  if (!mission) {
    model_.writeRangeFile(LocalPath(*path));
    return;
  }
  // A whole mission takes a while: written aside, the window answering,
  // its progress shown and the export cancellable.
  MissionArchive& archive = model_.missionArchive();
  if (archive.exportingRange()) {
    model_.setStatus(QStringLiteral("An export of the range is running already"));
    return;
  }
  if (!archive.reader()) {
    model_.setStatus(archive.readError());
    return;
  }
  TelemetryQuery query;
  std::tie(query.fromMs, query.toMs) = rangeInView();
  for (const ChannelIndex c : model_.charted().all()) query.channels.push_back(c);
  // With limits loaded, each value's level beside it.
  const Limits* limits = model_.alarmBook().limits();
  // The limits go as a copy, so changing the model's own during the export does not touch these.
  if (!archive.exportRange(LocalPath(*path), std::move(query), model_.decimalMark(), logs.inputs,
                           limits ? std::optional<Limits>(*limits) : std::nullopt))
    return;
  // Made at the first mission export and reused, so its signals are connected once; the window
  // owns it.
  if (!rangeProgress_) {
    rangeProgress_ = new QProgressDialog(QStringLiteral("Writing the range from the archive..."),
                                         QStringLiteral("Cancel"), 0, 100, window_);
    rangeProgress_->setObjectName(QStringLiteral("RangeProgress"));
    rangeProgress_->setWindowTitle(QStringLiteral("Export Range"));
    rangeProgress_->setMinimumDuration(500);
    // Reaching 100 would otherwise reset and hide the dialog by itself; here rangeFinished does
    // both.
    rangeProgress_->setAutoReset(false);
    rangeProgress_->setAutoClose(false);
    connect(rangeProgress_, &QProgressDialog::canceled, &archive, &MissionArchive::cancelRange);
    connect(&archive, &MissionArchive::rangeProgress, rangeProgress_, &QProgressDialog::setValue);
    connect(&archive, &MissionArchive::rangeFinished, rangeProgress_, [this] {
      rangeProgress_->reset();
      rangeProgress_->hide();
    });
  }
  // reset() clears a cancel left from the export before; the value 0 starts the new count.
  rangeProgress_->reset();
  rangeProgress_->setValue(0);
}

}  // namespace tirvane
