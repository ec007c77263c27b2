// The main window: the tab pages with the value panel and the text panes,
// the channel chart, the bottom row (screenshot button, status line, record
// counter, record scroll bar) and the menus.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "core/run_model.h"
#include "core/text_codec.h"
#include "decoder/decoder_session.h"
#include "ui/channel_chart.h"
#include "ui/dialogs.h"
#include "ui/elided_line.h"
#include "ui/file_open.h"
#include "ui/limits_controller.h"
#include "ui/live_controller.h"
#include "ui/mission_chart.h"
#include "ui/orbit_controller.h"
#include "ui/plot_stack.h"
#include "ui/record_view.h"
#include "ui/sids_controller.h"
#include "ui/text_panes.h"
#include "ui/value_panel.h"

namespace tirvane {

class PassesWindow;
class XyWindow;

// The path with the ending of the dialog's type ("PNG (*.png)") where the
// name has none of the three chart endings.
QString WithChosenType(const QString& path, const QString& nameFilter);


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
  static QSize designSize();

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
  // The chart's layout: its plots, their channels and shares, bars or
  // line, the axis, the Mission switch.
  ChartLayout chartLayout() const;
  // Takes a layout: its plots, and the Mission where the archive has one.
  void applyLayout(const ChartLayout& layout);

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
    // The chart group's caption, whole: where the group is short of room
    // the caption shown is cut before the check boxes, and its tooltip
    // says it.
    QString chartCaption;
    bool chartBeside;  // the chart stands beside the tab pages (else below them)
  };
  Parts parts() const;

  // The mission archive: where it is and the station frames are kept
  // under (the program sets them; without a path nothing is kept).
  void setArchive(const std::string& path, const std::string& station);
  // Where the satellite is (File > Load Elements..., Station Location...,
  // Passes..., the next pass) and SiDS (File > SiDS Servers...).
  OrbitController& orbit() const { return *orbit_; }
  // Live reception (File > Connect..., the indicator).
  LiveController& live() const { return *live_; }
  SidsController& sids() const { return *sids_; }
  // The "Mission" switch: the charted channels over the whole mission from
  // the archive, in place of the run's chart. False when the archive has
  // nothing to show (the status line says why).
  bool showMission(bool on);
  bool missionShown() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool chartBeside() const;
  // The menu commands (tests and users reach them through their menu
  // items, by object name).
  // File > Open: asks for logs, then decodes them.
  void openLogFiles();
  // File > Open Folder...: every log under a folder, in one run.
  void openLogFolder();
  // Chart > Save As...: the chart as PNG, SVG or PDF with its title.
  void saveChartAs();
  // File > Export Range...: the charted channels over the range in view as CSV.
  void exportRange();
  // Chart > One Channel Against Another...
  void showXy();
  // File > Save Layout... and Load Layout...: the layout as a text file;
  // a file that is no layout is named in the status line and changes
  // nothing. The chooser asks where (saving: true).
  void saveLayout();
  void loadLayout();
  // Draws the chart as the model says and frames the charted channels'
  // value boxes in their colours.
  void drawChart(bool keepZoom = false);
  // The "S" button: a picture of the client area for the converter.
  void takeScreenshot();

  void buildClient();
  void buildBottomRow();
  void buildMenus();
  void layoutContent();
  void arrangeContent(QSize room);
  void layoutChartGroup();
  void layoutBottomRow();
  void setChartCaption(const QString& caption);
  void fitChartCaption();
  void placeOnScreen();
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool stepRecord(QKeyEvent* event);
  void bindModel();
  void resetForOpen();
  void refreshAfterFile();
  void takeLiveRecords();
  void setBusy(bool busy);
  void showDecodeReport();
  void markNewBeacons();
  void buildMission();
  void openPass(std::int64_t timeMs);
  // The XY window follows the mission in view, or the run.
  void followMissionInXy();
  void goBack();
  bool passFromMission_ = false;  // the run is a pass opened from the mission
  long long beaconsSeen_ = 0;  // beacon lines on screen when the page was last looked at

  std::unique_ptr<RunModel> model_;
  Dialogs dialogs_;
  // How far Export Range over the mission got, with its Cancel button.
  QProgressDialog* rangeProgress_ = nullptr;

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* bottom_ = nullptr;
  QSplitter* splitter_ = nullptr;
  bool arranged_ = false;
  QTabWidget* tabs_ = nullptr;
  ValuePanel* panel_ = nullptr;
  QPlainTextEdit* beacons_ = nullptr;
  QPlainTextEdit* experiments_ = nullptr;
  QPlainTextEdit* images_ = nullptr;
  QPlainTextEdit* dump_ = nullptr;
  QGroupBox* chartGroup_ = nullptr;
  QString chartCaption_;
  PlotStack* plots_ = nullptr;
  ChannelChart* chart_ = nullptr;  // the first plot's
  QCheckBox* barsBox_ = nullptr;
  QCheckBox* timeBox_ = nullptr;
  QCheckBox* missionBox_ = nullptr;
  MissionChart* mission_ = nullptr;  // the first plot's
  QPushButton* screenshotButton_ = nullptr;
  ElidedLine* status_ = nullptr;
  QLineEdit* counter_ = nullptr;
  QLabel* liveIndicator_ = nullptr;
  int indicatorWidth_ = 0;  // what the indicator's text needed when the row was laid out
  QScrollBar* scrollBar_ = nullptr;
  QMenuBar* menus_ = nullptr;
  QAction* infoAction_ = nullptr;
  QAction* cancelAction_ = nullptr;
  QAction* keepAction_ = nullptr;
  QLabel* nextPass_ = nullptr;
  OrbitController* orbit_ = nullptr;
  SidsController* sids_ = nullptr;
  LimitsController* limits_ = nullptr;
  LiveController* live_ = nullptr;
  bool opened_ = false;  // the scroll bar works once a log was opened

  // Made when first asked: File > Decode Report..., File > Alarms...,
  // Chart > One Channel Against Another...
  QDialog* reportWindow_ = nullptr;
  XyWindow* xyWindow_ = nullptr;
  std::unique_ptr<TextPanes> panes_;
  RecordView* recordView_ = nullptr;
};

}  // namespace tirvane
