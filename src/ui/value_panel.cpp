#include "value_panel.h"

#include <QGroupBox>

#include "text_codec.h"
#include "window_style.h"

namespace tirvane {
namespace {

// Columns of a channel row inside a block, and where the blocks start. The
// name labels are wide enough for the longest name in the window's font,
// and the value boxes for values such as "-34965.90".
constexpr int kSelectorLeft = 5;
constexpr int kNameLeft = 22;
constexpr int kNameWidth = 110;
constexpr int kValueLeft = 133;
constexpr int kValueWidth = 62;
constexpr int kUnitWidth = 34;
constexpr int kBlockLeft[3] = {0, 236, 472};

struct Row {
  int top;
  std::array<ChannelIndex, 3> channels;  // -1: no channel in that block
};

struct Group {
  const char* objectName;
  const char* caption;
  QRect place;  // inside the page
  std::vector<Row> rows;
};

// Places are those of the page below the tab row.
const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {"Frame4", "CDH / Thermal", {488, 4, 233, 113},
       {{22, {5, -1, -1}}, {40, {6, -1, -1}}, {58, {20, -1, -1}}, {76, {21, -1, -1}},
        {94, {31, -1, -1}}}},
      {"Frame2", "Power", {8, 120, 713, 121},
       {{22, {7, 11, 14}}, {40, {8, 12, 15}}, {58, {9, 13, 16}}, {76, {10, -1, -1}},
        {98, {17, 18, 19}}}},
      {"Frame5", "X-Axis", {8, 244, 233, 81}, {{22, {22, -1, -1}}, {40, {25, -1, -1}}, {58, {28, -1, -1}}}},
      {"Frame6", "Y-Axis", {248, 244, 233, 81}, {{22, {23, -1, -1}}, {40, {26, -1, -1}}, {58, {29, -1, -1}}}},
      {"Frame7", "Z-Axis", {488, 244, 233, 81}, {{22, {24, -1, -1}}, {40, {27, -1, -1}}, {58, {30, -1, -1}}}},
      {"Frame8", "Magnetic field (calculated)", {8, 328, 713, 47}, {{22, {32, 33, -1}}}},
      {"Frame10", "Satellite at QTH", {8, 378, 713, 47}, {{22, {34, 35, 36}}}},
  };
  return groups;
}

QGroupBox* MakeGroup(QWidget* parent, const char* objectName, const char* caption, QRect place) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(objectName));
  group->setGeometry(place);
  group->setFont(style::BoldFont(7.5));
  QPalette palette = group->palette();
  palette.setColor(QPalette::WindowText, style::kGreyText);
  group->setPalette(palette);
  return group;
}

QString Indexed(const char* name, int i) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

}  // namespace

ValuePanel::ValuePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TelemetryPage"));
  setFont(style::BaseFont());

  // "Platform": channels 0 to 3 with wide value boxes and no units, channel
  // 4 beside channel 3, and the timestamp label beside channel 0.
  QGroupBox* platform = MakeGroup(this, "Frame3", "Platform", {8, 4, 473, 113});
  for (ChannelIndex i = 0; i <= 3; ++i) addRow(platform, i, 0, 22 + 18 * i, 140, false);
  addRow(platform, 4, 0, 0, 0, false);
  selectors_[4]->move(284, 76);
  names_[4]->setGeometry(302, 76, 66, 17);
  values_[4]->setGeometry(370, 75, 96, 19);
  timestamp_ = new QLabel(platform);
  timestamp_->setObjectName(QStringLiteral("Label5"));
  timestamp_->setGeometry(284, 22, 186, 17);
  timestamp_->setFont(style::BoldFont(7.5));
  QPalette black = timestamp_->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  timestamp_->setPalette(black);

  for (const Group& g : Groups()) {
    QGroupBox* group = MakeGroup(this, g.objectName, g.caption, g.place);
    for (const Row& row : g.rows)
      for (int block = 0; block < 3; ++block)
        if (row.channels[block] >= 0)
          addRow(group, row.channels[block], kBlockLeft[block], row.top, kValueWidth, true);
  }
  InitChannelLabels();
}

void ValuePanel::addRow(QWidget* group, ChannelIndex i, int left, int top, int valueWidth,
                        bool withUnit) {
  const auto at = static_cast<std::size_t>(i);
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);

  auto* selector = new QRadioButton(group);
  selector->setObjectName(Indexed("Option1", i));
  selector->setAutoExclusive(false);  // one selection across all groups, made by hand
  selector->setGeometry(left + kSelectorLeft, top, 17, 17);
  selector->setFont(style::BaseFont());
  connect(selector, &QRadioButton::clicked, this, [this, i] { emit channelClicked(i); });

  auto* name = new QLabel(group);
  name->setObjectName(Indexed("Label1", i));
  name->setGeometry(left + kNameLeft, top, kNameWidth, 17);
  name->setFont(style::BaseFont());
  name->setPalette(black);

  auto* value = new QLineEdit(group);
  value->setObjectName(Indexed("Text1", i));
  value->setReadOnly(true);
  value->setFocusPolicy(Qt::ClickFocus);
  value->setGeometry(left + kValueLeft, top - 1, valueWidth, 19);
  value->setFont(style::BaseFont());
  value->setTextMargins(0, 0, 0, 0);

  auto* unit = new QLabel(group);
  unit->setObjectName(Indexed("Label2", i));
  unit->setGeometry(left + kValueLeft + valueWidth + 2, top, kUnitWidth, 17);
  unit->setFont(style::BaseFont());
  unit->setPalette(black);
  unit->setVisible(withUnit);

  selectors_[at] = selector;
  names_[at] = name;
  values_[at] = value;
  units_[at] = unit;
  setBoxColour(i, style::kBackground);
}

void ValuePanel::InitChannelLabels() {
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    names_[static_cast<std::size_t>(i)]->setText(ToQString(ChannelTable[static_cast<std::size_t>(i)].name));
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    units_[static_cast<std::size_t>(i)]->setText(ToQString(ChannelTable[static_cast<std::size_t>(i)].unit));
}

void ValuePanel::clearValues(ChannelIndex first, ChannelIndex last) {
  for (ChannelIndex i = first; i <= last; ++i) values_[static_cast<std::size_t>(i)]->clear();
}

void ValuePanel::setValueTexts(const std::array<QString, kChannelCount>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    values_[i]->setText(texts[i]);
    values_[i]->setCursorPosition(0);
  }
}

void ValuePanel::setTimestamp(const QString& text) { timestamp_->setText(text); }

void ValuePanel::markSelected(ChannelIndex channel) {
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    if (i == channel) continue;
    setBoxColour(i, style::kWhite);
    selectors_[static_cast<std::size_t>(i)]->setChecked(false);
  }
  setBoxColour(channel, style::kSelectedBox);
  selectors_[static_cast<std::size_t>(channel)]->setChecked(true);
}

void ValuePanel::setBoxColour(ChannelIndex i, QColor colour) {
  QLineEdit* box = values_[static_cast<std::size_t>(i)];
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, colour);
  box->setPalette(palette);
}

}  // namespace tirvane
