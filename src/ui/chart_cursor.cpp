#include "ui/chart_cursor.h"

#include "ui/window_style.h"

namespace tirvane {

ChartCursor::ChartCursor(QCustomPlot& plot)
    : plot_(plot), line_(new QCPItemStraightLine(&plot)), label_(new QCPItemText(&plot)) {
  line_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  line_->setVisible(false);
  label_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setTextAlignment(Qt::AlignLeft);
  label_->setFont(style::BaseFont());
  label_->setBrush(QBrush(QColor(255, 255, 224, 230)));
  label_->setPadding(QMargins(3, 2, 3, 2));
  label_->setVisible(false);
}

void ChartCursor::showAt(double key, double pointerX, const QString& text) {
  line_->setVisible(true);
  label_->setVisible(true);
  line_->point1->setCoords(key, 0);
  line_->point2->setCoords(key, 1);
  label_->setText(text);
  QCPAxisRect* rect = plot_.axisRect();
  const bool left = pointerX > rect->center().x();
  label_->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  label_->position->setType(QCPItemPosition::ptAbsolute);
  label_->position->setCoords(pointerX + (left ? -8 : 8), rect->top() + 4);
}

void ChartCursor::hide() {
  line_->setVisible(false);
  label_->setVisible(false);
}

}  // namespace tirvane
