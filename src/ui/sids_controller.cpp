/*
 * Keeps the list of SiDS servers and turns it into the run model's forwarding. askServers takes a
 * choice from the dialog, stores it in the settings and hands it to setServers, which either
 * starts forwarding with the station's details or passes an empty list to stop it. The folder from
 * setQueues is used by both, so it has to be set before them.
 */
#include "ui/sids_controller.h"

#include <QFileInfo>
#include <QMenu>

#include "core/run_model.h"
#include "core/settings.h"
#include "sids/sids_queue.h"
#include "ui/settings_dialogs.h"

namespace tirvane {

SidsController::SidsController(RunModel& model, QWidget* window, Dialogs& dialogs)
    : QObject(window), model_(model), window_(window), dialogs_(dialogs) {
  // The station's name and place are read when the dialog is asked for, not now. The callable
  // holds this controller, so it may be called only while the controller lives.
  dialogs_.sidsServers = [this](QWidget* parent, const SidsChoice& now) -> std::optional<SidsChoice> {
    SidsDialog dialog(parent, now.urls, now.norad, QString::fromStdString(model_.missionArchive().station()),
                      model_.orbit().location().has_value());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SidsChoice{dialog.urls(), dialog.norad()};
  };
}

void SidsController::addFileItems(QMenu* file) {
  file->addAction(QStringLiteral("S&iDS Servers..."), this, &SidsController::askServers)
      ->setObjectName(QStringLiteral("MenuFileSidsServers"));
}

void SidsController::setServers(const QStringList& urls) {
  // Kept even where forwarding cannot start below, so the next dialog still offers these servers.
  servers_ = urls;
  std::vector<std::string> list;
  for (const QString& url : urls) list.push_back(url.toStdString());
  if (list.empty()) {
    model_.setSidsForwarding({}, queues_, {});
    return;
  }
  // The reports name the station's place and the satellite: without them
  // nothing is sent, and the status says why.
  const OrbitState& orbit = model_.orbit();
  if (!orbit.location() || !orbit.norad()) {
    model_.setSidsForwarding({}, queues_, {});
    model_.setStatus(!orbit.location()
                         ? QStringLiteral("Not sending to SiDS servers: File > Station Location... sets where the station is")
                         : QStringLiteral("Not sending to SiDS servers: the satellite's number is not known (File > SiDS Servers... or NORAD= in conf.ini)"));
    return;
  }
  SidsStation station;
  station.norad = *orbit.norad();
  station.name = model_.missionArchive().station();
  station.longitude = orbit.location()->longitudeDeg;
  station.latitude = orbit.location()->latitudeDeg;
  model_.setSidsForwarding(list, queues_, station);
}

void SidsController::askServers() {
  const auto choice = dialogs_.sidsServers(window_, {servers_, model_.orbit().norad()});
  if (!choice) return;  // the dialog checked the URLs and the number
  // An empty number leaves the one in force alone. A new one has to be set before setServers,
  // which reads it back from the orbit state.
  if (choice->norad && choice->norad != model_.orbit().norad()) {
    model_.orbit().setNorad(choice->norad);
    Settings().setNorad(*choice->norad);
  }
  // Reports still waiting for a server taken off the list stay in its
  // queue on disk, sent if it is put back: said, with where they are.
  QString left;
  // servers_ is still the old list here; setServers below replaces it, so this comparison must
  // come first.
  for (const QString& url : servers_) {
    if (choice->urls.contains(url)) continue;
    const std::string folder = queues_ + "/" + SidsQueueName(url.toStdString());
    // No folder means nothing was queued for this server, so no queue is opened on it.
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) continue;
    if (const std::uint64_t waiting = SidsQueue(folder).waiting(); waiting > 0)
      left += QStringLiteral("; %1 report%2 for %3 wait in %4 (sent if it is put back)")
                  .arg(waiting)
                  .arg(waiting == 1 ? "" : "s")
                  .arg(url, QString::fromStdString(folder));
  }
  Settings().setSidsServers(choice->urls);
  setServers(choice->urls);
  // With servers chosen but no forwarder, setServers has just put the reason in the status. That
  // is kept, and only the note on waiting reports is added to it.
  if (model_.sidsForwarder() || choice->urls.isEmpty())
    model_.setStatus((choice->urls.isEmpty() ? QStringLiteral("Not sending to SiDS servers")
                                             : QStringLiteral("Live sessions send what they hear to %1 SiDS server%2")
                                                   .arg(choice->urls.size())
                                                   .arg(choice->urls.size() == 1 ? "" : "s")) +
                     left);
  else if (!left.isEmpty())
    model_.setStatus(model_.status() + left);
}

}  // namespace tirvane
