// The window's chart layout: what its plots chart, kept between sessions
// and in files (File > Save Layout..., Load Layout...).
#include <QDir>
#include <QFileDialog>

#include "core/settings.h"
#include "core/text_codec.h"
#include "export/csv_export.h"
#include "ui/main_window.h"

namespace tirvane {

// The charts know nothing of whether the window shows the mission, so that flag is filled in from
// the window; applyLayout reads it back.
ChartLayout MainWindow::chartLayout() const {
  ChartLayout layout = model_->charted().layout();
  layout.mission = missionShown();
  return layout;
}

void MainWindow::applyLayout(const ChartLayout& layout) {
  // The mission view is left before the charts change and entered only after they have changed.
  // When it is shown both before and after, neither call runs and the view stays open throughout.
  if (missionShown() && !layout.mission) showMission(false);
  model_->charted().applyLayout(layout);
  if (layout.mission && !missionShown()) showMission(true);
}

namespace {

std::optional<QString> DialogLayoutFile(QWidget* parent, const QString& suggested, bool save) {
  const QString filter = QStringLiteral("Chart layouts (*.layout *.txt *.ini);;All files (*)");
  const QString path = save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save the chart's layout"), suggested, filter)
                            : QFileDialog::getOpenFileName(parent, QStringLiteral("Load a chart layout"), suggested, filter);
  // Qt gives an empty path when the dialog is cancelled; as nullopt it lets the callers drop out
  // without touching the status line.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

void MainWindow::saveLayout() {
  // The file dialog is a replaceable function, and the Qt one is filled in only where none was set
  // before the first use.
  if (!dialogs_.layoutFile) dialogs_.layoutFile = DialogLayoutFile;
  const QString suggested = QDir(Settings().openFolder()).filePath(QStringLiteral("chart.layout"));
  const std::optional<QString> path = dialogs_.layoutFile(this, suggested, true);
  if (!path) return;
  // Never over a log of the run.
  const WriteOutcome outcome = WriteWholeFile(LocalPath(*path), ChartLayoutText(chartLayout()), &model_->logs().inputs);
  model_->setStatus(QString::fromLocal8Bit(outcome.message().c_str()));
}

void MainWindow::loadLayout() {
  if (!dialogs_.layoutFile) dialogs_.layoutFile = DialogLayoutFile;
  const std::optional<QString> path = dialogs_.layoutFile(this, Settings().openFolder(), false);
  if (!path) return;
  const ChartLayoutRead read = ReadChartLayoutFile(LocalPath(*path));
  // Reading comes wholly before applying, so a file that fails to read changes only the status
  // line.
  if (!read.layout) {
    model_->setStatus(QString::fromLocal8Bit(read.error.c_str()) + QStringLiteral("; the chart is as it was"));
    return;
  }
  applyLayout(*read.layout);
  model_->setStatus(QStringLiteral("Chart layout loaded from ") + *path);
}

}  // namespace tirvane
