#include "ui/channel_chart.h"

#include <QKeyEvent>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "ui/window_style.h"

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
  timeTicker_.reset(new QCPAxisTickerDateTime);
  timeTicker_->setTimeZone(QTimeZone::utc());
  note_ = new QCPItemText(this);
  note_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  note_->position->setType(QCPItemPosition::ptAxisRectRatio);
  note_->position->setCoords(0.01, 0.01);
  note_->setFont(style::BaseFont());
  note_->setVisible(false);
  stats_ = new QCPItemText(this);
  stats_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  stats_->setTextAlignment(Qt::AlignLeft);
  stats_->position->setType(QCPItemPosition::ptAxisRectRatio);
  stats_->position->setCoords(0.01, 0.99);
  stats_->setFont(style::BaseFont());
  stats_->setBrush(QBrush(QColor(255, 255, 255, 210)));
  stats_->setPadding(QMargins(3, 2, 3, 2));
  stats_->setVisible(false);
  cursor_ = new QCPItemStraightLine(this);
  cursor_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  cursor_->setVisible(false);
  cursorLabel_ = new QCPItemText(this);
  cursorLabel_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  cursorLabel_->setTextAlignment(Qt::AlignLeft);
  cursorLabel_->setFont(style::BaseFont());
  cursorLabel_->setBrush(QBrush(QColor(255, 255, 224, 230)));
  cursorLabel_->setPadding(QMargins(3, 2, 3, 2));
  cursorLabel_->setVisible(false);
  setMouseTracking(true);
  connect(this, &QCustomPlot::mouseMove, this, &ChannelChart::followMouse);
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

namespace {

// On the time axis a line does not run across the gap between two passes:
// a point without value stands between records more than five minutes apart.
void BreakAtGaps(QVector<double>& keys, QVector<double>& values) {
  constexpr double kPassGap = 300;
  QVector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  QVector<double> k, v;
  for (int n = 0; n < order.size(); ++n) {
    if (n > 0 && keys[order[n]] - keys[order[n - 1]] > kPassGap) {
      k << (keys[order[n]] + keys[order[n - 1]]) / 2;
      v << std::numeric_limits<double>::quiet_NaN();
    }
    k << keys[order[n]];
    v << values[order[n]];
  }
  keys = std::move(k);
  values = std::move(v);
}

}  // namespace

QColor ChannelChart::extraColour(std::size_t n) {
  static const QColor colours[] = {QColor(200, 40, 40), QColor(40, 150, 60), QColor(150, 60, 170),
                                   QColor(0, 150, 170), QColor(120, 90, 30)};
  return colours[n % std::size(colours)];
}

double ChannelChart::keyOf(int record) const {
  if (record < 1 || record > pointCount_) return std::numeric_limits<double>::quiet_NaN();
  return keys_[static_cast<std::size_t>(record - 1)];
}

void ChannelChart::setTimeAxis(bool on) {
  if (timeAxis_ == on) return;
  timeAxis_ = on;
  redraw();
}

void ChannelChart::redraw() {
  if (store_) DrawChannelChart(*store_, channel_, barsShown_);
}

// Every charted record's place, with half a bar on either side.
QCPRange ChannelChart::allKeys() const {
  if (!timeAxis_) return {0.5, std::max(1, pointCount_) + 0.5};
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const double key : keys_)
    if (!std::isnan(key)) {
      low = std::min(low, key);
      high = std::max(high, key);
    }
  if (low > high) return {0, 1};
  const double pad = std::max(1.0, bars_->width() / 2);
  return {low - pad, high + pad};
}

std::vector<int> ChannelChart::recordsInView() const {
  std::vector<int> records;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (xAxis->range().contains(keys_[i])) records.push_back(static_cast<int>(i) + 1);
  if (timeAxis_)
    std::stable_sort(records.begin(), records.end(),
                     [&](int a, int b) { return keyOf(a) < keyOf(b); });
  return records;
}

std::vector<ChannelIndex> ChannelChart::chartedChannels() const {
  std::vector<ChannelIndex> channels{channel_};
  channels.insert(channels.end(), extraChannels_.begin(), extraChannels_.end());
  return channels;
}

int ChannelChart::nearestRecord(double pixel) const {
  int nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (std::isnan(keys_[i])) continue;
    const double distance = std::abs(xAxis->coordToPixel(keys_[i]) - pixel);
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(i) + 1;
    }
  }
  return nearest;
}

QString ChannelChart::cursorText(int record) const {
  if (record < 1 || record > pointCount_ || !store_) return {};
  const TelemetryRecord& r = store_->record(record);
  QString text = QStringLiteral("Record %1  %2").arg(record).arg(ToQString(r.timestamp));
  std::vector<ChannelIndex> charted{channel_};
  charted.insert(charted.end(), extraChannels_.begin(), extraChannels_.end());
  const auto texts = RecordValueTexts(r, decimalMark_);
  for (const ChannelIndex c : charted) {
    const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(c)];
    text += QStringLiteral("\n%1  %2 %3")
                .arg(ToQString(info.name).trimmed(), ToQString(texts[static_cast<std::size_t>(c)]),
                     ToQString(info.unit).trimmed());
  }
  return text.trimmed();
}

// The cursor follows the mouse: a line at the nearest record and its time
// and values beside it.
void ChannelChart::followMouse(QMouseEvent* event) {
  const bool inside = axisRect()->rect().contains(event->position().toPoint());
  const int record = inside ? nearestRecord(event->position().x()) : 0;
  cursor_->setVisible(record > 0);
  cursorLabel_->setVisible(record > 0);
  if (record > 0) {
    const double key = keyOf(record);
    cursor_->point1->setCoords(key, 0);
    cursor_->point2->setCoords(key, 1);
    cursorLabel_->setText(cursorText(record));
    const bool left = event->position().x() > axisRect()->center().x();
    cursorLabel_->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    cursorLabel_->position->setType(QCPItemPosition::ptAbsolute);
    cursorLabel_->position->setCoords(event->position().x() + (left ? -8 : 8), axisRect()->top() + 4);
  }
  replot(QCustomPlot::rpQueuedReplot);
}

// The small table of the range in view: count, minimum, mean and maximum
// of each charted channel.
void ChannelChart::updateStatistics(const QCPRange& range) {
  std::vector<std::pair<ChannelIndex, const std::vector<double>*>> charted{{channel_, &values_}};
  for (std::size_t e = 0; e < extraChannels_.size() && e < extraValues_.size(); ++e)
    charted.emplace_back(extraChannels_[e], &extraValues_[e]);
  QStringList lines;
  for (const auto& [c, values] : charted) {
    int count = 0;
    double low = std::numeric_limits<double>::infinity(), high = -low, sum = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (range.contains(keys_[i])) {
        const double v = (*values)[i];
        ++count;
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
      }
    if (count == 0) continue;
    const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(c)];
    const QString unit = ToQString(info.unit).trimmed();
    const auto number = [&](double v) { return ToQString(FormatFixed(v, 2, decimalMark_)); };
    lines << QStringLiteral("%1%2: %3 records, min %4, mean %5, max %6")
                 .arg(ToQString(info.name).trimmed(),
                      unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit))
                 .arg(count)
                 .arg(number(low), number(sum / count), number(high));
  }
  stats_->setText(lines.join(QLatin1Char('\n')));
  stats_->setVisible(!lines.isEmpty());
}

void ChannelChart::showAllRecords() {
  xAxis->setRange(allKeys());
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
  const QCPRange all = allKeys();
  // At least a few records, or ten seconds, stay in view.
  const double fewest = timeAxis_ ? 10.0 : kFewestRecords;
  QCPRange range = wanted;
  const double size = std::clamp(range.size(), std::min(fewest, all.size()), all.size());
  if (range.lower < all.lower) range.lower = all.lower;
  range.upper = range.lower + size;
  if (range.upper > all.upper) {
    range.upper = all.upper;
    range.lower = range.upper - size;
  }
  adjusting_ = true;
  xAxis->setRange(range);
  adjusting_ = false;
  labelRange(range);
  fitValueAxis(range);
  updateStatistics(range);
}

// Labels for the range in view: as many as fit side by side (they stand
// turned by 90 degrees, one line high), on multiples of their spacing so
// that panning does not make them jump; the whole run keeps its rule of
// about 40 labels.
void ChannelChart::labelRange(const QCPRange& range) {
  if (timeAxis_) {
    // Readable from years down to seconds: the finer the range, the more
    // of the time the ticks say.
    const double span = range.size();
    const QString format = span > 120 * 86400.0 ? QStringLiteral("yyyy-MM-dd")
                           : span > 2 * 86400.0 ? QStringLiteral("MM-dd HH:mm")
                           : span > 600.0       ? QStringLiteral("HH:mm")
                                                : QStringLiteral("HH:mm:ss");
    timeTicker_->setDateTimeFormat(format);
    // As many ticks as fit side by side with room between them.
    const int labelWidth = QFontMetrics(xAxis->tickLabelFont())
                               .horizontalAdvance(QString(format).replace(QRegularExpression(QStringLiteral("\\w")), QStringLiteral("0")));
    timeTicker_->setTickCount(std::max(2, axisRect()->width() / (labelWidth + 24)));
    return;
  }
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
  double bottom = std::numeric_limits<double>::infinity(), top = -bottom;
  double bottom2 = bottom, top2 = top;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (range.contains(keys_[i])) {
      bottom = std::min(bottom, values_[i]);
      top = std::max(top, values_[i]);
      for (std::size_t e = 0; e < extraValues_.size(); ++e) {
        double& low = extraOnSecondAxis_[e] ? bottom2 : bottom;
        double& high = extraOnSecondAxis_[e] ? top2 : top;
        low = std::min(low, extraValues_[e][i]);
        high = std::max(high, extraValues_[e][i]);
      }
    }
  if (bottom2 <= top2) {
    const double margin2 = top2 > bottom2 ? (top2 - bottom2) * 0.05 : std::max(1.0, std::abs(top2) * 0.05);
    yAxis2->setRange(bottom2 - margin2, top2 + margin2);
  }
  if (bottom > top) {
    yAxis->setRange(0, 1);
    return;
  }
  if (showsBars()) {  // bars stand on 0
    bottom = std::min(bottom, 0.0);
    top = std::max(top, 0.0);
  }
  const double margin = top > bottom ? (top - bottom) * 0.05 : std::max(1.0, std::abs(top) * 0.05);
  yAxis->setRange(bottom - margin, top + margin);
}

bool ChannelChart::showsBars() const { return bars_->visible(); }

void ChannelChart::markRecord(int record) {
  marked_ = record >= 1 && record <= pointCount_ && !std::isnan(keyOf(record)) ? record : 0;
  marker_->setVisible(marked_ > 0);
  marker_->point1->setCoords(marked_ ? keyOf(marked_) : 0, 0);
  marker_->point2->setCoords(marked_ ? keyOf(marked_) : 0, 1);
  replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::DrawChannelChart(const TelemetryStore& store, ChannelIndex channel, bool bars) {
  store_ = &store;
  channel_ = channel;
  barsShown_ = bars;
  const int count = store.recordCount();
  pointCount_ = count;
  values_.assign(static_cast<std::size_t>(count), 0);
  keys_.assign(static_cast<std::size_t>(count), std::numeric_limits<double>::quiet_NaN());
  labels_.assign(static_cast<std::size_t>(count), QString());
  QVector<double> keys, values;
  keys.reserve(count);
  values.reserve(count);
  withoutTime_ = 0;
  for (int i = 1; i <= count; ++i) {
    const TelemetryRecord& record = store.record(i);
    const double value = values_[static_cast<std::size_t>(i - 1)] =
        record.values[static_cast<std::size_t>(channel)];
    labels_[static_cast<std::size_t>(i - 1)] =
        ToQString(ChartCategoryLabel(i, record.timestamp));
    std::optional<double> key = static_cast<double>(i);
    if (timeAxis_) key = TimeTextSeconds(record.timestamp);
    if (!key) {
      ++withoutTime_;
      continue;
    }
    keys_[static_cast<std::size_t>(i - 1)] = *key;
    keys << *key;
    values << value;
  }
  xAxis->setTicker(timeAxis_ ? QSharedPointer<QCPAxisTicker>(timeTicker_)
                             : QSharedPointer<QCPAxisTicker>(ticker_));
  xAxis->setTickLabelRotation(timeAxis_ ? 0 : 90);
  xAxis->setLabel(timeAxis_ ? QStringLiteral("time (UTC)") : QString());
  xAxis->setLabelFont(style::BaseFont());
  note_->setText(QStringLiteral("%1 record%2 without time not shown")
                     .arg(withoutTime_)
                     .arg(withoutTime_ == 1 ? "" : "s"));
  note_->setVisible(timeAxis_ && withoutTime_ > 0);
  // On the time axis a bar is one record wide in time at most: as wide as
  // the closest two records stand apart.
  double width = 1;
  if (timeAxis_) {
    std::vector<double> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    width = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i] > sorted[i - 1]) width = std::min(width, sorted[i] - sorted[i - 1]);
    if (!std::isfinite(width)) width = 1;
  }
  bars_->setWidth(width);
  // The spacing of the last fill with more than 40 points stays in force.
  if (const auto spacing = ChartLabelSpacing(count)) labelSpacing_ = spacing;

  bars_->setVisible(bars);
  line_->setVisible(!bars);
  if (bars) {
    bars_->setData(keys, values, !timeAxis_);
    line_->data()->clear();
  } else {
    if (timeAxis_) BreakAtGaps(keys, values);
    line_->setData(keys, values, true);
    bars_->data()->clear();
  }
  const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(channel)];
  const QString unit = ToQString(info.unit).trimmed();
  yAxis->setLabel(ToQString(info.name).trimmed() +
                  (unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit)));
  drawExtraChannels(store, info.unit);

  // Every fill starts from the whole run of records.
  adjusting_ = true;
  xAxis->setRange(allKeys());
  adjusting_ = false;
  followRange(xAxis->range());
  replot(QCustomPlot::rpQueuedReplot);
}

// The channels charted besides the first: a line each, in its colour, on
// the first value axis when they share its unit, else on the second.
void ChannelChart::drawExtraChannels(const TelemetryStore& store, std::string_view firstUnit) {
  for (QCPGraph* graph : extraGraphs_) removeGraph(graph);
  extraGraphs_.clear();
  extraValues_.clear();
  extraOnSecondAxis_.clear();
  const auto title = [](ChannelIndex c) {
    const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(c)];
    const QString unit = ToQString(info.unit).trimmed();
    return ToQString(info.name).trimmed() + (unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit));
  };
  QStringList secondTitles;
  for (std::size_t n = 0; n < extraChannels_.size(); ++n) {
    const ChannelIndex c = extraChannels_[n];
    const bool second = ChannelTable[static_cast<std::size_t>(c)].unit != firstUnit;
    QCPGraph* graph = addGraph(xAxis, second ? yAxis2 : yAxis);
    graph->setPen(QPen(extraColour(n), 1.5));
    graph->setName(title(c));
    std::vector<double> values(static_cast<std::size_t>(pointCount_));
    QVector<double> keys, shown;
    for (int i = 1; i <= pointCount_; ++i) {
      values[static_cast<std::size_t>(i - 1)] = store.record(i).values[static_cast<std::size_t>(c)];
      if (std::isnan(keys_[static_cast<std::size_t>(i - 1)])) continue;
      keys << keys_[static_cast<std::size_t>(i - 1)];
      shown << values[static_cast<std::size_t>(i - 1)];
    }
    if (timeAxis_) BreakAtGaps(keys, shown);
    graph->setData(keys, shown, true);
    if (second) secondTitles << title(c);
    extraGraphs_.push_back(graph);
    extraValues_.push_back(std::move(values));
    extraOnSecondAxis_.push_back(second);
  }
  yAxis2->setVisible(!secondTitles.isEmpty());
  // Room on the right for the second axis and its title, else for the
  // bar/line check box over the chart's corner.
  axisRect()->setAutoMargins(secondTitles.isEmpty() ? QCP::msLeft | QCP::msTop | QCP::msBottom
                                                    : QCP::msAll);
  yAxis2->setTickLabels(!secondTitles.isEmpty());
  yAxis2->setLabel(secondTitles.join(QStringLiteral(", ")));
  yAxis2->setLabelFont(style::BaseFont());
  yAxis2->setTickLabelFont(style::BaseFont());
  // A legend of names and units as soon as more than one channel is charted.
  legend->setVisible(!extraGraphs_.empty());
  legend->setFont(style::BaseFont());
  bars_->setName(title(channel_));
  line_->setName(title(channel_));
  bars_->removeFromLegend();
  line_->removeFromLegend();
  if (!extraGraphs_.empty()) (showsBars() ? static_cast<QCPAbstractPlottable*>(bars_) : line_)->addToLegend();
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
  if (!timeAxis_) {
    const int record = static_cast<int>(std::lround(xAxis->pixelToCoord(position.x())));
    return record >= 1 && record <= pointCount_ ? record : 0;
  }
  // The record standing nearest, if it stands within a few pixels.
  int nearest = 0;
  double best = std::max(4.0, std::abs(xAxis->coordToPixel(bars_->width()) - xAxis->coordToPixel(0)) / 2);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (std::isnan(keys_[i])) continue;
    const double distance = std::abs(xAxis->coordToPixel(keys_[i]) - position.x());
    if (distance <= best) {
      best = distance;
      nearest = static_cast<int>(i) + 1;
    }
  }
  return nearest;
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
