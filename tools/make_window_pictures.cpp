// tirvane-make-pictures LOG OUTDIR: the README's pictures of the window,
// offscreen: window.png at the design size (record 3, channel 31) and
// window-maximized.png as maximized on a 1600x1050 screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <cstdio>

#include "ui/main_window.h"

namespace {

bool Picture(const char* log, const QString& out, QSize size) {
  tirvane::MainWindow window('.');
  if (size.isEmpty()) window.resizeToDesign();
  else window.resize(size);
  window.show();
  window.openLocalFiles({log});
  window.model().finishDecoding();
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
  const bool ok = Picture(argv[1], out.filePath(QStringLiteral("window.png")), {}) &&
                  Picture(argv[1], out.filePath(QStringLiteral("window-maximized.png")), {1600, 1000});
  return ok ? 0 : 1;
}
