/*
 * Paints the icon with QPainter onto a transparent square image, from back to front: sky, waves,
 * then the satellite over them.
 */
#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace tirvane {

QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below is in units of a 64 x 64 picture, pen widths included: at size 32 the 2.5 pen
  // draws 1.25 pixels wide.
  p.scale(size / 64.0, size / 64.0);

  // Night sky.
  QPainterPath sky;
  sky.addRoundedRect(QRectF(1, 1, 62, 62), 10, 10);
  p.fillPath(sky, QColor(18, 38, 84));

  // Radio waves going down to the ground station.
  p.setPen(QPen(QColor(255, 214, 92), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Radii 8, 14 and 20 around (42, 44). Qt counts sixteenths of a degree, negative being
  // clockwise, so the arcs run from 20 degrees below the right to straight down.
  for (int r = 8; r <= 20; r += 6) p.drawArc(QRectF(42 - r, 44 - r, 2 * r, 2 * r), -20 * 16, -70 * 16);

  // The satellite, tilted: body, solar panels and antenna.
  p.translate(26, 25);
  // From here on the origin is the middle of the body, so the panels lie evenly at -25 to -7 and 7
  // to 25.
  p.rotate(-30);
  p.setPen(QPen(QColor(20, 20, 30), 1));
  const QColor panel(60, 120, 220);
  for (const double x : {-25.0, 7.0}) {
    p.setBrush(panel);
    p.drawRect(QRectF(x, -5, 18, 10));
    p.setPen(QPen(QColor(170, 205, 255), 0.8));
    for (double gx = x + 4.5; gx < x + 18; gx += 4.5) p.drawLine(QPointF(gx, -5), QPointF(gx, 5));
    p.drawLine(QPointF(x, 0), QPointF(x + 18, 0));
    p.setPen(QPen(QColor(20, 20, 30), 1));
  }
  p.setBrush(QColor(226, 178, 60));
  p.drawRect(QRectF(-7, -7, 14, 14));
  p.setPen(QPen(QColor(230, 230, 230), 1.5));
  p.drawLine(QPointF(0, 7), QPointF(0, 15));
  p.setBrush(QColor(230, 230, 230));
  p.drawEllipse(QPointF(0, 16), 2, 2);
  return image;
}

}  // namespace tirvane
