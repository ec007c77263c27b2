#include "ui/interactive_chart.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMimeData>
#include <utility>

#include "ui/value_panel.h"
#include "ui/window_style.h"

namespace tirvane {

QCPAxis* UnitAxes::axisFor(std::string_view unit) {
  for (const auto& [known, axis] : units_)
    if (known == unit) return axis;
  // The count is read before the new unit is added: with none known it takes the left axis, with
  // one the right, and with two or more a new axis, which is noted for removal.
  QCPAxis* axis = units_.empty()      ? rect_.axis(QCPAxis::atLeft)
                  : units_.size() == 1 ? rect_.axis(QCPAxis::atRight)
                                       : rect_.addAxis(QCPAxis::atRight);
  if (units_.size() >= 2) {
    axis->setTickLabelFont(style::BaseFont());
    axis->setLabelFont(style::BaseFont());
    extra_.push_back(axis);
  }
  units_.emplace_back(unit, axis);
  return axis;
}

void UnitAxes::clear() {
  // removeAxis deletes the axis, so a pointer that axisFor gave for a third unit or later must not
  // be used after this. The left and right axes stay and are handed out afresh.
  for (QCPAxis* axis : extra_) rect_.removeAxis(axis);
  extra_.clear();
  units_.clear();
}

InteractiveChart::InteractiveChart(QWidget* parent)
    : QCustomPlot(parent), unitAxes_(*axisRect()), cursor_(*this), views_(std::make_shared<std::vector<QCPRange>>()) {
  setAcceptDrops(true);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  // Nothing stands over the data: the legend above the plot.
  axisRect()->insetLayout()->take(legend);
  legendRow_ = new QCPLayoutGrid;
  // A column is no wider than its narrowest element's maximum: the row's
  // width is set (just below "unbounded", which means "as wide as the
  // legend"), so that it never narrows the plot.
  legendRow_->setMaximumSize(QWIDGETSIZE_MAX - 1, QWIDGETSIZE_MAX);
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, legendRow_);
  legendRow_->addElement(0, 0, legend);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend->setWrap(4);
  legend->setBorderPen(Qt::NoPen);
  legend->setBrush(Qt::NoBrush);
  legend->setFont(style::BaseFont());
  legend->setMargins(QMargins(4, 2, 4, 0));
  plotLayout()->setRowStretchFactor(0, 0.001);
  plotLayout()->setRowSpacing(0);
  showLegend(false);
  connect(this, &QCustomPlot::afterLayout, this, [this] {
    fitAxisLabels();
    if (!laidOutAgain_ && fitTicks()) {
      laidOutAgain_ = true;
      updateLayout();
      laidOutAgain_ = false;
    }
  });
  connect(this, &QCustomPlot::mouseMove, this, &InteractiveChart::followMouse);
  // A drag with Shift or Ctrl draws a box and zooms to it; a plain drag pans.
  setSelectionRectMode(QCP::srmNone);
  selectionRect()->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
  selectionRect()->setBrush(QColor(120, 120, 120, 40));
  connect(selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& box, QMouseEvent*) {
    setSelectionRectMode(QCP::srmNone);
    const QRect normal = box.normalized();
    if (normal.width() >= 4) zoomToPixels(normal.left(), normal.right());
  });
  connect(selectionRect(), &QCPSelectionRect::canceled, this, [this] { setSelectionRectMode(QCP::srmNone); });
  connect(this, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
    // A drag that moved the view: the view before it is Back's.
    if (xAxis->range() != pressedView_ && event->button() == Qt::LeftButton) {
      views_->push_back(pressedView_);
      pressedView_ = xAxis->range();
    }
    if (std::exchange(doubleClicked_, false)) return;
    if (event->button() == Qt::LeftButton && (event->position() - pressedAt_).manhattanLength() <= 3)
      clickedAt(event->position());
  });
  connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
    doubleClicked_ = true;
    home();
  });
}

void InteractiveChart::mousePressEvent(QMouseEvent* event) {
  pressedAt_ = event->position();
  pressedView_ = xAxis->range();
  if (event->button() == Qt::BackButton) {
    back();
    event->accept();
    return;
  }
  // The box, not the pan, where Shift or Ctrl is held.
  const bool box = event->button() == Qt::LeftButton &&
                   (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                   axisRect()->rect().contains(event->position().toPoint());
  setSelectionRectMode(box ? QCP::srmCustom : QCP::srmNone);
  QCustomPlot::mousePressEvent(event);
}

void InteractiveChart::wheelEvent(QWheelEvent* event) {
  // Steps of the wheel close together are one zoom for Back.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - lastWheelMs_ > 800) rememberView();
  lastWheelMs_ = now;
  QCustomPlot::wheelEvent(event);
  refreshCursor();
}

void InteractiveChart::rememberView() {
  const QCPRange view = xAxis->range();
  if (!views_->empty() && views_->back() == view) return;
  constexpr std::size_t kMostViews = 100;
  if (views_->size() == kMostViews) views_->erase(views_->begin());
  views_->push_back(view);
}

void InteractiveChart::home() {
  rememberView();
  showWhole();
}

bool InteractiveChart::back() {
  // Views the chart could not take (beyond what it charts now) are passed over.
  while (!views_->empty()) {
    const QCPRange view = views_->back();
    views_->pop_back();
    if (view == xAxis->range()) continue;
    xAxis->setRange(view);
    lastWheelMs_ = 0;
    replot(QCustomPlot::rpQueuedReplot);
    return true;
  }
  emit nothingToGoBackTo();
  return false;
}

void InteractiveChart::zoomToPixels(double left, double right) {
  rememberView();
  xAxis->setRange(xAxis->pixelToCoord(std::min(left, right)), xAxis->pixelToCoord(std::max(left, right)));
  replot(QCustomPlot::rpQueuedReplot);
}

void InteractiveChart::refreshCursor() {
  if (!cursor_.visible()) return;
  if (const std::optional<CursorPlace> place = cursorAt(pointer_)) cursor_.showAt(place->key, pointer_.x(), place->text);
  else cursor_.hide();
  replot(QCustomPlot::rpQueuedReplot);
}

InteractiveChart::~InteractiveChart() = default;

// Over the plot and not dragging: the cursor beside the pointer.
void InteractiveChart::followMouse(QMouseEvent* event) {
  const QPointF at = event->position();
  const bool over = event->buttons() == Qt::NoButton && axisRect()->rect().contains(at.toPoint());
  const std::optional<CursorPlace> place = over ? cursorAt(at) : std::nullopt;
  if (!place) {
    if (cursor_.visible()) emit cursorLeft();
    hideCursor();
    setCursor(Qt::ArrowCursor);
    return;
  }
  pointer_ = at;
  cursor_.showAt(place->key, at.x(), place->text);
  emit cursorMoved(place->key);
  setCursor(opensAt(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  replot(QCustomPlot::rpQueuedReplot);
}

void InteractiveChart::showCursorAt(double key) {
  const QPointF at(xAxis->coordToPixel(key), axisRect()->center().y());
  const std::optional<CursorPlace> place = axisRect()->rect().contains(at.toPoint()) ? cursorAt(at) : std::nullopt;
  if (!place) {
    hideCursor();
    return;
  }
  pointer_ = at;
  cursor_.showAt(place->key, at.x(), place->text);
  replot(QCustomPlot::rpQueuedReplot);
}

void InteractiveChart::dragEnterEvent(QDragEnterEvent* event) {
  // Logs dragged onto the window go on to it.
  if (event->mimeData()->hasFormat(QString::fromLatin1(kChannelMimeType))) event->acceptProposedAction();
  else event->ignore();
}

void InteractiveChart::dropEvent(QDropEvent* event) {
  bool ok = false;
  const int channel = QString::fromLatin1(event->mimeData()->data(QString::fromLatin1(kChannelMimeType))).toInt(&ok);
  if (!ok) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit channelDropped(channel);
}

void InteractiveChart::contextMenuEvent(QContextMenuEvent* event) {
  emit menuWanted(event->globalPos());
  event->accept();
}

void InteractiveChart::hideCursor() {
  if (!cursor_.visible()) return;
  cursor_.hide();
  replot(QCustomPlot::rpImmediateRefresh);
}

void InteractiveChart::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Home) {
    home();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    back();
    event->accept();
    return;
  }
  QCustomPlot::keyPressEvent(event);
}

void InteractiveChart::leaveEvent(QEvent* event) {
  if (cursor_.visible()) emit cursorLeft();
  hideCursor();
  QCustomPlot::leaveEvent(event);
}

void InteractiveChart::showLegend(bool on) {
  legend->setVisible(on);
  if (on && legendRow_->elementCount() == 0) legendRow_->addElement(0, 0, legend);
  if (!on && legendRow_->elementCount() > 0 && legendRow_->elementAt(0)) legendRow_->take(legend);
  // Taking the legend out leaves an empty cell; dropping it brings the count back to 0, which the
  // next showing tests for.
  legendRow_->simplify();
  if (on) fitLegend();
}

namespace {
// The property that keeps a value axis's whole title.
constexpr char kWholeLabel[] = "wholeLabel";
constexpr char kShownLabel[] = "shownLabel";
}  // namespace

QString InteractiveChart::wholeLabel(const QCPAxis& axis) {
  return axis.label() == axis.property(kShownLabel).toString() ? axis.property(kWholeLabel).toString()
                                                               : axis.label();
}

// A value axis's title runs along it: one longer than the plot is high
// would run into the legend, the dates or the next axis, so it is cut with
// an ellipsis (the legend names every channel whole).
void InteractiveChart::fitAxisLabels() {
  for (QCPAxis* axis : axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
    const QString whole = wholeLabel(*axis);
    const QString shown =
        QFontMetrics(axis->labelFont()).elidedText(whole, Qt::ElideRight, std::max(0, axisRect()->height() - 4));
    axis->setProperty(kWholeLabel, whole);
    axis->setProperty(kShownLabel, shown);
    if (axis->label() != shown) axis->setLabel(shown);
  }
}

void InteractiveChart::fitLegendTo(int width) {
  legendWidth_ = width;
  fitLegend();
}

void InteractiveChart::fitLegend() {
  if (!legend->visible() || legend->itemCount() == 0) return;
  int widest = 1;
  for (int i = 0; i < legend->itemCount(); ++i)
    if (const QCPAbstractLegendItem* item = legend->item(i))  // cells of a short row are empty
      widest = std::max(widest, item->minimumOuterSizeHint().width() + legend->columnSpacing());
  const int room =
      std::max(1, (legendWidth_ > 0 ? legendWidth_ : width()) - legend->margins().left() - legend->margins().right());
  const int columns = std::clamp(room / widest, 1, 4);
  if (legend->wrap() != columns) {
    legend->setWrap(columns);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
  }
}

void InteractiveChart::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  fitLegend();
}

}  // namespace tirvane
