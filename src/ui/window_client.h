// The main window's client area and where its parts stand. At its design
// size it looks as it always has: tab pages at the top, the chart group
// below, the bottom row with the screenshot button, status line, counter
// and record scroll bar. Where the window is wide enough, the chart stands
// beside the tab pages instead and takes all the room they leave. A
// splitter stands between the two; where the user puts it is remembered,
// beside and below apart. The value panel keeps its layout, the panes take
// the room they are given. Below the size the content needs it scrolls;
// the bottom row always stays in view.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>
#include <functional>

#include "core/run_model.h"
#include "ui/channel_chart.h"
#include "ui/elided_line.h"
#include "ui/mission_chart.h"
#include "ui/plot_stack.h"
#include "ui/value_panel.h"

namespace tirvane {

class WindowClient : public QWidget {
  Q_OBJECT
 public:
  // The client area at the design size: as wide as the value panel needs
  // in the window's font, 836 pixels high.
  static QSize designSize();
  // The narrowest room in which the chart stands beside the tab pages.
  static int besideWidth();

  WindowClient(RunModel& model, QWidget* parent);

  // The parts the window and its controllers work with.
  struct Widgets {
    QTabWidget* tabs = nullptr;
    ValuePanel* panel = nullptr;
    QPlainTextEdit* beacons = nullptr;
    QPlainTextEdit* experiments = nullptr;
    QPlainTextEdit* images = nullptr;
    QPlainTextEdit* dump = nullptr;
    PlotStack* plots = nullptr;
    ChannelChart* chart = nullptr;         // the first plot's
    MissionChart* missionChart = nullptr;  // the first plot's, over the mission
    QCheckBox* bars = nullptr;
    QCheckBox* time = nullptr;
    QCheckBox* mission = nullptr;
    QPushButton* screenshot = nullptr;
    ElidedLine* status = nullptr;
    QLineEdit* counter = nullptr;
    QLabel* liveIndicator = nullptr;
    QLabel* nextPass = nullptr;
    QScrollBar* scrollBar = nullptr;
  };
  const Widgets& widgets() const { return w_; }

  // The chart group's caption, whole: where the group is short of room the
  // caption shown is cut before the check boxes, and its tooltip says it.
  void setChartCaption(const QString& caption);
  const QString& chartCaption() const { return chartCaption_; }
  bool chartBeside() const;

  // The whole texts of the live indicator and of the next pass, which the
  // bottom row makes room for; lays the row out again when they change.
  void setBottomTexts(std::function<QString()> liveGlance, std::function<QString()> nextPass);
  void layoutBottomRow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildBottomRow();
  void arrangeContent(QSize room);
  void layoutContent();
  void layoutChartGroup();
  void fitChartCaption();

  Widgets w_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* bottom_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QGroupBox* chartGroup_ = nullptr;
  bool arranged_ = false;
  QString chartCaption_;
  std::function<QString()> liveGlance_ = [] { return QString(); };
  std::function<QString()> nextPassText_ = [] { return QString(); };
};

}  // namespace tirvane
