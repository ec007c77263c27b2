#include "channel_chart.h"

#include <QKeyEvent>
#include <QToolTip>
#include <algorithm>

#include "text_codec.h"
#include "value_text.h"
#include "window_style.h"

namespace tirvane {

ChannelChart::ChannelChart(char decimalMark, QWidget* parent)
    : QCustomPlot(parent), ticker_(new QCPAxisTickerText), decimalMark_(decimalMark) {
  setObjectName(QStringLiteral("MSChart1"));
  setToolTip(QStringLiteral("graphical value"));
  setBackground(QBrush(style::kBackground));
  setNotAntialiasedElements(QCP::aeAll);
  setPlottingHint(QCP::phFastPolylines, true);

  // 10,000 bars draw in milliseconds only without antialiasing and outline.
  bars_ = new QCPBars(xAxis, yAxis);
  bars_->setAntialiased(false);
  bars_->setAntialiasedFill(false);
  bars_->setPen(Qt::NoPen);
  bars_->setBrush(QColor(40, 90, 170));
  bars_->setWidth(1);
  bars_->setWidthType(QCPBars::wtPlotCoords);
  line_ = addGraph(xAxis, yAxis);
  line_->setPen(QPen(QColor(40, 90, 170), 1));
  line_->setAntialiased(false);
  marker_ = new QCPItemStraightLine(this);
  marker_->setPen(QPen(QColor(230, 120, 0), 1));
  marker_->setSelectable(false);
  marker_->setVisible(false);

  xAxis->setTicker(ticker_);
  xAxis->setTickLabelRotation(90);
  xAxis->setSubTicks(false);
  xAxis->grid()->setVisible(false);
  const QFont font = style::BaseFont();
  xAxis->setTickLabelFont(font);
  yAxis->setTickLabelFont(font);

  // Room on the right for the bar/line check box over the chart's corner.
  axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
  axisRect()->setMargins(QMargins(0, 0, 36, 0));

  // Wheel zooms and dragging pans the records; the values follow the fill.
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);

  connect(this, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
    // A click, not the end of a drag.
    if (event->button() != Qt::LeftButton) return;
    if ((event->position() - pressedAt_).manhattanLength() > 3) return;
    if (const int record = recordAt(event->position()); record > 0) emit recordClicked(record);
  });
  connect(this, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
    pressedAt_ = event->position();
  });
  connect(this, &QCustomPlot::mouseDoubleClick, this, [this] { showAllRecords(); });
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &ChannelChart::followRange);
  yAxis->setLabelFont(style::BaseFont());
  setFocusPolicy(Qt::ClickFocus);
}

void ChannelChart::showAllRecords() {
  xAxis->setRange(0.5, std::max(1, pointCount_) + 0.5);
  replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Home) {
    showAllRecords();
    event->accept();
    return;
  }
  QCustomPlot::keyPressEvent(event);
}

// The fewest records a zoom shows.
constexpr double kFewestRecords = 5;

void ChannelChart::followRange(const QCPRange& wanted) {
  if (adjusting_) return;
  const double all = std::max(1, pointCount_);
  QCPRange range = wanted;
  const double size = std::clamp(range.size(), std::min(kFewestRecords, all), all);
  if (range.lower < 0.5) range.lower = 0.5;
  range.upper = range.lower + size;
  if (range.upper > all + 0.5) {
    range.upper = all + 0.5;
    range.lower = range.upper - size;
  }
  adjusting_ = true;
  xAxis->setRange(range);
  adjusting_ = false;
  labelRange(range);
  fitValueAxis(range);
}

// Labels for the range in view: as many as fit side by side (they stand
// turned by 90 degrees, one line high), on multiples of their spacing so
// that panning does not make them jump; the whole run keeps its rule of
// about 40 labels.
void ChannelChart::labelRange(const QCPRange& range) {
  ticker_->clear();
  if (pointCount_ == 0) return;
  const bool whole = range.lower <= 0.5 && range.upper >= pointCount_ + 0.5;
  const double perRecord = axisRect()->width() / std::max(1.0, range.size());
  const int fitting = static_cast<int>(
      std::ceil((QFontMetrics(xAxis->tickLabelFont()).height() + 2) / std::max(0.01, perRecord)));
  if (whole && (!labelSpacing_ || *labelSpacing_ >= fitting)) {
    for (const int record : labelledRecords())
      ticker_->addTick(record, labels_[static_cast<std::size_t>(record - 1)]);
    return;
  }
  const int step = std::max(1, fitting);
  const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
  const int last = std::min(pointCount_, static_cast<int>(std::floor(range.upper)));
  for (int record = (first + step - 2) / step * step + 1; record <= last; record += step)
    ticker_->addTick(record, labels_[static_cast<std::size_t>(record - 1)]);
}

void ChannelChart::fitValueAxis(const QCPRange& range) {
  const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
  const int last = std::min(pointCount_, static_cast<int>(std::floor(range.upper)));
  if (first > last) {
    yAxis->setRange(0, 1);
    return;
  }
  const auto begin = values_.begin() + (first - 1), end = values_.begin() + last;
  const auto [low, high] = std::minmax_element(begin, end);
  double bottom = *low, top = *high;
  if (showsBars()) {  // bars stand on 0
    bottom = std::min(bottom, 0.0);
    top = std::max(top, 0.0);
  }
  const double margin = top > bottom ? (top - bottom) * 0.05 : std::max(1.0, std::abs(top) * 0.05);
  yAxis->setRange(bottom - margin, top + margin);
}

bool ChannelChart::showsBars() const { return bars_->visible(); }

void ChannelChart::markRecord(int record) {
  marked_ = record >= 1 && record <= pointCount_ ? record : 0;
  marker_->setVisible(marked_ > 0);
  marker_->point1->setCoords(marked_, 0);
  marker_->point2->setCoords(marked_, 1);
  replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::DrawChannelChart(const TelemetryStore& store, ChannelIndex channel, bool bars) {
  store_ = &store;
  channel_ = channel;
  const int count = store.RecordCount();
  pointCount_ = count;
  values_.assign(static_cast<std::size_t>(count), 0);
  labels_.assign(static_cast<std::size_t>(count), QString());
  QVector<double> keys(count), values(count);
  for (int i = 1; i <= count; ++i) {
    const TelemetryRecord& record = store.record(i);
    keys[i - 1] = i;
    values[i - 1] = values_[static_cast<std::size_t>(i - 1)] =
        record.Values[static_cast<std::size_t>(channel)];
    labels_[static_cast<std::size_t>(i - 1)] =
        ToQString(ChartCategoryLabel(i, record.Timestamp));
  }
  // The spacing of the last fill with more than 40 points stays in force.
  if (const auto spacing = ChartLabelSpacing(count)) labelSpacing_ = spacing;

  bars_->setVisible(bars);
  line_->setVisible(!bars);
  if (bars) {
    bars_->setData(keys, values, true);
    line_->data()->clear();
  } else {
    line_->setData(keys, values, true);
    bars_->data()->clear();
  }
  const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(channel)];
  const QString unit = ToQString(info.unit).trimmed();
  yAxis->setLabel(ToQString(info.name).trimmed() +
                  (unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit)));

  // Every fill starts from the whole run of records.
  adjusting_ = true;
  xAxis->setRange(0.5, std::max(1, count) + 0.5);
  adjusting_ = false;
  followRange(xAxis->range());
  replot(QCustomPlot::rpQueuedReplot);
}

std::vector<int> ChannelChart::labelledRecords() const {
  std::vector<int> records;
  const int step = labelSpacing_.value_or(1);
  for (int i = 1; i <= pointCount_; i += step) records.push_back(i);
  return records;
}

QString ChannelChart::labelOf(int record) const {
  if (record < 1 || record > pointCount_) return {};
  return labels_[static_cast<std::size_t>(record - 1)];
}

int ChannelChart::recordAt(const QPointF& position) const {
  if (!axisRect()->rect().contains(position.toPoint())) return 0;
  const int record = static_cast<int>(std::lround(xAxis->pixelToCoord(position.x())));
  return record >= 1 && record <= pointCount_ ? record : 0;
}

bool ChannelChart::event(QEvent* event) {
  // Over a point the tip names its record, time and value; elsewhere the
  // chart's own tip stands.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const int record = recordAt(help->pos()); record > 0) {
      QToolTip::showText(help->globalPos(), pointToolTip(record), this);
      return true;
    }
  }
  return QCustomPlot::event(event);
}

QString ChannelChart::pointToolTip(int record) const {
  if (record < 1 || record > pointCount_ || !store_) return {};
  const auto texts = RecordValueTexts(store_->record(record), decimalMark_);
  const QString unit =
      ToQString(ChannelTable[static_cast<std::size_t>(channel_)].unit).trimmed();
  return QStringLiteral("Record %1  %2\n%3%4")
      .arg(record)
      .arg(labelOf(record))
      .arg(ToQString(texts[static_cast<std::size_t>(channel_)]))
      .arg(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

}  // namespace tirvane
