// The main window: the tab pages with the value panel and the text panes,
// the channel chart, the bottom row (screenshot button, status line, record
// counter, record scroll bar) and the menus.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "core/run_model.h"
#include "core/text_codec.h"
#include "decoder/decoder_session.h"
#include "ui/channel_chart.h"
#include "ui/dialogs.h"
#include "ui/file_open.h"
#include "ui/limits_controller.h"
#include "ui/live_controller.h"
#include "ui/mission_chart.h"
#include "ui/mission_controller.h"
#include "ui/orbit_controller.h"
#include "ui/plot_stack.h"
#include "ui/plots_controller.h"
#include "ui/record_view.h"
#include "ui/sids_controller.h"
#include "ui/text_panes.h"
#include "ui/value_panel.h"
#include "ui/window_client.h"

namespace tirvane {

class XyWindow;
class DecodeReportWindow;

// The window's place on a screen: the wanted size within the available
// area less the desktop's frame, centred, its top never above the area's.
QRect PlaceWindow(QRect available, QSize wanted, QSize frame);
// The size the window opens with in `room` (the screen less the desktop's
// frame): the design size (`design`, menus included), or on a screen wide
// enough for the chart beside the tab pages, as wide as the screen allows
// up to 1600 pixels.
QSize StartWindowSize(QSize room, QSize design);

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The client area at the design size: as wide as the value panel needs
  // in the window's font, 836 pixels high.
  static QSize designSize() { return WindowClient::designSize(); }

  explicit MainWindow(char decimalMark, QWidget* parent = nullptr);
  ~MainWindow() override;

  RunModel& model() { return *model_; }
  const RunModel& model() const { return *model_; }

  // What the window and its controllers ask the user, each question
  // replaceable (tests answer without a dialog).
  Dialogs& dialogs() { return dialogs_; }
  // The questions asked before File > Open or closing the window ends a
  // live session.
  static inline const QString kEndLiveToOpen = QStringLiteral("End the live session and open logs?");
  static inline const QString kEndLiveToExit = QStringLiteral("End the live session and exit?");

  // Opens these logs as if they had been chosen in File > Open.
  void openFiles(const QStringList& paths);
  // The same for paths as the file system spells them (the command line,
  // drops): a name that is not valid UTF-8 is read as it stands.
  void openLocalFiles(std::vector<std::string> paths);

  // What a click on a channel's selector does.
  void selectChannel(ChannelIndex channel);
  // Shows record n, as moving the scroll bar does.
  void showRecord(int n);

  // The client area as it is on screen.
  QImage clientAreaImage();
  // The window at its design size (the command line's snapshot).
  void resizeToDesign();
  // Size and place of the last run (the program, not the tests).
  void restorePlacement();
  void savePlacement() const;

  // Start-up settings from conf.ini (the folder screenshots go into is
  // the run model's).
  void setScreenshotButtonVisible(bool visible);

  // The window's parts as the program, the picture maker and the tests
  // look at them.
  struct Parts {
    ChannelChart& chart;  // the first plot's; the stack holds them all
    PlotStack& plots;
    MissionChart& mission;  // the first plot's, over the mission
    TextPanes& panes;
    XyWindow* xy;          // once shown
    QAction* info;         // the "Info" menu command, for the program's Info window
    QAction* keepInArchive;  // File > Keep in Archive
    QString statusText;
    // The chart group's caption, whole (see WindowClient::chartCaption).
    QString chartCaption;
    bool chartBeside;  // the chart stands beside the tab pages (else below them)
  };
  Parts parts() const;

  // Where the satellite is (File > Load Elements..., Station Location...,
  // Passes..., the next pass) and SiDS (File > SiDS Servers...).
  OrbitController& orbit() const { return *orbit_; }
  // Live reception (File > Connect..., the indicator).
  LiveController& live() const { return *live_; }
  SidsController& sids() const { return *sids_; }
  // The mission archive (the Mission switch, a pass from it, Export Range...).
  MissionController& mission() const { return *mission_; }
  // What the plots chart (layouts, Save As..., the XY window).
  PlotsController& plots() const { return *plots_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The menu commands (tests and users reach them through their menu
  // items, by object name).
  // File > Open: asks for logs, then decodes them.
  void openLogFiles();
  // File > Open Folder...: every log under a folder, in one run.
  void openLogFolder();
  // Draws the chart as the model says and frames the charted channels'
  // value boxes in their colours.
  void drawChart(bool keepZoom = false);
  // The "S" button: a picture of the client area for the converter.
  void takeScreenshot();
  void showDecodeReport();

  void buildMenus();
  void bindModel();
  void placeOnScreen();
  bool stepRecord(QKeyEvent* event);
  void resetForOpen();
  void refreshAfterFile();
  void takeLiveRecords();
  void setBusy(bool busy);
  void markNewBeacons();
  void missionShownChanged(bool on);
  long long beaconsSeen_ = 0;  // beacon lines on screen when the page was last looked at

  std::unique_ptr<RunModel> model_;
  Dialogs dialogs_;
  WindowClient* client_ = nullptr;
  WindowClient::Widgets ui_;  // the client's parts
  QMenuBar* menus_ = nullptr;
  QAction* infoAction_ = nullptr;
  QAction* cancelAction_ = nullptr;
  QAction* keepAction_ = nullptr;
  OrbitController* orbit_ = nullptr;
  SidsController* sids_ = nullptr;
  LimitsController* limits_ = nullptr;
  LiveController* live_ = nullptr;
  MissionController* mission_ = nullptr;
  PlotsController* plots_ = nullptr;
  bool opened_ = false;  // the scroll bar works once a log was opened

  DecodeReportWindow* reportWindow_ = nullptr;  // made when first asked
  std::unique_ptr<TextPanes> panes_;
  RecordView* recordView_ = nullptr;
};

}  // namespace tirvane
