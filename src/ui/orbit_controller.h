// The window's part in where the satellite is: File > Load Elements... and
// Station Location..., the computed export check, the chart of the
// pointing error, the next pass in the bottom row and the Passes window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "ui/dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace tirvane {

class PassesWindow;
class SkyWindow;
struct Pass;
class RunModel;

class OrbitController : public QObject {
  Q_OBJECT
 public:
  // `window`: the dialogs' parent; `nextPass`: the bottom row's label,
  // which the window places.
  // `dialogs`: the window's, whose element file and place questions it
  // asks (the real dialogs where they are empty).
  OrbitController(RunModel& model, QWidget* window, QLabel* nextPass, Dialogs& dialogs);

  void addFileItems(QMenu* file);
  void addExportItem(QMenu* exports);
  void addChartItem(QMenu* chart);

  // At start: the station's place (--location, the window's setting, else
  // LOCATION=), the satellite's number (--norad, NORAD=) and its element
  // sets (--tle, else those the archive keeps).
  void setUp(const QString& location, std::optional<int> norad, const std::string& elementFile);
  // File > Load Elements... and File > Station Location...
  void loadElements();
  void askStationLocation();
  // The station's place from a text (said in the status line when it is
  // none); true when it is a place or empty.
  bool setLocation(const QString& text);
  // An element file's sets of the satellite join those known, kept in the
  // archive while Keep in Archive is on: empty when they were loaded (the
  // status says so), else why not.
  QString loadElementFile(const std::string& path);
  // The sets the archive keeps, at start (an archive is not made for it).
  void loadKeptElements();
  // The time the next pass and the Passes window count from: now, unless
  // a picture or a test sets another.
  void setClock(std::function<double()> nowMs) { clock_ = std::move(nowMs); }
  // The Passes window (made when first asked).
  void showPasses();
  PassesWindow* passesWindow() const { return passesWindow_; }
  // Chart > Sky Plot...: the records in view on the sky, their computed
  // track and the pointing the station logged, the shown record ringed.
  void showSkyOfRun();
  // A pass of the Passes window on the sky, before it comes.
  void showSkyOfPass(const Pass& pass);
  SkyWindow* skyWindow() const { return skyWindow_; }
  // The next pass as told; the label shows what fits of it.
  const QString& nextPassText() const { return nextPassFull_; }

 signals:
  // The next pass was told afresh (shown, hidden or changed): the window
  // places its label again.
  void nextPassChanged();

 private:
  void showNextPass();
  void orbitChanged();

  RunModel& model_;
  QWidget* window_;
  QLabel* nextPass_;
  QString nextPassFull_;
  QTimer* nextPassTicker_;
  QAction* pointingErrorAction_ = nullptr;
  PassesWindow* passesWindow_ = nullptr;
  SkyWindow* skyWindow_ = nullptr;
  SkyWindow& sky();
  std::function<double()> clock_;
  Dialogs& dialogs_;
};

}  // namespace tirvane
