// tirvane-make-pictures LOG OUTDIR: the README's pictures of the window,
// offscreen, record 3 shown: window.png as it opens on a 1366x768 laptop
// (channel 31 charted), window-maximized.png maximized on a 1920x1080
// screen with two more channels charted beside it.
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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tirvane-make-pictures LOG OUTDIR\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QDir out(QFile::decodeName(argv[2]));
  // Each screen less a taskbar and the title bar.
  const bool ok =
      Picture(argv[1], out.filePath(QStringLiteral("window.png")), {1366, 768 - 30 - 30}) &&
      Picture(argv[1], out.filePath(QStringLiteral("window-maximized.png")), {1920, 1080 - 30 - 30},
              {8, 10});
  return ok ? 0 : 1;
}
