// A pass on the sky, as a station's operator follows it: a polar plot with
// north up and east to the right, the horizon on the rim and the zenith at
// the centre; the computed track of the pass as a line, the azimuth and
// elevation the station logged as dots (a rotator's error is the distance
// between them), and the shown record ringed.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <optional>
#include <vector>

namespace tirvane {

class RunModel;

struct SkyPoint {
  double timeMs = 0;
  double azimuthDeg = 0, elevationDeg = 0;
};

class SkyPlot : public QWidget {
  Q_OBJECT
 public:
  explicit SkyPlot(QWidget* parent = nullptr);

  void show(std::vector<SkyPoint> computed, std::vector<SkyPoint> logged, std::optional<SkyPoint> marked);
  const std::vector<SkyPoint>& computed() const { return computed_; }
  const std::vector<SkyPoint>& logged() const { return logged_; }
  const std::optional<SkyPoint>& marked() const { return marked_; }

  // Where a direction stands in a square: the zenith at its centre, the
  // horizon on its rim, north at the top, east at the right.
  static QPointF place(const QRectF& square, double azimuthDeg, double elevationDeg);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override { return {420, 420}; }

 private:
  QRectF square() const;
  std::vector<SkyPoint> computed_, logged_;
  std::optional<SkyPoint> marked_;
};

// "2014-11-17 10:23:45": a time on the sky plot's heading (UTC).
QString SkyTimeText(double ms);

// The run's records in view on the sky: their computed track where the
// station's place and young enough element sets give one, what they
// logged, the shown record, and a heading saying what that is.
struct SkyOfRun {
  std::vector<SkyPoint> computed, logged;
  std::optional<SkyPoint> marked;
  QString heading;
};
SkyOfRun SkyOfRecordsInView(const RunModel& model);

// The sky plot in a window of its own, with a line saying what it shows.
class SkyWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SkyWindow(QWidget* parent = nullptr);
  SkyPlot& plot() const { return *plot_; }
  void setHeading(const QString& text) { heading_->setText(text); }
  QString heading() const { return heading_->text(); }

 private:
  QLabel* heading_;
  SkyPlot* plot_;
};

}  // namespace tirvane
