/*
 * Makes the window's fonts, its tab mark, its list tables and the style that draws group frames.
 * The proportional fonts start from BaseFont, so a change there reaches the bold and beacon fonts
 * too.
 */
#include "ui/window_style.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tirvane::style {

QFont BaseFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kBasePoints);
  // Set explicitly, or a label inside a group would take the group
  // caption's bold weight.
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

QFont BoldFont(double points) {
  QFont font = BaseFont();
  font.setPointSizeF(points);
  // Comes after BaseFont has set the normal weight explicitly, and replaces it.
  font.setBold(true);
  return font;
}

QFont FixedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(8);
  return font;
}

QFont BeaconFont() {
  QFont font = BaseFont();
  font.setPointSizeF(kBeaconPoints);
  return font;
}

namespace {

class FramedGroups : public QProxyStyle {
 public:
  // Everything but the group box frame is passed on to Fusion; QProxyStyle takes ownership of the
  // style given here.
  FramedGroups() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_FrameGroupBox) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    painter->save();
    painter->setPen(option->palette.color(QPalette::Mid));
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen draws the right and bottom lines one pixel beyond the rectangle's size, so a
    // 100 by 40 box is drawn as 99 by 39 to keep them inside.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

}  // namespace

QStyle* GroupStyle() {
  static FramedGroups* style = new FramedGroups;  // lives as long as the program
  return style;
}

QIcon NewsIcon() {
  QPixmap dot(12, 12);
  // A new pixmap's contents are undefined until filled. The circle then leaves two pixels clear on
  // each side of the 12.
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kNews);
  painter.drawEllipse(QRectF(2, 2, 8, 8));
  return QIcon(dot);
}

QTableWidget* ListTable(QWidget* parent, const QString& objectName, const QStringList& columns) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(objectName);
  table->setColumnCount(static_cast<int>(columns.size()));
  table->setHorizontalHeaderLabels(columns);
  table->verticalHeader()->hide();
  // Rows follow the table's own font: a height of 14 pixels gives rows of 20.
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return table;
}

}  // namespace tirvane::style
