#include "ui/channel_chart.h"

#include <QKeyEvent>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>

#include "core/run_model.h"
#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "time/calendar.h"
#include "ui/window_style.h"

namespace tirvane {

ChannelChart::ChannelChart(const RunModel& model, QWidget* parent, std::size_t plot)
    : InteractiveChart(parent), model_(model), plot_(plot), ticker_(new QCPAxisTickerText) {
  setObjectName(QStringLiteral("MSChart1"));
  setToolTip(QStringLiteral("graphical value"));
  setBackground(QBrush(style::kBackground));
  setNotAntialiasedElements(QCP::aeAll);
  setPlottingHint(QCP::phFastPolylines, true);

  // 10,000 bars draw in milliseconds only without antialiasing and outline.
  bars_ = new QCPBars(xAxis, yAxis);
  bars_->setAntialiased(false);
  bars_->setAntialiasedFill(false);
  // Edged in their own colour: bars side by side touch at any width (a
  // fill alone leaves a pixel's line between some, read as a missing value).
  bars_->setPen(QPen(firstColour(), 1));
  bars_->setBrush(firstColour());
  bars_->setWidth(1);
  bars_->setWidthType(QCPBars::wtPlotCoords);
  line_ = addGraph(xAxis, yAxis);
  line_->setPen(QPen(firstColour(), 1));
  line_->setAntialiased(false);
  timeTicker_.reset(new QCPAxisTickerDateTime);
  timeTicker_->setTimeZone(QTimeZone::utc());
  note_ = new QCPItemText(this);
  note_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  note_->position->setType(QCPItemPosition::ptAxisRectRatio);
  note_->position->setCoords(0.01, 0.01);
  note_->setFont(style::BaseFont());
  note_->setVisible(false);
  hint_ = new QCPItemText(this);
  hint_->position->setType(QCPItemPosition::ptAxisRectRatio);
  hint_->position->setCoords(0.5, 0.5);
  hint_->setFont(style::BaseFont());
  hint_->setColor(QColor(90, 90, 90));
  hint_->setText(QStringLiteral("Drag a channel's button here from the panel,\nor right-click for this plot's menu"));
  hint_->setVisible(false);
  // The table of the range in view below the plot (the legend stands
  // above it).
  stats_ = new QCPTextElement(this, QString(), style::BaseFont());
  stats_->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
  stats_->setMargins(QMargins(6, 0, 4, 2));
  plotLayout()->addElement(2, 0, stats_);
  plotLayout()->setRowStretchFactor(2, 0.001);
  showLegend(false);
  marker_ = new QCPItemStraightLine(this);
  marker_->setPen(QPen(QColor(230, 120, 0), 1));
  marker_->setSelectable(false);
  marker_->setVisible(false);

  xAxis->setTicker(ticker_);
  xAxis->setSubTicks(false);
  xAxis->grid()->setVisible(false);
  const QFont font = style::BaseFont();
  xAxis->setTickLabelFont(font);
  yAxis->setTickLabelFont(font);
  // The right axis labels its ticks whenever it is shown. Its labels are
  // never turned off: the toolkit would keep ticks without labels until
  // this chart is laid out again, and the plots aligned with it measure
  // its margin before that.
  yAxis2->setTickLabels(true);

  // Room on the right for the bar/line check box over the chart's corner,
  // or for the axes there and their titles.
  axisRect()->setAutoMargins(QCP::msAll);
  axisRect()->setMinimumMargins(QMargins(0, 0, kRightRoom, 0));

  // Wheel zooms and dragging pans the records (InteractiveChart); the
  // values follow the fill.
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &ChannelChart::followRange);
  yAxis->setLabelFont(style::BaseFont());
}

ChannelChart::~ChannelChart() = default;

QVector<double> ChannelChart::toQVector(const std::vector<double>& v) {
  return QVector<double>(v.begin(), v.end());
}

QColor ChannelChart::colourOf(const ChartedChannels& charted, ChannelIndex channel) {
  return channel == charted.selected() ? firstColour()
                                       : extraColour(static_cast<std::size_t>(std::max(charted.colourSlot(channel), 0)));
}

QColor ChannelChart::extraColour(std::size_t n) {
  // Eight apart from each other, from the first one's blue and from the
  // shown record's orange: several plots chart many channels at once.
  static const QColor colours[] = {QColor(200, 40, 40),  QColor(40, 150, 60),  QColor(150, 60, 170),
                                   QColor(0, 150, 170),  QColor(120, 90, 30),  QColor(215, 95, 160),
                                   QColor(100, 125, 20), QColor(90, 90, 90)};
  return colours[n % std::size(colours)];
}

bool ChannelChart::timeAxis() const { return model_.charted().timeAxis(); }

// The first plot charts the selected channel (0 until one is chosen).
std::vector<ChannelIndex> ChannelChart::channels() const { return model_.charted().plot(plot_); }

double ChannelChart::keyOf(int record) const {
  if (record < 1 || record > pointCount()) return std::numeric_limits<double>::quiet_NaN();
  return places_.keys[static_cast<std::size_t>(record - 1)];
}

// Every charted record's place, with half a bar on either side.
QCPRange ChannelChart::allKeys() const {
  if (!timeAxis()) return {0.5, std::max(1, pointCount()) + 0.5};
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const double key : places_.keys)
    if (!std::isnan(key)) {
      low = std::min(low, key);
      high = std::max(high, key);
    }
  if (low > high) return {0, 1};
  const double pad = std::max(1.0, barWidth_ / 2);
  return {low - pad, high + pad};
}

int ChannelChart::nearestRecord(double pixel) const {
  int nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < places_.keys.size(); ++i) {
    if (std::isnan(places_.keys[i])) continue;
    const double distance = std::abs(xAxis->coordToPixel(places_.keys[i]) - pixel);
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(i) + 1;
    }
  }
  return nearest;
}

QString ChannelChart::cursorText(int record) const {
  if (record < 1 || record > pointCount()) return {};
  const TelemetryRecord& r = model_.session().store().record(record);
  QString text = QStringLiteral("Record %1  %2").arg(record).arg(ToQString(r.timestamp));
  for (const Series& series : series_)
    if (!empty()) text += QLatin1Char('\n') + channelValueText(r, series.channel, true);
  return text.trimmed();
}

// The cursor: a line at the record nearest the pointer, its time and values
// beside it.
std::optional<InteractiveChart::CursorPlace> ChannelChart::cursorAt(const QPointF& pointer) const {
  const int record = nearestRecord(pointer.x());
  if (record <= 0) return std::nullopt;
  return CursorPlace{keyOf(record), cursorText(record)};
}

void ChannelChart::clickedAt(const QPointF& pointer) {
  if (const int record = recordAt(pointer); record > 0) emit recordClicked(record);
}

// The small table of the range in view: count, minimum, mean and maximum
// of each charted channel.
void ChannelChart::updateStatistics(const QCPRange& range) {
  QStringList lines;
  for (const Series& series : series_) {
    const RangeStatistics s =
        StatisticsInRange(places_.keys, series.values, range.lower, range.upper);
    if (s.count == 0) continue;
    const auto number = [&](double v) {
      return ToQString(FormatFixed(v, 2, model_.decimalMark()));
    };
    QString line = QStringLiteral("%1: %2 records, min %3, mean %4, max %5")
                       .arg(ToQString(ChartChannelCaption(series.channel)))
                       .arg(s.count)
                       .arg(number(s.minimum), number(s.mean), number(s.maximum));
    // How many of them lie outside the limits in force for their mode.
    if (const Limits* limits = model_.alarmBook().limits(); limits && !limits->ofChannel(series.channel).empty()) {
      int outside = 0;
      for (std::size_t i = 0; i < places_.keys.size() && i < series.values.size(); ++i) {
        if (!range.contains(places_.keys[i]) || std::isnan(series.values[i])) continue;
        const ChannelLimit* limit = limits->inForce(series.channel, i < modes_.size() ? modes_[i] : 0);
        if (limit && JudgeValue(*limit, series.values[i]).level != LimitLevel::InLimits) ++outside;
      }
      line += QStringLiteral(", %1 outside limits").arg(outside);
    }
    lines << line;
  }
  statistics_ = lines.join(QLatin1Char('\n'));
  fitStatistics();
}

// A line a channel where the plot keeps room for its data, else all on
// one line, cut at the chart's width.
void ChannelChart::fitStatistics() {
  const QFontMetrics metrics(stats_->font());
  // The bottom plot leaves the corner to the bar/line box. A line longer
  // than the room ends in "…", never cut in a word.
  const int room = std::max(0, width() - 12 - (axisTitled_ ? kRightRoom + 8 : 0));
  const int lines = static_cast<int>(statistics_.count(QLatin1Char('\n'))) + 1;
  if (statistics_.isEmpty() || lines == 1 || height() >= 220 + lines * metrics.lineSpacing()) {
    QStringList fitted = statistics_.split(QLatin1Char('\n'));
    for (QString& line : fitted) line = metrics.elidedText(line, Qt::ElideRight, room);
    stats_->setText(fitted.join(QLatin1Char('\n')));
    return;
  }
  QString one = statistics_;
  one.replace(QLatin1Char('\n'), QStringLiteral(";  "));
  stats_->setText(metrics.elidedText(one, Qt::ElideRight, room));
}

QString ChannelChart::shownStatistics() const { return stats_->text(); }

void ChannelChart::resizeEvent(QResizeEvent* event) {
  InteractiveChart::resizeEvent(event);
  fitStatistics();
}

void ChannelChart::drawLimits() {
  for (QCPAbstractItem* line : limitLines_) removeItem(line);
  limitLines_.clear();
  const Limits* limits = model_.alarmBook().limits();
  if (!limits || empty()) return;
  const std::vector<double>& keys = places_.keys;
  for (std::size_t n = 0; n < series_.size(); ++n) {
    const Series& series = series_[n];
    const QColor colour = colourOf(model_.charted(), series.channel);
    for (const ChannelLimit* limit : limits->ofChannel(series.channel)) {
      // A mode's limits only over the stretches of records in that mode,
      // dotted: the general ones stand across the chart, dashed or solid.
      std::vector<std::pair<double, double>> stretches;
      if (limit->mode) {
        const double mode = static_cast<double>(*limit->mode);
        for (std::size_t i = 0; i < keys.size() && i < modes_.size();) {
          if (modes_[i] != mode) {
            ++i;
            continue;
          }
          std::size_t last = i;
          while (last + 1 < keys.size() && last + 1 < modes_.size() && modes_[last + 1] == mode) ++last;
          // Half-way to the records beside the stretch, so a lone record has one too.
          const double from = i > 0 ? (keys[i - 1] + keys[i]) / 2 : keys[i] - 0.5;
          const double to = last + 1 < keys.size() ? (keys[last] + keys[last + 1]) / 2 : keys[last] + 0.5;
          stretches.emplace_back(from, to);
          i = last + 1;
        }
        if (stretches.empty()) continue;
      }
      for (const auto& [bound, critical] : {std::pair{limit->warningLow, false}, std::pair{limit->warningHigh, false},
                                            std::pair{limit->criticalLow, true}, std::pair{limit->criticalHigh, true}}) {
        if (!bound) continue;
        const QPen pen(colour.darker(130), critical ? 1.5 : 1.0,
                       limit->mode ? Qt::DotLine : critical ? Qt::SolidLine : Qt::DashLine);
        if (!limit->mode) {
          auto* line = new QCPItemStraightLine(this);
          line->setClipAxisRect(axisRect());
          for (QCPItemPosition* end : {line->point1, line->point2}) end->setAxes(xAxis, series.axis);
          line->point1->setCoords(0, *bound);
          line->point2->setCoords(1, *bound);
          line->setPen(pen);
          limitLines_.push_back(line);
          continue;
        }
        for (const auto& [from, to] : stretches) {
          auto* line = new QCPItemLine(this);
          line->setClipAxisRect(axisRect());
          for (QCPItemPosition* end : {line->start, line->end}) end->setAxes(xAxis, series.axis);
          line->start->setCoords(from, *bound);
          line->end->setCoords(to, *bound);
          line->setPen(pen);
          limitLines_.push_back(line);
        }
      }
    }
  }
}

std::vector<std::pair<const QCPAxis*, double>> ChannelChart::limitLines() const {
  std::vector<std::pair<const QCPAxis*, double>> lines;
  for (const QCPAbstractItem* item : limitLines_) {
    const QCPItemPosition* at = item->positions().front();
    lines.emplace_back(at->valueAxis(), at->value());
  }
  return lines;
}

void ChannelChart::showAllRecords() {
  xAxis->setRange(allKeys());
  replot(QCustomPlot::rpQueuedReplot);
}

// The wheel zooms the records under it; elsewhere (over the axes, or with
// nothing charted) it is left to the page, which scrolls.
void ChannelChart::wheelEvent(QWheelEvent* event) {
  if (pointCount() == 0 || !axisRect()->rect().contains(event->position().toPoint())) {
    event->ignore();
    return;
  }
  InteractiveChart::wheelEvent(event);
}

bool ChannelChart::showsBars() const { return bars_->visible(); }

int ChannelChart::markedRecord() const { return marker_->visible() ? model_.shownRecord() : 0; }

void ChannelChart::markShownRecord() {
  const int record = model_.shownRecord();
  const bool charted = record >= 1 && record <= pointCount() && !std::isnan(keyOf(record));
  marker_->setVisible(charted);
  // Zoomed in, the view follows the record shown when it leaves it (End,
  // or the newest record live).
  if (charted && !xAxis->range().contains(keyOf(record))) {
    const QCPRange range = xAxis->range();
    const double key = keyOf(record);
    const double pad = timeAxis() ? std::max(1.0, barWidth_ / 2) : 0.5;
    xAxis->setRange(key > range.upper ? QCPRange(key + pad - range.size(), key + pad)
                                      : QCPRange(key - pad, key - pad + range.size()));
  }
  marker_->point1->setCoords(charted ? keyOf(record) : 0, 0);
  marker_->point2->setCoords(charted ? keyOf(record) : 0, 1);
  replot(QCustomPlot::rpQueuedReplot);
}

void ChannelChart::refresh(bool keepZoom) {
  // A zoom the user made stays while records come in live.
  const QCPRange before = xAxis->range();
  const bool zoomed = keepZoom && pointCount() > 0 && before.size() < allKeys().size() * 0.999;
  const TelemetryStore& store = model_.session().store();
  const bool timeAxis = model_.charted().timeAxis();
  const bool bars = model_.charted().bars();
  const std::vector<ChannelIndex> charted = channels();
  const ChannelIndex channel = charted.empty() ? 0 : charted.front();
  const int count = store.recordCount();
  places_ = PlaceRecords(store, timeAxis);
  series_.clear();
  series_.push_back({channel, charted.empty() ? std::vector<double>(static_cast<std::size_t>(count), std::nan(""))
                                              : ChannelValues(store, channel),
                     yAxis});
  hint_->setVisible(charted.empty());
  const QColor colour = colourOf(model_.charted(), channel);
  bars_->setPen(QPen(colour, 1));
  bars_->setBrush(colour);
  line_->setPen(QPen(colour, 1));
  labels_.assign(static_cast<std::size_t>(count), QString());
  dates_.assign(static_cast<std::size_t>(count), QString());
  const QFontMetrics metrics(style::BaseFont());
  widestLabel_ = 0;
  spansDays_ = false;
  QString firstDate;
  for (int i = 1; i <= count; ++i) {
    const auto n = static_cast<std::size_t>(i - 1);
    labels_[n] = ToQString(ChartCategoryLabel(i, store.record(i).timestamp));
    if (const auto timeMs = store.record(i).timeMs)
      dates_[n] = QString::fromStdString(UtcText(static_cast<double>(*timeMs), TimeUnit::Day, TimeRounding::Down));
    if (firstDate.isEmpty()) firstDate = dates_[n];
    spansDays_ = spansDays_ || (!dates_[n].isEmpty() && dates_[n] != firstDate);
    widestLabel_ = std::max(widestLabel_, metrics.horizontalAdvance(labels_[n]));
  }
  if (spansDays_) widestLabel_ = std::max(widestLabel_, metrics.horizontalAdvance(QStringLiteral("0000-00-00")));
  const int withoutTime = places_.withoutTime;
  xAxis->setTicker(timeAxis ? QSharedPointer<QCPAxisTicker>(timeTicker_)
                            : QSharedPointer<QCPAxisTicker>(ticker_));
  xAxis->setTickLabelRotation(0);
  xAxis->setLabel(timeAxis && axisTitled_ ? QStringLiteral("time (UTC)") : QString());
  xAxis->setLabelFont(style::BaseFont());
  note_->setText(QStringLiteral("%1 record%2 without time not shown")
                     .arg(withoutTime)
                     .arg(withoutTime == 1 ? "" : "s"));
  note_->setVisible(timeAxis && withoutTime > 0);
  // On the time axis a bar is one record wide in time at most: as wide as
  // the closest two records stand apart.
  double width = 1;
  if (timeAxis) {
    std::vector<double> sorted;
    for (const double key : places_.keys)
      if (!std::isnan(key)) sorted.push_back(key);
    std::sort(sorted.begin(), sorted.end());
    width = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i] > sorted[i - 1]) width = std::min(width, sorted[i] - sorted[i - 1]);
    if (!std::isfinite(width)) width = 1;
  }
  barWidth_ = width;
  bars_->setWidth(width);
  // The spacing of the last fill with more than 40 points stays in force.
  if (const auto spacing = ChartLabelSpacing(count)) labelSpacing_ = spacing;

  bars_->setVisible(bars);
  line_->setVisible(!bars);
  ChartPoints points = PlottedPoints(places_.keys, series_.front().values, !bars && timeAxis);
  if (bars) {
    // A record without a value has no bar (a line has a gap there).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.keys.size(); ++i)
      if (!std::isnan(points.values[i])) {
        points.keys[kept] = points.keys[i];
        points.values[kept++] = points.values[i];
      }
    points.keys.resize(kept);
    points.values.resize(kept);
    bars_->setData(toQVector(points.keys), toQVector(points.values), !timeAxis);
    line_->data()->clear();
  } else {
    line_->setData(toQVector(points.keys), toQVector(points.values), true);
    bars_->data()->clear();
  }
  // Before anything was opened or chosen nothing is charted: no axis names
  // a channel the panel's selector does not show.
  yAxis->setLabel(!charted.empty() && (plot_ > 0 || model_.session().recordCount() > 0 || model_.charted().chosen())
                      ? ToQString(ChartChannelCaption(channel))
                      : QString());
  drawExtraChannels();
  modes_ = ChannelValues(store, channel::kMode);
  drawLimits();

  // Every fill starts from the whole run of records, but for a zoom kept.
  adjusting_ = true;
  xAxis->setRange(zoomed ? before : allKeys());
  adjusting_ = false;
  followRange(xAxis->range());
  replot(QCustomPlot::rpQueuedReplot);
}

int ChannelChart::recordAt(const QPointF& position) const {
  if (!axisRect()->rect().contains(position.toPoint())) return 0;
  if (!timeAxis()) {
    const int record = static_cast<int>(std::lround(xAxis->pixelToCoord(position.x())));
    return record >= 1 && record <= pointCount() ? record : 0;
  }
  // The record standing nearest, if it stands within a few pixels.
  int nearest = 0;
  double best = std::max(4.0, std::abs(xAxis->coordToPixel(bars_->width()) - xAxis->coordToPixel(0)) / 2);
  for (std::size_t i = 0; i < places_.keys.size(); ++i) {
    if (std::isnan(places_.keys[i])) continue;
    const double distance = std::abs(xAxis->coordToPixel(places_.keys[i]) - position.x());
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
  if (record < 1 || record > pointCount() || series_.empty() || empty()) return {};
  return QStringLiteral("Record %1  %2\n%3")
      .arg(record)
      .arg(labelOf(record))
      .arg(channelValueText(model_.session().store().record(record), series_.front().channel, false));
}

// "Gyroscope Y  -0.40 deg/s": the value as stored, with its unit; "no value"
// where the record holds none.
QString ChannelChart::channelValueText(const TelemetryRecord& record, ChannelIndex channel,
                                       bool named) const {
  const ChannelInfo& info = ChannelTable[static_cast<std::size_t>(channel)];
  const std::string value = StoredValueText(record, channel, model_.decimalMark());
  QString text = named ? ToQString(info.name).trimmed() + QStringLiteral("  ") : QString();
  if (value.empty()) return text + QStringLiteral("no value");
  text += ToQString(value);
  if (const QString unit = ToQString(info.unit).trimmed(); !unit.isEmpty()) text += QLatin1Char(' ') + unit;
  return text;
}

}  // namespace tirvane
