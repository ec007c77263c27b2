// What the run chart and the mission chart share: the x axis zoomed by the
// wheel and panned by dragging, a cursor that follows the mouse, Home and a
// double click for the whole, a click told from the end of a drag, and
// value axes by unit.
#pragma once

#include <QString>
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
  // Where the cursor's text stands (pixels), while shown.
  QRect cursorBox() const { return cursor_.box(); }
  // The mouse's place is no part of a picture.
  Q_INVOKABLE void hideCursor();
  // Home, a double click: all there is to chart, unzoomed.
  void home() { showWhole(); }
  // The legend's rows fitted to a picture this wide (Chart > Save As), or
  // to the chart's own width again (0).
  Q_INVOKABLE void fitLegendTo(int width);
  // A value axis's title as given, before it was cut to the plot's height.
  static QString wholeLabel(const QCPAxis& axis);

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
  // The legend shown above the plot, in rows of four, never over the data;
  // hidden, it takes no room.
  void showLegend(bool on);
  // As many of the legend's items to a row as the chart's width holds
  // whole (four at most): none is cut.
  void fitLegend();
  void resizeEvent(QResizeEvent* event) override;
  // Once the plot is laid out: the date axis's number of labels for its
  // width; true when that changed, and the layout is made again.
  virtual bool fitTicks() { return false; }

  UnitAxes unitAxes_;

 private:
  void followMouse(QMouseEvent* event);
  void fitAxisLabels();

  ChartCursor cursor_;
  QPointF pressedAt_;
  bool doubleClicked_ = false;  // the release that ends a double click is no click
  QCPLayoutGrid* legendRow_;  // above the plot: the legend, while shown
  bool laidOutAgain_ = false;
  int legendWidth_ = 0;  // a picture's width the legend is fitted to, else 0  // the layout made again for the ticks' number
};

}  // namespace tirvane
