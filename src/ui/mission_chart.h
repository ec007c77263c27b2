// The charted channels over the whole mission, from the archive, on the
// time axis. Where many records share a pixel each channel is drawn as the
// band from their minimum to their maximum, read from the levels the
// archive keeps, so that the whole mission draws at once and no spike is
// hidden; zoomed in far enough, the records themselves. Each zoom or pan
// reads what the new range needs, never the mission whole.
#pragma once

#include <QTimer>
#include <optional>
#include <qcustomplot.h>
#include <vector>

#include "archive/archive.h"
#include "core/mission_reader.h"
#include "decoder/telemetry_store.h"
#include "limits/limits.h"
#include "ui/interactive_chart.h"

namespace tirvane {

class RunModel;

class MissionChart : public InteractiveChart {
  Q_OBJECT
 public:
  // The mission of one plot of the model's (the first: the selected channel
  // and those beside it).
  explicit MissionChart(RunModel& model, QWidget* parent = nullptr, std::size_t plot = 0);
  std::size_t plot() const { return plot_; }
  // Stacked plots read the archive once for all: the first plot's chart
  // reads every plot's channels, the others draw their own of what it read.
  void readForEveryPlot() { readsAll_ = true; }
  void drawWhatReads(MissionChart& first);
  ~MissionChart() override;

  // Shows the whole mission (false, with a reason in the model's status,
  // when the archive cannot be opened or holds no telemetry yet).
  bool showWholeMission();
  // Shows the mission as it was last in view (a pass opened from it and
  // back); the whole the first time. False as showWholeMission().
  bool showMission();
  // Marks a stretch of the mission (the pass opened from it) with a shade
  // behind the bands; nullopt takes the mark away.
  void markPass(std::optional<std::pair<std::int64_t, std::int64_t>> fromTo);
  std::optional<std::pair<std::int64_t, std::int64_t>> markedPass() const { return marked_; }
  // Draws the range in view anew (the archive grew, the channels changed).
  // The drawing is read aside and shown when it comes (rangeInViewChanged).
  void refresh();
  // Whether a drawing asked for has not come yet.
  bool reading() const { return reader_.reading() || asked_ || (first_ && first_->reading()); }
  // Until it has come and is shown (a picture made without a window).
  void waitForDrawing();
  // What was drawn last: spans of a level, or records.
  const MissionDrawing& drawing() const { return drawing_; }
  bool showsBands() const { return drawing_.spanWidthMs > 0; }
  // The range in view, in milliseconds since 1970.
  std::int64_t fromMs() const;
  std::int64_t toMs() const;
  // What the cursor tells at a time in view: the span's times, how many
  // records, each channel's minimum and maximum; or the record's time, the
  // stations that heard it and its values. Empty where nothing is drawn.
  QString cursorTextAt(double seconds) const;
  // Where the drawing marks a limit crossed, along the plot's top: the
  // spans whose least or greatest value of a charted channel crosses a
  // limit of any mode (drawn from the levels, not the records), or the
  // records outside the limits in force; their times (ms) and levels.
  std::vector<std::pair<std::int64_t, LimitLevel>> limitMarks() const { return marks_; }
  // The record nearest a place on the chart within a few pixels, while
  // records are drawn; nullopt elsewhere.
  std::optional<std::int64_t> recordNear(const QPointF& position) const;

 signals:
  // A record was clicked: its pass is wanted (milliseconds since 1970).
  void passRequested(std::int64_t timeMs);
  void rangeInViewChanged();
  // What was read, for the plots that draw from it.
  void drawingRead(const std::vector<int>& channels, const tirvane::MissionDrawing& drawing, const QString& error);

 private:
  void redraw();
  void takeDrawing(const std::vector<int>& channels, const MissionDrawing& drawing, const QString& error);
  void drawBands(std::size_t n, ChannelIndex channel, QCPAxis* axis, const QColor& colour);
  void drawRecords(std::size_t n, ChannelIndex channel, QCPAxis* axis, const QColor& colour);
  void fitValueAxes();
  void drawLimitMarks();
  void followRange(const QCPRange& range);
  std::optional<CursorPlace> cursorAt(const QPointF& pointer) const override;
  void showWhole() override { showWholeMission(); }
  bool fitTicks() override;
  void clickedAt(const QPointF& pointer) override;
  bool opensAt(const QPointF& pointer) const override { return recordNear(pointer).has_value(); }
  void resizeEvent(QResizeEvent* event) override;

  RunModel& model_;
  std::size_t plot_;
  bool readsAll_ = false;
  MissionChart* first_ = nullptr;  // that reads for this one
  std::int64_t missionFrom_ = 0, missionTo_ = 0;
  MissionDrawing drawing_;
  MissionReader reader_;
  bool asked_ = false;  // a drawing was asked for and has not come
  std::vector<ChannelIndex> channels_;  // as drawn
  QTimer redrawSoon_;  // zoom steps come in bursts: one read a turn
  QSharedPointer<QCPAxisTickerDateTime> ticker_;
  bool adjusting_ = false;
  bool viewed_ = false;  // the mission was in view before
  QCPItemRect* passMark_;
  std::optional<std::pair<std::int64_t, std::int64_t>> marked_;
  QCPAxis* markAxis_;  // hidden, 0 to 1: the marks' strip at the top
  std::vector<std::pair<std::int64_t, LimitLevel>> marks_;
};

}  // namespace tirvane
