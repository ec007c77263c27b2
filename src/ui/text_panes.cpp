#include "text_panes.h"

#include <QScrollBar>
#include <QTextCursor>

#include "frame_dispatch.h"
#include "text_codec.h"

namespace tirvane {

TextPanes::TextPanes(QPlainTextEdit* beacons, QPlainTextEdit* experiments, QPlainTextEdit* images,
                     QPlainTextEdit* dump, QLabel* timestampLabel)
    : panes_{beacons, experiments, images, dump}, timestampLabel_(timestampLabel) {}

void TextPanes::appendLine(Pane pane, std::string_view line) {
  QString& pending = pending_[static_cast<std::size_t>(pane)];
  pending += ToQString(line);
  pending += QLatin1Char('\n');
}

void TextPanes::showTimestamp(std::string_view text) { pendingTimestamp_ = ToQString(text); }

void TextPanes::flush() {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    if (pending_[i].isEmpty()) continue;
    // Appended at the very end, after anything the user typed, as it came.
    QPlainTextEdit* pane = panes_[i];
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending_[i]);
    pending_[i].clear();
  }
  if (pendingTimestamp_) {
    timestampLabel_->setText(*pendingTimestamp_);
    pendingTimestamp_.reset();
  }
}

void TextPanes::resetDump() {
  pending_[static_cast<std::size_t>(Pane::TelemetryDump)].clear();
  const auto& header = TelemetryDumpHeader();
  pane(Pane::TelemetryDump)
      ->setPlainText(ToQString(header[0]) + '\n' + ToQString(header[1]) + '\n');
}

}  // namespace tirvane
