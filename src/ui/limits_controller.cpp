/*
 * Asks for a limits file and hands it to the model, and opens the window of the run's alarms. The
 * constructor puts the file question into the shared `Dialogs`, and loading asks through that
 * entry, so a replacement set there later is asked instead. A path the model turns down never
 * reaches the settings.
 */
#include "ui/limits_controller.h"

#include <QFileDialog>
#include <QMenu>

#include "core/run_model.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "ui/alarms_window.h"
#include "ui/dialogs.h"

namespace tirvane {

LimitsController::LimitsController(RunModel& model, QWidget* window, Dialogs& dialogs)
    : QObject(window), model_(model), window_(window), dialogs_(dialogs) {
  dialogs_.limitsFile = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Load the channels' limits"), suggested,
                                                      QStringLiteral("Limits (*.ini *.txt);;All files (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
}

void LimitsController::addLimitsItem(QMenu* file) {
  file->addAction(QStringLiteral("Limi&ts..."), this, &LimitsController::loadLimits)
      ->setObjectName(QStringLiteral("MenuFileLimits"));
}

void LimitsController::addAlarmsItem(QMenu* file) {
  file->addAction(QStringLiteral("Alar&ms..."), this, &LimitsController::showAlarms)
      ->setObjectName(QStringLiteral("MenuFileAlarms"));
}

void LimitsController::showAlarms() {
  // Made once and then kept: a later call shows and raises the same window, also when it was
  // closed or stood behind others.
  if (!alarmsWindow_) alarmsWindow_ = new AlarmsWindow(model_, window_);
  alarmsWindow_->show();
  alarmsWindow_->raise();
}

void LimitsController::loadLimits() {
  const QString& loaded = model_.alarmBook().file();
  // The question starts at the limits file in use, or in the open folder while none is loaded.
  const std::optional<QString> path = dialogs_.limitsFile(window_, loaded.isEmpty() ? Settings().openFolder() : loaded);
  if (!path) return;
  // Remembered for the next start once it is taken.
  if (model_.loadLimitsFile(LocalPath(*path))) Settings().setLimitsFile(*path);
}

}  // namespace tirvane
