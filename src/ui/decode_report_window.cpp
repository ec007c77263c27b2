/*
 * Shows a text report in a read-only, unwrapped box and sizes the window to it. Closing only hides
 * the window, so showReport can fill, resize and raise the same one again.
 */
#include "ui/decode_report_window.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/window_style.h"

namespace tirvane {

DecodeReportWindow::DecodeReportWindow(QWidget* parent) : QDialog(parent), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("DecodeReport"));
  setWindowTitle(QStringLiteral("Decode report"));
  setSizeGripEnabled(true);
  text_->setObjectName(QStringLiteral("DecodeReportText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(style::FixedFont());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so a click on it arrives as rejected().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  auto* column = new QVBoxLayout(this);
  column->addWidget(text_);
  column->addWidget(buttons);
}

void DecodeReportWindow::showReport(const QString& report) {
  text_->setPlainText(report.isEmpty() ? QStringLiteral("Nothing decoded yet.") : report);
  // Wide and high enough for the report's lines, within the screen.
  const QFontMetrics metrics(text_->font());
  int widest = 0, lines = 0;
  // Measured from the box, so the text that stands in for an empty report counts too.
  for (const QString& line : text_->toPlainText().split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
    ++lines;
  }
  QSize wanted(widest + 60, lines * metrics.lineSpacing() + 90);
  if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
    wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
  // The minimum comes last and wins over the screen's bound: a widest line of 120 asks for 180 and
  // gets 360.
  resize(wanted.expandedTo(QSize(360, 200)));
  show();
  raise();
  // An open window may be behind others, where show() alone changes nothing.
  activateWindow();
}

}  // namespace tirvane
