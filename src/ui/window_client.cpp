// Where the main window's parts stand (see window_client.h).
#include "ui/window_client.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/settings.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

constexpr int kContentHeight = 804;  // tabs and chart group at the design size
constexpr int kBottomHeight = 32;    // the bottom row
constexpr int kTabsHeight = 481;
constexpr int kSplitterHandle = 7;   // the gap between tabs and chart group
constexpr int kChartMinWidth = 500;  // the narrowest chart that stands beside the tabs
constexpr int kChartMinHeight = 300 - kSplitterHandle;  // below the tabs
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

int WindowClient::besideWidth() { return designSize().width() + kChartMinWidth; }

QSize WindowClient::designSize() {
  const int tabs = ValuePanel::neededSize().width() + 4;  // and the tab frame
  return {std::max(747, tabs + 16), kContentHeight + kBottomHeight};
}


WindowClient::WindowClient(RunModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ClientArea"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  scroll_ = new QScrollArea(this);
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

  bottom_ = new QWidget(this);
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

  w_.tabs = new QTabWidget(splitter_);
  w_.tabs->setObjectName(QStringLiteral("SSTab1"));
  // The beacon tab's mark no taller than the tab's text: marking it never
  // makes the tab bar taller and moves the pages.
  w_.tabs->setIconSize(QSize(12, 12));
  w_.panel = new ValuePanel;
  w_.tabs->addTab(w_.panel, QStringLiteral("Telemetry"));

  // A tab that holds one pane.
  const auto paneTab = [this](const char* name, const QFont& font, bool white,
                              const char* caption) {
    auto* page = new QWidget;
    QPlainTextEdit* pane = MakePane(page, name, font, white);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 16, 8, 8);
    column->addWidget(pane);
    w_.tabs->addTab(page, QString::fromLatin1(caption));
    return pane;
  };
  w_.beacons = paneTab("Text3", style::BeaconFont(), false, "ASCII beacon");

  auto* payloadPage = new QWidget;
  auto* payloadColumn = new QVBoxLayout(payloadPage);
  payloadColumn->setContentsMargins(8, 12, 8, 8);
  payloadColumn->setSpacing(2);
  for (auto [pane, label, name, caption] :
       {std::tuple{&w_.experiments, "Label3", "Text5", "Experiment results"},
        std::tuple{&w_.images, "Label4", "Text6", "Image fragments"}}) {
    auto* title = new QLabel(QString::fromLatin1(caption), payloadPage);
    title->setObjectName(QString::fromLatin1(label));
    *pane = MakePane(payloadPage, name, style::FixedFont(), false);
    payloadColumn->addWidget(title);
    payloadColumn->addWidget(*pane, 1);
  }
  w_.tabs->addTab(payloadPage, QStringLiteral("Experiment / Image"));

  w_.dump = paneTab("Text7", style::FixedFont(), true, "telemetry dump");

  chartGroup_ = new QGroupBox(splitter_);
  chartGroup_->installEventFilter(this);
  chartGroup_->setObjectName(QStringLiteral("Frame1"));
  chartGroup_->setFont(style::BoldFont(style::kCaptionPoints));
  chartGroup_->setStyle(style::GroupStyle());
  w_.plots = new PlotStack(model, chartGroup_);
  w_.chart = &w_.plots->chart(0);
  w_.bars = new QCheckBox(QStringLiteral("B"), chartGroup_);
  w_.bars->setObjectName(QStringLiteral("Check1"));
  w_.bars->setFont(style::BaseFont());
  w_.bars->setChecked(true);
  w_.bars->raise();
  w_.time = new QCheckBox(QStringLiteral("Time"), chartGroup_);
  w_.time->setObjectName(QStringLiteral("TimeAxisBox"));
  w_.time->setFont(style::BaseFont());
  w_.time->setToolTip(QStringLiteral("Records at their reception time (UTC)"));
  w_.time->raise();
  w_.missionChart = &w_.plots->mission(0);
  w_.mission = new QCheckBox(QStringLiteral("Mission"), chartGroup_);
  w_.mission->setObjectName(QStringLiteral("MissionBox"));
  w_.mission->setFont(style::BaseFont());
  w_.mission->setToolTip(QStringLiteral("The charted channels over the whole mission, from the archive"));
  w_.mission->raise();

  // Fusion shades tab pages lighter than the window: every page is filled
  // with the window's grey, which the screenshot's converter makes
  // transparent.
  for (int i = 0; i < w_.tabs->count(); ++i) {
    QWidget* page = w_.tabs->widget(i);
    QPalette grey = page->palette();
    grey.setColor(QPalette::Window, style::kBackground);
    page->setPalette(grey);
    page->setAutoFillBackground(true);
  }

  buildBottomRow();
}

void WindowClient::buildBottomRow() {
  w_.screenshot = new QPushButton(QStringLiteral("S"), bottom_);
  w_.screenshot->setObjectName(QStringLiteral("Command1"));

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
  w_.status = plainText("Text4", style::kStatusText);
  w_.status->setFocusPolicy(Qt::ClickFocus);
  w_.counter = plainText("Text2", palette().color(QPalette::ButtonText));
  w_.liveIndicator = new QLabel(bottom_);
  w_.liveIndicator->setObjectName(QStringLiteral("LiveIndicator"));
  w_.liveIndicator->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  w_.liveIndicator->hide();
  w_.nextPass = new QLabel(bottom_);
  w_.nextPass->setObjectName(QStringLiteral("NextPass"));
  w_.nextPass->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  w_.nextPass->hide();
  w_.counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  w_.scrollBar = new QScrollBar(Qt::Horizontal, bottom_);
  w_.scrollBar->setObjectName(QStringLiteral("HScroll1"));
  w_.scrollBar->setRange(1, 1);
  w_.scrollBar->setValue(1);
  w_.scrollBar->setEnabled(false);
  w_.scrollBar->setFocusPolicy(Qt::StrongFocus);  // its keys step through the records
}

bool WindowClient::chartBeside() const { return splitter_->orientation() == Qt::Horizontal; }


// The chart beside the tabs where the room allows, else below them.
void WindowClient::arrangeContent(QSize room) {
  const int tabsWidth = designSize().width() - 16;
  const bool beside = room.width() >= besideWidth();
  if (beside != chartBeside() || !arranged_) {
    arranged_ = true;
    splitter_->setOrientation(beside ? Qt::Horizontal : Qt::Vertical);
    w_.tabs->setMinimumSize(tabsWidth, kTabsHeight);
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

void WindowClient::layoutContent() {
  const int w = content_->width();
  const int h = content_->height();
  splitter_->setGeometry(8, 8, w - 16, h - 11);
}

void WindowClient::layoutChartGroup() {
  const QSize group = chartGroup_->size();
  w_.plots->setGeometry(8, 18, group.width() - 16, group.height() - 24);
  w_.bars->setGeometry(group.width() - 45, group.height() - 23, 37, 15);
  w_.time->setGeometry(group.width() - 60, 2, 56, 15);
  w_.mission->setGeometry(group.width() - 60 - 72, 2, 68, 15);
  fitChartCaption();
}

void WindowClient::setChartCaption(const QString& caption) {
  chartCaption_ = caption;
  fitChartCaption();
}

// The caption stands left of the check boxes at the group's top, cut with
// an ellipsis where it would reach them.
void WindowClient::fitChartCaption() {
  const QWidget* firstBox = !w_.mission->isHidden() ? static_cast<QWidget*>(w_.mission) : w_.time;
  const int room = (!firstBox->isHidden() ? firstBox->x() : chartGroup_->width()) - kCaptionStart - 6;
  chartGroup_->setTitle(chartGroup_->fontMetrics().elidedText(chartCaption_, Qt::ElideRight, std::max(0, room)));
}

void WindowClient::layoutBottomRow() {
  const int w = bottom_->width();
  w_.screenshot->setGeometry(8, 4, 33, 19);
  w_.scrollBar->setGeometry(w - 99, 2, 89, 23);
  // The counter as wide as its widest text (the store holds 10,000 records).
  const int counter = std::max(75, w_.counter->fontMetrics().horizontalAdvance(QStringLiteral("#00000 / 00000")) + 10);
  w_.counter->setGeometry(w - 106 - counter, 4, counter, 19);
  int right = w - 106 - counter - 5;
  // During a live session its indicator stands between the status line and
  // the counter, as wide as its text: the status line gives way to it, down
  // to a fifth of the row.
  if (w_.liveIndicator->isVisible()) {
    const QFontMetrics metrics = w_.liveIndicator->fontMetrics();
    const int wanted = metrics.horizontalAdvance(liveGlance_()) + 8;
    const int indicator = std::max(0, std::min(wanted, right - 48 - std::max(80, w / 5)));
    w_.liveIndicator->setGeometry(right - indicator, 4, indicator, 19);
    // Short of room the counts give way at its end ("…"), the state of the
    // connection at its start stays whole; the tooltip has it all.
    w_.liveIndicator->setText(indicator < wanted ? metrics.elidedText(liveGlance_(), Qt::ElideRight, std::max(0, indicator - 8))
                                               : liveGlance_());
    right -= indicator + 8;
  }
  // The next pass to the left of them, where the row has room for it.
  const int wanted = w_.nextPass->fontMetrics().horizontalAdvance(nextPassText_()) + 8;
  const int pass = !w_.nextPass->isHidden() ? std::min(wanted, (right - 48) / 3) : 0;
  w_.nextPass->setGeometry(right - pass, 4, pass, 19);
  // What does not fit is cut at its end, its start (when the pass comes)
  // kept; the tooltip has it all.
  w_.nextPass->setText(w_.nextPass->fontMetrics().elidedText(nextPassText_(), Qt::ElideRight, std::max(0, pass - 4)));
  if (pass) right -= pass + 8;
  w_.status->setGeometry(48, 4, right - 48, 19);
}







void WindowClient::setBottomTexts(std::function<QString()> liveGlance, std::function<QString()> nextPass) {
  liveGlance_ = std::move(liveGlance);
  nextPassText_ = std::move(nextPass);
  layoutBottomRow();
}

bool WindowClient::eventFilter(QObject* watched, QEvent* event) {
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
  return QWidget::eventFilter(watched, event);
}

}  // namespace tirvane
