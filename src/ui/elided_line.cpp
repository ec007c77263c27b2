/*
 * A line edit that keeps its whole text but paints a shortened copy while it is too narrow and has
 * no focus. cut() decides both the painting and the tooltip, so the tooltip is rebuilt whenever
 * the text, the detail or the size changes.
 */
#include "ui/elided_line.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tirvane {

namespace {
// The room QLineEdit keeps on each side of its text.
constexpr int kSideMargin = 2;
}  // namespace

ElidedLine::ElidedLine(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &ElidedLine::updateToolTip);
}

void ElidedLine::setDetail(const QString& detail) {
  detail_ = detail;
  updateToolTip();
}

bool ElidedLine::cut() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // With 100 pixels of room, a text wider than 96 is cut.
  return fontMetrics().horizontalAdvance(text()) > room.width() - 2 * kSideMargin;
}

void ElidedLine::updateToolTip() {
  // A text that fits, with no detail, gives an empty tip, and Qt then shows none.
  QString tip = cut() ? text() : QString();
  if (!detail_.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + detail_;
  setToolTip(tip);
}

void ElidedLine::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  updateToolTip();
}

void ElidedLine::paintEvent(QPaintEvent* event) {
  // The base class paints the cursor, selection and scrolling that editing needs.
  if (hasFocus() || !cut()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // The background and frame as the line edit draws them, then the text
  // cut at its end.
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  // The same width cut() measures against; the two must agree, or a text could be called cut and
  // still be drawn whole.
  const QRect room =
      style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(kSideMargin, 0, -kSideMargin, 0);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(room, static_cast<int>(alignment() | Qt::AlignVCenter),
                   fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace tirvane
