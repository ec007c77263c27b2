// Stepping through the records: the scroll bar HScroll1 picks the record,
// the counter Text2 says which of how many, and the value panel shows it.
// A view of the run model's shown record.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QScrollBar>

#include "core/run_model.h"
#include "ui/value_panel.h"

namespace tirvane {

class RecordView : public QObject {
  Q_OBJECT
 public:
  RecordView(ValuePanel& panel, QScrollBar& scrollBar, QLineEdit& counter, RunModel& model,
             QObject* parent = nullptr);

  // The scroll bar's range follows the record count. With no records the
  // range is 1..1.
  void updateRange();
  // Scroll bar, counter and panel for the model's shown record.
  void showModelRecord();

 private:
  // Shows record n (1..RecordCount); with no record there, empty boxes.
  void showOnPanel(int n);
  void markLimits(const TelemetryRecord* record);

  ValuePanel& panel_;
  QScrollBar& scrollBar_;
  QLineEdit& counter_;
  RunModel& model_;
};

}  // namespace tirvane
