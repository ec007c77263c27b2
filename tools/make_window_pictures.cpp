// tirvane-make-pictures LOG OUTDIR [ARCHIVE] [--orbit TLE]: the README's
// pictures of the window, offscreen, record 3 shown: window.png as it opens
// on a 1366x768 laptop (channel 31 charted), window-maximized.png maximized
// on a 1920x1080 screen with two more channels charted beside it; with an
// archive, mission.png: the window on the laptop charting it over the
// whole mission; with element sets, orbit.png: a pass of binary times
// (computed values) before LOG's (logged ones), the logged minus computed
// pointing charted, sky.png, LOG's passes on the sky, and passes.png, the
// Passes window, both as on the
// morning of the sample log's day; limits.png, the sample under limits it
// crosses; xy.png, its magnetometer X against Y; plots.png, three plots
// sharing its time axis.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <cstdio>
#include <string_view>
#include <vector>

#include "logkit/sample_log.h"
#include "ui/main_window.h"
#include "ui/passes_window.h"
#include "ui/sky_plot.h"
#include "ui/settings_dialogs.h"
#include "ui/xy_plot.h"

namespace {

bool Picture(const char* log, const QString& out, QSize size, std::vector<int> extraChannels = {}) {
  tirvane::MainWindow window('.');
  window.resize(size);
  window.show();
  window.openLocalFiles({log});
  window.model().finishDecoding();
  for (const int channel : extraChannels) window.model().charted().toggle(channel);
  window.showRecord(3);
  QApplication::processEvents();
  window.parts().chart.replot();
  return window.clientAreaImage().save(out, "PNG");
}

bool MissionPicture(const char* archive, const QString& out) {
  tirvane::MainWindow window('.');
  window.mission().setArchive(archive, "picture");
  window.resize(1366, 768 - 30 - 30);
  window.show();
  window.model().charted().select(31);
  window.model().charted().toggle(9);
  QApplication::processEvents();
  if (!window.mission().show(true)) return false;
  // The chart reads the archive aside: drawn once the drawing came.
  window.parts().mission.waitForDrawing();
  QApplication::processEvents();
  return window.clientAreaImage().save(out, "PNG");
}

// limits.png: the sample with the team's limits of the battery and the IMU
// crossed in the shade of the first pass, both charted, the record of the
// lowest battery shown.
bool LimitsPicture(const char* log, const QDir& out) {
  const QString limits = out.filePath(QStringLiteral("limits-picture.ini"));
  {
    QFile file(limits);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("[Nice Batt Voltage]\nwarning_low = 7.95\ncritical_low = 7.85\nafter = 2\n\n"
               "[IMU Temp]\nwarning_high = 20.3\ncritical_high = 25\n");
  }
  tirvane::MainWindow window('.');
  window.resize(1366, 768 - 30 - 30);
  window.show();
  const bool loaded = window.model().loadLimitsFile(limits.toStdString());
  QFile::remove(limits);
  if (!loaded) return false;
  window.openLocalFiles({log});
  window.model().finishDecoding();
  window.model().charted().toggle(9);
  window.showRecord(61);
  QApplication::processEvents();
  window.parts().chart.replot();
  return window.clientAreaImage().save(out.filePath(QStringLiteral("limits.png")), "PNG");
}

// xy.png: the sample's magnetometer X against Y, the field's circle as the
// satellite turns.
bool XyPicture(const char* log, const QDir& out) {
  tirvane::MainWindow window('.');
  window.resize(1366, 768 - 30 - 30);
  window.show();
  window.openLocalFiles({log});
  window.model().finishDecoding();
  window.showRecord(3);
  window.findChild<QAction*>(QStringLiteral("MenuChartXy"))->trigger();
  window.parts().xy->setChannels(25, 26);
  QApplication::processEvents();
  return window.parts().xy->grab().save(out.filePath(QStringLiteral("xy.png")), "PNG");
}

// plots.png: three plots sharing the sample's time axis, the power, the
// magnetometer and the temperatures, as a layout gives them.
bool PlotsPicture(const char* log, const QDir& out) {
  tirvane::MainWindow window('.');
  window.resize(1366, 768 - 30 - 30);
  window.show();
  window.openLocalFiles({log});
  window.model().finishDecoding();
  tirvane::ChartLayout layout;
  layout.plots = {{{9, 10}, 1}, {{25, 26, 27}, 1}, {{31, 20}, 1}};
  layout.timeAxis = true;
  window.plots().applyLayout(layout);
  window.showRecord(61);
  QApplication::processEvents();
  for (std::size_t p = 0; p < window.parts().plots.plotCount(); ++p) window.parts().plots.chart(p).replot();
  return window.clientAreaImage().save(out.filePath(QStringLiteral("plots.png")), "PNG");
}

// 2014-11-17 07:00 UTC, the morning of the sample log's passes.
constexpr double kMorning = 1'416'207'600'000.0;

bool OrbitPictures(const char* log, const char* elements, const QDir& out) {
  const QString binary = out.filePath(QStringLiteral("orbit-binary-times.kss"));
  {
    const auto bytes = tirvane::logkit::MakeSampleLog({.binaryTimes = true});
    QFile file(binary);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  tirvane::MainWindow window('.');
  window.orbit().setClock([] { return kMorning; });
  window.resize(1366, 768 - 30 - 30);
  window.show();
  window.orbit().setUp(QStringLiteral("52.52,13.41,34"), std::nullopt, elements);
  window.openLocalFiles({binary.toStdString(), log});
  window.model().finishDecoding();
  QFile::remove(binary);
  window.model().charted().select(35);
  window.model().charted().setTimeAxis(false);
  window.model().charted().setPointingError(true);
  window.model().charted().setBars(false);
  window.showRecord(60);
  QApplication::processEvents();
  window.parts().chart.replot();
  if (!window.clientAreaImage().save(out.filePath(QStringLiteral("orbit.png")), "PNG")) return false;
  // The sample's passes on the sky.
  window.openLocalFiles({log});
  window.model().finishDecoding();
  window.orbit().showSkyOfRun();
  QApplication::processEvents();
  if (!window.orbit().skyWindow()->grab().save(out.filePath(QStringLiteral("sky.png")), "PNG")) return false;
  window.orbit().skyWindow()->hide();
  window.orbit().showPasses();
  window.orbit().passesWindow()->resize(640, 380);
  QApplication::processEvents();
  if (!window.orbit().passesWindow()->grab().save(out.filePath(QStringLiteral("passes.png")), "PNG")) return false;
  // File > SiDS Servers... after an OK with no satellite number.
  tirvane::SidsDialog sids(&window, {QStringLiteral("https://db.satnogs.org/api/telemetry/")}, std::nullopt,
                           QStringLiteral("DK0ABC"), true);
  sids.show();
  sids.accept();
  QApplication::processEvents();
  return sids.grab().save(out.filePath(QStringLiteral("sids-dialog.png")), "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<char*> args(argv, argv + argc);
  const char* elements = nullptr;
  for (std::size_t i = 1; i + 1 < args.size(); ++i)
    if (std::string_view(args[i]) == "--orbit") {
      elements = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  argc = static_cast<int>(args.size());
  argv = args.data();
  if (argc < 3) {
    std::fprintf(stderr, "usage: tirvane-make-pictures LOG OUTDIR [ARCHIVE] [--orbit TLE]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QDir out(QFile::decodeName(argv[2]));
  // Each screen less a taskbar and the title bar.
  const bool ok =
      Picture(argv[1], out.filePath(QStringLiteral("window.png")), {1366, 768 - 30 - 30}) &&
      Picture(argv[1], out.filePath(QStringLiteral("window-maximized.png")), {1920, 1080 - 30 - 30},
              {8, 10}) &&
      LimitsPicture(argv[1], out) && XyPicture(argv[1], out) && PlotsPicture(argv[1], out) &&
      (argc < 4 || MissionPicture(argv[3], out.filePath(QStringLiteral("mission.png")))) &&
      (!elements || OrbitPictures(argv[1], elements, out));
  return ok ? 0 : 1;
}
