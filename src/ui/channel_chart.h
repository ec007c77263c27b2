// The chart of one channel over all records, as bars or as a line, with the
// records' times as category labels, about 40 of them along the axis; or,
// on the time axis, each record at its reception time, so that passes stand
// apart and the gaps between them show.
#pragma once

#include <qcustomplot.h>
#include <optional>
#include <string_view>
#include <vector>

#include "decoder/telemetry_store.h"

namespace tirvane {

class ChannelChart : public QCustomPlot {
  Q_OBJECT
 public:
  explicit ChannelChart(char decimalMark, QWidget* parent = nullptr);

  // Fills the chart with channel's value of records 1..RecordCount.
  void DrawChannelChart(const TelemetryStore& store, ChannelIndex channel, bool bars);
  // Channels charted as lines besides the first one, each in its colour,
  // with a legend; those of another unit than the first one's on a second
  // value axis. Takes effect with the next DrawChannelChart.
  void setExtraChannels(std::vector<ChannelIndex> channels) { extraChannels_ = std::move(channels); }
  // The colour of the n-th channel charted besides the first one.
  static QColor extraColour(std::size_t n);
  // Records along a time axis (UTC) instead of one after the other.
  void setTimeAxis(bool on);
  bool timeAxis() const { return timeAxis_; }
  // Records left out of the time axis for want of a usable time.
  int recordsWithoutTime() const { return withoutTime_; }
  // Where a record stands on the x axis now; NaN when it is not charted.
  double keyOf(int record) const;

  int pointCount() const { return pointCount_; }
  // Marks the record the panel shows with a line across the chart; 0: none.
  void markRecord(int record);
  int markedRecord() const { return marked_; }
  bool showsBars() const;
  // Points per label: nullopt while the axis still labels every point.
  std::optional<int> labelSpacing() const { return labelSpacing_; }
  // The record numbers that carry a label, and the label of a record.
  std::vector<int> labelledRecords() const;
  QString labelOf(int record) const;
  // The tip shown over a point: record number, time label, and the value
  // as the panel shows it, with its unit.
  QString pointToolTip(int record) const;
  // Count, minimum, mean and maximum of each charted channel over the range
  // in view, a line each ("IMU Temp (C): 120 records, min 11.4, mean 17.2,
  // max 20.9"); the small table in the chart's corner.
  QString rangeStatistics() const { return stats_->text(); }
  // The charted records whose place lies in the range in view, in order.
  std::vector<int> recordsInView() const;
  // The channels charted: the first, then those added.
  std::vector<ChannelIndex> chartedChannels() const;
  // What the cursor shows at a record: its time and every charted value.
  QString cursorText(int record) const;
  // Shows every record again (a double click, or Home over the chart).
  void showAllRecords();
  // The range the x axis shows now (records, or seconds on the time axis).
  QCPRange rangeInView() const { return xAxis->range(); }

 signals:
  void recordClicked(int record);

 private:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  int recordAt(const QPointF& position) const;
  void redraw();
  void drawExtraChannels(const TelemetryStore& store, std::string_view firstUnit);
  QCPRange allKeys() const;
  // After a zoom or pan: kept within the records, labels chosen anew for the
  // range in view, the value axis fitted to the values in view.
  void followRange(const QCPRange& range);
  void labelRange(const QCPRange& range);
  void fitValueAxis(const QCPRange& range);
  void updateStatistics(const QCPRange& range);
  void followMouse(QMouseEvent* event);
  int nearestRecord(double pixel) const;

  QCPBars* bars_;
  QCPGraph* line_;
  QCPItemStraightLine* marker_;
  int marked_ = 0;
  QSharedPointer<QCPAxisTickerText> ticker_;
  std::vector<QString> labels_;  // of records 1..pointCount, at index record - 1
  std::vector<double> values_;
  std::vector<double> keys_;  // of records 1..pointCount: record number or time
  int pointCount_ = 0;
  bool timeAxis_ = false;
  bool barsShown_ = true;
  int withoutTime_ = 0;
  QSharedPointer<QCPAxisTickerDateTime> timeTicker_;
  QCPItemText* note_;
  QCPItemText* stats_;
  QCPItemStraightLine* cursor_;
  QCPItemText* cursorLabel_;
  std::vector<ChannelIndex> extraChannels_;
  std::vector<QCPGraph*> extraGraphs_;
  std::vector<std::vector<double>> extraValues_;  // per extra channel, per record
  std::vector<bool> extraOnSecondAxis_;
  const TelemetryStore* store_ = nullptr;
  ChannelIndex channel_ = 0;
  bool adjusting_ = false;
  QPointF pressedAt_;
  std::optional<int> labelSpacing_;
  char decimalMark_;
};

}  // namespace tirvane
