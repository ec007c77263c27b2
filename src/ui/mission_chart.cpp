#include "ui/mission_chart.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/archive_csv.h"
#include "core/chart_series.h"
#include "core/run_model.h"
#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "time/calendar.h"
#include "ui/channel_chart.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

// How far to either side of a record, in pixels, a click still counts as a click on it.
constexpr double kNearPixels = 8;

double Seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000; }
// Rounded, not cut off: a time in seconds is seldom exact as a double, and a product just below a
// whole millisecond would otherwise come out one too small.
std::int64_t Ms(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000)); }

QString Value(double v) { return std::isnan(v) ? QStringLiteral("no value") : ToQString(FormatFixed(v, 2, '.')); }

// "2014-11-17 10:20" of a span's bounds: minutes are what spans start on.
QString Minute(std::int64_t ms) {
  return QString::fromStdString(ms < 0 ? ArchiveTimeText(ms)
                                       : UtcText(static_cast<double>(ms), TimeUnit::Minute, TimeRounding::Down, false));
}

}  // namespace

MissionChart::MissionChart(RunModel& model, QWidget* parent, std::size_t plot)
    : InteractiveChart(parent), model_(model), plot_(plot), ticker_(new QCPAxisTickerDateTime) {
  setObjectName(QStringLiteral("MissionChart"));
  setBackground(QBrush(style::kBackground));
  setPlottingHint(QCP::phFastPolylines, true);
  ticker_->setTimeZone(QTimeZone::utc());
  ticker_->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nhh:mm"));
  xAxis->setTicker(ticker_);
  const QFont font = style::BaseFont();
  xAxis->setTickLabelFont(font);
  yAxis->setTickLabelFont(font);
  yAxis->setLabelFont(font);
  yAxis2->setTickLabelFont(font);
  yAxis2->setLabelFont(font);
  xAxis->grid()->setVisible(false);

  redrawSoon_.setSingleShot(true);
  redrawSoon_.setInterval(0);
  connect(&redrawSoon_, &QTimer::timeout, this, &MissionChart::redraw);
  connect(&reader_, &MissionReader::drawn, this, &MissionChart::takeDrawing);
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &MissionChart::followRange);
  // Twenty years down to a pass in some twenty wheel steps (a box drawn
  // with Shift or Ctrl in one).
  axisRect()->setRangeZoomFactor(0.6, 0.6);
  // The pass opened from the mission: a shade behind the bands, the plot's
  // height.
  passMark_ = new QCPItemRect(this);
  passMark_->setLayer(QStringLiteral("grid"));
  passMark_->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
  passMark_->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
  passMark_->setPen(QPen(QColor(200, 120, 0), 1));
  passMark_->setBrush(QColor(255, 228, 170));
  passMark_->setVisible(false);
  markAxis_ = axisRect()->addAxis(QCPAxis::atRight);
  markAxis_->setVisible(false);
  markAxis_->setRange(0, 1);
}

bool MissionChart::showMission() {
  if (!viewed_) return showWholeMission();
  Archive* archive = model_.missionArchive().reader();
  if (!archive) {
    model_.setStatus(model_.missionArchive().readError());
    return false;
  }
  redraw();
  return true;
}

void MissionChart::markPass(std::optional<std::pair<std::int64_t, std::int64_t>> fromTo) {
  marked_ = fromTo;
  passMark_->setVisible(fromTo.has_value());
  if (fromTo) {
    // At least a few pixels wide at any zoom: the pen draws its edges.
    passMark_->topLeft->setCoords(Seconds(fromTo->first), 0);
    passMark_->bottomRight->setCoords(Seconds(std::max(fromTo->second, fromTo->first + 1000)), 1);
  }
  replot(QCustomPlot::rpQueuedReplot);
}

MissionChart::~MissionChart() = default;

std::int64_t MissionChart::fromMs() const { return Ms(xAxis->range().lower); }
std::int64_t MissionChart::toMs() const { return Ms(xAxis->range().upper); }

bool MissionChart::showWholeMission() {
  Archive* archive = model_.missionArchive().reader();
  if (!archive) {
    model_.setStatus(model_.missionArchive().readError());
    return false;
  }
  std::optional<std::pair<std::int64_t, std::int64_t>> times;
  try {
    times = archive->telemetryTimes();
  } catch (const ArchiveError& error) {
    model_.setStatus(QString::fromLocal8Bit(error.what()));
    return false;
  }
  if (!times) {
    model_.setStatus(QStringLiteral("The archive holds no telemetry records with a time yet: ") +
                     QFile::decodeName(archive->path().c_str()));
    return false;
  }
  missionFrom_ = times->first;
  missionTo_ = std::max(times->second, missionFrom_ + 1000);
  viewed_ = true;
  const double margin = Seconds(missionTo_ - missionFrom_) * 0.01;
  adjusting_ = true;
  xAxis->setRange(Seconds(missionFrom_) - margin, Seconds(missionTo_) + margin);
  adjusting_ = false;
  redraw();
  return true;
}

void MissionChart::refresh() {
  Archive* archive = model_.missionArchive().reader();
  if (!archive) return;
  try {
    const auto times = archive->telemetryTimes();
    if (!times) return;
    // A view that reached the mission's end follows it as it grows.
    const bool atEnd = xAxis->range().upper >= Seconds(missionTo_);
    const std::int64_t grown = times->second - missionTo_;
    missionFrom_ = times->first;
    missionTo_ = std::max(times->second, missionFrom_ + 1000);
    if (atEnd && grown > 0) {
      adjusting_ = true;
      xAxis->setRange(xAxis->range().lower, xAxis->range().upper + Seconds(grown));
      adjusting_ = false;
    }
  } catch (const ArchiveError& error) {
    model_.setStatus(QString::fromLocal8Bit(error.what()));
    return;
  }
  redraw();
}

void MissionChart::waitForDrawing() {
  while (reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The drawing taken asked for the chart to be drawn: it is drawn now,
  // once, as the window draws it.
  QCoreApplication::processEvents();
}

void MissionChart::followRange(const QCPRange& range) {
  if (adjusting_) return;
  // Kept within the mission, a few seconds wide at the least.
  QCPRange kept = range;
  const double first = Seconds(missionFrom_), last = Seconds(missionTo_);
  const double margin = (last - first) * 0.05;
  if (kept.size() < 2) kept = QCPRange(kept.center() - 1, kept.center() + 1);
  // The width is cut before the shifts below, so moving the view in at one end cannot push it out
  // at the other. For a mission of 0 to 1000 s the margin is 50 s, and a view of -200 to 300 s
  // moves to -50 to 450 s with its width kept.
  if (kept.size() > last - first + 2 * margin) kept = QCPRange(first - margin, last + margin);
  if (kept.lower < first - margin) kept += first - margin - kept.lower;
  if (kept.upper > last + margin) kept -= kept.upper - last - margin;
  if (kept != range) {
    // The axis already has the unbounded range when its signal arrives, so the kept one is set
    // over it; the flag stops that second signal from coming back in here.
    adjusting_ = true;
    xAxis->setRange(kept);
    adjusting_ = false;
  }
  redrawSoon_.start();
}

void MissionChart::drawWhatReads(MissionChart& first) {
  first_ = &first;
  connect(&first, &MissionChart::drawingRead, this, &MissionChart::takeDrawing);
}

void MissionChart::redraw() {
  redrawSoon_.stop();
  if (!model_.missionArchive().reader()) return;
  // The first plot reads for this one at the same range.
  if (first_) {
    if (!first_->asked_) first_->redraw();
    return;
  }
  std::vector<int> asked;
  for (const ChannelIndex c : readsAll_ ? model_.charted().all() : model_.charted().plot(plot_)) asked.push_back(c);
  // The plot's width as laid out for the widget's size now.
  updateLayout();
  const int pixels = std::max(axisRect()->width(), 100);
  if (asked.empty()) {  // an empty plot
    takeDrawing({}, MissionDrawing{}, {});
    return;
  }
  asked_ = true;
  reader_.ask({model_.missionArchive().path(), std::move(asked), fromMs(), toMs(), pixels});
}

// The drawing read aside: the chart shows it.
void MissionChart::takeDrawing(const std::vector<int>& channels, const MissionDrawing& drawing,
                               const QString& error) {
  if (!first_) asked_ = reader_.reading();
  if (!error.isEmpty() && !first_) model_.setStatus(error);
  drawing_ = error.isEmpty() ? drawing : MissionDrawing{};
  clearPlottables();
  unitAxes_.clear();
  // This plot's channels of those read (the first plot reads for all).
  channels_.clear();
  for (const ChannelIndex c : model_.charted().plot(plot_))
    if (std::find(channels.begin(), channels.end(), c) != channels.end()) channels_.push_back(c);
  // Days over a long stretch, minutes over a pass, seconds closer.
  const double seconds = xAxis->range().size();
  ticker_->setDateTimeFormat(seconds > 3 * 86400 ? QStringLiteral("yyyy-MM-dd")
                             : seconds > 120     ? QStringLiteral("yyyy-MM-dd\nhh:mm")
                                                 : QStringLiteral("hh:mm:ss\nyyyy-MM-dd"));
  yAxis2->setVisible(false);
  yAxis->setLabel(QString());
  yAxis2->setLabel(QString());
  for (std::size_t n = 0; n < channels_.size(); ++n) {
    const ChannelIndex c = channels_[n];
    QCPAxis* axis = unitAxes_.axisFor(ChannelTable[static_cast<std::size_t>(c)].unit);
    axis->setVisible(true);
    const QColor colour = ChannelChart::colourOf(model_.charted(), c);
    const QString caption = ToQString(ChartChannelCaption(c));
    axis->setLabel(axis->label().isEmpty() ? caption : axis->label() + QStringLiteral(", ") + caption);
    if (showsBands()) drawBands(n, c, axis, colour);
    else drawRecords(n, c, axis, colour);
  }
  showLegend(channels_.size() > 1);
  fitValueAxes();
  drawLimitMarks();
  replot(QCustomPlot::rpQueuedReplot);
  // The read-out under a pointer that did not move tells the new drawing.
  refreshCursor();
  emit rangeInViewChanged();
  if (!first_) emit drawingRead(channels, drawing, error);
}

// As many dates as stand side by side with room between them in the plot's
// width, which each further value axis on the right narrows.
bool MissionChart::fitTicks() {
  const QFontMetrics metrics(xAxis->tickLabelFont());
  int widest = 1;
  for (const QString& line : ticker_->dateTimeFormat().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(QString(line).replace(QRegularExpression(QStringLiteral("\\w")), QStringLiteral("0"))));
  const int count = std::max(2, axisRect()->width() / (widest + 24));
  if (count == ticker_->tickCount()) return false;
  ticker_->setTickCount(count);
  return true;
}

// A channel's band: its maxima along the top and its minima along the
// bottom, a step a span, broken where spans hold no value; the first
// channel's band filled. The fill is a colour of its own, not a
// see-through one: blending a chart's area costs far more than drawing it.
void MissionChart::drawBands(std::size_t n, ChannelIndex channel, QCPAxis* axis, const QColor& colour) {
  const auto c = static_cast<std::size_t>(channel);
  if (n == 0) {
    auto* fill = new QCPFinancial(xAxis, axis);
    // Each candle opens at the minimum and closes at the maximum, so its body covers the whole
    // band and no wick sticks out.
    fill->setChartStyle(QCPFinancial::csCandlestick);
    fill->setWidthType(QCPFinancial::wtPlotCoords);
    fill->setWidth(Seconds(drawing_.spanWidthMs));
    fill->setTwoColored(false);
    fill->setAntialiased(false);
    const QColor background = style::kBackground;
    // Three parts channel colour to seven parts background: a component of 0 against 255 gives
    // 178.
    const auto mix = [](int a, int b) { return (a * 3 + b * 7) / 10; };
    const QColor tint(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                      mix(colour.blue(), background.blue()));
    // No outline: the band's own steps draw its edges (and a span whose
    // least and greatest are one value).
    fill->setPen(Qt::NoPen);
    fill->setBrush(tint);
    QVector<double> keys, opens, highs, lows, closes;
    for (const ArchiveSpan& span : drawing_.spans) {
      if (std::isnan(span.max[c])) continue;
      // A candle is centred on its key: a span from 0 to 60 s has key 30 and, at a width of 60,
      // covers just that span.
      keys << Seconds(span.startMs) + Seconds(span.widthMs) / 2;
      opens << span.min[c];
      lows << span.min[c];
      highs << span.max[c];
      closes << span.max[c];
    }
    // The last argument promises keys in ascending order, so the spans must come sorted by time;
    // the graphs below rely on it too.
    fill->setData(keys, opens, highs, lows, closes, true);
    fill->removeFromLegend();
  }
  QCPGraph* top = addGraph(xAxis, axis);
  QCPGraph* bottom = addGraph(xAxis, axis);
  QVector<double> keys, highs, lows;
  std::int64_t lastEnd = std::numeric_limits<std::int64_t>::min();
  for (const ArchiveSpan& span : drawing_.spans) {
    if (std::isnan(span.max[c])) continue;
    if (span.startMs != lastEnd && !keys.isEmpty()) {
      // A point without a value breaks the line. Spans of 0 to 60 and 120 to 180 s give the keys
      // 0, 60, 60, 120, 180, with the third one empty.
      keys << Seconds(lastEnd);
      highs << qQNaN();
      lows << qQNaN();
    }
    // Two points at one height make the level step; where the next span adjoins, its first point
    // has the same key, which draws the upright.
    keys << Seconds(span.startMs) << Seconds(span.startMs + span.widthMs);
    highs << span.max[c] << span.max[c];
    lows << span.min[c] << span.min[c];
    lastEnd = span.startMs + span.widthMs;
  }
  top->setData(keys, highs, true);
  bottom->setData(keys, lows, true);
  top->setPen(QPen(colour, 1));
  bottom->setPen(QPen(colour, 1));
  // Steps only (level, then upright): smoothing their edges adds nothing
  // but costs most of a redraw of thousands of spans.
  top->setAntialiased(false);
  bottom->setAntialiased(false);
  top->setName(ToQString(ChartChannelCaption(channel)));
  // The fill and the lower edge stay out of the legend, so a channel has one entry there.
  bottom->removeFromLegend();
}

// Records get dots when there are more than four pixels of width for each: on an axis 800 pixels
// wide, up to 199 records do.
void MissionChart::drawRecords(std::size_t, ChannelIndex channel, QCPAxis* axis, const QColor& colour) {
  QCPGraph* line = addGraph(xAxis, axis);
  std::vector<double> keys, values;
  for (const ArchivedRecord& r : drawing_.records) {
    keys.push_back(Seconds(r.timeMs));
    values.push_back(r.values[static_cast<std::size_t>(channel)]);
  }
  // A line does not run across the gap between two passes.
  const ChartPoints points = PlottedPoints(keys, values, true);
  line->setData(QVector<double>(points.keys.begin(), points.keys.end()),
                QVector<double>(points.values.begin(), points.values.end()), true);
  line->setPen(QPen(colour, 1));
  // Few enough to see one by one: each record a dot.
  if (drawing_.records.size() * 4 < static_cast<std::size_t>(std::max(axisRect()->width(), 1)))
    line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 4));
  line->setName(ToQString(ChartChannelCaption(channel)));
}

void MissionChart::drawLimitMarks() {
  marks_.clear();
  const Limits* limits = model_.alarmBook().limits();
  if (!limits) return;
  if (showsBands()) {
    for (const ArchiveSpan& span : drawing_.spans) {
      LimitLevel level = LimitLevel::InLimits;
      for (const ChannelIndex c : channels_) {
        const auto i = static_cast<std::size_t>(c);
        if (!std::isnan(span.min[i])) level = std::max(level, limits->worstOver(c, span.min[i], span.max[i]));
      }
      if (level != LimitLevel::InLimits) marks_.emplace_back(span.startMs + span.widthMs / 2, level);
    }
  } else {
    for (const ArchivedRecord& r : drawing_.records) {
      LimitLevel level = LimitLevel::InLimits;
      for (const ChannelIndex c : channels_)
        if (const ChannelLimit* limit = limits->inForce(c, r.values[channel::kMode]);
            limit && !std::isnan(r.values[static_cast<std::size_t>(c)]))
          level = std::max(level, JudgeValue(*limit, r.values[static_cast<std::size_t>(c)]).level);
      if (level != LimitLevel::InLimits) marks_.emplace_back(r.timeMs, level);
    }
  }
  // A strip of ticks along the top, a few pixels wide whatever the zoom,
  // in the panel's frame colours of the levels, named in the legend with
  // how many spans or records they mark (a channel's own colour may be a
  // red too).
  for (const LimitLevel level : {LimitLevel::Warning, LimitLevel::Critical}) {
    QVector<double> keys, values;
    for (const auto& [ms, at] : marks_)
      if (at == level) {
        keys << Seconds(ms);
        values << 0.03;
      }
    if (keys.isEmpty()) continue;
    auto* ticks = new QCPBars(xAxis, markAxis_);
    ticks->setWidthType(QCPBars::wtAbsolute);
    ticks->setWidth(3);
    ticks->setBaseValue(0.97);
    const QColor colour = level == LimitLevel::Critical ? style::kCriticalFrame : style::kWarningFrame;
    ticks->setPen(QPen(colour));
    ticks->setBrush(colour);
    ticks->setAntialiased(false);
    ticks->setData(keys, values, true);
    ticks->setName(QStringLiteral("\u26A0 %1: %2 %3")
                       .arg(level == LimitLevel::Critical ? QStringLiteral("critical") : QStringLiteral("warning"))
                       .arg(keys.size())
                       .arg(showsBands() ? (keys.size() == 1 ? QStringLiteral("span") : QStringLiteral("spans"))
                                         : (keys.size() == 1 ? QStringLiteral("record") : QStringLiteral("records"))));
  }
}

// Fits each value axis to what is drawn against it within the time range in view, so the
// plottables must be in place first. An axis with nothing in view keeps its range.
void MissionChart::fitValueAxes() {
  std::vector<QCPAxis*> axes{yAxis, yAxis2};
  axes.insert(axes.end(), unitAxes_.extraAxes().begin(), unitAxes_.extraAxes().end());
  for (QCPAxis* axis : axes) {
    bool any = false;
    QCPRange range;
    for (int i = 0; i < plottableCount(); ++i) {
      if (plottable(i)->valueAxis() != axis) continue;
      bool found = false;
      const QCPRange r = plottable(i)->getValueRange(found, QCP::sdBoth, xAxis->range());
      if (!found) continue;
      range = any ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
      any = true;
    }
    if (!any) continue;
    // Values from 10 to 20 get a pad of 0.5. A flat line at 5 gets 0.06 and one at 0 still gets
    // 0.01, so the axis always has some height.
    const double pad = std::max(range.size() * 0.05, std::abs(range.center()) * 0.01 + 0.01);
    axis->setRange(range.lower - pad, range.upper + pad);
  }
}

QString MissionChart::cursorTextAt(double seconds) const {
  const std::int64_t at = Ms(seconds);
  QStringList lines;
  if (showsBands()) {
    const auto span = std::find_if(drawing_.spans.begin(), drawing_.spans.end(), [&](const ArchiveSpan& s) {
      return s.startMs <= at && at < s.startMs + s.widthMs;
    });
    if (span == drawing_.spans.end()) return {};
    // The end's date where it is another day than the start's.
    const QString start = Minute(span->startMs), end = Minute(span->startMs + span->widthMs);
    lines << QStringLiteral("%1 \u2013 %2 UTC, %3 records")
                 .arg(start, end.left(10) == start.left(10) ? end.mid(11) : end)
                 .arg(span->records);
    for (const ChannelIndex c : channels_) {
      const auto i = static_cast<std::size_t>(c);
      lines << ToQString(ChartChannelCaption(c)) + QStringLiteral("  ") +
                   (std::isnan(span->min[i]) ? QStringLiteral("no value")
                                             : QStringLiteral("min %1  max %2").arg(Value(span->min[i]), Value(span->max[i])));
    }
    return lines.join(QLatin1Char('\n'));
  }
  if (drawing_.records.empty()) return {};
  const auto nearest = std::min_element(drawing_.records.begin(), drawing_.records.end(),
                                        [&](const ArchivedRecord& a, const ArchivedRecord& b) {
                                          return std::abs(a.timeMs - at) < std::abs(b.timeMs - at);
                                        });
  lines << QString::fromStdString(ArchiveTimeText(nearest->timeMs)) + QStringLiteral("  ") +
               QString::fromStdString(nearest->stations).replace(QLatin1Char(','), QStringLiteral(", "));
  for (const ChannelIndex c : channels_)
    lines << ToQString(ChartChannelCaption(c)) + QStringLiteral("  ") +
                 Value(nearest->values[static_cast<std::size_t>(c)]);
  return lines.join(QLatin1Char('\n'));
}

// Finds records when they are drawn singly; over bands it gives nothing, which lets clickedAt go
// on to zoom.
std::optional<std::int64_t> MissionChart::recordNear(const QPointF& position) const {
  if (showsBands() || drawing_.records.empty() || !axisRect()->rect().contains(position.toPoint()))
    return std::nullopt;
  const double pixel = position.x();
  const ArchivedRecord* best = nullptr;
  double bestApart = kNearPixels;
  for (const ArchivedRecord& r : drawing_.records) {
    const double apart = std::abs(xAxis->coordToPixel(Seconds(r.timeMs)) - pixel);
    // Exactly 8 pixels still counts, and of two records equally near the later in the list wins.
    if (apart <= bestApart) {
      bestApart = apart;
      best = &r;
    }
  }
  if (!best) return std::nullopt;
  return best->timeMs;
}

std::optional<InteractiveChart::CursorPlace> MissionChart::cursorAt(const QPointF& pointer) const {
  const double seconds = xAxis->pixelToCoord(pointer.x());
  QString text = cursorTextAt(seconds);
  if (text.isEmpty()) return std::nullopt;
  // The cursor stays at the pointer's own time and does not jump to the record described.
  return CursorPlace{seconds, std::move(text)};
}

void MissionChart::clickedAt(const QPointF& pointer) {
  if (const auto record = recordNear(pointer)) {
    emit passRequested(*record);
    return;
  }
  // A click on a band zooms in on it, a span and its neighbours wide.
  if (showsBands() && axisRect()->rect().contains(pointer.toPoint())) {
    rememberView();
    const double at = xAxis->pixelToCoord(pointer.x());
    const double width = Seconds(drawing_.spanWidthMs);
    xAxis->setRange(at - 1.5 * width, at + 1.5 * width);
  }
}

// While the drawing is empty a new size asks for nothing; otherwise the timer gathers the many
// events of a drag into fewer requests.
void MissionChart::resizeEvent(QResizeEvent* event) {
  InteractiveChart::resizeEvent(event);
  // Other pixels: other spans.
  if (!drawing_.spans.empty() || !drawing_.records.empty()) redrawSoon_.start();
}

}  // namespace tirvane
