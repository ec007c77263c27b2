// Chart > One Channel Against Another...: a channel plotted against
// another for the run's records in view (magnetometer X against Y: the
// field's circle as the satellite turns; battery voltage against current),
// each record a point coloured by its time on a scale beside the plot, the
// shown record ringed; a click on a point shows its record. Over the
// mission, the archive's records in view, read aside, every one or where
// they are many a thinned set, the heading saying which; a click on a
// point opens its pass.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <qcustomplot.h>
#include <optional>
#include <vector>

#include "core/mission_reader.h"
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
  // The archive's records between two times (ms) in place of the run's,
  // or the run's again (nullopt).
  void setMission(std::optional<std::pair<std::int64_t, std::int64_t>> range);
  // The most points read of the archive: beyond, every n-th record.
  static constexpr std::uint64_t kMostMissionPoints = 20000;
  // Whether a reading of the archive has not come yet.
  bool reading() const { return reader_.reading() || asked_; }
  QString heading() const { return heading_->text(); }

  struct Point {
    int record;  // of the run; 0 over the mission
    double x, y;
    std::int64_t timeMs = 0;  // over the mission
  };
  const std::vector<Point>& points() const { return points_; }
  QCustomPlot& plot() const { return *plot_; }
  // The record nearest a place on the plot within a few pixels; 0: none.
  int recordAt(const QPointF& pixel) const;
  // The point nearest a place on the plot within a few pixels.
  const Point* pointAt(const QPointF& pixel) const;

 signals:
  // A point of the mission was clicked: its pass is wanted.
  void passRequested(std::int64_t timeMs);

 private:
  void draw(double firstKey, double lastKey, bool times);
  void takePairs(const MissionDrawing& pairs, const QString& error);

  RunModel& model_;
  std::optional<std::pair<std::int64_t, std::int64_t>> mission_;
  MissionReader reader_;
  bool asked_ = false;
  QComboBox* xBox_;
  QComboBox* yBox_;
  QLabel* heading_;
  QCustomPlot* plot_;
  QCPColorScale* scale_;
  QCPItemEllipse* ring_;
  std::vector<Point> points_;
};

}  // namespace tirvane
