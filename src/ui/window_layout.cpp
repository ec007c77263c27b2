// Where the main window's parts stand. At its design size the window looks
// as it always has: tab pages at the top, the chart group below, the bottom
// row with the screenshot button, status line, counter and record scroll
// bar. Where the window is wide enough, the chart stands beside the tab
// pages instead and takes all the room they leave. A splitter stands between
// the two; where the user puts it is remembered, beside and below apart.
// The value panel keeps its layout, the panes take the room they are given.
// Below the size the content needs it scrolls; the bottom row and the menus
// always stay in view.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <utility>
#include <QHelpEvent>
#include <QVBoxLayout>

#include "core/settings.h"
#include "ui/elided_line.h"
#include "ui/main_window.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

constexpr int kContentHeight = 804;  // tabs and chart group at the design size
constexpr int kBottomHeight = 32;    // the bottom row
constexpr int kTabsHeight = 481;
constexpr int kSplitterHandle = 7;   // the gap between tabs and chart group
constexpr int kChartMinWidth = 500;  // the narrowest chart that stands beside the tabs
constexpr int kChartMinHeight = 300 - kSplitterHandle;  // below the tabs
// The widest and highest window the program opens with, on a large screen.
constexpr QSize kLargestStart(1600, 900);
constexpr int kCaptionStart = 10;  // where the chart group's caption begins

QPalette Colours(QPalette palette, QColor text, QColor base) {
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, base);
  return palette;
}

QPlainTextEdit* MakePane(QWidget* page, const char* name, const QFont& font, bool white) {
  auto* pane = new QPlainTextEdit(page);
  pane->setObjectName(QString::fromLatin1(name));
  pane->setFont(font);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Lines come from the decoder only; they can still be selected and copied.
  pane->setReadOnly(true);
  pane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (!white) pane->setPalette(Colours(pane->palette(), Qt::black, style::kBackground));
  return pane;
}

}  // namespace

QSize MainWindow::designSize() {
  const int tabs = ValuePanel::neededSize().width() + 4;  // and the tab frame
  return {std::max(747, tabs + 16), kContentHeight + kBottomHeight};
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

void MainWindow::buildClient() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setAutoFillBackground(true);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  scroll_ = new QScrollArea(client);
  scroll_->setObjectName(QStringLiteral("ContentScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->installEventFilter(this);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("Content"));
  content_->setMinimumSize(designSize().width(), kContentHeight);
  content_->installEventFilter(this);
  scroll_->setWidget(content_);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  bottom_ = new QWidget(client);
  bottom_->setObjectName(QStringLiteral("BottomRow"));
  bottom_->setFixedHeight(kBottomHeight);
  bottom_->installEventFilter(this);
  column->addWidget(bottom_);

  splitter_ = new QSplitter(Qt::Vertical, content_);
  splitter_->setObjectName(QStringLiteral("ChartSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(kSplitterHandle);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    Settings().setSplitterState(chartBeside(), splitter_->saveState());
  });

  tabs_ = new QTabWidget(splitter_);
  tabs_->setObjectName(QStringLiteral("SSTab1"));
  // The beacon tab's mark no taller than the tab's text: marking it never
  // makes the tab bar taller and moves the pages.
  tabs_->setIconSize(QSize(12, 12));
  panel_ = new ValuePanel;
  tabs_->addTab(panel_, QStringLiteral("Telemetry"));

  // A tab that holds one pane.
  const auto paneTab = [this](const char* name, const QFont& font, bool white,
                              const char* caption) {
    auto* page = new QWidget;
    QPlainTextEdit* pane = MakePane(page, name, font, white);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 16, 8, 8);
    column->addWidget(pane);
    tabs_->addTab(page, QString::fromLatin1(caption));
    return pane;
  };
  beacons_ = paneTab("Text3", style::BeaconFont(), false, "ASCII beacon");

  auto* payloadPage = new QWidget;
  auto* payloadColumn = new QVBoxLayout(payloadPage);
  payloadColumn->setContentsMargins(8, 12, 8, 8);
  payloadColumn->setSpacing(2);
  for (auto [pane, label, name, caption] :
       {std::tuple{&experiments_, "Label3", "Text5", "Experiment results"},
        std::tuple{&images_, "Label4", "Text6", "Image fragments"}}) {
    auto* title = new QLabel(QString::fromLatin1(caption), payloadPage);
    title->setObjectName(QString::fromLatin1(label));
    *pane = MakePane(payloadPage, name, style::FixedFont(), false);
    payloadColumn->addWidget(title);
    payloadColumn->addWidget(*pane, 1);
  }
  tabs_->addTab(payloadPage, QStringLiteral("Experiment / Image"));

  dump_ = paneTab("Text7", style::FixedFont(), true, "telemetry dump");

  chartGroup_ = new QGroupBox(splitter_);
  chartGroup_->installEventFilter(this);
  chartGroup_->setObjectName(QStringLiteral("Frame1"));
  chartGroup_->setFont(style::BoldFont(style::kCaptionPoints));
  chartGroup_->setStyle(style::GroupStyle());
  plots_ = new PlotStack(*model_, chartGroup_);
  chart_ = &plots_->chart(0);
  barsBox_ = new QCheckBox(QStringLiteral("B"), chartGroup_);
  barsBox_->setObjectName(QStringLiteral("Check1"));
  barsBox_->setFont(style::BaseFont());
  barsBox_->setChecked(true);
  barsBox_->raise();
  timeBox_ = new QCheckBox(QStringLiteral("Time"), chartGroup_);
  timeBox_->setObjectName(QStringLiteral("TimeAxisBox"));
  timeBox_->setFont(style::BaseFont());
  timeBox_->setToolTip(QStringLiteral("Records at their reception time (UTC)"));
  timeBox_->raise();
  buildMission();

  // Fusion shades tab pages lighter than the window: every page is filled
  // with the window's grey, which the screenshot's converter makes
  // transparent.
  for (int i = 0; i < tabs_->count(); ++i) {
    QWidget* page = tabs_->widget(i);
    QPalette grey = page->palette();
    grey.setColor(QPalette::Window, style::kBackground);
    page->setPalette(grey);
    page->setAutoFillBackground(true);
  }

  buildBottomRow();
}

void MainWindow::buildBottomRow() {
  screenshotButton_ = new QPushButton(QStringLiteral("S"), bottom_);
  screenshotButton_->setObjectName(QStringLiteral("Command1"));

  // Status line and record counter: read-only text without a border; the
  // status can be selected and copied.
  const auto plainText = [this](const char* name, QColor colour) {
    auto* line = new ElidedLine(bottom_);
    line->setObjectName(QString::fromLatin1(name));
    line->setReadOnly(true);
    line->setFrame(false);
    line->setFocusPolicy(Qt::NoFocus);
    line->setPalette(Colours(line->palette(), colour, style::kBackground));
    return line;
  };
  status_ = plainText("Text4", style::kStatusText);
  status_->setFocusPolicy(Qt::ClickFocus);
  counter_ = plainText("Text2", palette().color(QPalette::ButtonText));
  liveIndicator_ = new QLabel(bottom_);
  liveIndicator_->setObjectName(QStringLiteral("LiveIndicator"));
  liveIndicator_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  liveIndicator_->hide();
  nextPass_ = new QLabel(bottom_);
  nextPass_->setObjectName(QStringLiteral("NextPass"));
  nextPass_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nextPass_->hide();
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  scrollBar_ = new QScrollBar(Qt::Horizontal, bottom_);
  scrollBar_->setObjectName(QStringLiteral("HScroll1"));
  scrollBar_->setRange(1, 1);
  scrollBar_->setValue(1);
  scrollBar_->setEnabled(false);
  scrollBar_->setFocusPolicy(Qt::StrongFocus);  // its keys step through the records
}

bool MainWindow::chartBeside() const { return splitter_->orientation() == Qt::Horizontal; }

MainWindow::Parts MainWindow::parts() const {
  return {*chart_,       *plots_,      *mission_,      *panes_,         xyWindow_,
          infoAction_,   keepAction_,  status_->text(), chartCaption_, chartBeside()};
}

// The chart beside the tabs where the room allows, else below them.
void MainWindow::arrangeContent(QSize room) {
  const int tabsWidth = designSize().width() - 16;
  const bool beside = room.width() >= designSize().width() + kChartMinWidth;
  if (beside != chartBeside() || !arranged_) {
    arranged_ = true;
    splitter_->setOrientation(beside ? Qt::Horizontal : Qt::Vertical);
    tabs_->setMinimumSize(tabsWidth, kTabsHeight);
    chartGroup_->setMinimumSize(beside ? kChartMinWidth - kSplitterHandle : 0, beside ? 0 : kChartMinHeight);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // Where the user left the splitter; at first the tabs at their size.
    const QByteArray state = Settings().splitterState(beside);
    if (state.isEmpty() || !splitter_->restoreState(state))
      splitter_->setSizes(beside ? QList<int>{tabsWidth, room.width()} : QList<int>{kTabsHeight, room.height()});
  }
  content_->setMinimumSize(beside ? QSize(designSize().width() + kChartMinWidth, kTabsHeight + 11)
                                  : QSize(designSize().width(), kContentHeight));
}

void MainWindow::layoutContent() {
  const int w = content_->width();
  const int h = content_->height();
  splitter_->setGeometry(8, 8, w - 16, h - 11);
}

void MainWindow::layoutChartGroup() {
  const QSize group = chartGroup_->size();
  plots_->setGeometry(8, 18, group.width() - 16, group.height() - 24);
  barsBox_->setGeometry(group.width() - 45, group.height() - 23, 37, 15);
  timeBox_->setGeometry(group.width() - 60, 2, 56, 15);
  missionBox_->setGeometry(group.width() - 60 - 72, 2, 68, 15);
  fitChartCaption();
}

void MainWindow::setChartCaption(const QString& caption) {
  chartCaption_ = caption;
  fitChartCaption();
}

// The caption stands left of the check boxes at the group's top, cut with
// an ellipsis where it would reach them.
void MainWindow::fitChartCaption() {
  const QWidget* firstBox = !missionBox_->isHidden() ? static_cast<QWidget*>(missionBox_) : timeBox_;
  const int room = (!firstBox->isHidden() ? firstBox->x() : chartGroup_->width()) - kCaptionStart - 6;
  chartGroup_->setTitle(chartGroup_->fontMetrics().elidedText(chartCaption_, Qt::ElideRight, std::max(0, room)));
}

void MainWindow::layoutBottomRow() {
  const int w = bottom_->width();
  screenshotButton_->setGeometry(8, 4, 33, 19);
  scrollBar_->setGeometry(w - 99, 2, 89, 23);
  // The counter as wide as its widest text (the store holds 10,000 records).
  const int counter = std::max(75, counter_->fontMetrics().horizontalAdvance(QStringLiteral("#00000 / 00000")) + 10);
  counter_->setGeometry(w - 106 - counter, 4, counter, 19);
  int right = w - 106 - counter - 5;
  // During a live session its indicator stands between the status line and
  // the counter, as wide as its text: the status line gives way to it, down
  // to a fifth of the row.
  if (liveIndicator_->isVisible()) {
    const QFontMetrics metrics = liveIndicator_->fontMetrics();
    const int wanted = metrics.horizontalAdvance(live_->glance()) + 8;
    const int indicator = std::max(0, std::min(wanted, right - 48 - std::max(80, w / 5)));
    liveIndicator_->setGeometry(right - indicator, 4, indicator, 19);
    // Short of room the counts give way at its end ("…"), the state of the
    // connection at its start stays whole; the tooltip has it all.
    liveIndicator_->setText(indicator < wanted ? metrics.elidedText(live_->glance(), Qt::ElideRight, std::max(0, indicator - 8))
                                               : live_->glance());
    indicatorWidth_ = wanted;
    right -= indicator + 8;
  }
  // The next pass to the left of them, where the row has room for it.
  const int wanted = nextPass_->fontMetrics().horizontalAdvance(orbit_->nextPassText()) + 8;
  const int pass = !nextPass_->isHidden() ? std::min(wanted, (right - 48) / 3) : 0;
  nextPass_->setGeometry(right - pass, 4, pass, 19);
  // What does not fit is cut at its end, its start (when the pass comes)
  // kept; the tooltip has it all.
  nextPass_->setText(nextPass_->fontMetrics().elidedText(orbit_->nextPassText(), Qt::ElideRight, std::max(0, pass - 4)));
  if (pass) right -= pass + 8;
  status_->setGeometry(48, 4, right - 48, 19);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == scroll_) {
      // Scroll bars only where the room is short: a scroll bar shown for a
      // moment would otherwise keep the other one needed.
      const QSize room = scroll_->size();
      arrangeContent(room);
      const QSize needed = content_->minimumSize();
      scroll_->setHorizontalScrollBarPolicy(room.width() >= needed.width() ? Qt::ScrollBarAlwaysOff
                                                                          : Qt::ScrollBarAsNeeded);
      scroll_->setVerticalScrollBarPolicy(room.height() >= needed.height() ? Qt::ScrollBarAlwaysOff
                                                                          : Qt::ScrollBarAsNeeded);
    }
    if (watched == content_) layoutContent();
    if (watched == chartGroup_) layoutChartGroup();
    if (watched == bottom_) layoutBottomRow();
  }
  // The chart group's caption, where it is cut: whole in a tooltip over it.
  if (watched == chartGroup_ && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const bool overCaption = help->pos().y() < 18 && chartGroup_->title() != chartCaption_;
    if (overCaption) QToolTip::showText(help->globalPos(), chartCaption_, chartGroup_);
    else QToolTip::hideText();
    return true;
  }
  // The record keys work wherever the focus is in this window, but in a
  // text box, which has its own use for them: before the tab bar, a button
  // or the scroll bar takes them.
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
      if (InteractiveChart* chart = plots_->chartInUse()) {
        const QCPRange before = chart->xAxis->range();
        chart->home();
        if (missionShown() || chart->xAxis->range() != before) return true;
      }
    if (widget && widget->window() == this && !textBox && stepRecord(static_cast<QKeyEvent*>(event)))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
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
  // window opens that wide.
  if (room.width() < MainWindow::designSize().width() + kChartMinWidth) return design;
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
    applyLayout(*read.layout);
    if (mission) QTimer::singleShot(0, this, [this] { showMission(true); });
  }
}

void MainWindow::savePlacement() const {
  Settings().setWindowGeometry(saveGeometry());
  // Nothing chosen, nothing to keep.
  if (model_->charted().chosen()) Settings().setChartLayout(QString::fromStdString(ChartLayoutText(chartLayout())));
}

}  // namespace tirvane
