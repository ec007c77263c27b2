// The window as a window test meets it: settings of its own, a folder of
// its own (with the mission archive in it where the test keeps one), the
// window shown at the design size or at a size given, and the helpers
// every such test wants. One fixture, so that a change of how a window is
// made for tests is made once.
#pragma once

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "qt_files.h"
#include "ui/main_window.h"

namespace tirvane::testing {

struct WindowFixture {
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<MainWindow> window;
  std::string archive;  // in dir, where the window keeps what it opens

  struct Made {
    char decimalMark = '.';
    std::optional<QSize> size;  // none: the design size
    bool keeping = false;       // an archive in dir, as DK0ABC
  };
  void make(const Made& made) {
    FreshSettings();
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<MainWindow>(made.decimalMark);
    if (made.keeping) {
      archive = path(QStringLiteral("archive.sqlite")).toStdString();
      window->mission().setArchive(archive, "DK0ABC");
    }
    if (made.size) window->resize(*made.size);
    else window->resizeToDesign();
    window->show();
  }
  void make() { make(Made{}); }
  void unmake() {
    window.reset();
    dir.reset();
  }

  QString path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }
  // The status line (Text4) and a value box (Text1(n)).
  QString status() const { return window->findChild<QLineEdit*>(QStringLiteral("Text4"))->text(); }
  QLineEdit* box(int channel) const {
    return window->findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(channel));
  }
  // A menu command, as the user gives it (by its item's object name).
  void trigger(const char* item) const {
    QAction* action = window->findChild<QAction*>(QLatin1String(item));
    if (!action) qFatal("no menu item %s", item);
    action->trigger();
  }
  // Opens logs as File > Open does and waits for the decoding (and, where
  // asked, for the archive's answer, which comes after it).
  bool openAndWait(const QStringList& paths, bool archiveToo = false, int ms = 20000) {
    window->openFiles(paths);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      if (!window->model().decoding() && !(archiveToo && window->model().missionArchive().busy())) return true;
      QTest::qWait(10);
    }
    return false;
  }
};

}  // namespace tirvane::testing
