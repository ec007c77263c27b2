// The window's part in the mission archive: the "Mission" switch that
// charts the whole mission in the chart's place, a pass opened from it as
// the run, Chart > Back to it, and File > Export Range... (the run's range
// in view, or the archive's, written aside with its progress shown).
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

class QCheckBox;
class QProgressDialog;
class QWidget;

namespace tirvane {

class PlotStack;
class RunModel;
struct Dialogs;

class MissionController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialogs' parent; `missionBox`: the chart group's switch.
  MissionController(RunModel& model, PlotStack& plots, QCheckBox& missionBox, QWidget* window, Dialogs& dialogs);

  // Where the archive is and the station frames are kept under (the
  // program sets them; without a path nothing is kept).
  void setArchive(const std::string& path, const std::string& station);
  // Shows the mission or the run. False when the archive has nothing to
  // show (the status line says why).
  bool show(bool on);
  bool shown() const;
  // The range of the mission in view, in milliseconds.
  std::pair<std::int64_t, std::int64_t> rangeInView() const;

  // A record picked on the mission chart (or the XY window): its pass
  // becomes the run, shown in the panel and charted as a run is.
  void openPass(std::int64_t timeMs);
  // Chart > Back: the shown chart's view before; from a pass opened from
  // the mission, with no view before in it, the mission as it was.
  void goBack();
  // File > Export Range...: the charted channels over the range in view as CSV.
  void exportRange();

 signals:
  // The mission was shown or left (the window shows the run's switches
  // and caption, or the mission's).
  void shownChanged(bool on);
  void passOpened();

 private:
  RunModel& model_;
  PlotStack& plots_;
  QCheckBox& box_;
  QWidget* window_;
  Dialogs& dialogs_;
  bool passFromMission_ = false;  // the run is a pass opened from the mission
  // How far Export Range over the mission got, with its Cancel button.
  QProgressDialog* rangeProgress_ = nullptr;
};

}  // namespace tirvane
