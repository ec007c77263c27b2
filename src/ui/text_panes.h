// The four text panes (beacons, experiment results, image fragments,
// telemetry dump) and the timestamp label, as the decoder writes them.
// Lines are collected and appended in batches when the window next gets to
// run, so a long log does not redraw a pane for every frame.
//
// The beacon, experiment and image panes keep their lines across opens, so
// without a bound they would grow with every log (several times its size)
// until the text document fails. Each pane keeps the newest lines, at most
// kPaneLineLimit and kPaneCharacterLimit, and its first line says how many
// earlier lines it let go. The files of --export get every line.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <array>
#include <optional>

#include "decoder/decoder_session.h"

namespace tirvane {

inline constexpr int kPaneLineLimit = 200'000;
inline constexpr qsizetype kPaneCharacterLimit = 6'000'000;

class TextPanes : public PaneSink {
 public:
  TextPanes(QPlainTextEdit* beacons, QPlainTextEdit* experiments, QPlainTextEdit* images,
            QPlainTextEdit* dump, QLabel* timestampLabel);

  void appendLine(Pane pane, std::string_view line) override;
  void showTimestamp(std::string_view text) override;

  // Puts the collected lines and the latest timestamp on screen.
  void flush();
  // The dump pane's whole text becomes its two header lines.
  void resetDump();

  QPlainTextEdit* pane(Pane pane) const { return panes_[static_cast<std::size_t>(pane)]; }
  // Lines a pane let go since the program started (since the last open for
  // the dump).
  long long linesLetGo(Pane pane) const { return state_[static_cast<std::size_t>(pane)].letGo; }

  // Lines put on a pane since the program started.
  long long linesAppended(Pane pane) const { return state_[static_cast<std::size_t>(pane)].appended; }

  // Smaller bounds of what a pane holds (lines, characters), for tests.
  void setCapacity(int lines, qsizetype characters);

 private:
  struct PaneState {
    QString pending;
    int pendingLines = 0;
    int lines = 0;            // lines in the pane, the note not counted
    qsizetype characters = 0;  // their characters, line ends counted
    long long letGo = 0;
    long long appended = 0;    // lines put on screen since the program started
  };
  void flushPane(std::size_t i);
  void trim(std::size_t i);

  std::array<QPlainTextEdit*, 4> panes_;
  std::array<PaneState, 4> state_;
  int lineLimit_ = kPaneLineLimit;
  qsizetype characterLimit_ = kPaneCharacterLimit;
  QLabel* timestampLabel_;
  std::optional<QString> pendingTimestamp_;
};

}  // namespace tirvane
