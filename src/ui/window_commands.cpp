// The window's commands that go beyond showing the run: the screenshot
// button and File > Connect... for a live session.
#include <QDialog>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings.h"
#include "export/screenshot.h"
#include "ui/main_window.h"

namespace tirvane {

void MainWindow::setScreenshotButtonVisible(bool visible) {
  screenshotButton_->setVisible(visible);
}

void MainWindow::takeScreenshot() {
  const std::string& log = model_->currentLocalLog();
  QImage picture;
  if (!log.empty()) {
    // The picture shows the window as it is, without the button.
    screenshotButton_->hide();
    picture = clientAreaImage();
    screenshotButton_->show();
  }
  const ScreenshotOutcome outcome = SaveScreenshot(picture, model_->imageDirectory(), log);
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

QString LiveFolderProblem(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QStringLiteral("Choose a folder to record into.");
  const QByteArray local = QFile::encodeName(folder);
  struct stat info {};
  if (::stat(local.constData(), &info) != 0)
    return folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return folder + QStringLiteral(" is not a folder");
  if (::access(local.constData(), W_OK | X_OK) != 0)
    return folder + QStringLiteral(" cannot be written: ") + QString::fromLocal8Bit(std::strerror(errno));
  return {};
}

LiveTargetChooser DialogLiveTargetChooser() {
  return [](QWidget* parent, const LiveTarget& last) -> std::optional<LiveTarget> {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Connect to a KISS TCP server"));
    auto* host = new QLineEdit(last.host, &dialog);
    host->setObjectName(QStringLiteral("LiveHost"));
    auto* port = new QSpinBox(&dialog);
    port->setObjectName(QStringLiteral("LivePort"));
    port->setRange(1, 65535);
    port->setValue(last.port);
    auto* folder = new QLineEdit(last.folder, &dialog);
    folder->setObjectName(QStringLiteral("LiveFolder"));
    auto* browse = new QToolButton(&dialog);
    browse->setText(QStringLiteral("..."));
    QObject::connect(browse, &QToolButton::clicked, &dialog, [&] {
      const QString chosen = QFileDialog::getExistingDirectory(&dialog, QString(), folder->text());
      if (!chosen.isEmpty()) folder->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder);
    folderRow->addWidget(browse);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("LiveProblem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #a00000"));
    problem->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The dialog stays open until the session can be recorded where asked.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
      QString why = host->text().trimmed().isEmpty() ? QStringLiteral("Name the server's host.")
                                                      : LiveFolderProblem(folder->text());
      problem->setText(why);
      problem->setVisible(!why.isEmpty());
      if (why.isEmpty()) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Host"), host);
    form->addRow(QStringLiteral("Port"), port);
    form->addRow(QStringLiteral("Record into"), folderRow);
    form->addRow(problem);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted || host->text().trimmed().isEmpty()) return std::nullopt;
    return LiveTarget{host->text().trimmed(), static_cast<quint16>(port->value()), folder->text()};
  };
}

void MainWindow::connectToServer() {
  // Host, port and folder are remembered between runs.
  Settings settings;
  const LiveTarget last{settings.liveHost(), settings.livePort(), settings.liveFolder()};
  const std::optional<LiveTarget> target = liveChooser_(this, last);
  if (!target) return;
  settings.setLiveTarget(target->host, target->port, target->folder);
  connectTo(*target);
}

void MainWindow::connectTo(const LiveTarget& target) {
  if (model_->decoding()) return;
  model_->connectTo(target.host, target.port, LocalPath(target.folder));
}

}  // namespace tirvane
