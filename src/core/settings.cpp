/*
 * Reads and writes the program's lasting choices through one QSettings object. Each getter
 * converts the stored value and gives a default, its own or the type's empty one, where the key is
 * absent. Each setter writes the same key without checking the value, so a bound is applied on
 * reading, as norad() does. Nothing is cached beside QSettings, so a getter sees what a setter on
 * the same object has just stored.
 */
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "keyfile/shared_keys.h"

namespace tirvane {
namespace {

// Every key, once.
const QString kOpenFolder = QStringLiteral("open/folder");
// The text before the slash is the QSettings group. A key changed here leaves the value saved
// under the old one unread, and its getter falls back to the default.
const QString kLiveHost = QStringLiteral("live/host");
const QString kLivePort = QStringLiteral("live/port");
const QString kLiveFolder = QStringLiteral("live/folder");
const QString kWindowGeometry = QStringLiteral("window/geometry");
const QString kSplitBeside = QStringLiteral("window/splitBeside");
const QString kSplitBelow = QStringLiteral("window/splitBelow");
const QString kChartTimeAxis = QStringLiteral("chart/timeAxis");
const QString kKeepInArchive = QStringLiteral("archive/keep");
// Section and name come from the shared key, joined into one group/name path. Passing the sizes
// keeps fromLatin1 from looking for a closing zero.
const QString kStationLocation = QString::fromLatin1(kStationLocationKey.section.data(),
                                                     static_cast<qsizetype>(kStationLocationKey.section.size())) +
                                 QLatin1Char('/') +
                                 QString::fromLatin1(kStationLocationKey.name.data(),
                                                     static_cast<qsizetype>(kStationLocationKey.name.size()));
const QString kLimitsFile = QStringLiteral("limits/file");
const QString kChartLayout = QStringLiteral("chart/layout");
const QString kExportComputed = QStringLiteral("export/computed");
const QString kSidsServers = QStringLiteral("sids/servers");
const QString kNorad = QStringLiteral("orbit/norad");

}  // namespace

void NameApplication() {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
}

// Both names are passed here, so the same settings are opened whether or not NameApplication has
// run.
Settings::Settings()
    : settings_(QString::fromLatin1(kOrganizationName), QString::fromLatin1(kApplicationName)) {}

QString Settings::openFolder() const { return settings_.value(kOpenFolder).toString(); }
void Settings::setOpenFolder(const QString& folder) { settings_.setValue(kOpenFolder, folder); }

QString Settings::liveHost() const {
  return settings_.value(kLiveHost, QStringLiteral("127.0.0.1")).toString();
}
// 8001 stands in for an absent key only; stored text that is no number reads as 0.
quint16 Settings::livePort() const {
  return static_cast<quint16>(settings_.value(kLivePort, 8001).toUInt());
}
QString Settings::liveFolder() const {
  // The documents folder, or the home folder on an account without one.
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // writableLocation may name a folder that does not exist, so the path is tested as well as its
  // being empty. This concerns the default alone: a stored folder is returned as it stands, even
  // if it has since gone.
  if (documents.isEmpty() || !QFileInfo(documents).isDir()) documents = QDir::homePath();
  return settings_.value(kLiveFolder, documents).toString();
}
void Settings::setLiveTarget(const QString& host, quint16 port, const QString& folder) {
  settings_.setValue(kLiveHost, host);
  settings_.setValue(kLivePort, port);
  settings_.setValue(kLiveFolder, folder);
}

// Empty while nothing is stored; QWidget::restoreGeometry turns an empty array down and leaves the
// window as it is.
QByteArray Settings::windowGeometry() const { return settings_.value(kWindowGeometry).toByteArray(); }
void Settings::setWindowGeometry(const QByteArray& geometry) {
  settings_.setValue(kWindowGeometry, geometry);
}

// Getter and setter choose the key by the same flag, so saving one arrangement leaves the other's
// state alone.
QByteArray Settings::splitterState(bool beside) const {
  return settings_.value(beside ? kSplitBeside : kSplitBelow).toByteArray();
}
void Settings::setSplitterState(bool beside, const QByteArray& state) {
  settings_.setValue(beside ? kSplitBeside : kSplitBelow, state);
}

bool Settings::keepInArchive() const { return settings_.value(kKeepInArchive, true).toBool(); }
void Settings::setKeepInArchive(bool on) { settings_.setValue(kKeepInArchive, on); }

QString Settings::stationLocation() const { return settings_.value(kStationLocation).toString(); }
QString Settings::chartLayout() const { return settings_.value(kChartLayout).toString(); }
void Settings::setChartLayout(const QString& text) { settings_.setValue(kChartLayout, text); }
QString Settings::limitsFile() const { return settings_.value(kLimitsFile).toString(); }
void Settings::setLimitsFile(const QString& path) { settings_.setValue(kLimitsFile, path); }
void Settings::setStationLocation(const QString& text) { settings_.setValue(kStationLocation, text); }
// An absent key or text that is no number clears ok and gives nullopt, as does a number out of
// bounds: 0 and 340000 are dropped, 1 and 339999 pass.
std::optional<int> Settings::norad() const {
  bool ok = false;
  const int n = settings_.value(kNorad).toInt(&ok);
  if (!ok || n < 1 || n > 339999) return std::nullopt;
  return n;
}
void Settings::setNorad(int norad) { settings_.setValue(kNorad, norad); }

// A list of one may come back from the settings file as a plain string; toStringList makes it a
// list of one again.
QStringList Settings::sidsServers() const { return settings_.value(kSidsServers).toStringList(); }
void Settings::setSidsServers(const QStringList& urls) { settings_.setValue(kSidsServers, urls); }

bool Settings::exportComputed() const { return settings_.value(kExportComputed, false).toBool(); }
void Settings::setExportComputed(bool on) { settings_.setValue(kExportComputed, on); }

bool Settings::chartTimeAxis() const { return settings_.value(kChartTimeAxis, false).toBool(); }
void Settings::setChartTimeAxis(bool on) { settings_.setValue(kChartTimeAxis, on); }

}  // namespace tirvane
