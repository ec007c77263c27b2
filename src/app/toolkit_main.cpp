// The part of tirvane-decoder that needs the toolkit: the window, the live
// recorder, charts and snapshots. The program loads it only for those, so
// that --export starts without loading a single toolkit library.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "chart_command.h"
#include "command_line.h"
#include "csv_export.h"
#include "decimal_mark.h"
#include "headless_export.h"
#include "live_recorder.h"
#include "main_window.h"
#include "startup.h"
#include "toolkit_part.h"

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
  if (cl.channel) window.SelectChannel(static_cast<tirvane::ChannelIndex>(*cl.channel));
  const long long last = std::max(1, window.session().RecordCount());
  window.showRecord(static_cast<int>(std::clamp<long long>(cl.record.value_or(1), 1, last)));
  QApplication::processEvents();
  window.chart().replot();
  // As with --export: a picture of logs that were not all read replaces
  // no earlier picture.
  if (window.model().failureCount() > 0) {
    std::cerr << "tirvane-decoder: " << window.statusText().toLocal8Bit().toStdString()
              << "\ntirvane-decoder: nothing was written\n";
    return tirvane::kExitFailure;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  window.clientAreaImage().save(&buffer, "PNG");
  const tirvane::WriteOutcome outcome =
      tirvane::WriteWholeFile(cl.snapshotPath, std::string_view(png.constData(), png.size()),
                              &window.model().inputFiles());
  if (!outcome.ok) {
    std::cerr << "tirvane-decoder: " << outcome.message() << "\n";
    return tirvane::kExitFailure;
  }
  std::cout << outcome.message() << "\n";
  return 0;
}

}  // namespace

extern "C" TIRVANE_PART_ENTRY int tirvane_toolkit_main(int argc, char* argv[]) {
  using tirvane::CommandLine;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine commandLine = tirvane::ParseCommandLine(args);

  switch (commandLine.mode) {
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
    case CommandLine::Mode::UsageError:
    case CommandLine::Mode::Export:
      return tirvane::kExitUsage;  // the program itself handles these
    case CommandLine::Mode::Live: {
      QCoreApplication app(argc, argv);
      return tirvane::RunLiveRecorder(commandLine, tirvane::SystemDecimalMark(), std::cout,
                                      std::cerr);
    }
    case CommandLine::Mode::Chart: {
      // A chart needs no display.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      QApplication app(argc, argv);
      tirvane::RemoveTemporaryFilesOnSignals();
      return tirvane::RunChartCommand(commandLine, tirvane::SystemDecimalMark(), std::cout, std::cerr);
    }
    case CommandLine::Mode::Snapshot: {
      // A snapshot needs no display.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      QApplication app(argc, argv);
      return TakeSnapshot(commandLine);
    }
    case CommandLine::Mode::Window:
      break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tirvane-decoder"));
  tirvane::MainWindow window(tirvane::SystemDecimalMark());
  tirvane::LoadConfiguration(window, tirvane::SystemStartUpPaths());
  tirvane::InfoWindowHost info(window);
  window.restorePlacement();
  window.show();
  if (!commandLine.files.empty()) {
    QTimer::singleShot(0, &window,
                       [&window, files = commandLine.files] { window.openLocalFiles(files); });
  }
  if (const auto& server = commandLine.connect) {
    // Recorded into the folder File > Connect... last used.
    QSettings settings(QStringLiteral("tirvane-decoder"), QStringLiteral("tirvane-decoder"));
    const QString folder =
        settings
            .value(QStringLiteral("live/folder"),
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .toString();
    window.connectTo({QString::fromStdString(server->host), static_cast<quint16>(server->port),
                      folder});
  }
  const int status = app.exec();
  window.savePlacement();
  return status;
}
