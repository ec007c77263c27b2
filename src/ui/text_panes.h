// The four text panes (beacons, experiment results, image fragments,
// telemetry dump) and the timestamp label, as the decoder writes them.
// Lines are collected and appended in batches when the window next gets to
// run, so a long log does not redraw a pane for every frame.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <array>
#include <optional>

#include "decoder_session.h"

namespace tirvane {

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

 private:
  std::array<QPlainTextEdit*, 4> panes_;
  std::array<QString, 4> pending_;
  QLabel* timestampLabel_;
  std::optional<QString> pendingTimestamp_;
};

}  // namespace tirvane
