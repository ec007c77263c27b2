// File > Alarms...: the run's alarms under the channels' limits, one a row
// (time, channel, value, level, the bound crossed, stations), the newest
// last, each marked until it is acknowledged; a double click on a row
// shows its record.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace tirvane {

class RunModel;

class AlarmsWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AlarmsWindow(RunModel& model, QWidget* parent = nullptr);
  QTableWidget* table() const { return table_; }

 private:
  void refresh();
  void acknowledgeSelected();

  RunModel& model_;
  QLabel* heading_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* acknowledge_ = nullptr;
  QPushButton* acknowledgeAll_ = nullptr;
};

}  // namespace tirvane
