// The window's commands that go beyond showing the run: the screenshot
// button, Chart > Save As...'s dialog and File > Decode Report....
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "export/screenshot.h"
#include "ui/main_window.h"
#include "ui/window_style.h"

namespace tirvane {

void MainWindow::setScreenshotButtonVisible(bool visible) {
  screenshotButton_->setVisible(visible);
}

void MainWindow::takeScreenshot() {
  const std::string& log = model_->logs().currentLocal;
  QImage picture;
  if (!log.empty()) {
    // The picture shows the window as it is, without the button.
    screenshotButton_->hide();
    picture = clientAreaImage();
    screenshotButton_->show();
  }
  const ScreenshotOutcome outcome = SaveScreenshot(picture, model_->exportSettings().imageDirectory, log);
  model_->setStatus(outcome.status);
  if (outcome.step == ScreenshotOutcome::Step::ConverterMissing) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"), kConverterMissing,
                    QMessageBox::Ok, this);
    box.exec();
  }
}

QString WithChosenType(const QString& path, const QString& nameFilter) {
  const QString lower = QFileInfo(path).fileName().toLower();
  for (const char* ending : {".png", ".svg", ".pdf"})
    if (lower.endsWith(QLatin1String(ending))) return path;
  // "PNG (*.png)" -> ".png"
  const qsizetype star = nameFilter.indexOf(QStringLiteral("*."));
  if (star < 0) return path;
  const QString ending = nameFilter.mid(star + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
  return path + ending;
}

ChartFileChooser DialogChartFileChooser() {
  return [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
    QFileDialog dialog(parent, QStringLiteral("Save the chart"), suggested,
                       QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    // The dialog adds no ending by itself: the type chosen in it does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return WithChosenType(dialog.selectedFiles().front(), dialog.selectedNameFilter());
  };
}

// A window of its own that can stay open beside the main one: as large as
// the report needs within the screen, resizable, its text scrolling and
// selectable.
void MainWindow::showDecodeReport() {
  if (!reportWindow_) {
    reportWindow_ = new QDialog(this);
    reportWindow_->setObjectName(QStringLiteral("DecodeReport"));
    reportWindow_->setWindowTitle(QStringLiteral("Decode report"));
    reportWindow_->setSizeGripEnabled(true);
    auto* text = new QPlainTextEdit(reportWindow_);
    text->setObjectName(QStringLiteral("DecodeReportText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(style::FixedFont());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, reportWindow_);
    connect(buttons, &QDialogButtonBox::rejected, reportWindow_, &QDialog::hide);
    auto* column = new QVBoxLayout(reportWindow_);
    column->addWidget(text);
    column->addWidget(buttons);
  }
  auto* text = reportWindow_->findChild<QPlainTextEdit*>(QStringLiteral("DecodeReportText"));
  const QString report = model_->decodeReport();
  text->setPlainText(report.isEmpty() ? QStringLiteral("Nothing decoded yet.") : report);
  // Wide and high enough for the report's lines, within the screen.
  const QFontMetrics metrics(text->font());
  int widest = 0, lines = 0;
  for (const QString& line : text->toPlainText().split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
    ++lines;
  }
  QSize wanted(widest + 60, lines * metrics.lineSpacing() + 90);
  if (const QScreen* screen = this->screen())
    wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
  reportWindow_->resize(wanted.expandedTo(QSize(360, 200)));
  reportWindow_->show();
  reportWindow_->raise();
  reportWindow_->activateWindow();
}

}  // namespace tirvane
