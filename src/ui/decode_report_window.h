// File > Decode Report...: a window of its own that can stay open beside
// the main one, as large as the report needs within the screen, resizable,
// its text scrolling and selectable.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tirvane {

class DecodeReportWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DecodeReportWindow(QWidget* parent);
  // Shows the report ("Nothing decoded yet." for none) and brings the window up.
  void showReport(const QString& report);

 private:
  QPlainTextEdit* text_;
};

}  // namespace tirvane
