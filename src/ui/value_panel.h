// The "Telemetry" page: the 37 channel rows in their eight groups, each row
// a selector Option1(i), a name label Label1(i), a read-only value box
// Text1(i) and a unit label Label2(i), plus the timestamp label Label5.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "decoder/telemetry_store.h"
#include "limits/limits.h"

namespace tirvane {

// A channel dragged from the panel (its selector or name) onto a plot: its
// number as text.
inline constexpr char kChannelMimeType[] = "application/x-tirvane-channel";
QMimeData* ChannelMimeData(ChannelIndex channel);

class ValuePanel : public QWidget {
  Q_OBJECT
 public:
  explicit ValuePanel(QWidget* parent = nullptr);
  // The room the panel needs in the window's font: its groups never shrink.
  static QSize neededSize();

  // Puts the channels' name and unit texts on their labels.
  void initChannelLabels();
  // Empties the value boxes first..last.
  void clearValues(ChannelIndex first, ChannelIndex last);
  void setValueTexts(const std::array<QString, kChannelCount>& texts);
  void setTimestamp(const QString& text);
  // Turns every selector off but the channel's and highlights its value box.
  void markSelected(ChannelIndex channel);
  // Frames the value boxes of the channels charted besides the selected one
  // in their chart colours (none: no frames).
  void frameCharted(const std::vector<std::pair<ChannelIndex, QColor>>& charted);

  // A value computed, not logged: shown in italics in its own colour, the
  // tooltip saying where it comes from, the box's property "computed" true.
  // An empty tip takes the mark away; `computed` false leaves the box
  // unmarked with the tip (why no value was computed).
  void markComputed(ChannelIndex i, const QString& tip, bool computed = true);
  // A value outside its limits: the box yellow (warning) or red (critical),
  // framed in a darker shade and its text bold, so that it does not rest
  // on colour alone, the limit in its tooltip; InLimits takes it away.
  void markLimit(ChannelIndex i, LimitLevel level, const QString& tip);

  QRadioButton* selector(ChannelIndex i) const { return selectors_[static_cast<std::size_t>(i)]; }
  QLabel* timestampLabel() const { return timestamp_; }

 signals:
  void channelClicked(int channel);
  // Ctrl+click: the channel is charted besides the others, or no longer.
  void channelToggled(int channel);

 private:
  void addRow(QWidget* group, ChannelIndex channel, int left, int top, int valueWidth,
              bool withUnit);
  void setBoxColour(ChannelIndex i, QColor colour);
  // The box's colour, frame, font and tooltip from what it shows.
  void restyle(ChannelIndex i);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QPoint pressedAt_;

  std::array<QRadioButton*, kChannelCount> selectors_{};
  std::array<QLabel*, kChannelCount> names_{};
  std::array<QLineEdit*, kChannelCount> values_{};
  std::array<QLabel*, kChannelCount> units_{};
  QLabel* timestamp_ = nullptr;
  ChannelIndex selected_ = -1;
  std::array<LimitLevel, kChannelCount> levels_{};
  std::array<QString, kChannelCount> limitTips_, otherTips_;
  std::array<QColor, kChannelCount> chartFrames_;  // invalid: not charted beside
};

}  // namespace tirvane
