// The chart's axes: the range in view kept within the records, the labels
// along the record axis, the value axes fitted to the values in view, one
// for each unit charted, and the legend.
#include <QDateTime>
#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/run_model.h"
#include "core/text_codec.h"
#include "ui/channel_chart.h"
#include "ui/window_style.h"

namespace tirvane {

// The fewest records a zoom shows.
constexpr double kFewestRecords = 5;

void ChannelChart::followRange(const QCPRange& wanted) {
  if (adjusting_) return;
  const QCPRange all = allKeys();
  // At least a few records, or ten seconds, stay in view.
  const double fewest = timeAxis() ? 10.0 : kFewestRecords;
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
  fitBarWidth(range);
  labelRange(range);
  fitValueAxis(range);
  updateStatistics(range);
  emit rangeInViewChanged(range.lower, range.upper);
}

// Labels for the range in view: as many as fit side by side, on multiples
// of their spacing so that panning does not make them jump; over the whole
// run the candidates are those of its rule of about 40 labels.
void ChannelChart::labelRange(const QCPRange& range) {
  if (timeAxis()) {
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
  const int pointCount = this->pointCount();
  if (pointCount == 0) return;
  // Labels stand level, side by side with room between them; a label that
  // would say what the one before it says is left out. Where the run spans
  // days, a label also gives the date under its time when that changed.
  const QFontMetrics metrics(xAxis->tickLabelFont());
  const double labelWidth = widestLabel_ + 2 * metrics.horizontalAdvance(QLatin1Char('0'));
  const double width = std::max(1, axisRect()->width());
  const double perRecord = width / std::max(1.0, range.size());
  const bool whole = range.lower <= 0.5 && range.upper >= pointCount + 0.5;
  // The run's label spacing over the whole run; zoomed in, every record
  // that could carry a label, on multiples of that step so that panning
  // does not make labels jump.
  const int step = whole ? labelSpacing_.value_or(1)
                         : std::max(1, static_cast<int>(std::ceil(labelWidth / perRecord)));
  const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
  const int last = std::min(pointCount, static_cast<int>(std::floor(range.upper)));
  double lastPixel = -std::numeric_limits<double>::infinity();
  QString lastLabel, lastDate;
  for (int record = (first + step - 2) / step * step + 1; record <= last; record += step) {
    const auto i = static_cast<std::size_t>(record - 1);
    const double pixel = (record - range.lower) * perRecord;
    if (pixel - lastPixel < labelWidth) continue;
    if (labels_[i] == lastLabel && dates_[i] == lastDate) continue;
    QString text = labels_[i];
    if (spansDays_ && !dates_[i].isEmpty() && dates_[i] != lastDate) text += QLatin1Char('\n') + dates_[i];
    ticker_->addTick(record, text);
    lastPixel = pixel;
    lastLabel = labels_[i];
    if (!dates_[i].isEmpty()) lastDate = dates_[i];
  }
}

void ChannelChart::fitValueAxis(const QCPRange& range) {
  // The lowest and highest value in view on each value axis.
  std::map<QCPAxis*, std::pair<double, double>> spans;
  const auto take = [&](QCPAxis* axis, const std::vector<double>& values) {
    auto& [low, high] = spans.try_emplace(axis, std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity())
                            .first->second;
    for (std::size_t i = 0; i < places_.keys.size() && i < values.size(); ++i)
      if (range.contains(places_.keys[i]) && !std::isnan(values[i])) {
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
      }
  };
  for (const Series& series : series_) take(series.axis, series.values);
  for (const auto& [axis, values] : pointingErrors_) take(axis, values);
  for (auto& [axis, span] : spans) {
    auto [bottom, top] = span;
    if (bottom > top) {
      axis->setRange(0, 1);
      continue;
    }
    if (axis == yAxis && showsBars()) {  // bars stand on 0
      bottom = std::min(bottom, 0.0);
      top = std::max(top, 0.0);
    }
    const double margin = top > bottom ? (top - bottom) * 0.05 : std::max(1.0, std::abs(top) * 0.05);
    axis->setRange(bottom - margin, top + margin);
  }
}

// A bar is one record wide (on the time axis: as wide as the closest two
// records stand apart), but never narrower than a pixel: with more records
// than pixels the bars still show.
void ChannelChart::fitBarWidth(const QCPRange& range) {
  const double pixel = range.size() / std::max(1, axisRect()->width());
  bars_->setWidth(std::max(barWidth_, pixel));
}

// The channels charted besides the first: a line each, in the colour it
// keeps, on the value axis of its unit: the first unit on the left axis,
// the second on the right one, each further unit on an axis of its own
// further right. The legend lists the channels in the order charted.
void ChannelChart::drawExtraChannels() {
  for (QCPGraph* graph : extraGraphs_) removeGraph(graph);
  extraGraphs_.clear();
  unitAxes_.clear();
  const TelemetryStore& store = model_.session().store();
  unitAxes_.axisFor(ChannelTable[static_cast<std::size_t>(series_.front().channel)].unit);  // the left one
  std::map<QCPAxis*, QStringList> titles;
  titles[yAxis] << ToQString(ChartChannelCaption(series_.front().channel));
  series_.front().axis = yAxis;
  const auto axisFor = [&](std::string_view unit) { return unitAxes_.axisFor(unit); };
  const std::vector<ChannelIndex> charted = channels();
  for (std::size_t n = 1; n < charted.size(); ++n) {
    const ChannelIndex c = charted[n];
    QCPAxis* axis = axisFor(ChannelTable[static_cast<std::size_t>(c)].unit);
    QCPGraph* graph = addGraph(xAxis, axis);
    const QColor colour = extraColour(model_.charted().colourSlot(c));
    graph->setPen(QPen(colour, 1.5));
    const QString caption = ToQString(ChartChannelCaption(c));
    graph->setName(caption);
    series_.push_back({c, ChannelValues(store, c), axis});
    const ChartPoints points = PlottedPoints(places_.keys, series_.back().values, timeAxis());
    graph->setData(toQVector(points.keys), toQVector(points.values), true);
    titles[axis] << caption;
    extraGraphs_.push_back(graph);
    // An axis of a unit of its own wears the colour of its first channel.
    if (axis != yAxis && titles[axis].size() == 1) {
      axis->setLabelColor(colour);
      axis->setTickLabelColor(colour);
      axis->setBasePen(QPen(colour));
    }
  }
  // The station's pointing or clock error: the logged azimuth and elevation
  // minus the computed ones, on an axis of their own.
  pointingErrors_.clear();
  const bool pointingError = model_.charted().pointingError() && plot_ == 0;  // on the first plot
  // Drawn only where the run has a logged value to compare: else no empty
  // axis (the menu item says why).
  const std::vector<double> azimuthErrors =
      pointingError ? model_.orbit().loggedMinusComputed(model_.session().store(), channel::kAzimuth)
                                   : std::vector<double>();
  const std::vector<double> elevationErrors =
      pointingError ? model_.orbit().loggedMinusComputed(model_.session().store(), channel::kElevation)
                                   : std::vector<double>();
  const auto anyValue = [](const std::vector<double>& v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return !std::isnan(x); });
  };
  if (anyValue(azimuthErrors) || anyValue(elevationErrors)) {
    QCPAxis* axis = axisFor("deg, logged - computed");
    // In black, solid and dashed: no channel's colour, nor the marker's.
    const struct {
      const std::vector<double>* errors;
      Qt::PenStyle line;
      const char* name;
    } errors[] = {{&azimuthErrors, Qt::SolidLine, "Azimut logged - computed (deg)"},
                  {&elevationErrors, Qt::DashLine, "Elevation logged - computed (deg)"}};
    for (const auto& e : errors) {
      QCPGraph* graph = addGraph(xAxis, axis);
      graph->setPen(QPen(QColor(20, 20, 20), 1.5, e.line));
      graph->setName(QString::fromLatin1(e.name));
      pointingErrors_.emplace_back(axis, *e.errors);
      // One line through the records that have both, broken only between
      // passes: records of other stations or logs without a logged value
      // leave no gap.
      std::vector<double> keys = places_.keys;
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::isnan(pointingErrors_.back().second[i])) keys[i] = std::nan("");
      const ChartPoints points = PlottedPoints(keys, pointingErrors_.back().second, timeAxis());
      graph->setData(toQVector(points.keys), toQVector(points.values), true);
      titles[axis] << QString::fromLatin1(e.name);
      extraGraphs_.push_back(graph);
    }
    if (axis != yAxis && titles[axis].size() == 2) {
      titles[axis] = QStringList{QStringLiteral("logged - computed (deg)")};
      axis->setLabelColor(Qt::black);
    }
  }
  const bool second = titles.count(yAxis2) > 0;
  yAxis2->setVisible(second);
  yAxis2->setLabel(second ? titles[yAxis2].join(QStringLiteral(", ")) : QString());
  yAxis2->setLabelFont(style::BaseFont());
  yAxis2->setTickLabelFont(style::BaseFont());
  for (QCPAxis* axis : unitAxes_.extraAxes()) axis->setLabel(titles[axis].join(QStringLiteral(", ")));

  // A legend of names and units as soon as more than one channel is
  // charted, in the order they were charted.
  const QString first = ToQString(ChartChannelCaption(series_.front().channel));
  bars_->setName(first);
  line_->setName(first);
  legend->clearItems();
  if (!extraGraphs_.empty()) {
    (showsBars() ? static_cast<QCPAbstractPlottable*>(bars_) : line_)->addToLegend();
    for (QCPGraph* graph : extraGraphs_) graph->addToLegend();
  }
  showLegend(!extraGraphs_.empty());
}

std::vector<int> ChannelChart::labelledRecords() const {
  std::vector<int> records;
  const int step = labelSpacing_.value_or(1);
  for (int i = 1; i <= pointCount(); i += step) records.push_back(i);
  return records;
}

QString ChannelChart::labelOf(int record) const {
  if (record < 1 || record > pointCount()) return {};
  return labels_[static_cast<std::size_t>(record - 1)];
}

}  // namespace tirvane
