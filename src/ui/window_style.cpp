#include "window_style.h"

#include <QFontDatabase>

namespace tirvane::style {

QFont BaseFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(7.5);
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
