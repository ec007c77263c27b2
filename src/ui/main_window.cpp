#include "ui/main_window.h"
#include "ui/xy_plot.h"

#include <QApplication>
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
#include "ui/chart_export.h"
#include "ui/program_icon.h"
#include "ui/window_style.h"

namespace tirvane {

MainWindow::MainWindow(char decimalMark, QWidget* parent)
    : QMainWindow(parent),
      model_(std::make_unique<RunModel>(decimalMark)) {
  dialogs_.openFiles = DialogFileChooser();
  dialogs_.openFolder = DialogFolderChooser();
  dialogs_.chartFile = DialogChartFileChooser();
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

  buildClient();
  live_ = new LiveController(*model_, this, liveIndicator_, dialogs_);
  buildMenus();

  panes_ = std::make_unique<TextPanes>(beacons_, experiments_, images_, dump_,
                                       panel_->timestampLabel());
  recordView_ = new RecordView(*panel_, *scrollBar_, *counter_, *model_, this);
  bindModel();

  connect(panel_, &ValuePanel::channelClicked, this, &MainWindow::selectChannel);
  connect(panel_, &ValuePanel::channelToggled, &model_->charted(), &ChartedChannels::toggle);
  connect(barsBox_, &QCheckBox::clicked, &model_->charted(), &ChartedChannels::setBars);
  connect(timeBox_, &QCheckBox::clicked, &model_->charted(), &ChartedChannels::setTimeAxis);
  connect(plots_, &PlotStack::recordClicked, this, &MainWindow::showRecord);
  connect(screenshotButton_, &QPushButton::clicked, this, &MainWindow::takeScreenshot);

  // At start channel 5's selector is on, though nothing is charted yet.
  panel_->selector(model_->charted().selectorOn())->setChecked(true);
  plots_->refresh();
  placeOnScreen();
  qApp->installEventFilter(this);
  if (Settings().chartTimeAxis()) model_->charted().setTimeAxis(true);
}

MainWindow::~MainWindow() {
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
    // Another run: no pass of the mission's any more (openPass marks its own).
    passFromMission_ = false;
    plots_->markPass(std::nullopt);
  });
  connect(model_.get(), &RunModel::fileDecoded, this, &MainWindow::refreshAfterFile);
  connect(model_.get(), &RunModel::recordsGrew, this, &MainWindow::takeLiveRecords);
  connect(model_.get(), &RunModel::shownRecordChanged, plots_, &PlotStack::markShownRecord);
  connect(chart_, &ChannelChart::rangeInViewChanged, &model_->charted(), &ChartedChannels::setRangeInView);
  connect(model_.get(), &RunModel::panesDue, this, [this] {
    panes_->flush();
    markNewBeacons();
  });
  connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::markNewBeacons);
  connect(model_.get(), &RunModel::busyChanged, this, &MainWindow::setBusy);
  connect(model_.get(), &RunModel::statusChanged, this, [this](const QString& text) {
    status_->setText(text);
    status_->setCursorPosition(0);  // the start of a long message, not its end
    status_->setDetail(model_->statusDetail());
  });
  connect(&model_->charted(), &ChartedChannels::channelSelected, this, [this](ChannelIndex channel) {
    panel_->markSelected(channel);
    drawChart();
  });
  connect(&model_->charted(), &ChartedChannels::chartTypeChanged, this, [this](bool bars) {
    barsBox_->setChecked(bars);
    drawChart();
  });
  // A channel added, moved or taken off keeps the zoom the user made.
  connect(&model_->charted(), &ChartedChannels::changed, this, [this] { drawChart(true); });
  connect(&model_->alarmBook(), &AlarmBook::limitsChanged, this, [this] { drawChart(true); });
  connect(&model_->charted(), &ChartedChannels::timeAxisChanged, this, [this](bool on) {
    timeBox_->setChecked(on);
    plots_->refresh();
    plots_->markShownRecord();
    // Remembered between runs.
    Settings().setChartTimeAxis(on);
  });
  connect(live_, &LiveController::glanceChanged, this, &MainWindow::layoutBottomRow);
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
  file->addAction(QStringLiteral("Export &Range..."), this, &MainWindow::exportRange)
      ->setObjectName(QStringLiteral("MenuFileExportRange"));
  limits_ = new LimitsController(*model_, this, dialogs_);
  limits_->addLimitsItem(file);
  file->addAction(QStringLiteral("Sa&ve Layout..."), this, &MainWindow::saveLayout)
      ->setObjectName(QStringLiteral("MenuFileSaveLayout"));
  file->addAction(QStringLiteral("Load Layo&ut..."), this, &MainWindow::loadLayout)
      ->setObjectName(QStringLiteral("MenuFileLoadLayout"));
  limits_->addAlarmsItem(file);
  file->addAction(QStringLiteral("Decode Re&port..."), this, &MainWindow::showDecodeReport)
      ->setObjectName(QStringLiteral("MenuFileReport"));
  file->addSeparator();
  orbit_ = new OrbitController(*model_, this, nextPass_, dialogs_);
  connect(orbit_, &OrbitController::nextPassChanged, this, &MainWindow::layoutBottomRow);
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
  QAction* saveAs = chart->addAction(QStringLiteral("&Save As..."), this, &MainWindow::saveChartAs);
  saveAs->setObjectName(QStringLiteral("MenuChartSaveAs"));
  saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  chart->addAction(QStringLiteral("&One Channel Against Another..."), this, &MainWindow::showXy)
      ->setObjectName(QStringLiteral("MenuChartXy"));
  chart->addAction(QStringLiteral("New &Plot"), &model_->charted(), &ChartedChannels::addPlot)
      ->setObjectName(QStringLiteral("MenuChartNewPlot"));
  QAction* back = chart->addAction(QStringLiteral("&Back"), this, &MainWindow::goBack);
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
  if (scrollBar_->isEnabled()) model_->showRecord(n);
}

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

void MainWindow::saveChartAs() {
  // Beside the log, named after it; before any log, in the open folder.
  const QString suggested =
      model_->logs().currentLocal.empty()
          ? QDir(Settings().openFolder()).filePath(QStringLiteral("chart.png"))
          : QFile::decodeName(OutputPathFor(model_->logs().currentLocal, "_chart.png").c_str());
  const std::optional<QString> path = dialogs_.chartFile(this, suggested);
  if (!path) return;
  // Every plot where it stands, in one picture.
  const std::vector<PlacedChart> charts = plots_->placedCharts();
  if (missionShown()) {
    InputFiles inputs = model_->logs().inputs;
    inputs.add(model_->missionArchive().path());
    const WriteOutcome outcome =
        SavePlots(charts, LocalPath(*path), MissionChartTitle(model_->charted().all()), &inputs);
    model_->setStatus(QFile::decodeName(outcome.message().c_str()));
    return;
  }
  const QString title = ChartTitle(model_->charted().all(), model_->logs().current);
  const WriteOutcome outcome = SavePlots(charts, LocalPath(*path), title, &model_->logs().inputs);
  model_->setStatus(QFile::decodeName(outcome.message().c_str()));
}

void MainWindow::exportRange() {
  if (!missionShown() && model_->logs().currentLocal.empty()) {
    model_->setStatus(QStringLiteral("no input file"));
    return;
  }
  if (!dialogs_.rangeFile) {
    dialogs_.rangeFile = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
      const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export the range"),
                                                        suggested, QStringLiteral("CSV (*.csv)"));
      if (path.isEmpty()) return std::nullopt;
      return path;
    };
  }
  // Over the mission: the archive's records in view.
  const QString suggested =
      missionShown() || model_->logs().currentLocal.empty()
          ? QDir(Settings().openFolder()).filePath(QStringLiteral("mission_range.csv"))
          : QFile::decodeName(OutputPathFor(model_->logs().currentLocal, "_range.csv").c_str());
  const std::optional<QString> path = dialogs_.rangeFile(this, suggested);
  if (!path) return;
  if (!missionShown()) {
    model_->writeRangeFile(LocalPath(*path));
    return;
  }
  // A whole mission takes a while: written aside, the window answering,
  // its progress shown and the export cancellable.
  if (!model_->exportArchiveRange(LocalPath(*path), mission_->fromMs(), mission_->toMs())) return;
  if (!rangeProgress_) {
    rangeProgress_ = new QProgressDialog(QStringLiteral("Writing the range from the archive..."),
                                         QStringLiteral("Cancel"), 0, 100, this);
    rangeProgress_->setObjectName(QStringLiteral("RangeProgress"));
    rangeProgress_->setWindowTitle(QStringLiteral("Export Range"));
    rangeProgress_->setMinimumDuration(500);
    rangeProgress_->setAutoReset(false);
    rangeProgress_->setAutoClose(false);
    connect(rangeProgress_, &QProgressDialog::canceled, &model_->missionArchive(), &MissionArchive::cancelRange);
    connect(&model_->missionArchive(), &MissionArchive::rangeProgress, rangeProgress_, &QProgressDialog::setValue);
    connect(&model_->missionArchive(), &MissionArchive::rangeFinished, rangeProgress_, [this] {
      rangeProgress_->reset();
      rangeProgress_->hide();
    });
  }
  rangeProgress_->reset();
  rangeProgress_->setValue(0);
}

// The selected channel up, against the first charted beside it (else the
// one after it) across.
void MainWindow::followMissionInXy() {
  if (!xyWindow_) return;
  xyWindow_->setMission(missionShown() ? std::optional(std::pair{mission_->fromMs(), mission_->toMs()})
                                       : std::nullopt);
}

void MainWindow::showXy() {
  if (!xyWindow_) {
    xyWindow_ = new XyWindow(*model_, this);
    connect(chart_, &ChannelChart::rangeInViewChanged, xyWindow_, [this] {
      if (xyWindow_->isVisible()) xyWindow_->refresh();
    });
    // Over the mission: the archive's records in view, once drawn.
    connect(mission_, &MissionChart::rangeInViewChanged, xyWindow_, [this] { followMissionInXy(); });
    connect(xyWindow_, &XyWindow::passRequested, this, &MainWindow::openPass);
  }
  followMissionInXy();
  const ChannelIndex y = model_->charted().selected();
  const auto& extras = model_->charted().extras();
  const ChannelIndex x = !extras.empty() ? extras.front() : (y + 1) % kChannelCount;
  xyWindow_->show();
  xyWindow_->setChannels(x, y);
  xyWindow_->raise();
}

void MainWindow::resetForOpen() {
  panel_->initChannelLabels();
  panel_->clearValues(0, 33);
}

void MainWindow::refreshAfterFile() {
  scrollBar_->setEnabled(true);
  recordView_->updateRange();
  // The plots the user made or loaded stay as they are, over the new run;
  // only a window that charts nothing yet charts IMU Temp.
  if (model_->charted().chosen()) {
    panel_->markSelected(model_->charted().selected());
    drawChart();
  } else {
    selectChannel(channel::kImuTemperature);
  }
  recordView_->showModelRecord();
}

// Live records: the range, the chart and (when it follows) the panel grow.
void MainWindow::takeLiveRecords() {
  scrollBar_->setEnabled(true);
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
  scrollBar_->setEnabled(!busy && opened_);
  panel_->setEnabled(!busy);
  barsBox_->setEnabled(!busy);
  screenshotButton_->setEnabled(!busy);
  setAcceptDrops(!busy);
  if (busy) setCursor(Qt::WaitCursor);
  else unsetCursor();
}

QImage MainWindow::clientAreaImage() {
  for (InteractiveChart* chart : plots_->shownCharts()) chart->hideCursor();  // the mouse's place is no part of a picture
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
  if (!scrollBar_->isEnabled() || (event->modifiers() & Qt::AltModifier)) return false;
  const int n = model_->shownRecord();
  const int page = std::max(1, scrollBar_->pageStep());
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

// Beacons that arrive while the user looks at another page mark the
// beacon page's tab, until it is shown.
void MainWindow::markNewBeacons() {
  constexpr int kBeaconPage = 1;
  const long long lines = panes_->linesAppended(Pane::Beacons);
  QTabBar* bar = tabs_->tabBar();
  if (tabs_->currentIndex() == kBeaconPage || !model_->live()) beaconsSeen_ = lines;
  const long long fresh = lines - beaconsSeen_;
  bar->setTabTextColor(kBeaconPage, fresh > 0 ? style::kNews : bar->palette().color(QPalette::WindowText));
  bar->setTabToolTip(kBeaconPage, fresh > 0 ? QStringLiteral("%1 new beacon%2").arg(fresh).arg(fresh == 1 ? "" : "s")
                                           : QString());
  bar->setTabIcon(kBeaconPage, fresh > 0 ? style::NewsIcon() : QIcon());
}

void MainWindow::drawChart(bool keepZoom) {
  plots_->refresh(keepZoom);
  std::vector<std::pair<ChannelIndex, QColor>> framed;
  const ChartedChannels& charted = model_->charted();
  for (const ChannelIndex channel : charted.all())
    if (charted.colourSlot(channel) >= 0)
      framed.emplace_back(channel, ChannelChart::extraColour(static_cast<std::size_t>(charted.colourSlot(channel))));
  if (missionShown())
    setChartCaption(QStringLiteral("Mission: ") + ToQString(ChartChannelNames(model_->charted().all())));
  else if (model_->charted().chosen())
    setChartCaption(ToQString(ChartGroupCaption(model_->charted().all())));
  panel_->frameCharted(framed);
  plots_->markShownRecord();
}

}  // namespace tirvane
