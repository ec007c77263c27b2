#include "ui/sids_controller.h"

#include <QInputDialog>
#include <QMenu>

#include "core/run_model.h"
#include "core/settings.h"

namespace tirvane {

SidsController::SidsController(RunModel& model, QWidget* window) : QObject(window), model_(model), window_(window) {
  asker_ = [](QWidget* parent, const QStringList& now) -> std::optional<QStringList> {
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(
        parent, QStringLiteral("SiDS Servers"),
        QStringLiteral("Live sessions send every frame of the satellite they hear to these servers,\n"
                       "a URL a line (https://db.satnogs.org/api/telemetry/, a team's server):"),
        now.join(QLatin1Char('\n')), &ok);
    if (!ok) return std::nullopt;
    QStringList urls;
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) urls << line.trimmed();
    return urls;
  };
}

void SidsController::addFileItems(QMenu* file) {
  file->addAction(QStringLiteral("S&iDS Servers..."), this, &SidsController::askServers)
      ->setObjectName(QStringLiteral("MenuFileSidsServers"));
}

void SidsController::setServers(const QStringList& urls) {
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
                         : QStringLiteral("Not sending to SiDS servers: the satellite's number is not known (NORAD= in conf.ini)"));
    return;
  }
  SidsStation station;
  station.norad = *orbit.norad();
  station.name = model_.station();
  station.longitude = orbit.location()->longitudeDeg;
  station.latitude = orbit.location()->latitudeDeg;
  model_.setSidsForwarding(list, queues_, station);
}

void SidsController::askServers() {
  const auto urls = asker_(window_, servers_);
  if (!urls) return;
  for (const QString& url : *urls) {
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
      model_.setStatus(QStringLiteral("SiDS servers: \"%1\" is no http:// or https:// URL").arg(url));
      return;
    }
  }
  Settings().setSidsServers(*urls);
  setServers(*urls);
  if (model_.sidsForwarder() || urls->isEmpty())
    model_.setStatus(urls->isEmpty() ? QStringLiteral("Not sending to SiDS servers")
                                     : QStringLiteral("Live sessions send what they hear to %1 SiDS server%2")
                                           .arg(urls->size())
                                           .arg(urls->size() == 1 ? "" : "s"));
}

}  // namespace tirvane
