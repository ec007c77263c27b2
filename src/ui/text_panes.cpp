#include "ui/text_panes.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/text_codec.h"
#include "decoder/frame_dispatch.h"

namespace tirvane {

namespace {

QString LetGoNote(long long lines) {
  return QStringLiteral("[%1 earlier line%2 not kept here]").arg(lines).arg(lines == 1 ? "" : "s");
}

}  // namespace

TextPanes::TextPanes(QPlainTextEdit* beacons, QPlainTextEdit* experiments, QPlainTextEdit* images,
                     QPlainTextEdit* dump, QLabel* timestampLabel)
    : panes_{beacons, experiments, images, dump}, timestampLabel_(timestampLabel) {
  // An undo history would keep a second copy of every line ever shown.
  for (QPlainTextEdit* pane : panes_) pane->setUndoRedoEnabled(false);
}

void TextPanes::setCapacity(int lines, qsizetype characters) {
  lineLimit_ = lines;
  characterLimit_ = characters;
}

void TextPanes::appendLine(Pane pane, std::string_view line) {
  const auto i = static_cast<std::size_t>(pane);
  PaneState& state = state_[i];
  state.pending += ToQString(line);
  state.pending += QLatin1Char('\n');
  // A batch is never allowed to hold more than a pane may show.
  if (++state.pendingLines >= lineLimit_ || state.pending.size() >= characterLimit_) flushPane(i);
}

void TextPanes::showTimestamp(std::string_view text) { pendingTimestamp_ = ToQString(text); }

void TextPanes::flushPane(std::size_t i) {
  PaneState& state = state_[i];
  if (state.pending.isEmpty()) return;
  QTextCursor cursor(panes_[i]->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(state.pending);
  state.lines += state.pendingLines;
  state.appended += state.pendingLines;
  state.characters += state.pending.size();
  state.pending.clear();
  state.pendingLines = 0;
  if (state.lines > lineLimit_ || state.characters > characterLimit_) trim(i);
}

// Lets the oldest lines go, down to nine tenths of the bounds, so that a
// pane at its bound is not trimmed again for every batch.
void TextPanes::trim(std::size_t i) {
  PaneState& state = state_[i];
  QTextDocument* document = panes_[i]->document();
  const int keepLines = lineLimit_ - lineLimit_ / 10;
  const qsizetype keepCharacters = characterLimit_ - characterLimit_ / 10;
  const bool noted = state.letGo > 0;

  QTextBlock block = document->findBlockByNumber(noted ? 1 : 0);
  const int first = block.position();
  int dropped = 0;
  while (block.isValid() && dropped < state.lines &&
         (state.lines - dropped > keepLines || state.characters > keepCharacters)) {
    state.characters -= block.length();  // with its line end
    ++dropped;
    block = block.next();
  }
  if (dropped == 0) return;
  QTextCursor cursor(document);
  cursor.setPosition(first);
  cursor.setPosition(block.isValid() ? block.position() : document->characterCount() - 1,
                     QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  state.lines -= dropped;
  state.letGo += dropped;

  QTextCursor note(document);
  if (noted) {
    note.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    note.insertText(LetGoNote(state.letGo));
  } else {
    note.insertText(LetGoNote(state.letGo) + QLatin1Char('\n'));
  }
}

void TextPanes::flush() {
  // Appended at the very end, after anything the user typed, as it came.
  for (std::size_t i = 0; i < panes_.size(); ++i) flushPane(i);
  if (pendingTimestamp_) {
    timestampLabel_->setText(*pendingTimestamp_);
    pendingTimestamp_.reset();
  }
}

void TextPanes::resetDump() {
  PaneState& state = state_[static_cast<std::size_t>(Pane::TelemetryDump)];
  state = PaneState{};
  const auto& header = TelemetryDumpHeader();
  pane(Pane::TelemetryDump)
      ->setPlainText(ToQString(header[0]) + '\n' + ToQString(header[1]) + '\n');
  // The two header lines count as lines of the pane.
  state.lines = 2;
  state.characters = static_cast<qsizetype>(header[0].size() + header[1].size() + 2);
}

}  // namespace tirvane
