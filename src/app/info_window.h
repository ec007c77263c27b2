// The Info window: title, maker, callsign, version and addresses.
#pragma once

#include <QDialog>

namespace tirvane {

inline const QString kVersionText = QStringLiteral("Version 1.8    (17 November 2014)");

class InfoWindow : public QDialog {
  Q_OBJECT
 public:
  explicit InfoWindow(QWidget* parent = nullptr);
};

}  // namespace tirvane
