// The chart of the run model's channels over all records, as bars or as a
// line, with the records' times as category labels, about 40 of them along
// the axis; or, on the time axis, each record at its reception time, so
// that passes stand apart and the gaps between them show.
//
// A view: what to draw (the channels, bars or line, the axis, the marked
// record) comes from the model at every refresh; the chart keeps only the
// points it drew and the range the user zoomed to.
#pragma once

#include <memory>
#include <optional>
#include <qcustomplot.h>
#include <vector>

#include "core/chart_series.h"
#include "decoder/telemetry_store.h"
#include "ui/interactive_chart.h"

namespace tirvane {

class ChartedChannels;
class RunModel;

class ChannelChart : public InteractiveChart {
  Q_OBJECT
 public:
  // The chart of one plot of the model's (the first: the selected channel
  // and those beside it).
  explicit ChannelChart(const RunModel& model, QWidget* parent = nullptr, std::size_t plot = 0);
  ~ChannelChart() override;

  // Draws the model's records: its selected channel, and the channels added
  // to it as lines, each in its colour, with a legend, each unit on a value
  // axis of its own.
  // keepZoom: a range the user zoomed to stays (records came in live).
  void refresh(bool keepZoom = false);
  // Marks the record the model shows with a line across the chart (none
  // when it is not charted).
  void markShownRecord();
  // The room right of the plot without a right axis: the bar/line box.
  static constexpr int kRightRoom = 36;
  // The colour of a channel charted besides the first one, by its slot
  // (RunModel::colourSlot).
  static QColor extraColour(std::size_t n);
  // A charted channel's colour: the first colour for the selected one,
  // else the one of its slot.
  static QColor colourOf(const ChartedChannels& charted, ChannelIndex channel);
  // The colour of the first charted channel.
  static QColor firstColour() { return QColor(40, 90, 170); }

  bool timeAxis() const;
  // Which of the model's plots this chart draws, and its channels as drawn
  // (none: an empty plot, which says how to fill it).
  std::size_t plot() const { return plot_; }
  std::vector<ChannelIndex> channels() const;
  bool empty() const { return channels().empty(); }
  // Records left out of the time axis for want of a usable time.
  int recordsWithoutTime() const { return places_.withoutTime; }
  // Where a record stands on the x axis now; NaN when it is not charted.
  double keyOf(int record) const;

  int pointCount() const { return static_cast<int>(places_.keys.size()); }
  // The record marked on the chart; 0: none.
  int markedRecord() const;
  bool showsBars() const;
  // Points per label: nullopt while the axis still labels every point.
  std::optional<int> labelSpacing() const { return labelSpacing_; }
  // The record numbers that carry a label, and the label of a record.
  std::vector<int> labelledRecords() const;
  QString labelOf(int record) const;
  // The tip shown over a point: record number, time label, and the value
  // as stored (two decimals), with its unit.
  QString pointToolTip(int record) const;
  // Count, minimum, mean and maximum of each charted channel over the range
  // in view, a line each ("IMU Temp (C): 120 records, min 11.4, mean 17.2,
  // max 20.9"); the small table below the plot.
  // On a plot too short for a line a channel, the lines are shown as one,
  // cut with "…" at the plot's width (this gives them whole).
  QString rangeStatistics() const { return statistics_; }
  // The statistics as the chart shows them, fitted to its width.
  QString shownStatistics() const;
  // The time axis's title ("time (UTC)"): stacked plots give it on the
  // bottom one only.
  void setAxisTitled(bool titled) { axisTitled_ = titled; }
  // The limit lines drawn: each bound's value axis and value.
  std::vector<std::pair<const QCPAxis*, double>> limitLines() const;
  // The lines themselves: across the chart, or over a mode's stretches.
  const std::vector<QCPAbstractItem*>& limitItems() const { return limitLines_; }
  // What the cursor shows at a record: its time and every charted value.
  QString cursorText(int record) const;
  // Shows every record again (a double click, or Home over the chart).
  void showAllRecords();
  // The range the x axis shows now (records, or seconds on the time axis).
  QCPRange rangeInView() const { return xAxis->range(); }

 signals:
  void recordClicked(int record);
  // The user zoomed or panned, or the chart was drawn anew.
  void rangeInViewChanged(double lower, double upper);

 private:
  // One charted channel as drawn: the selected one first.
  struct Series {
    ChannelIndex channel = 0;
    std::vector<double> values;  // of records 1..pointCount
    QCPAxis* axis = nullptr;     // its value axis
  };

  static QVector<double> toQVector(const std::vector<double>& v);
  bool event(QEvent* event) override;
  std::optional<CursorPlace> cursorAt(const QPointF& pointer) const override;
  void showWhole() override { showAllRecords(); }
  void clickedAt(const QPointF& pointer) override;
  void fitBarWidth(const QCPRange& range);
  void wheelEvent(QWheelEvent* event) override;
  int recordAt(const QPointF& position) const;
  QString channelValueText(const TelemetryRecord& record, ChannelIndex channel, bool named) const;
  void drawExtraChannels();
  QCPRange allKeys() const;
  // After a zoom or pan: kept within the records, labels chosen anew for the
  // range in view, the value axis fitted to the values in view.
  void followRange(const QCPRange& range);
  void labelRange(const QCPRange& range);
  void fitValueAxis(const QCPRange& range);
  void updateStatistics(const QCPRange& range);
  void fitStatistics();
  void resizeEvent(QResizeEvent* event) override;
  QString statistics_;
  bool axisTitled_ = true;
  int nearestRecord(double pixel) const;

  const RunModel& model_;
  std::size_t plot_;
  QCPItemText* hint_;  // on an empty plot: how to put channels on it
  QCPBars* bars_;
  QCPGraph* line_;
  QCPItemStraightLine* marker_;
  QSharedPointer<QCPAxisTickerText> ticker_;
  QSharedPointer<QCPAxisTickerDateTime> timeTicker_;
  QCPItemText* note_;
  QCPTextElement* stats_;  // the table of the range in view, below the plot
  std::vector<QString> labels_;  // of records 1..pointCount, at index record - 1
  std::vector<QString> dates_;   // their dates ("2014-11-17"), empty without a time
  bool spansDays_ = false;
  int widestLabel_ = 0;          // pixels
  RecordPlaces places_;          // of the last refresh
  std::vector<Series> series_;   // of the last refresh
  // The logged minus computed azimuth and elevation, when charted: their
  // axis and values, record for record.
  std::vector<std::pair<QCPAxis*, std::vector<double>>> pointingErrors_;
  std::vector<QCPGraph*> extraGraphs_;
  // The charted channels' limits, a line a bound in the channel's colour
  // (warning dashed, critical solid).
  std::vector<QCPAbstractItem*> limitLines_;  // a bound each (a mode's: a line each stretch in it)
  std::vector<double> modes_;  // each record's mode, for the limits in force
  void drawLimits();
  bool adjusting_ = false;
  double barWidth_ = 1;  // a record's width, before the one-pixel floor
  std::optional<int> labelSpacing_;
};

}  // namespace tirvane
