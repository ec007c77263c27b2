// What the run chart and the mission chart share: the x axis zoomed by the
// wheel and panned by dragging, a cursor that follows the mouse, Home and a
// double click for the whole, a click told from the end of a drag, and
// value axes by unit.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcustomplot.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/chart_cursor.h"

namespace tirvane {

// Value axes by unit: the first unit on the left axis, the second on the
// right one, each further unit on an axis of its own further right.
class UnitAxes {
 public:
  explicit UnitAxes(QCPAxisRect& rect) : rect_(rect) {}
  QCPAxis* axisFor(std::string_view unit);
  // Forgets the units; the axes of a third unit and more are removed.
  void clear();
  // The axes of a third unit and more.
  const std::vector<QCPAxis*>& extraAxes() const { return extra_; }

 private:
  QCPAxisRect& rect_;
  std::vector<std::pair<std::string, QCPAxis*>> units_;
  std::vector<QCPAxis*> extra_;
};

class InteractiveChart : public QCustomPlot {
  Q_OBJECT
 public:
  explicit InteractiveChart(QWidget* parent = nullptr);
  ~InteractiveChart() override;

  bool cursorShown() const { return cursor_.visible(); }
  QString cursorShownText() const { return cursor_.text(); }
  // Where the cursor's text stands (pixels), while shown.
  QRect cursorBox() const { return cursor_.box(); }
  // The mouse's place is no part of a picture.
  Q_INVOKABLE void hideCursor();
  // Home, a double click: all there is to chart, unzoomed.
  void home();
  // Back (Backspace, the mouse's back button, Chart > Back): the view
  // before the last zoom, pan, Home or box; false where there is none.
  bool back();
  bool canGoBack() const { return !views_->empty(); }
  // Back's views shared with another chart (the stacked plots: a zoom on
  // any of them is undone from any).
  void shareViewsWith(const InteractiveChart& other) { views_ = other.views_; }
  // The cursor's line at a key the pointer is over on another plot, with
  // this chart's text for it there.
  void showCursorAt(double key);
  // The view as it is now, for Back to return to (before a jump the chart
  // does not make itself).
  void rememberView();
  // A box zoom from pixel `left` to `right` (a drag with Shift or Ctrl).
  void zoomToPixels(double left, double right);
  // The legend's rows fitted to a picture this wide (Chart > Save As), or
  // to the chart's own width again (0).
  Q_INVOKABLE void fitLegendTo(int width);
  // A value axis's title as given, before it was cut to the plot's height.
  static QString wholeLabel(const QCPAxis& axis);

 signals:
  // Back with no view before in this chart (the window may know one).
  void nothingToGoBackTo();
  // The cursor follows the pointer to a key; it was hidden.
  void cursorMoved(double key);
  void cursorLeft();
  // A channel was dragged from the panel and dropped here.
  void channelDropped(int channel);
  // The menu of this plot is asked for at a place on the screen.
  void menuWanted(const QPoint& globalPos);

 protected:
  // The cursor for the pointer over the plot: the key its line stands at
  // and its text; nullopt where there is nothing to tell.
  struct CursorPlace {
    double key;
    QString text;
  };
  virtual std::optional<CursorPlace> cursorAt(const QPointF& pointer) const = 0;
  // Home, or a double click: everything there is to chart.
  virtual void showWhole() = 0;
  // A click of the left button (not the end of a drag).
  virtual void clickedAt(const QPointF& pointer) = 0;
  // The pointer over the plot: a hand where a click opens something.
  virtual bool opensAt(const QPointF&) const { return false; }

  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The legend shown above the plot, in rows of four, never over the data;
  // hidden, it takes no room.
  void showLegend(bool on);
  // As many of the legend's items to a row as the chart's width holds
  // whole (four at most): none is cut.
  void fitLegend();
  void resizeEvent(QResizeEvent* event) override;
  // The cursor's text again for the pointer's last place, where it is
  // shown: after a zoom under a pointer that did not move.
  void refreshCursor();
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Once the plot is laid out: the date axis's number of labels for its
  // width; true when that changed, and the layout is made again.
  virtual bool fitTicks() { return false; }

  UnitAxes unitAxes_;

 private:
  void followMouse(QMouseEvent* event);
  void fitAxisLabels();

  ChartCursor cursor_;
  QPointF pressedAt_;
  QPointF pointer_;  // where the pointer last was over the plot
  std::shared_ptr<std::vector<QCPRange>> views_;  // Back's views, the latest last
  QCPRange pressedView_;  // the view when a drag began
  qint64 lastWheelMs_ = 0;  // a run of wheel steps is one view for Back
  bool doubleClicked_ = false;  // the release that ends a double click is no click
  QCPLayoutGrid* legendRow_;  // above the plot: the legend, while shown
  bool laidOutAgain_ = false;  // the layout made again for the ticks' number
  int legendWidth_ = 0;        // a picture's width the legend is fitted to, else 0
};

}  // namespace tirvane
