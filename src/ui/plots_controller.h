// The window's part in what its plots chart: the layout (kept between
// sessions and in files: File > Save Layout..., Load Layout...), Chart >
// Save As... (every plot in one picture) and Chart > One Channel Against
// Another... (the XY window, following the run or the mission in view).
#pragma once

#include <QObject>
#include <QString>

#include "core/chart_layout.h"

class QWidget;

namespace tirvane {

class MissionController;
class PlotStack;
class RunModel;
class XyWindow;
struct Dialogs;

// The path with the ending of the dialog's type ("PNG (*.png)") where the
// name has none of the three chart endings.
QString WithChosenType(const QString& path, const QString& nameFilter);

class PlotsController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialogs' parent.
  PlotsController(RunModel& model, PlotStack& plots, MissionController& mission, QWidget* window, Dialogs& dialogs);

  // The chart's layout: its plots, their channels and shares, bars or
  // line, the axis, the Mission switch.
  ChartLayout layout() const;
  // Takes a layout: its plots, and the Mission where the archive has one.
  void applyLayout(const ChartLayout& layout);
  // A file that is no layout is named in the status line and changes nothing.
  void saveLayout();
  void loadLayout();
  // Chart > Save As...: the chart as PNG, SVG or PDF with its title.
  void saveChartAs();
  // Chart > One Channel Against Another...: the selected channel up,
  // against the first charted beside it (else the one after it) across.
  void showXy();
  XyWindow* xy() const { return xy_; }

 private:
  void followMissionInXy();

  RunModel& model_;
  PlotStack& plots_;
  MissionController& mission_;
  QWidget* window_;
  Dialogs& dialogs_;
  XyWindow* xy_ = nullptr;  // made when first asked
};

}  // namespace tirvane
