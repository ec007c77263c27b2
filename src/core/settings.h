// What the program keeps between runs, each key named once with its
// default. Kept by QSettings in ~/.config/tirvane-decoder/tirvane-decoder.conf.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace tirvane {

inline constexpr char kOrganizationName[] = "tirvane-decoder";
inline constexpr char kApplicationName[] = "tirvane-decoder";

// Names the program for the toolkit; called once at start, before anything
// asks for settings or standard paths.
void NameApplication();

class Settings {
 public:
  Settings();

  // The folder File > Open and Open Folder... start in; empty at first.
  QString openFolder() const;
  void setOpenFolder(const QString& folder);

  // File > Connect...: the server and the folder sessions are recorded into
  // (127.0.0.1:8001 and the documents folder at first, or the home folder
  // where there is no documents folder).
  QString liveHost() const;
  quint16 livePort() const;
  QString liveFolder() const;
  void setLiveTarget(const QString& host, quint16 port, const QString& folder);

  // The window's size and place, as QWidget::saveGeometry gives them.
  QByteArray windowGeometry() const;
  void setWindowGeometry(const QByteArray& geometry);

  // Where the splitter between the tabs and the chart stands, as
  // QSplitter::saveState gives it: one for the chart beside the tabs, one
  // for the chart below them; empty at first.
  QByteArray splitterState(bool beside) const;
  void setSplitterState(bool beside, const QByteArray& state);

  // File > Keep in Archive; on at first.
  bool keepInArchive() const;
  void setKeepInArchive(bool on);

  // Where the station is (LAT,LON[,ALT_M] or a locator); empty at first,
  // when conf.ini's LOCATION= holds.
  QString stationLocation() const;
  void setStationLocation(const QString& text);
  // The limits file File > Limits... loaded last; empty at first, when
  // conf.ini's LIMITS= holds.
  QString limitsFile() const;
  void setLimitsFile(const QString& path);
  // The satellite's catalog number as File > SiDS Servers... took it; the
  // window takes it where neither --norad nor NORAD= gives one.
  std::optional<int> norad() const;
  void setNorad(int norad);

  // The SiDS servers live sessions send what they hear to (File > SiDS
  // Servers...); empty at first, when conf.ini's SIDS= lines hold.
  QStringList sidsServers() const;
  void setSidsServers(const QStringList& urls);

  // The exports carry computed azimuth, elevation and illumination where
  // the log has none; off at first.
  bool exportComputed() const;
  void setExportComputed(bool on);

  // The chart's layout (its plots and their channels) as a layout file
  // says it; empty at first.
  QString chartLayout() const;
  void setChartLayout(const QString& text);

  // Records along the time axis; off at first.
  bool chartTimeAxis() const;
  void setChartTimeAxis(bool on);

 private:
  QSettings settings_;
};

}  // namespace tirvane
