/*
 * Places the records in view on a polar picture of the sky and paints it. SkyOfRecordsInView sorts
 * them into computed and logged points, picks the marked one and words the heading. SkyPlot::show
 * keeps such points for paintEvent, which finds their positions through place(), so track, dots
 * and ring share one scale. SkyWindow sets the heading above the plot.
 */
#include "ui/sky_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "core/run_model.h"
#include "time/calendar.h"
#include "ui/channel_chart.h"
#include "ui/window_style.h"

namespace tirvane {

// Rounded, not cut: 10:23:44.600 reads 10:23:45.
QString SkyTimeText(double ms) {
  return QString::fromStdString(UtcText(ms, TimeUnit::Second, TimeRounding::Nearest, false));
}

SkyOfRun SkyOfRecordsInView(const RunModel& model) {
  const Track* track = model.orbit().track();
  const TelemetryStore& store = model.session().store();
  SkyOfRun run;
  QString why;
  std::size_t timed = 0;
  for (const int n : model.recordsInView()) {
    const TelemetryRecord& r = store.record(n);
    // Without a time a record cannot be computed or put in the track. It is not counted either,
    // and the count decides which sentence an empty plot gets.
    if (!r.timeMs) continue;
    ++timed;
    const auto t = static_cast<double>(*r.timeMs);
    // Computed where the elements are young enough to say where it was.
    Sighting seen;
    const QString old = track ? model.orbit().tooOldAt(t) : QString();
    if (!old.isEmpty()) why = old;
    // The order matters: a missing track or elements too old stop the test before at() is called,
    // so `seen` may be read only where `known` is true.
    const bool known = track && old.isEmpty() && track->at(t, seen) == Sgp4Fault::None;
    if (known) run.computed.push_back({t, seen.look.azimuthDeg, seen.look.elevationDeg});
    const bool wasLogged = HasValue(r, channel::kAzimuth) && HasValue(r, channel::kElevation);
    if (wasLogged) run.logged.push_back({t, r.values[channel::kAzimuth], r.values[channel::kElevation]});
    // Takes the point just added, so it must follow both push_backs. The logged pointing goes
    // before the computed one.
    if (n == model.shownRecord()) {
      if (wasLogged) run.marked = run.logged.back();
      else if (known) run.marked = run.computed.back();
    }
  }
  QString heading;
  if (!run.computed.empty() || !run.logged.empty()) {
    // The span is read from the first and last computed points where there are some, even if
    // logged ones reach further; it counts on the records coming in time order.
    const double from = !run.computed.empty() ? run.computed.front().timeMs : run.logged.front().timeMs;
    const double to = !run.computed.empty() ? run.computed.back().timeMs : run.logged.back().timeMs;
    heading = QStringLiteral("The records in view, %1 to %2 UTC, seen from %3: the line computed, the dots logged")
                  .arg(SkyTimeText(from), SkyTimeText(to), model.orbit().locationText());
  }
  if (!track) heading += QStringLiteral("\nNothing computed: the station's place and element sets are needed.");
  else if (!why.isEmpty()) heading += QStringLiteral("\nNothing computed where: ") + why;
  // With no points the heading holds at most a note that begins with a line break, so this
  // sentence goes in front of it.
  if (run.computed.empty() && run.logged.empty())
    heading = (timed == 0 ? QStringLiteral("No record in view has a time to place it on the sky.")
                          : QStringLiteral("No record in view can be placed on the sky: none has the antenna's "
                                           "pointing logged, and none could be computed.")) +
              heading;
  run.heading = heading.trimmed();
  return run;
}

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SkyPlot"));
  setMinimumSize(260, 260);
}

// Replaces the former points and asks for a repaint. It hides QWidget::show(), which takes no
// arguments, so making the widget visible needs the base class's name or setVisible(true).
void SkyPlot::show(std::vector<SkyPoint> computed, std::vector<SkyPoint> logged, std::optional<SkyPoint> marked) {
  computed_ = std::move(computed);
  logged_ = std::move(logged);
  marked_ = marked;
  update();
}

// Elevation sets the distance from the centre, azimuth the angle clockwise from the top; cosine is
// negated because y grows downwards. In a square 200 wide, azimuth 90 and elevation 30 give a
// radius of 100 * (1 - 30/90) = 66.7, straight to the right. Elevations below 0 are clamped to the
// rim, so callers leave those points out themselves.
QPointF SkyPlot::place(const QRectF& square, double azimuthDeg, double elevationDeg) {
  const double radius = square.width() / 2 * (1 - std::clamp(elevationDeg, 0.0, 90.0) / 90);
  const double a = azimuthDeg * std::numbers::pi / 180;
  return square.center() + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

// Leaves 20 pixels on the tighter sides for the direction letters: a widget of 460 x 420 gives a
// side of 380 at (40, 20). The side never falls below 10.
QRectF SkyPlot::square() const {
  const double side = std::max(10, std::min(width(), height()) - 40);
  return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

void SkyPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), style::kBackground);
  const QRectF sky = square();
  painter.setFont(style::BaseFont());
  // The horizon, 30 and 60 degrees up; the four directions.
  painter.setPen(QPen(QColor(150, 150, 150), 1));
  painter.setBrush(Qt::white);
  painter.drawEllipse(sky);
  painter.setBrush(Qt::NoBrush);
  for (const int elevation : {30, 60}) {
    // The same scale as place(): 30 degrees lies at two thirds of the radius, 60 at one third.
    const double r = sky.width() / 2 * (1 - elevation / 90.0);
    painter.drawEllipse(sky.center(), r, r);
    painter.drawText(sky.center() + QPointF(3, -r - 2), QStringLiteral("%1\u00B0").arg(elevation));
  }
  painter.drawLine(QPointF(sky.center().x(), sky.top()), QPointF(sky.center().x(), sky.bottom()));
  painter.drawLine(QPointF(sky.left(), sky.center().y()), QPointF(sky.right(), sky.center().y()));
  painter.setPen(Qt::black);
  const QFontMetrics metrics(painter.font());
  const struct {
    const char* name;
    double azimuth;
  } directions[] = {{"N", 0}, {"E", 90}, {"S", 180}, {"W", 270}};
  for (const auto& d : directions) {
    // Elevation 0 in a square grown by 14 on each side puts the letter 14 pixels outside the rim,
    // within the margin square() leaves.
    const QPointF at = place(sky.adjusted(-14, -14, 14, 14), d.azimuth, 0);
    const QString text = QString::fromLatin1(d.name);
    painter.drawText(at - QPointF(metrics.horizontalAdvance(text) / 2.0, -metrics.ascent() / 2.0 + 1), text);
  }
  // The computed track above the horizon, broken where it is below.
  // (and between two passes, minutes apart).
  QPainterPath track;
  bool drawing = false;
  double last = 0;
  for (const SkyPoint& p : computed_) {
    // Times are in milliseconds, so a gap of more than two minutes starts a new stretch: 150
    // seconds breaks the line, exactly 120 does not. Points below the horizon also move `last` on.
    if (p.elevationDeg < 0 || p.timeMs - last > 120'000) drawing = false;
    last = p.timeMs;
    if (p.elevationDeg < 0) continue;
    const QPointF at = place(sky, p.azimuthDeg, p.elevationDeg);
    if (drawing) track.lineTo(at);
    else track.moveTo(at);
    drawing = true;
  }
  painter.setPen(QPen(ChannelChart::firstColour(), 2));
  // The brush is still NoBrush from the rings; with a colour set, Qt would fill the open track as
  // an area.
  painter.drawPath(track);
  // The logged pointing, a dot a record.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 110, 0));
  for (const SkyPoint& p : logged_)
    if (p.elevationDeg >= 0) painter.drawEllipse(place(sky, p.azimuthDeg, p.elevationDeg), 2.5, 2.5);
  // Drawn last and wider than the dots, radius 6 against 2.5, so a logged dot stays visible inside
  // the ring.
  if (marked_ && marked_->elevationDeg >= 0) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(place(sky, marked_->azimuthDeg, marked_->elevationDeg), 6, 6);
  }
}

SkyWindow::SkyWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SkyWindow"));
  setWindowTitle(QStringLiteral("Sky Plot"));
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  heading_->setWordWrap(true);
  layout->addWidget(heading_);
  plot_ = new SkyPlot(this);
  // The stretch of 1 gives the plot the height left over when the window grows.
  layout->addWidget(plot_, 1);
  resize(460, 520);
}

}  // namespace tirvane
