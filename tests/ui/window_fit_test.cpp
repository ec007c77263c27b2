// The window on an ordinary desktop: it fits small screens and grows on
// large ones, keeps its fonts and its grey, steps through the records from
// the keyboard, and says clearly what happened.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QGroupBox>
#include <QSplitter>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logkit/frame_builder.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "ui/main_window.h"
#include "ui/window_style.h"

using namespace tirvane;
using logkit::Ax25Frame;
using logkit::LogBuilder;

namespace {

// The records share one timestamp and differ in uptime, which runs from 1 to n like their numbers.
LogBuilder Records(int n) {
  LogBuilder log;
  for (int i = 1; i <= n; ++i)
    log.timestamp("2014-11-17 10:23:45.120 UTC")
        .frame(Ax25Frame{.info = logkit::TelemetryInfo({.uptime = static_cast<std::uint32_t>(i)})});
  return log;
}

}  // namespace

// Each test has its own window, made in init() and dropped in cleanup(), and reaches the widgets
// by their object names. After a resize or a change of tab the tests let the event loop run for a
// moment, since the layout settles there and sizes read earlier could be the old ones.
class WindowFitTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:

  // Ends the whole run when there is no such element, so callers can use the result unchecked. The
  // type counts too: a widget of that name but of another class is not found, while find<QWidget>
  // takes any widget.
  template <typename T>
  T* find(const char* name) {
    T* element = window->findChild<T*>(QLatin1String(name));
    if (!element) qFatal("no element %s", name);
    return element;
  }
  QString text(const char* name) { return find<QLineEdit>(name)->text(); }
  // QVERIFY returns from this helper alone: after a failed open the failure is recorded, but the
  // calling test goes on.
  void open(const QStringList& paths) { QVERIFY(openAndWait(paths)); }
  // Whether a widget lies wholly inside the window's client area.
  bool inView(QWidget* widget) {
    // Mapped to the window's coordinates because isVisible() stays true for a widget that is
    // merely scrolled out of sight.
    const QRect place(widget->mapTo(window.get(), QPoint()), widget->size());
    return window->rect().contains(place) && widget->isVisible();
  }

 private slots:
  void init() { make(); }
  void cleanup() { unmake(); }

  void placedWithinSmallScreens_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366x768 laptop") << QRect(0, 0, 1366, 738);
    QTest::newRow("1024x600 netbook") << QRect(0, 0, 1024, 576);
    // The free area starts at x = 64, so a placement that assumes the screen's left edge is 0
    // fails here.
    QTest::newRow("panel on the left") << QRect(64, 0, 1856, 1080);
  }
  void placedWithinSmallScreens() {
    QFETCH(QRect, available);
    // Counted as 8 pixels at the left, right and bottom (half of 16) and the other 32 at the top
    // for the title bar.
    const QSize frame(16, 40);  // title bar and borders the desktop adds
    const QSize wanted = MainWindow::designSize() + QSize(0, 22);
    const QRect place = PlaceWindow(available, wanted, frame);
    // For a screen that starts at 0 this is 0 + 40 - 8 = 32: the client area begins no higher,
    // which leaves room for the title bar.
    QVERIFY2(place.top() >= available.top() + frame.height() - frame.width() / 2,
             "the title bar stands above the screen");
    QVERIFY(available.contains(place.adjusted(-frame.width() / 2, 0, frame.width() / 2, 0)));
    QVERIFY(place.bottom() + frame.width() / 2 <= available.bottom());
    // The size is cut only where the screen demands it. The netbook leaves 1024 - 16 = 1008 by 576
    // - 40 = 536.
    QCOMPARE(place.size(), wanted.boundedTo(available.size() - frame));
  }

  void startsAsWideAsTheScreenAllows_data() {
    // The room is what a screen leaves after its panel and the window's frame: 1366x738 less 16x40
    // is 1350x698.
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("wide");
    QTest::newRow("1024x600") << QSize(1008, 536) << false;
    QTest::newRow("1280x1024") << QSize(1264, 984) << false;
    QTest::newRow("1366x768") << QSize(1350, 698) << true;
    QTest::newRow("1920x1080") << QSize(1904, 1000) << true;
  }
  void startsAsWideAsTheScreenAllows() {
    QFETCH(QSize, room);
    QFETCH(bool, wide);
    const QSize design = MainWindow::designSize() + QSize(0, 22);
    const QSize size = StartWindowSize(room, design);
    // A wide start takes the room's width up to 1600 and keeps the design height: a room of 1350
    // gives 1350, one of 1904 gives 1600.
    QCOMPARE(size, wide ? QSize(std::min(1600, room.width()), design.height()) : design);
    // Opened at that size (bounded by the screen), the chart stands beside
    // the tab pages, and nothing needs scrolling.
    window->resize(size.boundedTo(room));
    QTest::qWait(50);
    QCOMPARE(window->parts().chartBeside, wide);
    // The checks that follow hold for the chart beside the tabs; in the narrow layout the page may
    // have to scroll.
    if (!wide) return;
    auto* scroll = find<QScrollArea>("ContentScroll");
    QVERIFY(!scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible());
    QVERIFY(inView(&window->parts().chart) && inView(find<QCheckBox>("Check1")));
    // The chart takes the room the tab pages leave, to the window's edge.
    const QRect chart(window->parts().chart.mapTo(window.get(), QPoint()), window->parts().chart.size());
    QVERIFY2(window->width() - chart.right() < 30, qPrintable(QString::number(chart.right())));
    QVERIFY(chart.width() >= 500);
    // The tab pages keep their design width in the wide layout too, so extra width goes to the
    // chart.
    QCOMPARE(find<QTabWidget>("SSTab1")->width(), MainWindow::designSize().width() - 16);
  }

  void theSplitterIsRemembered() {
    window->resize(1350, 676);
    QTest::qWait(50);
    QVERIFY(window->parts().chartBeside);
    auto* splitter = find<QSplitter>("ChartSplitter");
    const int tabs = splitter->sizes().front();
    // Dragged 20 pixels to the right, as a user does.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    // The move is built by hand to carry the held left button, without which a splitter handle
    // ignores it.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(20, 0)), handle->mapToGlobal(QPointF(middle + QPoint(20, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(20, 0));
    QCOMPARE(splitter->sizes().front(), tabs + 20);
    // The new window is built before the assignment destroys the old one, so a position saved only
    // by the old window's destructor would come too late for the new one's constructor.
    window = std::make_unique<MainWindow>('.');
    window->show();
    window->resize(1350, 676);
    QTest::qWait(50);
    QCOMPARE(find<QSplitter>("ChartSplitter")->sizes().front(), tabs + 20);
    // Below the tabs it has a place of its own.
    window->resizeToDesign();
    QTest::qWait(50);
    QVERIFY(!window->parts().chartBeside);
    // The 20 pixels dragged in the wide layout must not turn up here, hence the exact number.
    QCOMPARE(find<QSplitter>("ChartSplitter")->sizes().front(), 481);
  }

  void theWheelScrollsThePageWhereTheChartCannotZoom() {
    // Too low for the whole page, so there is something to scroll when the chart leaves the wheel
    // alone.
    window->resize(1000, 520);
    QTest::qWait(50);
    QVERIFY(find<QScrollArea>("ContentScroll")->verticalScrollBar()->isVisible());
    // Whether the chart takes the wheel (an event it leaves goes on to the
    // page, which scrolls).
    const auto takesWheel = [&](QPoint at) {
      // An angle of 120 is one notch of an ordinary wheel, turned away from the user.
      QWheelEvent event(QPointF(at), QPointF(window->parts().chart.mapToGlobal(at)), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&window->parts().chart, &event);
      return event.isAccepted();
    };
    // Nothing charted yet: the page scrolls.
    QVERIFY(!takesWheel(window->parts().chart.rect().center()));
    // Over records the wheel zooms them; over the value axis the page scrolls.
    open({testing::WriteLog(dir->filePath("wheel.kss"), Records(200))});
    // Drawing brings the axis rectangle up to date, and its centre is where the wheel is turned
    // next.
    window->parts().chart.replot();
    const double before = window->parts().chart.rangeInView().size();
    QVERIFY(takesWheel(window->parts().chart.axisRect()->center()));
    QVERIFY(window->parts().chart.rangeInView().size() < before);
    // Two pixels from the left edge lies outside the axis rectangle, over the value axis.
    QVERIFY(!takesWheel(QPoint(2, window->parts().chart.height() / 2)));
  }

  void smallWindowScrollsTheContentAndKeepsMenusAndBottomRow() {
    window->resize(1000, 520);  // a 1024x600 screen less title bar and panel
    QTest::qWait(50);
    QVERIFY(window->menuBar()->isVisible() && window->menuBar()->geometry().top() >= 0);
    for (const char* name : {"Command1", "Text4", "Text2", "HScroll1"})
      QVERIFY2(inView(find<QWidget>(name)), name);
    auto* scroll = find<QScrollArea>("ContentScroll");
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // The chart may start below the visible part; what counts is that scrolling to the end brings
    // its lower edge into view, give or take 2 pixels.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTest::qWait(20);
    auto* chartGroup = find<QGroupBox>("Frame1");
    const int bottom = chartGroup->mapTo(scroll->viewport(), QPoint(0, chartGroup->height())).y();
    QVERIFY2(bottom <= scroll->viewport()->height() + 2, "the chart cannot be scrolled into view");
  }

  void largerWindowGivesTheRoomToTheChartAndThePanes() {
    const QRect box = find<QLineEdit>("Text1(7)")->geometry();
    const QSize chart = window->parts().chart.size();
    auto* tabs = find<QTabWidget>("SSTab1");
    // The pane is on the second page, which is brought forward and given time to lay itself out
    // before its size is read. Otherwise the width compared below could be one from before the
    // page was shown.
    tabs->setCurrentIndex(1);
    QTest::qWait(20);
    const QSize pane = find<QPlainTextEdit>("Text3")->size();
    window->resize(window->width() + 400, window->height() + 300);
    QTest::qWait(50);
    QCOMPARE(find<QPlainTextEdit>("Text3")->width(), pane.width() + 400);
    tabs->setCurrentIndex(0);
    QTest::qWait(20);
    QCOMPARE(find<QLineEdit>("Text1(7)")->geometry(), box);  // the panel keeps its layout
    // The chart takes all of the added 400 by 300 pixels; a panel that stretched as well would
    // leave it less.
    QCOMPARE(window->parts().chart.size(), chart + QSize(400, 300));
    QVERIFY(!find<QScrollArea>("ContentScroll")->verticalScrollBar()->isVisible());
  }

  void fontsAreTheGivenSizes() {
    // Read with pointSizeF because 8.25 and 9.75 are not whole numbers, which pointSize() cannot
    // give.
    QCOMPARE(find<QLineEdit>("Text1(0)")->font().pointSizeF(), 8.25);
    QCOMPARE(find<QWidget>("Label1(0)")->font().pointSizeF(), 8.25);
    QCOMPARE(find<QGroupBox>("Frame1")->font().pointSizeF(), 9.75);
    QVERIFY(find<QGroupBox>("Frame1")->font().bold());
    QCOMPARE(find<QPlainTextEdit>("Text3")->font().pointSizeF(), 9.75);
    QCOMPARE(find<QLineEdit>("Text1(0)")->font().family(), QStringLiteral("DejaVu Sans"));
  }

  void keysStepThroughTheRecordsButNotInATextBox() {
    open({testing::WriteLog(dir->filePath("k.kss"), Records(40))});
    // The focus is put on the tab bar, so that no text box has it when the keys are sent to the
    // window.
    find<QTabBar>("qt_tabwidget_tabbar")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Right);
    QCOMPARE(text("Text2"), QStringLiteral("#2 / 40"));
    QTest::keyClick(window.get(), Qt::Key_End);
    QCOMPARE(text("Text2"), QStringLiteral("#40 / 40"));
    QCOMPARE(window->parts().chart.markedRecord(), 40);  // the record is marked on the chart
    // Home goes back to record 1, so Page Down must land on 1 + pageStep. Left then takes one off,
    // which leaves exactly pageStep.
    QTest::keyClick(window.get(), Qt::Key_Home);
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    QCOMPARE(text("Text2"),
             QStringLiteral("#%1 / 40").arg(1 + find<QScrollBar>("HScroll1")->pageStep()));
    QTest::keyClick(window.get(), Qt::Key_Left);
    QCOMPARE(window->parts().chart.markedRecord(), find<QScrollBar>("HScroll1")->pageStep());
    QCOMPARE(find<QScrollBar>("HScroll1")->focusPolicy(), Qt::StrongFocus);

    auto* status = find<QLineEdit>("Text4");
    status->setFocus();
    const QString before = text("Text2");
    // In a text box these keys move the text cursor, so the record shown has to stay the same.
    QTest::keyClick(status, Qt::Key_Right);
    QTest::keyClick(status, Qt::Key_Home);
    QCOMPARE(text("Text2"), before);
  }

  void severalFailuresAreSummedUpWithEveryOneInTheTooltip() {
    const QString missing = dir->filePath("missing.kss");
    // One path that does not exist, one that is a folder and one good log: two of the three fail,
    // each for a reason of its own.
    open({missing, dir->path(), testing::WriteLog(dir->filePath("a.kss"), Records(2))});
    QCOMPARE(text("Text4"), QStringLiteral("2 of 3 logs could not be read"));
    // The line has room for the count alone; the tooltip has to name both paths with the system's
    // reason for each.
    const QString tip = find<QLineEdit>("Text4")->toolTip();
    QVERIFY2(tip.contains(missing + " could not be read: No such file or directory") &&
                 tip.contains(dir->path() + " could not be read: Is a directory"),
             qPrintable(tip));
    QVERIFY(window->model().decodeReport().contains(missing + " could not be read"));
    QCOMPARE(find<QLineEdit>("Text4")->focusPolicy(), Qt::ClickFocus);  // can be selected
  }

  // On a small screen a long status gives way: cut with an ellipsis, the
  // whole text still the line's (to copy) and in its tooltip.
  void aLongStatusGivesWayOnASmallScreen() {
    window->resize(1024, 600 - 60);
    // A platform may apply a resize later than the call, and the text is cut to the width the line
    // has by then.
    QTRY_COMPARE(window->size(), QSize(1024, 600 - 60));
    const QString missing = dir->filePath(QStringLiteral("a folder with a long name/of the passes heard in the night by the station/of a club far away/in December/%1.kss"));
    // The cast gives null if the line is a plain QLineEdit, which has no cut().
    auto* status = qobject_cast<ElidedLine*>(find<QLineEdit>("Text4"));
    QVERIFY(status);
    window->model().setStatus(missing.arg(1) + QStringLiteral(" could not be read: No such file or directory"),
                              QStringLiteral("the detail"));
    QVERIFY(status->cut());
    QCOMPARE(status->text(), missing.arg(1) + QStringLiteral(" could not be read: No such file or directory"));
    // When the text is cut, the tooltip starts with the whole of it and the detail follows on a
    // line of its own.
    QCOMPARE(status->toolTip(), status->text() + QStringLiteral("\nthe detail"));
    // Whole where it fits: the tooltip is the detail alone.
    window->model().setStatus(QStringLiteral("2 records"), QStringLiteral("the detail"));
    QVERIFY(!status->cut());
    QCOMPARE(status->toolTip(), QStringLiteral("the detail"));
  }

  void pathsAreShownWhole() {
    testing::WriteLog(dir->filePath("PASS 1.kss"), Records(1));
    const QString here = QDir::currentPath();
    QDir::setCurrent(dir->path());
    // A bare name, which means this log only while the temporary folder is the working folder.
    window->openLocalFiles({"PASS 1.kss"});
    QTRY_VERIFY(!window->model().decoding());
    // The old working folder is back before the export. The full path must therefore have been
    // settled when the log was opened: resolved now, the name would point elsewhere.
    QDir::setCurrent(here);
    find<QAction>("WriteCSVFile")->trigger();
    QCOMPARE(text("Text4"), dir->filePath("PASS 1.csv") + " has been written");
  }

  void panesAreReadOnlyWithBothScrollBars() {
    LogBuilder log = Records(1);
    // The beacon gives the pane some text, since selecting all of an empty pane leaves no
    // selection to check.
    log.frame(Ax25Frame{.info = logkit::BeaconInfo("M first")});
    open({testing::WriteLog(dir->filePath("b.kss"), log)});
    for (const char* name : {"Text3", "Text5", "Text6", "Text7"}) {
      auto* pane = find<QPlainTextEdit>(name);
      QVERIFY2(pane->isReadOnly(), name);
      QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    auto* beacons = find<QPlainTextEdit>("Text3");
    const QString before = beacons->toPlainText();
    beacons->setFocus();
    // Typing is tried with the focus in the pane, so it is the read-only state that keeps the text
    // as it was and not a missing focus.
    QTest::keyClicks(beacons, "typed");
    QCOMPARE(beacons->toPlainText(), before);
    beacons->selectAll();
    QVERIFY(beacons->textCursor().hasSelection());  // still selectable for copying
  }

  void openFolderOpensEveryLogUnderItInNameOrder() {
    QDir(dir->path()).mkpath("passes/2014/b");
    testing::WriteLog(dir->filePath("passes/2014/b/z.KSS"), Records(3));
    testing::WriteLog(dir->filePath("passes/2014/a.kss"), Records(2));
    // Holds a real log's bytes, so it is the file's name that keeps it out.
    testing::WriteLog(dir->filePath("passes/notes.txt"), Records(5));  // not a log
    testing::WriteLog(dir->filePath("passes/0.kss"), Records(1));
    const QString folder = dir->filePath("passes");
    // Sorted by path through all levels, and the extension counts in capitals too, as z.KSS shows.
    QCOMPARE(LogsUnder(LocalPath(folder)),
             (std::vector<std::string>{LocalPath(folder + "/0.kss"), LocalPath(folder + "/2014/a.kss"),
                                       LocalPath(folder + "/2014/b/z.KSS")}));
    window->dialogs().openFolder = [folder](QWidget*) { return std::optional(folder); };
    find<QAction>("MenuFileOpenFolder")->trigger();
    QVERIFY(window->model().decoding());  // in steps, with File > Cancel
    QTRY_VERIFY(!window->model().decoding());
    // 1 + 2 + 3 records from the three logs; notes.txt would have made it 11.
    QCOMPARE(window->model().session().recordCount(), 6);
    QCOMPARE(text("Text4"), "6 records decoded from 3 files in " + folder);
    // A folder that does not exist gives the same message as one without logs.
    window->dialogs().openFolder = [this](QWidget*) { return std::optional(dir->filePath("passes/2014/b/none")); };
    find<QAction>("MenuFileOpenFolder")->trigger();
    QVERIFY(text("Text4").startsWith("no logs (*.kss) in "));
  }

  void theDecodeReportIsAWindowThatFitsTheScreen() {
    QStringList logs;
    // Eight logs with 3 to 10 records make a report longer than the dialog, which the scroll bar
    // check below relies on.
    for (int i = 0; i < 8; ++i)
      logs << testing::WriteLog(dir->filePath(QStringLiteral("pass-%1.kss").arg(i)), Records(3 + i));
    open(logs);
    find<QAction>("MenuFileReport")->trigger();
    auto* report = find<QDialog>("DecodeReport");
    QVERIFY(report->isVisible() && !report->isModal());
    const QRect screen = report->screen()->availableGeometry();
    QVERIFY2(report->height() <= screen.height() && report->width() <= screen.width(),
             qPrintable(QStringLiteral("%1x%2").arg(report->width()).arg(report->height())));
    // The height is not fixed: the dialog can be made lower than it opens, and its maximum lies
    // above the screen's height.
    QVERIFY(report->minimumHeight() < report->height() && report->maximumHeight() > screen.height());
    auto* text = report->findChild<QPlainTextEdit*>();
    QVERIFY(text->isReadOnly() && (text->textInteractionFlags() & Qt::TextSelectableByMouse));
    QCOMPARE(text->toPlainText(), window->model().decodeReport());
    QVERIFY(text->verticalScrollBar()->maximum() > 0);  // longer than the window: it scrolls
    report->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    QVERIFY(!report->isVisible());
  }

  void openFolderNamesWhatItCannotReadAndDecodesALinkedLogOnce() {
    QDir(dir->path()).mkpath("linked/locked");
    testing::WriteLog(dir->filePath("linked/a.kss"), Records(2));
    testing::WriteLog(dir->filePath("linked/locked/hidden.kss"), Records(1));
    // A second name for a.kss. It must not be listed, or the same log would be decoded twice.
    QVERIFY(QFile::link(dir->filePath("linked/a.kss"), dir->filePath("linked/b.kss")));
    // Points back at the folder that holds it, so a walk that followed it would go round in a
    // circle.
    QVERIFY(QFile::link(dir->filePath("linked"), dir->filePath("linked/loop")));  // a folder link: not followed
    const std::string folder = LocalPath(dir->filePath("linked"));
    // QTemporaryDir makes its folder for the owner alone. It and "linked" are opened to others
    // below so that another user can get as far as "locked", which is then closed to everyone.
    const std::string locked = LocalPath(dir->filePath("linked/locked"));
    ::chmod(LocalPath(dir->path()).c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    ::chmod(locked.c_str(), 0);
    // Root reads every folder: the listing is made as another user then.
    int pipeFds[2];
    // The child has its own copy of the memory, so what it finds can reach the parent only through
    // the pipe.
    QVERIFY(::pipe(pipeFds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      // The group is changed first, because without root's rights the process could no longer
      // change it. _exit leaves at once, without running the exit handlers copied from the parent;
      // status 2 makes the check below fail.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
      std::vector<std::string> unreadable;
      std::string out;
      for (const std::string& log : LogsUnder(folder, &unreadable)) out += log + '\n';
      // Folders that could not be read follow the logs, marked with "! " to tell them from paths.
      for (const std::string& why : unreadable) out += "! " + why + '\n';
      (void)!::write(pipeFds[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray listing;
    char buffer[4096];
    // The read returns 0 only when every writing end is closed, which is why the parent closes its
    // own first. It reads before it waits, since a child that filled the pipe would block and
    // never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(locked.c_str(), 0755);
    // The folder is unlocked before the first comparison. A failing comparison leaves the test at
    // once, and a locked folder could keep the temporary folder from being removed.
    QCOMPARE(WEXITSTATUS(status), 0);
    // a.kss stands there once, under its own name; the link, the loop and hidden.kss do not
    // appear, and the locked folder is named with the reason.
    QCOMPARE(QString::fromLocal8Bit(listing),
             QString::fromStdString(folder + "/a.kss\n! " + locked +
                                    " could not be read: Permission denied\n"));
  }

  void logsFromTheCommandLineAreNeverRefusedForTheirNumber() {
    // More than the open dialog's 2,048 characters of names.
    const QString log = testing::WriteLog(dir->filePath(QString(120, 'x') + ".kss"), Records(1));
    QStringList many;
    // The file name alone has 124 characters, so 25 of them make 3,100 before the folders are
    // counted.
    for (int i = 0; i < 25; ++i) many << log;
    QVERIFY(SelectionTooLong(many));
    // Should a box come up after all, it is closed, so the test fails on the record count below
    // instead of hanging.
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    open(many);
    // The same path given 25 times is decoded 25 times, one record each: repeats in a list of
    // files are not dropped.
    QCOMPARE(window->model().session().recordCount(), 25);
  }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
