// The window's commands that write files: the exports of the "TLM File"
// menu and the screenshot button.
#include <QFile>
#include <QMessageBox>

#include "csv_export.h"
#include "main_window.h"
#include "screenshot.h"
#include "text_codec.h"
#include "tlm_report.h"

namespace tirvane {

void MainWindow::writeCsvFile() {
  const std::string& input = opener_->currentLocalPath();
  if (input.empty()) return;
  const auto outcome = WriteCSVFile(OutputPathFor(input, kCsvSuffix), session_.store(),
                                    decimalMark_, &opener_->inputFiles());
  status_->setText(QFile::decodeName(outcome.message().c_str()));
}

// The log the exports are named after, as the file system spells it;
// before any log "no input file".
std::optional<std::string> MainWindow::exportInput() {
  const std::string& input = opener_->currentLocalPath();
  if (input.empty()) {
    status_->setText(QStringLiteral("no input file"));
    return std::nullopt;
  }
  return input;
}

void MainWindow::writeTlmFile() {
  const auto input = exportInput();
  if (!input) return;
  std::array<std::string, kChannelCount> texts;
  for (ChannelIndex i = 0; i < kChannelCount; ++i)
    texts[static_cast<std::size_t>(i)] = ToCp1252(panel_->valueBox(i)->text());
  const auto outcome =
      WriteTLMFile(OutputPathFor(*input, kTlmSuffix), texts, &opener_->inputFiles());
  status_->setText(QFile::decodeName(outcome.message().c_str()));
}

void MainWindow::writeMagFile() {
  const auto input = exportInput();
  if (!input) return;
  const auto outcome = WriteMagFile(OutputPathFor(*input, kMagSuffix), session_.store(),
                                    decimalMark_, &opener_->inputFiles());
  if (!outcome.ok) status_->setText(QFile::decodeName(outcome.message().c_str()));
}

void MainWindow::setScreenshotButtonVisible(bool visible) {
  screenshotButton_->setVisible(visible);
}

void MainWindow::TakeScreenshot() {
  const std::string& log = opener_->currentLocalPath();
  QImage picture;
  if (!log.empty()) {
    // The picture shows the window as it is, without the button.
    screenshotButton_->hide();
    picture = clientAreaImage();
    screenshotButton_->show();
  }
  const ScreenshotOutcome outcome = SaveScreenshot(picture, imageDirectory_, log);
  status_->setText(outcome.status);
  if (outcome.step == ScreenshotOutcome::Step::ConverterMissing) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Error"), kConverterMissing,
                    QMessageBox::Ok, this);
    box.exec();
  }
}

}  // namespace tirvane
