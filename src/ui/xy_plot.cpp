#include "ui/xy_plot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/text_codec.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

// Points coloured by time: the records in view in this many shades.
constexpr int kShades = 12;
constexpr double kNearPixels = 6;

}  // namespace

XyWindow::XyWindow(RunModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("XyWindow"));
  setWindowTitle(QStringLiteral("One Channel Against Another"));
  auto* layout = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout;
  xBox_ = new QComboBox(this);
  xBox_->setObjectName(QStringLiteral("XyChannelX"));
  yBox_ = new QComboBox(this);
  yBox_->setObjectName(QStringLiteral("XyChannelY"));
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    xBox_->addItem(ToQString(ChartChannelCaption(c)), c);
    yBox_->addItem(ToQString(ChartChannelCaption(c)), c);
  }
  choices->addWidget(new QLabel(QStringLiteral("Across"), this));
  choices->addWidget(xBox_, 1);
  choices->addWidget(new QLabel(QStringLiteral("up"), this));
  choices->addWidget(yBox_, 1);
  layout->addLayout(choices);
  heading_ = new QLabel(this);
  heading_->setWordWrap(true);
  layout->addWidget(heading_);
  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("XyPlot"));
  plot_->setBackground(QBrush(style::kBackground));
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    axis->setTickLabelFont(style::BaseFont());
    axis->setLabelFont(style::BaseFont());
  }
  // The time of the points, on a scale beside the plot.
  scale_ = new QCPColorScale(plot_);
  plot_->plotLayout()->addElement(0, 1, scale_);
  scale_->setGradient(QCPColorGradient(QCPColorGradient::gpJet));
  scale_->setLabel(QStringLiteral("record"));
  scale_->axis()->setTickLabelFont(style::BaseFont());
  scale_->axis()->setLabelFont(style::BaseFont());
  ring_ = new QCPItemEllipse(plot_);
  ring_->setPen(QPen(Qt::black, 2));
  ring_->setVisible(false);
  layout->addWidget(plot_, 1);
  connect(xBox_, &QComboBox::currentIndexChanged, this, &XyWindow::refresh);
  connect(yBox_, &QComboBox::currentIndexChanged, this, &XyWindow::refresh);
  connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
    if (const int record = recordAt(event->position())) model_.showRecord(record);
  });
  connect(&model_, &RunModel::shownRecordChanged, this, [this] {
    if (isVisible()) refresh();
  });
  resize(620, 560);
}

void XyWindow::setChannels(ChannelIndex x, ChannelIndex y) {
  const QSignalBlocker quietX(xBox_), quietY(yBox_);
  xBox_->setCurrentIndex(x);
  yBox_->setCurrentIndex(y);
  refresh();
}

void XyWindow::refresh() {
  const auto x = static_cast<ChannelIndex>(xBox_->currentIndex());
  const auto y = static_cast<ChannelIndex>(yBox_->currentIndex());
  const TelemetryStore& store = model_.session().store();
  points_.clear();
  for (const int n : model_.recordsInView()) {
    const TelemetryRecord& r = store.record(n);
    if (HasValue(r, x) && HasValue(r, y)) points_.push_back({n, r.values[static_cast<std::size_t>(x)], r.values[static_cast<std::size_t>(y)]});
  }
  plot_->clearGraphs();
  plot_->xAxis->setLabel(ToQString(ChartChannelCaption(x)));
  plot_->yAxis->setLabel(ToQString(ChartChannelCaption(y)));
  const int first = points_.empty() ? 1 : points_.front().record, last = points_.empty() ? 1 : points_.back().record;
  scale_->setDataRange(QCPRange(first, std::max(last, first + 1)));
  // A graph a shade of time, points only.
  QCPColorGradient gradient = scale_->gradient();
  std::vector<QCPGraph*> shades;
  for (int k = 0; k < kShades; ++k) {
    QCPGraph* graph = plot_->addGraph();
    graph->setLineStyle(QCPGraph::lsNone);
    const double at = first + (last - first) * (k + 0.5) / kShades;
    const QColor colour = QColor::fromRgb(gradient.color(at, scale_->dataRange()));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
    shades.push_back(graph);
  }
  for (const Point& p : points_) {
    const int k = last > first ? std::min(kShades - 1, (p.record - first) * kShades / (last - first + 1)) : 0;
    shades[static_cast<std::size_t>(k)]->addData(p.x, p.y);
  }
  plot_->rescaleAxes();
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    const QCPRange r = axis->range();
    const double pad = std::max(r.size() * 0.05, 0.5);
    axis->setRange(r.lower - pad, r.upper + pad);
  }
  // The shown record ringed, where it is among the points.
  ring_->setVisible(false);
  for (const Point& p : points_)
    if (p.record == model_.shownRecord()) {
      const double dx = plot_->xAxis->range().size() * 0.015, dy = plot_->yAxis->range().size() * 0.015;
      ring_->topLeft->setCoords(p.x - dx, p.y + dy);
      ring_->bottomRight->setCoords(p.x + dx, p.y - dy);
      ring_->setVisible(true);
    }
  heading_->setText(points_.empty()
                        ? QStringLiteral("No record in view has both values.")
                        : QStringLiteral("%1 records in view, %2 to %3, coloured by record")
                              .arg(points_.size())
                              .arg(first)
                              .arg(last));
  plot_->replot();
}

int XyWindow::recordAt(const QPointF& pixel) const {
  int best = 0;
  double bestApart = kNearPixels;
  for (const Point& p : points_) {
    const double apart = std::hypot(plot_->xAxis->coordToPixel(p.x) - pixel.x(), plot_->yAxis->coordToPixel(p.y) - pixel.y());
    if (apart <= bestApart) {
      bestApart = apart;
      best = p.record;
    }
  }
  return best;
}

}  // namespace tirvane
