// The window's part in limits and alarms: File > Limits... (a limits file,
// remembered for the next start once it is taken) and File > Alarms...
// (the run's alarms, to acknowledge).
#pragma once

#include <QObject>

class QDialog;
class QMenu;
class QWidget;

namespace tirvane {

class RunModel;
struct Dialogs;

class LimitsController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialogs' parent; `dialogs`: the window's, whose limits
  // file question it asks (the real dialog where it is empty).
  LimitsController(RunModel& model, QWidget* window, Dialogs& dialogs);

  void addLimitsItem(QMenu* file);
  void addAlarmsItem(QMenu* file);
  void loadLimits();
  void showAlarms();

 private:
  RunModel& model_;
  QWidget* window_;
  Dialogs& dialogs_;
  QDialog* alarmsWindow_ = nullptr;  // made when first asked
};

}  // namespace tirvane
