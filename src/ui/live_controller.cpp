/*
 * Lets the user start, end and retry a live session, and keeps the indicator's text, tooltip,
 * colour and weight in step with the model. The connect dialog checks its entries before it
 * closes; its answer is stored in the settings and passed to the model. From then on the model's
 * signals and a one-second timer lead to showGlance, which builds the text and tells the window to
 * lay out its bottom row. The menu items have to be added before the model first reports a live
 * session, since the handler for that uses them.
 */
#include "ui/live_controller.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/run_model.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "ui/window_style.h"

namespace tirvane {

// The checks run from the general to the particular, so the message names the first thing wrong:
// blank, not there, not a folder, not writable. Only the blank test trims; the name is looked up
// as typed, spaces included.
QString LiveFolderProblem(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QStringLiteral("Choose a folder to record into.");
  const QByteArray local = QFile::encodeName(folder);
  struct stat info {};
  if (::stat(local.constData(), &info) != 0)
    return folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return folder + QStringLiteral(" is not a folder");
  // Making a file in a folder takes both the right to write it and the right to enter it (X_OK).
  if (::access(local.constData(), W_OK | X_OK) != 0)
    return folder + QStringLiteral(" cannot be written: ") + QString::fromLocal8Bit(std::strerror(errno));
  return {};
}

LiveTargetChooser DialogLiveTargetChooser() {
  // The handlers below capture locals by reference, which holds because exec() returns before
  // these go out of scope.
  return [](QWidget* parent, const LiveTarget& last) -> std::optional<LiveTarget> {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Connect to a KISS TCP server"));
    auto* host = new QLineEdit(last.host, &dialog);
    host->setObjectName(QStringLiteral("LiveHost"));
    auto* port = new QSpinBox(&dialog);
    port->setObjectName(QStringLiteral("LivePort"));
    // This range lets the port be cast to quint16 below without loss.
    port->setRange(1, 65535);
    port->setValue(last.port);
    auto* folder = new QLineEdit(last.folder, &dialog);
    folder->setObjectName(QStringLiteral("LiveFolder"));
    auto* browse = new QToolButton(&dialog);
    browse->setText(QStringLiteral("..."));
    QObject::connect(browse, &QToolButton::clicked, &dialog, [&] {
      const QString chosen = QFileDialog::getExistingDirectory(&dialog, QString(), folder->text());
      // A cancelled folder dialog gives an empty string; the path already typed then stays.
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
      // One problem is told at a time, the host before the folder.
      QString why = host->text().trimmed().isEmpty() ? QStringLiteral("Name the server's host.")
                                                      : LiveFolderProblem(folder->text());
      problem->setText(why);
      problem->setVisible(!why.isEmpty());
      // Grown to hold the whole message.
      dialog.adjustSize();
      if (why.isEmpty()) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Host"), host);
    form->addRow(QStringLiteral("Port"), port);
    form->addRow(QStringLiteral("Record into"), folderRow);
    form->addRow(problem);
    form->addRow(buttons);
    // As wide as its title and the folder's whole path (up to a width a
    // small screen holds); the message wraps within it.
    const QFontMetrics metrics(dialog.font());
    // A path 300 pixels wide gets a field of at least 316; one of 700 is held to 560.
    folder->setMinimumWidth(std::min(560, metrics.horizontalAdvance(folder->text()) + 16));
    // Where the path is longer than the field, its start shows and not its end.
    folder->setCursorPosition(0);
    dialog.setMinimumWidth(std::min(640, metrics.horizontalAdvance(dialog.windowTitle()) + 160));
    // The host is tested again here, so that a dialog accepted without the OK button's check still
    // gives no target with a blank host.
    if (dialog.exec() != QDialog::Accepted || host->text().trimmed().isEmpty()) return std::nullopt;
    return LiveTarget{host->text().trimmed(), static_cast<quint16>(port->value()), folder->text()};
  };
}

LiveController::LiveController(RunModel& model, QWidget* window, QLabel* indicator, Dialogs& dialogs)
    : QObject(window), model_(model), window_(window), indicator_(indicator), dialogs_(dialogs), ticker_(new QTimer(this)) {
  dialogs_.liveTarget = DialogLiveTargetChooser();
  ticker_->setInterval(1000);
  connect(ticker_, &QTimer::timeout, this, &LiveController::showGlance);
  connect(&model_, &RunModel::statusChanged, this, &LiveController::showGlance);
  connect(&model_, &RunModel::liveChanged, this, [this](bool live) {
    disconnect_->setEnabled(live);
    reconnect_->setEnabled(live && !model_.liveGlance().connected);
    indicator_->setVisible(live);
    if (live) ticker_->start();
    else ticker_->stop();
    // Emitted here as well because showGlance returns early once the session is over, and the
    // window must still close up the room of the hidden indicator.
    emit glanceChanged();
    showGlance();
  });
}

void LiveController::addFileItems(QMenu* file) {
  file->addAction(QStringLiteral("&Connect..."), this, &LiveController::connectToServer)
      ->setObjectName(QStringLiteral("MenuFileConnect"));
  disconnect_ = file->addAction(QStringLiteral("&Disconnect"), &model_, &RunModel::disconnectLive);
  disconnect_->setObjectName(QStringLiteral("MenuFileDisconnect"));
  disconnect_->setEnabled(false);
  reconnect_ = file->addAction(QStringLiteral("Reconnect &Now"), &model_, &RunModel::reconnectNow);
  reconnect_->setObjectName(QStringLiteral("MenuFileReconnect"));
  reconnect_->setEnabled(false);
}

// The window's own setBusy enables every File item when work ends, and calls this afterwards to
// switch these two off again where there is no session or nothing to reconnect.
void LiveController::setBusy(bool busy) {
  disconnect_->setEnabled(!busy && model_.live());
  reconnect_->setEnabled(!busy && model_.live() && !model_.liveGlance().connected);
}

void LiveController::connectToServer() {
  // Host, port and folder are remembered between runs.
  Settings settings;
  const LiveTarget last{settings.liveHost(), settings.livePort(), settings.liveFolder()};
  const std::optional<LiveTarget> target = dialogs_.liveTarget(window_, last);
  if (!target) return;
  // Stored before the attempt, so the entries are offered again even if the server cannot be
  // reached. A target passed straight to connectTo is not stored.
  settings.setLiveTarget(target->host, target->port, target->folder);
  connectTo(*target);
}

void LiveController::connectTo(const LiveTarget& target) {
  if (model_.decoding()) return;
  model_.connectTo(target.host, target.port, LocalPath(target.folder));
}

namespace {

// "12 s", "4 min", "2 h"
QString Ago(qint64 ms) {
  // Whole units, rounded down: 59999 ms gives "59 s", 90000 ms "1 min", 7199000 ms "1 h".
  const qint64 s = ms / 1000;
  if (s < 60) return QStringLiteral("%1 s").arg(s);
  if (s < 3600) return QStringLiteral("%1 min").arg(s / 60);
  return QStringLiteral("%1 h").arg(s / 3600);
}

}  // namespace

// The live session at a glance: connected or not, how long since the last
// frame, how many records since connecting; a warning colour while the
// connection is lost or not yet made.
void LiveController::showGlance() {
  // Status messages come without a session too; the text then stays as it last was.
  if (!model_.live()) return;
  const RunModel::LiveGlance glance = model_.liveGlance();
  const bool connected = glance.connected;
  // A connection never made is not "lost".
  const QString& state = glance.state;
  // The state is told by how its text begins, so these prefixes must match the model's wording;
  // any other state while not connected reads as lost.
  QString text = QStringLiteral("\u25CF ") + (connected ? QStringLiteral("connected")
                                              : state.startsWith(QLatin1String("connecting")) ? QStringLiteral("connecting")
                                              : state.startsWith(QLatin1String("cannot connect"))
                                                  ? QStringLiteral("cannot connect, retrying")
                                                  : QStringLiteral("lost, retrying"));
  reconnect_->setEnabled(!connected && !model_.decoding());
  if (const auto ms = glance.msSinceLastFrame)
    text += QStringLiteral(" \u00B7 last frame %1 ago").arg(Ago(*ms));
  text += QStringLiteral(" \u00B7 %1 records").arg(glance.recordsReceived);
  // Alarms of the limits: counted, the last one in the tooltip.
  const std::uint64_t alarms = model_.alarmBook().liveCount(), critical = model_.alarmBook().liveCritical();
  // One critical alarm reads "1 alarm (1 critical)", three ordinary ones "3 alarms"; with none the
  // part is left out.
  if (alarms > 0)
    text += QStringLiteral(" \u00B7 \u26A0 %1 alarm%2%3")
                .arg(alarms)
                .arg(alarms == 1 ? "" : "s")
                .arg(critical > 0 ? QStringLiteral(" (%1 critical)").arg(critical) : QString());
  // Set before the signal at the end, as the window reads glance() when it lays out the row.
  glance_ = text;
  // Each SiDS server: what it took, what waits for it, what it refused.
  QString tip = text + QLatin1Char('\n') + model_.status();
  if (alarms > 0) tip += QStringLiteral("\nLast alarm: ") + model_.alarmBook().lastLive();
  if (const SidsForwarder* forwarder = model_.sidsForwarder())
    for (const SidsForwarder::ServerStatus& server : forwarder->servers())
      tip += QStringLiteral("\nSiDS %1: %2 sent, %3 waiting, %4 refused%5")
                 .arg(server.url)
                 .arg(server.sent)
                 .arg(server.waiting)
                 .arg(server.refused)
                 .arg(server.lastError.isEmpty() ? QString() : QStringLiteral("; last: ") + server.lastError);
  indicator_->setToolTip(tip);
  QPalette palette = indicator_->palette();
  // Colour and weight tell different things: an alarm gives the warning colour even while
  // connected, but the text turns bold only without a connection.
  palette.setColor(QPalette::WindowText, connected && alarms == 0 ? style::kLiveGood : style::kLiveWarning);
  indicator_->setPalette(palette);
  indicator_->setFont(connected ? style::BaseFont() : style::BoldFont(style::kBasePoints));
  // Its room follows its text.
  emit glanceChanged();
}

}  // namespace tirvane
