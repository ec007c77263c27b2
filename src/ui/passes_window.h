// The coming passes over the station, a row each: AOS, LOS, the time of the
// highest elevation (UTC), the highest elevation and the azimuths at AOS and
// LOS. A view of the run model's track, told afresh when it changes.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <vector>

#include "orbit/track.h"

namespace tirvane {

class RunModel;

class PassesWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDays = 3;
  PassesWindow(const RunModel& model, QWidget* parent = nullptr);
  // Lists the passes from `nowMs` on.
  void refresh(double nowMs);
  QTableWidget* table() const { return table_; }
  const std::vector<Pass>& passes() const { return passes_; }

 signals:
  // A double click on a pass's row: its track on the sky is wanted.
  void passChosen(const Pass& pass);

 private:
  const RunModel& model_;
  QLabel* heading_ = nullptr;
  QTableWidget* table_ = nullptr;
  std::vector<Pass> passes_;  // as listed
};

}  // namespace tirvane
