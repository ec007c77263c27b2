#include "ui/chart_cursor.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/window_style.h"

namespace tirvane {

ChartCursor::ChartCursor(QCustomPlot& plot)
    : plot_(plot), line_(new QCPItemStraightLine(&plot)), label_(new QCPItemText(&plot)) {
  // Over everything, the legend included.
  line_->setLayer(QStringLiteral("overlay"));
  label_->setLayer(QStringLiteral("overlay"));
  line_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
  line_->setVisible(false);
  label_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setTextAlignment(Qt::AlignLeft);
  label_->setFont(style::BaseFont());
  label_->setBrush(QBrush(QColor(255, 255, 224, 230)));
  label_->setPadding(QMargins(3, 2, 3, 2));
  // Whole where it stands: a text wider than the room beside the pointer
  // may reach over the axes, never out of the chart.
  label_->setClipToAxisRect(false);
  label_->setVisible(false);
}

void ChartCursor::showAt(double key, double pointerX, const QString& text) {
  line_->setVisible(true);
  label_->setVisible(true);
  line_->point1->setCoords(key, 0);
  line_->point2->setCoords(key, 1);
  label_->setText(text);
  // Beside the pointer on the side with room for the whole text; where
  // neither side has it, against the plot's edge with more room.
  const QRect rect = plot_.axisRect()->rect();
  const QMargins padding = label_->padding();
  const QRect textRect = QFontMetrics(label_->font()).boundingRect(QRect(), Qt::AlignLeft, text);
  const int width = textRect.width() + padding.left() + padding.right() + 2;
  constexpr int kGap = 8;
  double x = pointerX + kGap;
  if (x + width > rect.right()) {
    x = pointerX - kGap - width;
    if (x < rect.left()) {
      // Neither side has room: against the plot's edge with more, within
      // the chart where even the plot is too narrow.
      x = pointerX > rect.center().x() ? rect.left() : rect.right() - width;
      x = std::clamp<double>(x, 0, std::max(0, plot_.width() - width));
    }
  }
  label_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->position->setType(QCPItemPosition::ptAbsolute);
  label_->position->setCoords(x, rect.top() + 4);
  box_ = QRect(static_cast<int>(x), rect.top() + 4, width,
               textRect.height() + padding.top() + padding.bottom());
}

void ChartCursor::hide() {
  line_->setVisible(false);
  label_->setVisible(false);
}

}  // namespace tirvane
