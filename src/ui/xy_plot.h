// Chart > One Channel Against Another...: a channel plotted against
// another for the run's records in view (magnetometer X against Y: the
// field's circle as the satellite turns; battery voltage against current),
// each record a point coloured by its time on a scale beside the plot, the
// shown record ringed; a click on a point shows its record.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <qcustomplot.h>
#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

class RunModel;

class XyWindow : public QDialog {
  Q_OBJECT
 public:
  explicit XyWindow(RunModel& model, QWidget* parent = nullptr);

  // The channels plotted: x across, y up.
  void setChannels(ChannelIndex x, ChannelIndex y);
  // Draws the records in view anew (the view, the run or the record shown changed).
  void refresh();

  struct Point {
    int record;
    double x, y;
  };
  const std::vector<Point>& points() const { return points_; }
  QCustomPlot& plot() const { return *plot_; }
  // The record nearest a place on the plot within a few pixels; 0: none.
  int recordAt(const QPointF& pixel) const;

 private:
  RunModel& model_;
  QComboBox* xBox_;
  QComboBox* yBox_;
  QLabel* heading_;
  QCustomPlot* plot_;
  QCPColorScale* scale_;
  QCPItemEllipse* ring_;
  std::vector<Point> points_;
};

}  // namespace tirvane
