/*
 * Plots one channel against another as points coloured by record number or time. A choice of
 * channels leads to refresh, which either collects the run's records in view and draws them at
 * once, or asks the reader for the archive's records and returns. In the second case the reader's
 * signal brings the records to takePairs, which fills the same list of points and calls the same
 * draw. Clicks and the ring work from that list, where record 0 marks a point of the mission.
 */
#include "ui/xy_plot.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/text_codec.h"
#include "time/calendar.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

// Points coloured by time: the records in view in this many shades.
constexpr int kShades = 12;
constexpr double kNearPixels = 6;

// "2nd", "11th", "21st", "511th".
QString Ordinal(std::uint64_t n) {
  // The last two digits are tested before the last one, since 11, 12 and 13 take "th" in spite of
  // their ending: 511 gives tens 11 and "511th", while 521 gives tens 21, ones 1 and "521st".
  const std::uint64_t tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return QString::number(n) + QString::fromLatin1(suffix);
}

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
  // Channels are added in index order, so an entry's position in the box is its channel number.
  // setChannels and refresh rely on this and use the position directly; sorting or leaving out
  // entries would plot the wrong channels.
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
  // Connected only after the boxes are filled and the plot exists: adding the first entry changes
  // the current index, and refresh would then run on members not yet set.
  connect(xBox_, &QComboBox::currentIndexChanged, this, &XyWindow::refresh);
  connect(yBox_, &QComboBox::currentIndexChanged, this, &XyWindow::refresh);
  connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
    const Point* point = pointAt(event->position());
    if (!point) return;
    // A point of the run has its record's number and is shown in the model; one of the mission has
    // record 0 and only its time to go by, so the owner is asked for the pass.
    if (point->record > 0) model_.showRecord(point->record);
    else emit passRequested(point->timeMs);
  });
  connect(&reader_, &MissionReader::drawn, this,
          [this](const std::vector<int>&, const MissionDrawing& pairs, const QString& error) { takePairs(pairs, error); });
  // The ring moves with the shown record. Over the mission there is no ring, and a refresh would
  // only read the archive again.
  connect(&model_, &RunModel::shownRecordChanged, this, [this] {
    if (isVisible() && !mission_) refresh();
  });
  resize(620, 560);
}

void XyWindow::setChannels(ChannelIndex x, ChannelIndex y) {
  // With the boxes quiet, changing both channels makes one refresh at the end. Otherwise the first
  // change would draw, or ask the archive for, a pair nobody chose.
  const QSignalBlocker quietX(xBox_), quietY(yBox_);
  xBox_->setCurrentIndex(x);
  yBox_->setCurrentIndex(y);
  refresh();
}

void XyWindow::setMission(std::optional<std::pair<std::int64_t, std::int64_t>> range) {
  // The same range again causes no new reading. A hidden window keeps the new range but does not
  // draw it, so it needs a refresh when it is shown.
  if (range == mission_) return;
  mission_ = range;
  if (isVisible()) refresh();
}

void XyWindow::refresh() {
  const auto x = static_cast<ChannelIndex>(xBox_->currentIndex());
  const auto y = static_cast<ChannelIndex>(yBox_->currentIndex());
  plot_->xAxis->setLabel(ToQString(ChartChannelCaption(x)));
  plot_->yAxis->setLabel(ToQString(ChartChannelCaption(y)));
  if (mission_) {
    // Read aside; the points come with takePairs.
    asked_ = true;
    heading_->setText(QStringLiteral("Reading the archive\u2026"));
    reader_.ask({model_.missionArchive().path(), {x, y}, mission_->first, mission_->second, 0, kMostMissionPoints});
    return;
  }
  const TelemetryStore& store = model_.session().store();
  points_.clear();
  for (const int n : model_.recordsInView()) {
    const TelemetryRecord& r = store.record(n);
    if (HasValue(r, x) && HasValue(r, y)) points_.push_back({n, r.values[static_cast<std::size_t>(x)], r.values[static_cast<std::size_t>(y)]});
  }
  // With no points the range is 1 to 1, which draw accepts; the heading then says that there is
  // nothing to show.
  const int first = points_.empty() ? 1 : points_.front().record, last = points_.empty() ? 1 : points_.back().record;
  draw(first, last, false);
  heading_->setText(points_.empty()
                        ? QStringLiteral("No record in view has both values.")
                        : QStringLiteral("%1 records in view, %2 to %3, coloured by record")
                              .arg(points_.size())
                              .arg(first)
                              .arg(last));
}

void XyWindow::takePairs(const MissionDrawing& pairs, const QString& error) {
  // Stays true while the reader is still busy with a later request, so reading() does not report
  // an end too early.
  asked_ = reader_.reading();
  if (!mission_) return;  // the run's again meanwhile
  const auto x = static_cast<std::size_t>(xBox_->currentIndex());
  const auto y = static_cast<std::size_t>(yBox_->currentIndex());
  points_.clear();
  for (const ArchivedRecord& r : pairs.records)
    if (!std::isnan(r.values[x]) && !std::isnan(r.values[y])) points_.push_back({0, r.values[x], r.values[y], r.timeMs});
  // Times are taken in seconds, as QCustomPlot's date ticker counts them. Front and back serve as
  // the ends of the scale, which counts on the records being in time order.
  const double first = points_.empty() ? 0 : static_cast<double>(points_.front().timeMs) / 1000;
  const double last = points_.empty() ? 1 : static_cast<double>(points_.back().timeMs) / 1000;
  draw(first, last, true);
  const auto time = [](double seconds) {
    return QString::fromStdString(UtcText(seconds * 1000, TimeUnit::Minute, TimeRounding::Down, false));
  };
  if (!error.isEmpty()) heading_->setText(error);
  else if (points_.empty()) heading_->setText(QStringLiteral("No record of the mission in view has both values."));
  else if (pairs.every > 1)
    heading_->setText(QStringLiteral("Every %1 of about %2 records of the mission in view (%3 shown), %4 to %5 UTC, "
                                     "coloured by time")
                          .arg(Ordinal(pairs.every))
                          .arg(pairs.inRange)
                          .arg(points_.size())
                          .arg(time(first), time(last)));
  else
    heading_->setText(QStringLiteral("%1 records of the mission in view, %2 to %3 UTC, coloured by time")
                          .arg(points_.size())
                          .arg(time(first), time(last)));
}

// The points as graphs of a shade each, by their key (record or time)
// between the first and the last.
void XyWindow::draw(double first, double last, bool times) {
  plot_->clearGraphs();
  // The scale needs a range wider than nothing: a single record 7 gives 7 to 8.
  scale_->setDataRange(QCPRange(first, std::max(last, first + 1)));
  scale_->setLabel(times ? QStringLiteral("time (UTC)") : QStringLiteral("record"));
  if (times) {
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setTimeZone(QTimeZone::utc());
    // Beyond three days the hour is dropped from the labels and the year is added.
    ticker->setDateTimeFormat(last - first > 3 * 86400 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd HH:mm"));
    scale_->axis()->setTicker(ticker);
  } else {
    scale_->axis()->setTicker(QSharedPointer<QCPAxisTicker>::create());
  }
  QCPColorGradient gradient = scale_->gradient();
  std::vector<QCPGraph*> shades;
  for (int k = 0; k < kShades; ++k) {
    QCPGraph* graph = plot_->addGraph();
    graph->setLineStyle(QCPGraph::lsNone);
    // Each shade takes the colour at the middle of its stretch: from record 1 to 25 the first of
    // 12 shades is coloured as record 2 and the last as record 24.
    const double at = first + (last - first) * (k + 0.5) / kShades;
    const QColor colour = QColor::fromRgb(gradient.color(at, scale_->dataRange()));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
    shades.push_back(graph);
  }
  for (const Point& p : points_) {
    const double key = times ? static_cast<double>(p.timeMs) / 1000 : p.record;
    // Records are counted with both ends, hence the 1 added: of 1 to 24, records 1 and 2 fall in
    // shade 0 and record 24 gives 11.5, shade 11. Times have no such addition, so the last one
    // comes to exactly 12 and the clamp brings it back to 11. When first and last are equal, shade
    // 0 is used and nothing is divided by zero.
    const int k = last > first ? std::clamp(static_cast<int>((key - first) * kShades / (last - first + (times ? 0 : 1))), 0, kShades - 1) : 0;
    shades[static_cast<std::size_t>(k)]->addData(p.x, p.y);
  }
  plot_->rescaleAxes();
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
    const QCPRange r = axis->range();
    // Points get 5% of room on each side, so 20 to 40 becomes 19 to 41. The least of 0.5 keeps a
    // channel with one constant value from having an axis of no width.
    const double pad = std::max(r.size() * 0.05, 0.5);
    axis->setRange(r.lower - pad, r.upper + pad);
  }
  // The shown record ringed, where it is among the points.
  ring_->setVisible(false);
  for (const Point& p : points_)
    if (!times && p.record == model_.shownRecord()) {
      // The ring is sized as 1.5% of each axis to either side, so it has to come after the ranges
      // are final. Its corners are in plot coordinates, where up is the larger y.
      const double dx = plot_->xAxis->range().size() * 0.015, dy = plot_->yAxis->range().size() * 0.015;
      ring_->topLeft->setCoords(p.x - dx, p.y + dy);
      ring_->bottomRight->setCoords(p.x + dx, p.y - dy);
      ring_->setVisible(true);
    }
  plot_->replot();
}

const XyWindow::Point* XyWindow::pointAt(const QPointF& pixel) const {
  const Point* best = nullptr;
  double bestApart = kNearPixels;
  for (const Point& p : points_) {
    // Distance is measured in pixels, as the two axes have different units: 3 across and 4 up is
    // 5, within the 6 allowed. The pointer returned points into points_ and is good only until the
    // next refresh or answer from the archive.
    const double apart = std::hypot(plot_->xAxis->coordToPixel(p.x) - pixel.x(), plot_->yAxis->coordToPixel(p.y) - pixel.y());
    if (apart <= bestApart) {
      bestApart = apart;
      best = &p;
    }
  }
  return best;
}

int XyWindow::recordAt(const QPointF& pixel) const {
  const Point* point = pointAt(pixel);
  // Over the mission this is 0 even where a point is hit, since those points have no record
  // number; pointAt tells the two apart.
  return point ? point->record : 0;
}

}  // namespace tirvane
