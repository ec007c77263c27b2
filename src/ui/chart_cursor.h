// The chart's cursor: a dashed line at the record nearest the mouse, and
// beside the pointer a box with that record's time and every charted value.
#pragma once

#include <QString>
#include <qcustomplot.h>

namespace tirvane {

class ChartCursor {
 public:
  // The line and the box become items of the plot, hidden at first.
  explicit ChartCursor(QCustomPlot& plot);

  // Shows the line at `key` and the text beside the pointer at `pointerX`
  // (pixels), on a side of it with room for the whole text.
  void showAt(double key, double pointerX, const QString& text);
  void hide();
  bool visible() const { return line_->visible(); }
  QString text() const { return label_->text(); }
  // Where the text's box stands (pixels of the plot).
  QRect box() const { return box_; }

 private:
  QCustomPlot& plot_;
  QCPItemStraightLine* line_;
  QCPItemText* label_;
  QRect box_;
};

}  // namespace tirvane
