/*
 * Builds the telemetry page in fixed pixel positions and keeps each value box's look in step with
 * its state. Widths are measured once from the fonts, the constructor places the groups by them,
 * and addRow fills the per-channel arrays that the other methods index. Limit marks, computed
 * marks, chart frames and the selection are stored separately, and restyle combines them into
 * colour, frame, font and tooltip, so a change to one does not lose another. Clicks leave the
 * panel only as signals; the selection changes when markSelected is called. Drags start in the
 * event filter, which finds the channel in a widget property.
 */
#include "ui/value_panel.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QGroupBox>

#include "core/text_codec.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

// The panel's columns come from its font, so that no name, value or unit is
// ever clipped: name labels as wide as the longest name, value boxes as wide
// as a wide value such as "-88888.88", the Platform boxes as wide as the
// widest uptime text. Rows stand 18 pixels apart as they always have.
struct Metrics {
  int name = 0, value = 0, unit = 0, wide = 0, time = 0, block = 0;
};

// Offsets inside one block of a row. The selector is 17 wide, so from 5 it ends at 22, just where
// the name begins.
constexpr int kSelectorLeft = 5;
constexpr int kNameLeft = 22;
constexpr int kGap = 2;
constexpr int kGroupPadding = 6;  // inside a group, after its last column
constexpr int kMargin = 8;        // around and between groups

// Takes the widest name and unit over the whole table, so a longer entry there widens the page by
// itself. The few pixels added to each width are spare room around the text.
Metrics Measure() {
  const QFontMetrics plain(style::BaseFont());
  const QFontMetrics bold(style::BoldFont(style::kBasePoints));
  Metrics m;
  for (const auto& channel : ChannelTable) {
    m.name = std::max(m.name, plain.horizontalAdvance(ToQString(channel.name).trimmed()) + 6);
    m.unit = std::max(m.unit, plain.horizontalAdvance(ToQString(channel.unit).trimmed()) + 4);
  }
  m.value = plain.horizontalAdvance(QStringLiteral("-88888.88")) + 12;
  m.wide = plain.horizontalAdvance(QStringLiteral("4294967295  (49710d 06:28:15)")) + 12;
  m.time = bold.horizontalAdvance(QStringLiteral("2026-12-13 02:08:14.532 UTC")) + 8;
  // With a name of 80, a value of 60 and a unit of 40 a block is 22 + 80 + 2 + 60 + 2 + 40 + 6 =
  // 212 wide.
  m.block = kNameLeft + m.name + kGap + m.value + kGap + m.unit + kGroupPadding;
  return m;
}

// Measured at the first call and kept, so a font changed later does not move the columns. Fonts
// can be measured only once the application object exists.
const Metrics& Columns() {
  static const Metrics metrics = Measure();
  return metrics;
}

// One line of a group: its top inside the group, and the channel for each of up to three blocks
// side by side.
struct Row {
  int top;
  std::array<ChannelIndex, 3> channels;  // -1: no channel in that block
};

// The bold font and grey caption colour set here pass down to child widgets, which is why the rows
// and the timestamp label set their own font and colour.
QGroupBox* MakeGroup(QWidget* parent, const char* objectName, const char* caption, QRect place) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(objectName));
  group->setGeometry(place);
  group->setFont(style::BoldFont(style::kBasePoints));
  group->setStyle(style::GroupStyle());
  QPalette palette = group->palette();
  palette.setColor(QPalette::WindowText, style::kGreyText);
  group->setPalette(palette);
  return group;
}

QString Indexed(const char* name, int i) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

}  // namespace

// The wider of two needs: the top row (Platform beside one block) and three blocks side by side.
// At 3 * block + 32 the constructor's third comes out as exactly one block. The height leaves 5
// pixels below the lowest group, which ends at 378 + 47 = 425.
QSize ValuePanel::neededSize() {
  const Metrics& m = Columns();
  const int platform = kNameLeft + m.name + kGap + m.wide + kGap + std::max(m.time, 18 + m.name / 2 + m.value) + kGroupPadding;
  const int top = kMargin + platform + kMargin + m.block + kMargin;
  const int rows = kMargin + 3 * m.block + 2 * kMargin + kMargin;
  return {std::max(top, rows), 430};
}

ValuePanel::ValuePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TelemetryPage"));
  setFont(style::BaseFont());
  const Metrics& m = Columns();
  const int width = neededSize().width();
  const int inner = width - 2 * kMargin;  // a group across the page
  const int third = (inner - 2 * kMargin) / 3;

  // "Platform": channels 0 to 3 with wide value boxes and no units, channel
  // 4 beside channel 3, and the timestamp label beside channel 0.
  const int platformWidth = inner - kMargin - m.block;
  QGroupBox* platform = MakeGroup(this, "Frame3", "Platform", {kMargin, 4, platformWidth, 113});
  for (ChannelIndex i = 0; i <= 3; ++i) addRow(platform, i, 0, 22 + 18 * i, m.wide, false);
  // Added with a dummy place so that its widgets exist in the arrays; the lines below move them
  // beside channel 3.
  addRow(platform, 4, 0, 0, 0, false);
  const int right = kNameLeft + m.name + kGap + m.wide + kGap + 4;
  // The width comes from this literal and not from the channel table, so another name for channel
  // 4 needs this text changed as well.
  const int heapName = QFontMetrics(style::BaseFont()).horizontalAdvance(QStringLiteral("heap free")) + 6;
  selectors_[4]->move(right, 76);
  names_[4]->setGeometry(right + 18, 76, heapName, 17);
  values_[4]->setGeometry(right + 18 + heapName, 75, platformWidth - right - 18 - heapName - kGroupPadding, 19);
  timestamp_ = new QLabel(platform);
  timestamp_->setObjectName(QStringLiteral("Label5"));
  timestamp_->setGeometry(right, 22, platformWidth - right - kGroupPadding, 17);
  timestamp_->setFont(style::BoldFont(style::kBasePoints));
  QPalette black = timestamp_->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  timestamp_->setPalette(black);

  struct Group {
    const char* objectName;
    const char* caption;
    QRect place;
    std::vector<Row> rows;
  };
  // Block positions inside a group that spans the page. With a third of 212 they are 0, 216 and
  // 432.
  const int blocksLeft[3] = {0, third + kMargin / 2, 2 * (third + kMargin / 2)};
  // Together with Platform's 0 to 4 these rows must name every channel once: the label texts and
  // later updates use each channel's widgets without a null check. Z-Axis takes what the division
  // by three leaves over: an inner width of 701 gives thirds of 228, 228 and 229.
  const std::vector<Group> groups = {
      {"Frame4", "CDH / Thermal", {kMargin + platformWidth + kMargin, 4, m.block, 113},
       {{22, {5, -1, -1}}, {40, {6, -1, -1}}, {58, {20, -1, -1}}, {76, {21, -1, -1}},
        {94, {31, -1, -1}}}},
      {"Frame2", "Power", {kMargin, 120, inner, 121},
       {{22, {7, 11, 14}}, {40, {8, 12, 15}}, {58, {9, 13, 16}}, {76, {10, -1, -1}},
        {98, {17, 18, 19}}}},
      {"Frame5", "X-Axis", {kMargin, 244, third, 81},
       {{22, {22, -1, -1}}, {40, {25, -1, -1}}, {58, {28, -1, -1}}}},
      {"Frame6", "Y-Axis", {kMargin + third + kMargin, 244, third, 81},
       {{22, {23, -1, -1}}, {40, {26, -1, -1}}, {58, {29, -1, -1}}}},
      {"Frame7", "Z-Axis", {kMargin + 2 * (third + kMargin), 244, inner - 2 * (third + kMargin), 81},
       {{22, {24, -1, -1}}, {40, {27, -1, -1}}, {58, {30, -1, -1}}}},
      {"Frame8", "Magnetic field (calculated)", {kMargin, 328, inner, 47}, {{22, {32, 33, -1}}}},
      {"Frame10", "Satellite at QTH", {kMargin, 378, inner, 47}, {{22, {34, 35, 36}}}},
  };
  for (const Group& g : groups) {
    QGroupBox* group = MakeGroup(this, g.objectName, g.caption, g.place);
    for (const Row& row : g.rows)
      for (int block = 0; block < 3; ++block)
        if (row.channels[block] >= 0)
          addRow(group, row.channels[block], blocksLeft[block], row.top, m.value, true);
  }
  // Must come after the last addRow, since it writes to the labels of all channels.
  initChannelLabels();
}

// The caller owns the result until it hands it to a drag. Channel 12 travels as the text "12",
// with the channel's name as plain text beside it.
QMimeData* ChannelMimeData(ChannelIndex channel) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kChannelMimeType), QByteArray::number(channel));
  data->setText(ToQString(ChannelName(channel)));
  return data;
}

// A selector or a name dragged far enough: the channel goes with the drag,
// to the plot it is dropped on.
bool ValuePanel::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const QVariant channel = watched->property("channel");
  if (!widget || !channel.isValid()) return QWidget::eventFilter(watched, event);
  // Kept in the pressed widget's own coordinates, the same as those of the move events it is
  // compared with.
  if (event->type() == QEvent::MouseButtonPress) pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
  if (event->type() == QEvent::MouseMove) {
    const auto* move = static_cast<QMouseEvent*>(event);
    if ((move->buttons() & Qt::LeftButton) &&
        (move->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
      // Qt deletes the drag object itself when the drag is over. exec returns only after the drop
      // or a cancel.
      auto* drag = new QDrag(widget);
      drag->setMimeData(ChannelMimeData(static_cast<ChannelIndex>(channel.toInt())));
      drag->exec(Qt::CopyAction);
      // The drag takes the mouse release, so the button would stay drawn as pressed.
      // setDown(false) lifts it without a click, and so without selecting the channel.
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setDown(false);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Left and top are relative to the group. Each channel must be added once only, as a second call
// would overwrite the pointers to its first widgets.
void ValuePanel::addRow(QWidget* group, ChannelIndex i, int left, int top, int valueWidth,
                        bool withUnit) {
  const auto at = static_cast<std::size_t>(i);
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);

  auto* selector = new QRadioButton(group);
  selector->setObjectName(Indexed("Option1", i));
  selector->setAutoExclusive(false);  // one selection across all groups, made by hand
  const Metrics& m = Columns();
  selector->setGeometry(left + kSelectorLeft, top, 17, 17);
  selector->setFont(style::BaseFont());
  selector->setProperty("channel", i);
  selector->installEventFilter(this);
  // clicked comes from the user and not from setChecked, so markSelected can set the selectors
  // without setting off these signals.
  connect(selector, &QRadioButton::clicked, this, [this, i, selector] {
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
      // Charted beside: the selector stays as it was, only the selected
      // channel's is on.
      selector->setChecked(i == selected_);
      emit channelToggled(i);
    } else {
      emit channelClicked(i);
    }
  });

  auto* name = new QLabel(group);
  name->setObjectName(Indexed("Label1", i));
  name->setGeometry(left + kNameLeft, top, m.name, 17);
  name->setFont(style::BaseFont());
  name->setPalette(black);
  name->setProperty("channel", i);
  name->installEventFilter(this);
  name->setToolTip(QStringLiteral("Drag onto a plot to chart it there"));

  auto* value = new QLineEdit(group);
  value->setObjectName(Indexed("Text1", i));
  value->setReadOnly(true);
  value->setFocusPolicy(Qt::ClickFocus);
  const int valueLeft = kNameLeft + m.name + kGap;
  // One pixel higher and two taller than the labels; at 18 pixels a row, neighbouring boxes
  // overlap by one pixel.
  value->setGeometry(left + valueLeft, top - 1, valueWidth, 19);
  value->setFont(style::BaseFont());
  value->setTextMargins(0, 0, 0, 0);

  auto* unit = new QLabel(group);
  unit->setObjectName(Indexed("Label2", i));
  unit->setGeometry(left + valueLeft + valueWidth + kGap, top, m.unit, 17);
  unit->setFont(style::BaseFont());
  unit->setPalette(black);
  // Hidden rather than left out, so that units_ has a label for every channel.
  unit->setVisible(withUnit);

  selectors_[at] = selector;
  names_[at] = name;
  values_[at] = value;
  units_[at] = unit;
  setBoxColour(i, style::kBackground);
}

void ValuePanel::initChannelLabels() {
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    names_[static_cast<std::size_t>(i)]->setText(ToQString(ChannelTable[static_cast<std::size_t>(i)].name));
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    units_[static_cast<std::size_t>(i)]->setText(ToQString(ChannelTable[static_cast<std::size_t>(i)].unit));
}

// Both ends are included, and nothing happens when first is above last. A computed mark and its
// tip stay until markComputed changes them.
void ValuePanel::clearValues(ChannelIndex first, ChannelIndex last) {
  // A box without a value is outside no limit: its colour goes with it.
  for (ChannelIndex i = first; i <= last; ++i) {
    values_[static_cast<std::size_t>(i)]->clear();
    markLimit(i, LimitLevel::InLimits, {});
  }
}

void ValuePanel::setValueTexts(const std::array<QString, kChannelCount>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    values_[i]->setText(texts[i]);
    // setText leaves the cursor at the end, which would scroll a text too long for its box away
    // from its start.
    values_[i]->setCursorPosition(0);
  }
}

void ValuePanel::setTimestamp(const QString& text) { timestamp_->setText(text); }

void ValuePanel::markSelected(ChannelIndex channel) {
  // Set before the loop because restyle reads it. With -1 no selector is on and no box is
  // highlighted.
  selected_ = channel;
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    selectors_[static_cast<std::size_t>(i)]->setChecked(i == channel);
    restyle(i);
  }
}

void ValuePanel::frameCharted(const std::vector<std::pair<ChannelIndex, QColor>>& charted) {
  // Old frames go first and every box is restyled, so a channel no longer in the list loses its
  // frame.
  chartFrames_.fill(QColor());
  for (const auto& [channel, colour] : charted) chartFrames_[static_cast<std::size_t>(channel)] = colour;
  for (ChannelIndex i = 0; i < kChannelCount; ++i) restyle(i);
}

void ValuePanel::markLimit(ChannelIndex i, LimitLevel level, const QString& tip) {
  const auto k = static_cast<std::size_t>(i);
  // An unchanged mark costs no restyling; a new tip at the same level still passes.
  if (levels_[k] == level && limitTips_[k] == tip) return;
  levels_[k] = level;
  limitTips_[k] = tip;
  restyle(i);
}

void ValuePanel::restyle(ChannelIndex i) {
  const auto k = static_cast<std::size_t>(i);
  const LimitLevel level = levels_[k];
  // A limit outranks the selection: a selected channel at warning level shows the warning colour.
  // If it is charted beside as well, the frame takes the chart's colour while the background stays
  // the warning's.
  const QColor base = level == LimitLevel::Critical  ? style::kCriticalBox
                      : level == LimitLevel::Warning ? style::kWarningBox
                      : i == selected_               ? style::kSelectedBox
                                                     : style::kWhite;
  // The chart's colour frames a channel charted beside the selected one;
  // else a value outside its limits is framed in its level's shade.
  const QColor frame = chartFrames_[k].isValid()         ? chartFrames_[k]
                       : level == LimitLevel::Critical ? style::kCriticalFrame
                       : level == LimitLevel::Warning  ? style::kWarningFrame
                                                       : QColor();
  QLineEdit* box = values_[k];
  // (A style sheet takes the box's colour from itself, not the palette.)
  const QString sheet =
      frame.isValid()
          ? QStringLiteral("QLineEdit { border: 2px solid %1; background: %2; }").arg(frame.name(), base.name())
          : QString();
  // Setting a style sheet makes Qt parse it and style the box again, so an equal one is not set.
  if (box->styleSheet() != sheet) box->setStyleSheet(sheet);
  // After the sheet: taking a sheet away puts back the palette of before it.
  setBoxColour(i, base);
  // Starts from the box's current font, so the italics of a computed value survive.
  QFont font = box->font();
  font.setBold(level != LimitLevel::InLimits);
  box->setFont(font);
  QString tip = limitTips_[k];
  // The limit's tip comes first, the computed value's on a line below; the line break is added
  // only when both are there.
  if (!otherTips_[k].isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + otherTips_[k];
  box->setToolTip(tip);
}

void ValuePanel::setBoxColour(ChannelIndex i, QColor colour) {
  QLineEdit* box = values_[static_cast<std::size_t>(i)];
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, colour);
  box->setPalette(palette);
}

void ValuePanel::markComputed(ChannelIndex i, const QString& tip, bool computed) {
  QLineEdit* box = values_[static_cast<std::size_t>(i)];
  // An empty tip overrides the default of true, so passing just an empty tip clears the mark.
  computed = computed && !tip.isEmpty();
  // A property not yet set reads as false, so clearing a box that was never marked returns here.
  if (box->property("computed").toBool() == computed && otherTips_[static_cast<std::size_t>(i)] == tip) return;
  box->setProperty("computed", computed);
  otherTips_[static_cast<std::size_t>(i)] = tip;
  QFont font = box->font();
  font.setItalic(computed);
  box->setFont(font);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, computed ? style::kComputedText : QColor(Qt::black));
  box->setPalette(palette);
  // Brings the new tip into the tooltip; restyle changes only the font's weight and the base
  // colour, so the italics and text colour set above remain.
  restyle(i);
}

}  // namespace tirvane
