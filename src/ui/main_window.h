// The main window: the tab pages with the value panel and the text panes,
// the channel chart, the bottom row (screenshot button, status line, record
// counter, record scroll bar) and the menus.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <memory>

#include "channel_chart.h"
#include "decoder_session.h"
#include "file_open.h"
#include "record_view.h"
#include "text_codec.h"
#include "text_panes.h"
#include "value_panel.h"

namespace tirvane {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr QSize kClientSize{747, 836};

  explicit MainWindow(char decimalMark, QWidget* parent = nullptr);
  ~MainWindow() override;

  void setFileChooser(FileChooser chooser) { opener_->setChooser(std::move(chooser)); }
  // Opens these logs as if they had been chosen in File > Open.
  void openFiles(const QStringList& paths) { opener_->openPaths(paths); }
  // The same for paths as the file system spells them (the command line).
  void openLocalFiles(std::vector<std::string> paths) { opener_->openLocalPaths(std::move(paths)); }

  // What a click on a channel's selector does.
  void SelectChannel(ChannelIndex channel);
  void DrawChannelChart(ChannelIndex channel);
  // Moves the record scroll bar, as the user would.
  void showRecord(int n);

  // The client area as it is on screen.
  QImage clientAreaImage();

  // Start-up settings from conf.ini.
  void setImageDirectory(const QString& directory) { imageDirectory_ = LocalPath(directory); }
  // The folder as the file system spells it: it need not be UTF-8.
  void setLocalImageDirectory(std::string directory) { imageDirectory_ = std::move(directory); }
  QString imageDirectory() const { return QFile::decodeName(imageDirectory_.c_str()); }
  const std::string& localImageDirectory() const { return imageDirectory_; }
  void setScreenshotButtonVisible(bool visible);

  // The "Info" menu command, for the program to connect its Info window to.
  QAction* infoAction() const { return infoAction_; }

  // The "S" button: a picture of the client area for the converter.
  void TakeScreenshot();

  const DecoderSession& session() const { return session_; }
  QString statusText() const { return status_->text(); }
  const LogOpener& opener() const { return *opener_; }
  ChannelIndex selectedChannel() const { return selectedChannel_; }
  ChannelChart& chart() const { return *chart_; }
  TextPanes& panes() const { return *panes_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildBottomRow(QWidget* client);
  QWidget* buildTextPage(QPlainTextEdit*& pane, const char* name, QFont font, bool white);
  void buildMenus();
  void resetForOpen();
  void refreshAfterFile();
  void setBusy(bool busy);
  std::optional<std::string> exportInput();
  void writeCsvFile();
  void writeTlmFile();
  void writeMagFile();

  char decimalMark_;
  DecoderSession session_;
  ChannelIndex selectedChannel_ = 0;

  QTabWidget* tabs_ = nullptr;
  ValuePanel* panel_ = nullptr;
  QPlainTextEdit* beacons_ = nullptr;
  QPlainTextEdit* experiments_ = nullptr;
  QPlainTextEdit* images_ = nullptr;
  QPlainTextEdit* dump_ = nullptr;
  QGroupBox* chartGroup_ = nullptr;
  ChannelChart* chart_ = nullptr;
  QCheckBox* barsBox_ = nullptr;
  QPushButton* screenshotButton_ = nullptr;
  QLineEdit* status_ = nullptr;
  QLineEdit* counter_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QMenuBar* menus_ = nullptr;
  QAction* infoAction_ = nullptr;
  std::string imageDirectory_;

  std::unique_ptr<TextPanes> panes_;
  RecordView* recordView_ = nullptr;
  LogOpener* opener_ = nullptr;
};

}  // namespace tirvane
