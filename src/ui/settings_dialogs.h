// The dialogs that set where the station is and the SiDS servers it sends
// to. Each checks what was typed when OK is pressed: a fault is said in
// red inside the dialog, which stays open with what was typed.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tirvane {

// A dialog whose OK checks first: `check` gives the fault, empty when none.
class CheckedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CheckedDialog(QWidget* parent);
  void accept() override;
  // What was said of the last OK that was refused; empty: none.
  QString fault() const;
  QLabel& faultLabel() const { return *fault_; }

 protected:
  // Places the fault's line and the OK and Cancel buttons below `content`.
  void finish(QWidget* content);
  virtual QString check() const = 0;

 private:
  QLabel* fault_;
};

// File > Station Location...: LAT,LON[,ALT_M] or a Maidenhead locator;
// empty for none.
class PlaceDialog final : public CheckedDialog {
  Q_OBJECT
 public:
  PlaceDialog(QWidget* parent, const QString& now);
  QString place() const;
  QLineEdit& edit() const { return *edit_; }

 private:
  QString check() const override;
  QLineEdit* edit_;
};

// File > SiDS Servers...: a URL a line, and the satellite's catalog number
// that the reports name. `station`: the station's name as reports give it;
// `placeKnown`: whether the station's place is (reports name it too).
class SidsDialog final : public CheckedDialog {
  Q_OBJECT
 public:
  SidsDialog(QWidget* parent, const QStringList& urls, std::optional<int> norad, const QString& station,
             bool placeKnown);
  QStringList urls() const;
  std::optional<int> norad() const;
  QPlainTextEdit& urlEdit() const { return *urls_; }
  QLineEdit& noradEdit() const { return *norad_; }

 private:
  QString check() const override;
  QPlainTextEdit* urls_;
  QLineEdit* norad_;
  bool placeKnown_;
};

}  // namespace tirvane
