#include "ui/main_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "core/chart_series.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/screenshot.h"
#include "ui/decode_report_window.h"
#include "ui/program_icon.h"
#include "ui/window_style.h"

namespace tirvane {

MainWindow::MainWindow(char decimalMark, QWidget* parent)
    : QMainWindow(parent),
      model_(std::make_unique<RunModel>(decimalMark)) {
  dialogs_.openFiles = DialogFileChooser();
  dialogs_.openFolder = DialogFolderChooser();
  dialogs_.endLive = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QStringLiteral("Live session"), question) == QMessageBox::Yes;
  };
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Varrigan Tirvane-2  Telemetry Decoder (Halvek)"));
  setFont(style::BaseFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, style::kBackground);
  setPalette(palette);
  setAcceptDrops(true);
  setWindowIcon(QIcon(QPixmap::fromImage(ProgramIconImage())));

  client_ = new WindowClient(*model_, this);
  ui_ = client_->widgets();
  setCentralWidget(client_);
  live_ = new LiveController(*model_, this, ui_.liveIndicator, dialogs_);
  mission_ = new MissionController(*model_, *ui_.plots, *ui_.mission, this, dialogs_);
  plots_ = new PlotsController(*model_, *ui_.plots, *mission_, this, dialogs_);
  connect(mission_, &MissionController::shownChanged, this, &MainWindow::missionShownChanged);
  connect(mission_, &MissionController::passOpened, this, [this] { opened_ = true; });
  buildMenus();
  client_->setBottomTexts([this] { return live_->glance(); }, [this] { return orbit_->nextPassText(); });

  panes_ = std::make_unique<TextPanes>(ui_.beacons, ui_.experiments, ui_.images, ui_.dump,
                                       ui_.panel->timestampLabel());
  recordView_ = new RecordView(*ui_.panel, *ui_.scrollBar, *ui_.counter, *model_, this);
  bindModel();

  connect(ui_.panel, &ValuePanel::channelClicked, this, &MainWindow::selectChannel);
  connect(ui_.panel, &ValuePanel::channelToggled, &model_->charted(), &ChartedChannels::toggle);
  connect(ui_.bars, &QCheckBox::clicked, &model_->charted(), &ChartedChannels::setBars);
  connect(ui_.time, &QCheckBox::clicked, &model_->charted(), &ChartedChannels::setTimeAxis);
  connect(ui_.plots, &PlotStack::recordClicked, this, &MainWindow::showRecord);
  connect(ui_.screenshot, &QPushButton::clicked, this, &MainWindow::takeScreenshot);

  // At start channel 5's selector is on, though nothing is charted yet.
  ui_.panel->selector(model_->charted().selectorOn())->setChecked(true);
  ui_.plots->refresh();
  placeOnScreen();
  qApp->installEventFilter(this);
  if (Settings().chartTimeAxis()) model_->charted().setTimeAxis(true);
}

MainWindow::~MainWindow() {
  // Taken off before the members are destroyed, so that no event is filtered through a window
  // already half gone.
  qApp->removeEventFilter(this);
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
  connect(model_.get(), &RunModel::shownRecordChanged, ui_.plots, &PlotStack::markShownRecord);
  connect(ui_.chart, &ChannelChart::rangeInViewChanged, &model_->charted(), &ChartedChannels::setRangeInView);
  connect(model_.get(), &RunModel::panesDue, this, [this] {
    panes_->flush();
    markNewBeacons();
  });
  connect(ui_.tabs, &QTabWidget::currentChanged, this, &MainWindow::markNewBeacons);
  connect(model_.get(), &RunModel::busyChanged, this, &MainWindow::setBusy);
  connect(model_.get(), &RunModel::statusChanged, this, [this](const QString& text) {
    ui_.status->setText(text);
    ui_.status->setCursorPosition(0);  // the start of a long message, not its end
    ui_.status->setDetail(model_->statusDetail());
  });
  connect(&model_->charted(), &ChartedChannels::channelSelected, this, [this](ChannelIndex channel) {
    ui_.panel->markSelected(channel);
    drawChart();
  });
  connect(&model_->charted(), &ChartedChannels::chartTypeChanged, this, [this](bool bars) {
    ui_.bars->setChecked(bars);
    drawChart();
  });
  // A channel added, moved or taken off keeps the zoom the user made.
  connect(&model_->charted(), &ChartedChannels::changed, this, [this] { drawChart(true); });
  connect(&model_->alarmBook(), &AlarmBook::limitsChanged, this, [this] { drawChart(true); });
  connect(&model_->charted(), &ChartedChannels::timeAxisChanged, this, [this](bool on) {
    ui_.time->setChecked(on);
    ui_.plots->refresh();
    ui_.plots->markShownRecord();
    // Remembered between runs.
    Settings().setChartTimeAxis(on);
  });
  connect(live_, &LiveController::glanceChanged, client_, &WindowClient::layoutBottomRow);
  // A live session is a run of its own, shown as an open is, once its
  // first bytes came.
  connect(model_.get(), &RunModel::liveRunBegan, this, [this] {
    opened_ = true;
    refreshAfterFile();
  });
}

// The menus as they have always read; each with its mnemonic, the common
// commands with the usual keys.
void MainWindow::buildMenus() {
  menus_ = menuBar();
  QMenu* file = menus_->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = file->addAction(QStringLiteral("&Open"), this, &MainWindow::openLogFiles);
  open->setObjectName(QStringLiteral("MenuFileOpen"));
  open->setShortcut(QKeySequence::Open);
  file->addAction(QStringLiteral("Open &Folder..."), this, &MainWindow::openLogFolder)
      ->setObjectName(QStringLiteral("MenuFileOpenFolder"));
  cancelAction_ = file->addAction(QStringLiteral("C&ancel"), model_.get(), &RunModel::cancelDecoding);
  cancelAction_->setObjectName(QStringLiteral("MenuFileCancel"));
  cancelAction_->setShortcut(Qt::Key_Escape);
  cancelAction_->setEnabled(false);
  file->addSeparator();
  live_->addFileItems(file);
  keepAction_ = file->addAction(QStringLiteral("&Keep in Archive"));
  keepAction_->setObjectName(QStringLiteral("MenuFileKeepInArchive"));
  keepAction_->setCheckable(true);
  keepAction_->setChecked(Settings().keepInArchive());
  keepAction_->setToolTip(QStringLiteral("Every log opened and every live session kept in the mission archive"));
  model_->missionArchive().setKeeping(keepAction_->isChecked());
  connect(keepAction_, &QAction::toggled, this, [this](bool on) {
    model_->missionArchive().setKeeping(on);
    Settings().setKeepInArchive(on);
  });
  file->addAction(QStringLiteral("Export &Range..."), mission_, &MissionController::exportRange)
      ->setObjectName(QStringLiteral("MenuFileExportRange"));
  limits_ = new LimitsController(*model_, this, dialogs_);
  limits_->addLimitsItem(file);
  file->addAction(QStringLiteral("Sa&ve Layout..."), plots_, &PlotsController::saveLayout)
      ->setObjectName(QStringLiteral("MenuFileSaveLayout"));
  file->addAction(QStringLiteral("Load Layo&ut..."), plots_, &PlotsController::loadLayout)
      ->setObjectName(QStringLiteral("MenuFileLoadLayout"));
  limits_->addAlarmsItem(file);
  file->addAction(QStringLiteral("Decode Re&port..."), this, &MainWindow::showDecodeReport)
      ->setObjectName(QStringLiteral("MenuFileReport"));
  file->addSeparator();
  orbit_ = new OrbitController(*model_, this, ui_.nextPass, dialogs_);
  connect(orbit_, &OrbitController::nextPassChanged, client_, &WindowClient::layoutBottomRow);
  connect(&model_->orbit(), &OrbitState::changed, this, [this] {
    // Computed values, or no longer; at start, before any record, the
    // counter stays empty.
    if (model_->session().recordCount() > 0) recordView_->showModelRecord();
    if (model_->charted().pointingError()) drawChart(true);
  });
  orbit_->addFileItems(file);
  sids_ = new SidsController(*model_, this, dialogs_);
  sids_->addFileItems(file);
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("E&xit"), this, [this] {
    if (close()) QApplication::quit();  // the Info window goes too
  });
  exit->setObjectName(QStringLiteral("MenuFileExit"));
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* exports = menus_->addMenu(QStringLiteral("&TLM File"));
  exports->setObjectName(QStringLiteral("MnuSettings"));
  exports->addAction(QStringLiteral("Write &CSV File"), this, [this] { model_->writeExport(RunModel::Export::Csv); })
      ->setObjectName(QStringLiteral("WriteCSVFile"));
  exports->addAction(QStringLiteral("Write &TLM File"), this, [this] { model_->writeExport(RunModel::Export::Tlm); })
      ->setObjectName(QStringLiteral("WriteTLMFile"));
  exports->addAction(QStringLiteral("Write &Mag File"), this, [this] { model_->writeExport(RunModel::Export::Mag); })
      ->setObjectName(QStringLiteral("MnuWriteMagFile"));
  exports->addSeparator();
  orbit_->addExportItem(exports);

  QMenu* chart = menus_->addMenu(QStringLiteral("&Chart"));
  chart->setObjectName(QStringLiteral("MnuChart"));
  QAction* saveAs = chart->addAction(QStringLiteral("&Save As..."), plots_, &PlotsController::saveChartAs);
  saveAs->setObjectName(QStringLiteral("MenuChartSaveAs"));
  saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  chart->addAction(QStringLiteral("&One Channel Against Another..."), plots_, &PlotsController::showXy)
      ->setObjectName(QStringLiteral("MenuChartXy"));
  chart->addAction(QStringLiteral("New &Plot"), &model_->charted(), &ChartedChannels::addPlot)
      ->setObjectName(QStringLiteral("MenuChartNewPlot"));
  QAction* back = chart->addAction(QStringLiteral("&Back"), mission_, &MissionController::goBack);
  back->setObjectName(QStringLiteral("MenuChartBack"));
  back->setShortcut(QKeySequence::Back);
  back->setToolTip(QStringLiteral("The view before the last zoom (Backspace over the chart, the mouse's back button)"));
  orbit_->addChartItem(chart);

  infoAction_ = menus_->addAction(QStringLiteral("&Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
  infoAction_->setShortcut(Qt::Key_F1);
}

void MainWindow::selectChannel(ChannelIndex channel) { model_->charted().select(channel); }

void MainWindow::showRecord(int n) {
  if (ui_.scrollBar->isEnabled()) model_->showRecord(n);
}

// Turns Qt's strings into byte paths for openLocalFiles. A drop does not pass through here, as it
// brings bytes of its own.
void MainWindow::openFiles(const QStringList& paths) {
  std::vector<std::string> local;
  for (const QString& path : paths) local.push_back(LocalPath(path));
  openLocalFiles(std::move(local));
}

void MainWindow::openLocalFiles(std::vector<std::string> paths) {
  if (model_->decoding() || paths.empty()) return;
  if (model_->live() && !dialogs_.endLive(this, kEndLiveToOpen)) return;
  opened_ = true;
  model_->openLogs(std::move(paths));
}

void MainWindow::openLogFiles() {
  if (model_->decoding()) return;
  const std::optional<QStringList> chosen = dialogs_.openFiles(this);
  if (!chosen || chosen->isEmpty()) return;
  // The dialog's selection has a bounded buffer; logs named on the command
  // line or dropped on the window are never refused for their number.
  if (SelectionTooLong(*chosen)) {
    QMessageBox::warning(this, windowTitle(), kTooManyFilesMessage, QMessageBox::Ok);
    return;
  }
  // A name typed in the dialog that names no file (a typo) leaves the run
  // shown as it is; among logs that are there, it is named as unread.
  if (std::none_of(chosen->begin(), chosen->end(), [](const QString& path) { return QFileInfo::exists(path); })) {
    model_->setStatus(chosen->front() + QStringLiteral(" could not be read: No such file or directory; the run shown stays"));
    return;
  }
  openFiles(*chosen);
}

void MainWindow::openLogFolder() {
  if (model_->decoding()) return;
  const std::optional<QString> folder = dialogs_.openFolder(this);
  if (!folder) return;
  std::vector<std::string> unreadable;
  std::vector<std::string> logs = LogsUnder(LocalPath(*folder), &unreadable);
  if (logs.empty()) {
    model_->setStatus(QStringLiteral("no logs (*.kss) in ") + *folder +
                      (unreadable.empty() ? QString() : QStringLiteral("; ") + QFile::decodeName(unreadable.front().c_str())));
    return;
  }
  if (model_->live() && !dialogs_.endLive(this, kEndLiveToOpen)) return;
  opened_ = true;
  model_->openLogs(std::move(logs), *folder, unreadable);
}





void MainWindow::resetForOpen() {
  ui_.panel->initChannelLabels();
  ui_.panel->clearValues(0, 33);
}

void MainWindow::refreshAfterFile() {
  ui_.scrollBar->setEnabled(true);
  recordView_->updateRange();
  // The plots the user made or loaded stay as they are, over the new run;
  // only a window that charts nothing yet charts IMU Temp.
  if (model_->charted().chosen()) {
    ui_.panel->markSelected(model_->charted().selected());
    drawChart();
  } else {
    selectChannel(channel::kImuTemperature);
  }
  recordView_->showModelRecord();
}

// Live records: the range, the chart and (when it follows) the panel grow.
void MainWindow::takeLiveRecords() {
  ui_.scrollBar->setEnabled(true);
  recordView_->updateRange();
  drawChart(true);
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
  live_->setBusy(busy);
  ui_.scrollBar->setEnabled(!busy && opened_);
  ui_.panel->setEnabled(!busy);
  ui_.bars->setEnabled(!busy);
  ui_.screenshot->setEnabled(!busy);
  setAcceptDrops(!busy);
  if (busy) setCursor(Qt::WaitCursor);
  else unsetCursor();
}

QImage MainWindow::clientAreaImage() {
  for (InteractiveChart* chart : ui_.plots->shownCharts()) chart->hideCursor();  // the mouse's place is no part of a picture
  // Layouts still pending (a resize just made) are applied first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return centralWidget()->grab().toImage();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing ends a live session: asked first, as a pass may be under way.
  if (model_->live() && !dialogs_.endLive(this, kEndLiveToExit)) {
    event->ignore();
    return;
  }
  model_->cancelDecoding();  // a decode in progress ends after its current step
  model_->disconnectLive();
  event->accept();
}

// Left/Right, PageUp/PageDown, Home and End step through the records.
bool MainWindow::stepRecord(QKeyEvent* event) {
  if (!ui_.scrollBar->isEnabled() || (event->modifiers() & Qt::AltModifier)) return false;
  const int n = model_->shownRecord();
  const int page = std::max(1, ui_.scrollBar->pageStep());
  switch (event->key()) {
    case Qt::Key_Left: showRecord(n - 1); return true;
    case Qt::Key_Right: showRecord(n + 1); return true;
    case Qt::Key_PageUp: showRecord(n - page); return true;
    case Qt::Key_PageDown: showRecord(n + page); return true;
    case Qt::Key_Home: showRecord(1); return true;
    case Qt::Key_End: showRecord(model_->session().recordCount()); return true;
    default: return false;
  }
}

// All or nothing: a single URL that is not a local file leaves the whole drag unaccepted, so
// dropEvent can treat each URL's path as a file's.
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
  // The path is taken still encoded, which is plain ASCII, and decoded straight to bytes: %E4
  // becomes the one byte 0xE4, where a detour through QString could replace it.
  for (const QUrl& url : event->mimeData()->urls())
    paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                        .toStdString());
  // Accepted before any log is opened, so the program the files came from need not wait for the
  // decode or for an answer about the live session.
  event->acceptProposedAction();
  // Decoded once the drop has finished, as if chosen in File > Open.
  QMetaObject::invokeMethod(this, [this, paths] { openLocalFiles(paths); }, Qt::QueuedConnection);
}

// Beacons that arrive while the user looks at another page mark the
// beacon page's tab, until it is shown.
void MainWindow::markNewBeacons() {
  constexpr int kBeaconPage = 1;
  const long long lines = panes_->linesAppended(Pane::Beacons);
  QTabBar* bar = ui_.tabs->tabBar();
  if (ui_.tabs->currentIndex() == kBeaconPage || !model_->live()) beaconsSeen_ = lines;
  const long long fresh = lines - beaconsSeen_;
  bar->setTabTextColor(kBeaconPage, fresh > 0 ? style::kNews : bar->palette().color(QPalette::WindowText));
  bar->setTabToolTip(kBeaconPage, fresh > 0 ? QStringLiteral("%1 new beacon%2").arg(fresh).arg(fresh == 1 ? "" : "s")
                                           : QString());
  bar->setTabIcon(kBeaconPage, fresh > 0 ? style::NewsIcon() : QIcon());
}

void MainWindow::drawChart(bool keepZoom) {
  ui_.plots->refresh(keepZoom);
  std::vector<std::pair<ChannelIndex, QColor>> framed;
  const ChartedChannels& charted = model_->charted();
  for (const ChannelIndex channel : charted.all())
    if (charted.colourSlot(channel) >= 0)
      framed.emplace_back(channel, ChannelChart::extraColour(static_cast<std::size_t>(charted.colourSlot(channel))));
  if (mission_->shown())
    client_->setChartCaption(QStringLiteral("Mission: ") + ToQString(ChartChannelNames(model_->charted().all())));
  else if (model_->charted().chosen())
    client_->setChartCaption(ToQString(ChartGroupCaption(model_->charted().all())));
  ui_.panel->frameCharted(framed);
  ui_.plots->markShownRecord();
}

void MainWindow::missionShownChanged(bool on) {
  ui_.bars->setVisible(!on);
  ui_.time->setVisible(!on);
  if (on) client_->setChartCaption(QStringLiteral("Mission: ") + ToQString(ChartChannelNames(model_->charted().all())));
  else drawChart();
}

MainWindow::Parts MainWindow::parts() const {
  return {*ui_.chart,  *ui_.plots,  *ui_.missionChart, *panes_, plots_->xy(), infoAction_, keepAction_,
          ui_.status->text(), client_->chartCaption(), client_->chartBeside()};
}

// The record keys work wherever the focus is in this window, but in a text
// box, which has its own use for them: before the tab bar, a button or the
// scroll bar takes them.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QWidget* focus = QApplication::focusWidget();
    const bool textBox = qobject_cast<const QLineEdit*>(focus) ||
                         qobject_cast<const QPlainTextEdit*>(focus) ||
                         qobject_cast<const QAbstractSpinBox*>(focus);
    // Over a chart (the pointer on it, or the focus in it), Home shows all
    // it charts again, unzoomed, not the first record; over a run chart
    // that shows all already, it goes to the first record as elsewhere.
    if (widget && widget->window() == this && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Home)
      if (InteractiveChart* chart = ui_.plots->chartInUse()) {
        const QCPRange before = chart->xAxis->range();
        chart->home();
        if (mission_->shown() || chart->xAxis->range() != before) return true;
      }
    if (widget && widget->window() == this && !textBox && stepRecord(static_cast<QKeyEvent*>(event)))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

QRect PlaceWindow(QRect available, QSize wanted, QSize frame) {
  QSize size = wanted.boundedTo(available.size() - frame);
  QRect place(QPoint(), size);
  place.moveCenter(available.center());
  // The title bar and the menus are never above the top of the screen.
  place.moveTopLeft({std::max(place.left(), available.left() + frame.width() / 2),
                     std::max(place.top(), available.top() + frame.height() - frame.width() / 2)});
  return place;
}

void MainWindow::resizeToDesign() {
  resize(designSize().width(), designSize().height() + menuBar()->sizeHint().height());
}

void MainWindow::placeOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize wanted(designSize().width(), designSize().height() + menuBar()->sizeHint().height());
  if (!screen) {
    resize(wanted);
    return;
  }
  // Room for a title bar and borders that the desktop adds around us.
  const QSize frame(16, 40);
  const QRect available = screen->availableGeometry();
  setGeometry(PlaceWindow(available, StartWindowSize(available.size() - frame, wanted), frame));
}

QSize StartWindowSize(QSize room, QSize design) {
  // Where the screen is wide enough for the chart beside the tabs, the
  // window opens that wide, at most so wide and high.
  constexpr QSize kLargestStart(1600, 900);
  if (room.width() < WindowClient::besideWidth()) return design;
  return {std::min(kLargestStart.width(), room.width()), std::min(kLargestStart.height(), design.height())};
}

void MainWindow::restorePlacement() {
  const QByteArray saved = Settings().windowGeometry();
  // Qt brings a saved place that lies off the screens of today back onto one.
  if (!saved.isEmpty()) restoreGeometry(saved);
  // The plots as they were; a layout from a newer program that this one
  // cannot read leaves the chart as it starts.
  if (ChartLayoutRead read = ReadChartLayout(Settings().chartLayout().toStdString()); read.layout) {
    // The mission once the window is shown: it draws for the pixels it has.
    const bool mission = std::exchange(read.layout->mission, false);
    plots_->applyLayout(*read.layout);
    if (mission) QTimer::singleShot(0, this, [this] { mission_->show(true); });
  }
}

void MainWindow::savePlacement() const {
  Settings().setWindowGeometry(saveGeometry());
  // Nothing chosen, nothing to keep.
  if (model_->charted().chosen()) Settings().setChartLayout(QString::fromStdString(ChartLayoutText(plots_->layout())));
}

void MainWindow::setScreenshotButtonVisible(bool visible) { ui_.screenshot->setVisible(visible); }

void MainWindow::takeScreenshot() {
  const std::string& log = model_->logs().currentLocal;
  QImage picture;
  if (!log.empty()) {
    // The picture shows the window as it is, without the button.
    ui_.screenshot->hide();
    picture = clientAreaImage();
    ui_.screenshot->show();
  }
  const ScreenshotOutcome outcome = SaveScreenshot(picture, model_->exportSettings().imageDirectory, log);
  model_->setStatus(outcome.status);
  if (outcome.step == ScreenshotOutcome::Step::ConverterMissing) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"), kConverterMissing,
                    QMessageBox::Ok, this);
    box.exec();
  }
}

void MainWindow::showDecodeReport() {
  if (!reportWindow_) reportWindow_ = new DecodeReportWindow(this);
  reportWindow_->showReport(model_->decodeReport());
}

}  // namespace tirvane
