// The Info window: title, maker, callsign, version, addresses, and where
// the mission archive is.
#pragma once

#include <QDialog>

namespace tirvane {

inline const QString kVersionText = QStringLiteral("Version 1.8    (17 November 2014)");

class InfoWindow : public QDialog {
  Q_OBJECT
 public:
  // archive: the mission archive's path and the station its frames are
  // kept under (none: no line about it).
  explicit InfoWindow(QWidget* parent = nullptr, const QString& archive = {}, const QString& station = {});
};

}  // namespace tirvane
