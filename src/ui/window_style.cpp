#include "window_style.h"

#include <QFontDatabase>

namespace tirvane::style {

QFont BaseFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(7.5);
  // Set explicitly, or a label inside a group would take the group
  // caption's bold weight.
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

QFont BoldFont(double points) {
  QFont font = BaseFont();
  font.setPointSizeF(points);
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
  font.setPointSizeF(9);
  return font;
}

}  // namespace tirvane::style
