// The window's part in SiDS: the servers a live session sends what it
// hears to (File > SiDS Servers...), and the forwarder made for them.
#include <QInputDialog>
#include <QMenu>

#include "core/settings.h"
#include "ui/main_window.h"

namespace tirvane {

// The dialog is kept in sidsAsker_ rather than called directly, so askSidsServers sees only its
// result: no value, or a list of trimmed URLs. askSidsServers calls sidsAsker_ without a check, so
// this has to run before it.
void MainWindow::addSidsFileItems(QMenu* file) {
  file->addAction(QStringLiteral("S&iDS Servers..."), this, &MainWindow::askSidsServers)
      ->setObjectName(QStringLiteral("MenuFileSidsServers"));
  sidsAsker_ = [](QWidget* parent, const QStringList& now) -> std::optional<QStringList> {
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(
        parent, QStringLiteral("SiDS Servers"),
        QStringLiteral("Live sessions send every frame of the satellite they hear to these servers,\n"
                       "a URL a line (https://db.satnogs.org/api/telemetry/, a team's server):"),
        now.join(QLatin1Char('\n')), &ok);
    // Cancel gives no value, which changes nothing; accepting an emptied box gives an empty list,
    // which turns sending off.
    if (!ok) return std::nullopt;
    QStringList urls;
    for (const QString& line : text.split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) urls << line.trimmed();
    return urls;
  };
}

// Keeps the list even when nothing can be sent yet, so the dialog shows it again next time. Both
// early returns hand the model an empty list.
void MainWindow::setSidsServers(const QStringList& urls) {
  sidsServers_ = urls;
  std::vector<std::string> list;
  for (const QString& url : urls) list.push_back(url.toStdString());
  if (list.empty()) {
    model_->setSidsForwarding({}, sidsQueues_, {});
    return;
  }
  // The reports name the station's place and the satellite: without them
  // nothing is sent, and the status says why.
  if (!model_->orbit().location() || !model_->orbit().norad()) {
    model_->setSidsForwarding({}, sidsQueues_, {});
    // With both missing, only the location is named.
    model_->setStatus(!model_->orbit().location()
                          ? QStringLiteral("Not sending to SiDS servers: File > Station Location... sets where the station is")
                          : QStringLiteral("Not sending to SiDS servers: the satellite's number is not known (NORAD= in conf.ini)"));
    return;
  }
  // The check above makes both dereferences below valid.
  SidsStation station;
  station.norad = *model_->orbit().norad();
  station.name = model_->station();
  station.longitude = model_->orbit().location()->longitudeDeg;
  station.latitude = model_->orbit().location()->latitudeDeg;
  model_->setSidsForwarding(list, sidsQueues_, station);
}

void MainWindow::askSidsServers() {
  const auto urls = sidsAsker_(this, sidsServers_);
  if (!urls) return;
  for (const QString& url : *urls) {
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
      model_->setStatus(QStringLiteral("SiDS servers: \"%1\" is no http:// or https:// URL").arg(url));
      return;
    }
  }
  Settings().setSidsServers(*urls);
  setSidsServers(*urls);
  // Without a forwarder and with servers given, the status set by setSidsServers has to stay: it
  // says why nothing is sent.
  if (model_->sidsForwarder() || urls->isEmpty())
    model_->setStatus(urls->isEmpty() ? QStringLiteral("Not sending to SiDS servers")
                                      : QStringLiteral("Live sessions send what they hear to %1 SiDS server%2")
                                            .arg(urls->size())
                                            .arg(urls->size() == 1 ? "" : "s"));
}

}  // namespace tirvane
