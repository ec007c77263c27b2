// tirvane-make-pictures LOG OUTDIR [ARCHIVE]: the README's pictures of the
// window, offscreen, record 3 shown: window.png as it opens on a 1366x768
// laptop (channel 31 charted), window-maximized.png maximized on a
// 1920x1080 screen with two more channels charted beside it; with an
// archive, mission.png: the window on the laptop charting it over the
// whole mission.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <cstdio>
#include <vector>

#include "ui/main_window.h"

namespace {

bool Picture(const char* log, const QString& out, QSize size, std::vector<int> extraChannels = {}) {
  tirvane::MainWindow window('.');
  window.resize(size);
  window.show();
  window.openLocalFiles({log});
  window.model().finishDecoding();
  for (const int channel : extraChannels) window.model().toggleChartedChannel(channel);
  window.showRecord(3);
  QApplication::processEvents();
  window.chart().replot();
  return window.clientAreaImage().save(out, "PNG");
}

bool MissionPicture(const char* archive, const QString& out) {
  tirvane::MainWindow window('.');
  window.setArchive(archive, "picture");
  window.resize(1366, 768 - 30 - 30);
  window.show();
  window.model().selectChannel(31);
  window.model().toggleChartedChannel(9);
  QApplication::processEvents();
  if (!window.showMission(true)) return false;
  QApplication::processEvents();
  window.missionChart().replot();
  return window.clientAreaImage().save(out, "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tirvane-make-pictures LOG OUTDIR [ARCHIVE]\n");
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
      (argc < 4 || MissionPicture(argv[3], out.filePath(QStringLiteral("mission.png"))));
  return ok ? 0 : 1;
}
