#include "main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "program_icon.h"
#include "text_codec.h"
#include "value_text.h"
#include "window_style.h"

namespace tirvane {
namespace {

// The tab row takes the top of the tab container; its pages start below it.
constexpr int kTabRow = 24;

QPalette Colours(QPalette palette, QColor text, QColor base) {
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, base);
  return palette;
}

}  // namespace

MainWindow::MainWindow(char decimalMark, QWidget* parent)
    : QMainWindow(parent),
      model_(std::make_unique<RunModel>(decimalMark)),
      chooser_(DialogFileChooser()),
      liveChooser_(DialogLiveTargetChooser()),
      askEndLive_([](QWidget* parent) {
        return QMessageBox::question(parent, QStringLiteral("File > Open"),
                                     QStringLiteral("End the live session and open logs?")) ==
               QMessageBox::Yes;
      }) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Varrigan Tirvane-2  Telemetry Decoder (Halvek)"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(style::BaseFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, style::kBackground);
  setPalette(palette);
  setAcceptDrops(true);
  setWindowIcon(QIcon(QPixmap::fromImage(ProgramIconImage())));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientSize);
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  tabs_ = new QTabWidget(client);
  tabs_->setObjectName(QStringLiteral("SSTab1"));
  tabs_->setGeometry(8, 8, 731, 481);
  panel_ = new ValuePanel;
  tabs_->addTab(panel_, QStringLiteral("Telemetry"));
  tabs_->addTab(buildTextPage(beacons_, "Text3", style::BeaconFont(), false),
                QStringLiteral("ASCII beacon"));

  auto* payloadPage = new QWidget;
  auto* experimentLabel = new QLabel(QStringLiteral("Experiment results"), payloadPage);
  experimentLabel->setObjectName(QStringLiteral("Label3"));
  experimentLabel->setGeometry(8, 40 - kTabRow, 160, 17);
  auto* imageLabel = new QLabel(QStringLiteral("Image fragments"), payloadPage);
  imageLabel->setObjectName(QStringLiteral("Label4"));
  imageLabel->setGeometry(8, 248 - kTabRow, 160, 17);
  for (auto [pane, name, top] : {std::tuple{&experiments_, "Text5", 56},
                                 std::tuple{&images_, "Text6", 264}}) {
    *pane = new QPlainTextEdit(payloadPage);
    (*pane)->setObjectName(QString::fromLatin1(name));
    (*pane)->setGeometry(8, top - kTabRow, 713, 177);
    (*pane)->setFont(style::FixedFont());
    (*pane)->setLineWrapMode(QPlainTextEdit::NoWrap);
    (*pane)->setPalette(Colours((*pane)->palette(), Qt::black, style::kBackground));
  }
  tabs_->addTab(payloadPage, QStringLiteral("Experiment / Image"));
  tabs_->addTab(buildTextPage(dump_, "Text7", style::FixedFont(), true),
                QStringLiteral("telemetry dump"));

  chartGroup_ = new QGroupBox(client);
  chartGroup_->setObjectName(QStringLiteral("Frame1"));
  chartGroup_->setGeometry(8, 496, 729, 305);
  chartGroup_->setFont(style::BoldFont(9));
  chart_ = new ChannelChart(decimalMark, chartGroup_);
  chart_->setGeometry(8, 18, 713, 281);
  barsBox_ = new QCheckBox(QStringLiteral("B"), chartGroup_);
  barsBox_->setObjectName(QStringLiteral("Check1"));
  barsBox_->setFont(style::BaseFont());
  barsBox_->setGeometry(684, 282, 37, 15);
  barsBox_->setChecked(true);
  barsBox_->raise();

  buildBottomRow(client);
  buildMenus();

  panes_ = std::make_unique<TextPanes>(beacons_, experiments_, images_, dump_,
                                       panel_->timestampLabel());
  recordView_ = new RecordView(*panel_, *scrollBar_, *counter_, *model_, this);
  bindModel();

  connect(panel_, &ValuePanel::channelClicked, this, &MainWindow::SelectChannel);
  connect(barsBox_, &QCheckBox::clicked, model_.get(), &RunModel::setBars);
  connect(chart_, &ChannelChart::recordClicked, this, &MainWindow::showRecord);
  connect(screenshotButton_, &QPushButton::clicked, this, &MainWindow::TakeScreenshot);

  // At start channel 5's selector is on, though nothing is charted yet.
  panel_->selector(5)->setChecked(true);
  chart_->DrawChannelChart(model_->session().store(), model_->selectedChannel(), true);
  setFixedSize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() {
  model_->cancelDecoding();
  model_->disconnectLive();
  model_->setPaneSink(nullptr);
}

// The widgets follow the model: what it shows, what it is doing, what it says.
void MainWindow::bindModel() {
  model_->setPaneSink(panes_.get());
  connect(model_.get(), &RunModel::runStarted, this, [this] {
    resetForOpen();
    panes_->resetDump();
  });
  connect(model_.get(), &RunModel::fileDecoded, this, &MainWindow::refreshAfterFile);
  connect(model_.get(), &RunModel::recordsGrew, this, &MainWindow::takeLiveRecords);
  connect(model_.get(), &RunModel::panesDue, this, [this] { panes_->flush(); });
  connect(model_.get(), &RunModel::busyChanged, this, &MainWindow::setBusy);
  connect(model_.get(), &RunModel::statusChanged, this, [this](const QString& text) {
    status_->setText(text);
    status_->setCursorPosition(0);  // the start of a long message, not its end
  });
  connect(model_.get(), &RunModel::channelSelected, this, [this](ChannelIndex channel) {
    chartGroup_->setTitle(ToQString(ChannelCaption(channel)));
    panel_->markSelected(channel);
    DrawChannelChart(channel);
  });
  connect(model_.get(), &RunModel::chartTypeChanged, this, [this](bool bars) {
    barsBox_->setChecked(bars);
    DrawChannelChart(model_->selectedChannel());
  });
  connect(model_.get(), &RunModel::liveChanged, this, [this](bool live) {
    disconnectAction_->setEnabled(live);
    if (live && !opened_) {
      // A live session shows its records as an open does.
      opened_ = true;
      resetForOpen();
      panes_->resetDump();
      refreshAfterFile();
    }
  });
}

QWidget* MainWindow::buildTextPage(QPlainTextEdit*& pane, const char* name, QFont font,
                                   bool white) {
  auto* page = new QWidget;
  pane = new QPlainTextEdit(page);
  pane->setObjectName(QString::fromLatin1(name));
  pane->setGeometry(8, 40 - kTabRow, 713, 425);
  pane->setFont(font);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (!white) pane->setPalette(Colours(pane->palette(), Qt::black, style::kBackground));
  return page;
}

void MainWindow::buildBottomRow(QWidget* client) {
  screenshotButton_ = new QPushButton(QStringLiteral("S"), client);
  screenshotButton_->setObjectName(QStringLiteral("Command1"));
  screenshotButton_->setGeometry(8, 808, 33, 19);

  // Status line and record counter: read-only text without a border.
  const auto plainText = [client](const char* name, QRect place, QColor colour) {
    auto* line = new QLineEdit(client);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(place);
    line->setReadOnly(true);
    line->setFrame(false);
    line->setFocusPolicy(Qt::NoFocus);
    line->setPalette(Colours(line->palette(), colour, style::kBackground));
    return line;
  };
  status_ = plainText("Text4", {48, 808, 513, 19}, style::kGreyText);
  counter_ = plainText("Text2", {566, 808, 75, 19}, palette().color(QPalette::ButtonText));
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  scrollBar_ = new QScrollBar(Qt::Horizontal, client);
  scrollBar_->setObjectName(QStringLiteral("HScroll1"));
  scrollBar_->setGeometry(648, 806, 89, 23);
  scrollBar_->setRange(1, 1);
  scrollBar_->setValue(1);
  scrollBar_->setEnabled(false);
}

void MainWindow::buildMenus() {
  menus_ = menuBar();
  QMenu* file = menus_->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = file->addAction(QStringLiteral("Open"), this, &MainWindow::OpenLogFiles);
  open->setObjectName(QStringLiteral("MenuFileOpen"));
  cancelAction_ = file->addAction(QStringLiteral("Cancel"), model_.get(), &RunModel::cancelDecoding);
  cancelAction_->setObjectName(QStringLiteral("MenuFileCancel"));
  cancelAction_->setShortcut(Qt::Key_Escape);
  cancelAction_->setEnabled(false);
  file->addSeparator();
  file->addAction(QStringLiteral("Connect..."), this, &MainWindow::ConnectToServer)
      ->setObjectName(QStringLiteral("MenuFileConnect"));
  disconnectAction_ =
      file->addAction(QStringLiteral("Disconnect"), model_.get(), &RunModel::disconnectLive);
  disconnectAction_->setObjectName(QStringLiteral("MenuFileDisconnect"));
  disconnectAction_->setEnabled(false);
  file->addAction(QStringLiteral("Decode Report..."), this, &MainWindow::showDecodeReport)
      ->setObjectName(QStringLiteral("MenuFileReport"));
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("Exit"), this, [] { QApplication::quit(); });
  exit->setObjectName(QStringLiteral("MenuFileExit"));

  QMenu* exports = menus_->addMenu(QStringLiteral("TLM File"));
  exports->setObjectName(QStringLiteral("MnuSettings"));
  exports->addAction(QStringLiteral("Write CSV File"), model_.get(), &RunModel::writeCsvFile)
      ->setObjectName(QStringLiteral("WriteCSVFile"));
  exports->addAction(QStringLiteral("Write TLM File"), model_.get(), &RunModel::writeTlmFile)
      ->setObjectName(QStringLiteral("WriteTLMFile"));
  exports->addAction(QStringLiteral("Write Mag File"), model_.get(), &RunModel::writeMagFile)
      ->setObjectName(QStringLiteral("MnuWriteMagFile"));

  infoAction_ = menus_->addAction(QStringLiteral("Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
}

void MainWindow::SelectChannel(ChannelIndex channel) { model_->selectChannel(channel); }

void MainWindow::DrawChannelChart(ChannelIndex channel) {
  chart_->DrawChannelChart(model_->session().store(), channel, model_->bars());
}

void MainWindow::showRecord(int n) {
  if (scrollBar_->isEnabled()) model_->showRecord(n);
}

void MainWindow::openFiles(const QStringList& paths) {
  std::vector<std::string> local;
  for (const QString& path : paths) local.push_back(LocalPath(path));
  openLocalFiles(std::move(local));
}

void MainWindow::openLocalFiles(std::vector<std::string> paths) {
  if (model_->decoding() || paths.empty()) return;
  QStringList shown;
  for (const std::string& path : paths) shown << QFile::decodeName(path.c_str());
  if (SelectionTooLong(shown)) {
    QMessageBox::warning(this, windowTitle(), kTooManyFilesMessage, QMessageBox::Ok);
    return;
  }
  if (model_->live() && !askEndLive_(this)) return;
  opened_ = true;
  model_->openLogs(std::move(paths));
}

void MainWindow::OpenLogFiles() {
  if (model_->decoding()) return;
  const std::optional<QStringList> chosen = chooser_(this);
  if (!chosen || chosen->isEmpty()) return;
  openFiles(*chosen);
}

void MainWindow::resetForOpen() {
  panel_->InitChannelLabels();
  panel_->clearValues(0, 33);
}

void MainWindow::refreshAfterFile() {
  scrollBar_->setEnabled(true);
  recordView_->updateRange();
  SelectChannel(channel::kImuTemperature);
  recordView_->showModelRecord();
}

// Live records: the range, the chart and (when it follows) the panel grow.
void MainWindow::takeLiveRecords() {
  scrollBar_->setEnabled(true);
  recordView_->updateRange();
  DrawChannelChart(model_->selectedChannel());
  recordView_->showModelRecord();
}

void MainWindow::setBusy(bool busy) {
  // Nothing may read or change the records while they are being decoded,
  // but the decode can be cancelled.
  QMenu* file = menus_->findChild<QMenu*>(QStringLiteral("MnuFile"));
  for (QAction* top : menus_->actions()) {
    top->setEnabled(!busy || top == file->menuAction());
    if (QMenu* menu = top->menu())
      for (QAction* action : menu->actions()) action->setEnabled(!busy);
  }
  cancelAction_->setEnabled(busy);
  disconnectAction_->setEnabled(!busy && model_->live());
  scrollBar_->setEnabled(!busy && opened_);
  panel_->setEnabled(!busy);
  barsBox_->setEnabled(!busy);
  screenshotButton_->setEnabled(!busy);
  setAcceptDrops(!busy);
  if (busy) setCursor(Qt::WaitCursor);
  else unsetCursor();
}

void MainWindow::showDecodeReport() {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Decode report"),
                  model_->decodeReport().isEmpty() ? QStringLiteral("Nothing decoded yet.")
                                                   : model_->decodeReport(),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("DecodeReport"));
  box.setFont(style::FixedFont());
  box.exec();
}

QImage MainWindow::clientAreaImage() { return centralWidget()->grab().toImage(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  model_->cancelDecoding();  // a decode in progress ends after its current step
  model_->disconnectLive();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (model_->decoding() || !event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (!url.isLocalFile()) return;
  event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // The path's bytes from the URL's percent-encoding, so that a name that is
  // not valid UTF-8 still reaches the file.
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                        .toStdString());
  event->acceptProposedAction();
  // Decoded once the drop has finished, as if chosen in File > Open.
  QMetaObject::invokeMethod(this, [this, paths] { openLocalFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace tirvane
