// The module with the window and what draws it: the window itself, the
// snapshot and the chart as a file. The program loads it only for those.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/chart_command.h"
#include "app/command_line.h"
#include "app/diagnostic.h"
#include "app/headless_export.h"
#include "app/modules.h"
#include "app/setup.h"
#include "app/sids_station.h"
#include "app/startup.h"
#include "app/station_settings.h"
#include "archive/archive.h"
#include "core/decimal_mark.h"
#include "core/qt_messages.h"
#include "core/settings.h"
#include "export/atomic_file.h"
#include "export/csv_export.h"
#include "ui/main_window.h"

namespace {

// Decodes the files as File > Open does, shows the chosen channel and
// record, and saves the client area as PNG.
int TakeSnapshot(const tirvane::CommandLine& cl) {
  tirvane::MainWindow window(tirvane::SystemDecimalMark());
  tirvane::LoadConfiguration(window, tirvane::SystemStartUpPaths());
  window.resizeToDesign();  // whatever the screen, the picture shows the whole window
  window.show();
  window.openLocalFiles(cl.files);
  window.model().finishDecoding();
  if (cl.channel) window.selectChannel(static_cast<tirvane::ChannelIndex>(*cl.channel));
  const long long last = std::max(1, window.model().session().recordCount());
  window.showRecord(static_cast<int>(std::clamp<long long>(cl.record.value_or(1), 1, last)));
  QApplication::processEvents();
  window.parts().chart.replot();
  // As with --export: a picture of logs that were not all read replaces
  // no earlier picture.
  if (window.model().logs().failures > 0) {
    tirvane::Say(std::cerr, window.parts().statusText.toLocal8Bit().toStdString());
    tirvane::Say(std::cerr, "nothing was written");
    return tirvane::kExitFailure;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  window.clientAreaImage().save(&buffer, "PNG");
  const tirvane::WriteOutcome outcome =
      tirvane::WriteWholeFile(cl.snapshotPath, std::string_view(png.constData(), png.size()),
                              &window.model().logs().inputs);
  if (!outcome.ok) {
    tirvane::Say(std::cerr, outcome.message());
    return tirvane::kExitFailure;
  }
  std::cout << outcome.message() << "\n";
  // As --chart and --export: telemetry left out is said, and the status says so.
  return tirvane::StoreFullStatus(window.model().session().framesNotStored(), std::cerr);
}

// A chart and a snapshot need no display.
void OffscreenUnlessAsked() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

extern "C" TIRVANE_PART_ENTRY int tirvane_chart_main(const tirvane::CommandLine* commandLine,
                                                     int argc, char* argv[]) {
  OffscreenUnlessAsked();
  tirvane::KeepQtQuiet();
  QApplication app(argc, argv);
  tirvane::NameApplication();
  tirvane::RemoveTemporaryFilesOnSignals();
  return tirvane::RunChartCommand(*commandLine, tirvane::SystemDecimalMark(), std::cout,
                                  std::cerr);
}

extern "C" TIRVANE_PART_ENTRY int tirvane_snapshot_main(const tirvane::CommandLine* commandLine,
                                                        int argc, char* argv[]) {
  OffscreenUnlessAsked();
  tirvane::KeepQtQuiet();
  QApplication app(argc, argv);
  tirvane::NameApplication();
  return TakeSnapshot(*commandLine);
}

extern "C" TIRVANE_PART_ENTRY int tirvane_window_main(const tirvane::CommandLine* commandLine,
                                                      int argc, char* argv[]) {
  tirvane::KeepQtQuiet();
  QApplication app(argc, argv);
  tirvane::NameApplication();
  tirvane::MainWindow window(tirvane::SystemDecimalMark());
  const tirvane::Configuration config = tirvane::LoadConfiguration(window, tirvane::SystemStartUpPaths());
  // What it opens and receives is kept in the archive (File > Keep in
  // Archive).
  // The station, the SiDS servers and the limits: the command line, the
  // window's own settings, then conf.ini (the satellite's number: NORAD=
  // before the number File > SiDS Servers... took).
  tirvane::WindowSide side;
  side.place = tirvane::Settings().stationLocation().toStdString();
  side.norad = tirvane::Settings().norad();
  for (const QString& url : tirvane::Settings().sidsServers()) side.sidsUrls.push_back(url.toStdString());
  side.limitsPath = tirvane::LocalPath(tirvane::Settings().limitsFile());
  const tirvane::Setup setup = tirvane::ResolveSetup(*commandLine, config, side);
  const tirvane::StationSettings& station = setup.station;
  window.mission().setArchive(commandLine->archivePath.empty() ? tirvane::DefaultArchivePath() : commandLine->archivePath,
                    station.name);
  window.orbit().setUp(QString::fromStdString(station.placeText), station.norad, commandLine->tlePath);
  if (!station.noradError.empty())
    window.model().setStatus(QString::fromLocal8Bit(station.noradError.c_str()));
  // What a live session hears goes to the SiDS servers too.
  window.sids().setQueues(tirvane::SidsQueueFolder());
  QStringList sids;
  for (const std::string& url : setup.sidsUrls) sids << QString::fromStdString(url);
  window.sids().setServers(sids);
  if (!setup.limitsPath.empty()) window.model().loadLimitsFile(setup.limitsPath);
  tirvane::InfoWindowHost info(window);
  window.restorePlacement();
  window.show();
  if (!commandLine->files.empty()) {
    QTimer::singleShot(0, &window,
                       [&window, files = commandLine->files] { window.openLocalFiles(files); });
  }
  if (const auto& server = commandLine->connect) {
    // Recorded into the folder File > Connect... last used.
    window.live().connectTo({QString::fromStdString(server->host), static_cast<quint16>(server->port),
                      tirvane::Settings().liveFolder()});
  }
  const int status = app.exec();
  window.savePlacement();
  return status;
}
