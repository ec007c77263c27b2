/*
 * Lists the coming passes over the station in a table, under a heading that says what they are
 * predicted from. refresh() does the work: it clears the old list, then either stops with a reason
 * in the heading (no track, or elements too old) or searches kDays ahead and adds the rows. The
 * rows and passes_ are filled from the same search in the same order; a double click relies on
 * this to turn a row number into the pass it emits. Nothing is listed until refresh() is called.
 */
#include "ui/passes_window.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <cmath>

#include "core/run_model.h"
#include "decoder/value_text.h"
#include "orbit/satellite.h"
#include "time/calendar.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

QString PassTimeText(double ms) {
  return QString::fromStdString(UtcText(ms, TimeUnit::Second, TimeRounding::Nearest, false));
}

QString Degrees(double v, char mark) {
  double rounded = std::round(v * 10) / 10;
  if (rounded >= 360) rounded -= 360;
  return QString::fromStdString(FormatFixed(rounded, 1, mark));
}

}  // namespace

PassesWindow::PassesWindow(const RunModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("PassesWindow"));
  setWindowTitle(QStringLiteral("Passes"));
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  heading_->setWordWrap(true);
  layout->addWidget(heading_);
  table_ = style::ListTable(this, QStringLiteral("PassesTable"),
                            {QStringLiteral("AOS (UTC)"), QStringLiteral("LOS (UTC)"), QStringLiteral("Highest (UTC)"),
                             QStringLiteral("Elevation"), QStringLiteral("Az AOS"), QStringLiteral("Az LOS")});
  layout->addWidget(table_);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && static_cast<std::size_t>(row) < passes_.size()) emit passChosen(passes_[static_cast<std::size_t>(row)]);
  });
  table_->setToolTip(QStringLiteral("A double click shows the pass on the sky"));
  resize(620, 420);
}

void PassesWindow::refresh(double nowMs) {
  // Emptied before the early returns below, so that a heading without a prediction does not stand
  // over the rows of an earlier refresh.
  table_->setRowCount(0);
  passes_.clear();
  const Track* track = model_.orbit().track();
  if (!track) {
    heading_->setText(model_.orbit().location() ? QStringLiteral("No element sets: File > Load Elements... loads them.")
                                        : QStringLiteral("No station location: File > Station Location... sets it."));
    return;
  }
  if (const QString old = model_.orbit().tooOldAt(nowMs); !old.isEmpty()) {
    heading_->setText(old + QStringLiteral("\nNo passes are predicted from it."));
    return;
  }
  const PassSearch search = model_.orbit().passes(nowMs, kDays);
  const ElementSet& set = track->setFor(nowMs);
  // Days from the set's epoch to nowMs, at 86,400,000 ms a day. Negative when the epoch lies
  // ahead: 12 hours before it gives -0.5, and the heading says "before its epoch".
  const double age = (nowMs - static_cast<double>(set.epochMs())) / 86'400'000.0;
  // An arg call fills the lowest markers left: %1 and %2, then %3, then %4 to %6. The calls must
  // keep this order.
  QString heading = QStringLiteral("Passes of %1 over %2 in the next %3 days, from the element set of %4 UTC (%5 %6).")
                        .arg(QString::fromStdString(set.name.empty() ? std::to_string(set.catalogNumber) : set.name),
                             model_.orbit().locationText())
                        .arg(kDays)
                        .arg(PassTimeText(static_cast<double>(set.epochMs())),
                             QString::fromStdString(ElementAgeText(age)),
                             age < 0 ? QStringLiteral("before its epoch") : QStringLiteral("old"));
  if (const auto warning = StaleElementsWarning(set, age))
    heading += QStringLiteral("\nWarning: %1.").arg(QString::fromStdString(*warning));
  // A fault does not empty the list: the passes the search returned are still listed, and the
  // heading tells from when the prediction failed.
  if (search.fault != Sgp4Fault::None)
    heading += QStringLiteral("\nFrom %1 UTC: %2.")
                   .arg(PassTimeText(search.faultMs), QString::fromStdString(Sgp4FaultText(search.fault)));
  heading_->setText(heading);
  const char mark = model_.decimalMark();
  passes_ = search.passes;
  for (const Pass& p : search.passes) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    const QString cells[] = {PassTimeText(p.aosMs),
                             PassTimeText(p.losMs),
                             PassTimeText(p.maxMs),
                             QString::fromStdString(FormatFixed(p.maxElevationDeg, 1, mark)) + QStringLiteral("\u00B0"),
                             Degrees(p.aosAzimuthDeg, mark) + QStringLiteral("\u00B0"),
                             Degrees(p.losAzimuthDeg, mark) + QStringLiteral("\u00B0")};
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, c, item);
    }
  }
}

}  // namespace tirvane
