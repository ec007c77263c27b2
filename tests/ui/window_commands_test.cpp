// The window's export menu commands and the screenshot button, on a decoded
// log, with a stand-in converter that records how it was started.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "decoder/decoder_session.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/screenshot.h"
#include "export/tlm_report.h"
#include "logkit/frame_builder.h"
#include "qt_files.h"
#include "window_fixture.h"
#include "ui/main_window.h"

using namespace tirvane;

namespace {

// A file that cannot be opened reads as empty, so a missing export fails its comparison with the
// expected bytes instead of stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The length is passed along, so a zero byte inside the text would not cut the comparison short.
QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Every test gets a new window and a log written by init(). The commands run through the window's
// own menu actions and button, with the file dialog answered by a lambda. What the exports must
// contain comes from a separate DecoderSession fed the same bytes, so the window's files are held
// against the core and not against stored copies.
class WindowCommandsTest : public QObject, testing::WindowFixture {
  Q_OBJECT

 private:
  QString log;
  // Kept beside the file made from it, so that decoded() works on exactly what the window reads
  // from disk.
  logkit::LogBuilder bytes;
  // Taken when the test object is built, before a test changes PATH; cleanup() puts it back after
  // each one.
  QByteArray originalPath = qgetenv("PATH");

  // Answers the open dialog with the one log and returns when decoding has ended, so callers can
  // export or look at the status at once.
  void open() {
    window->dialogs().openFiles = [this](QWidget*) { return std::optional(QStringList{log}); };
    trigger("MenuFileOpen");
    waitForDecoding();
  }
  // Decoding runs in steps from the event loop.
  void waitForDecoding() { QTRY_VERIFY_WITH_TIMEOUT(!window->model().decoding(), 20000); }
  // The same log decoded by the core alone.
  DecoderSession decoded() {
    DecoderSession session;
    session.beginRun();
    session.decodeLogBytes(bytes.bytes());
    return session;
  }
  // A folder holding an executable "nconvert" that writes its arguments.
  QString standInConverter() {
    const QString bin = dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/nconvert"));
    script.open(QIODevice::WriteOnly);
    // One argument goes on each line, so an argument with a space in it stays whole. The list is
    // written under another name and then renamed within the folder: once "args" exists it is
    // complete, and a test that polls for it never reads half a list.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
                 "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    script.close();
    // A new file is not executable, and a search of PATH passes over one that is not.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return bin;
  }

 private slots:
  void init() {
    // The comma set here is the mark the tests hand to CsvText, MagText and RecordValueTexts when
    // they work out the expected text.
    make({.decimalMark = ',', .size = std::nullopt, .keeping = false});
    // One test object serves all the tests, so without a new builder the frames of earlier tests
    // would pile up in the log.
    bytes = logkit::LogBuilder();
    bytes.timestamp("asy: 2014-11-17 10:23:45.120 UTC;183.25;12.5;100");
    // Three records that differ in uptime (100, 101, 102) and in the first magnetometer word
    // (-469, -468, -467), so an export of the wrong record shows.
    for (int i = 0; i < 3; ++i) {
      logkit::TelemetryWords words;
      words.uptime = static_cast<std::uint32_t>(100 + i);
      words.mode = 3;
      words.mag[0] = static_cast<std::int16_t>(-469 + i);
      bytes.frame(logkit::Ax25Frame{.info = logkit::TelemetryInfo(words)});
    }
    QDir().mkpath(dir->filePath(QStringLiteral("Sat Logs")));
    log = testing::WriteLog(dir->filePath(QStringLiteral("Sat Logs/Pass 1.KSS")), bytes);
    // Pictures go to the temporary folder itself while the log lies in "Sat Logs" under it, so the
    // tests can tell the picture folder from the folder of the exports.
    window->model().exportSettings().imageDirectory = LocalPath(dir->path());
  }
  void cleanup() {
    unmake();
    qputenv("PATH", originalPath);
  }

  void exportsBeforeAnyLog() {
    trigger("WriteCSVFile");
    QCOMPARE(status(), QString());
    trigger("WriteTLMFile");
    QCOMPARE(status(), QStringLiteral("no input file"));
    // Both commands give the same message. The line is emptied in between, so the second check
    // cannot pass on the text left by the first.
    window->findChild<QLineEdit*>(QStringLiteral("Text4"))->clear();
    trigger("MnuWriteMagFile");
    QCOMPARE(status(), QStringLiteral("no input file"));
    // The one file is the log that init() wrote: none of the three commands made another.
    QCOMPARE(QDir(dir->filePath(QStringLiteral("Sat Logs"))).entryList(QDir::Files).size(), 1);
  }

  void exportsWriteTheCoresBytes() {
    open();
    const QString base = dir->filePath(QStringLiteral("Sat Logs/Pass 1"));
    const DecoderSession session = decoded();
    trigger("WriteCSVFile");
    QCOMPARE(status(), base + QStringLiteral(".csv has been written"));
    QCOMPARE(ReadAll(base + ".csv"), Bytes(CsvText(session.store(), ',')));
    trigger("MnuWriteMagFile");  // no status text of its own
    QCOMPARE(status(), base + QStringLiteral(".csv has been written"));
    QCOMPARE(ReadAll(base + "_mag.csv"), Bytes(MagText(session.store(), ',')));
    // The report is of the record shown. Number 2 of 3 is neither the first nor the last, so a
    // report fixed to either end would differ.
    window->showRecord(2);
    trigger("WriteTLMFile");
    QCOMPARE(status(), base + QStringLiteral(".tlm has been written"));
    QCOMPARE(ReadAll(base + ".tlm"),
             Bytes(TlmReportText(RecordValueTexts(session.store().record(2), ','))));
  }

  void exportThatCannotBeWrittenIsNamed() {
    open();
    const QString base = dir->filePath(QStringLiteral("Sat Logs/Pass 1"));
    // A folder of that name makes the write fail for every user, root included, which taking away
    // write permission would not.
    QDir().mkpath(base + ".csv");  // a folder in the way
    trigger("WriteCSVFile");
    QVERIFY2(status().startsWith(base + QStringLiteral(".csv could not be written: ")),
             qPrintable(status()));
    QVERIFY(QFileInfo(base + ".csv").isDir());
    // QDir::Files leaves the folder out of the count, so the one entry is the log and no partly
    // written file is left beside it.
    QCOMPARE(QDir(dir->filePath(QStringLiteral("Sat Logs"))).entryList(QDir::Files).size(), 1);
  }

  void exportsNeverReplaceAnOpenedLog() {
    // A log opened through "All Files" whose name is its own export's.
    const QString csv = dir->filePath(QStringLiteral("Sat Logs/x.csv"));
    // The export's name is the log's with its extension replaced by .csv, so for x.csv the target
    // is the log itself.
    QFile::copy(log, csv);
    window->dialogs().openFiles = [csv](QWidget*) { return std::optional(QStringList{csv}); };
    trigger("MenuFileOpen");
    waitForDecoding();
    trigger("WriteCSVFile");
    QCOMPARE(status(), csv + QStringLiteral(" could not be written: it is a log read in this run"));
    QCOMPARE(ReadAll(csv), ReadAll(log));
  }

  void bitmapNames_data() {
    // The name is cut at its first dot, put in lower case and freed of spaces:
    // "pass.2014-05-01.kss" gives "pass.bmp". The letters "log" inside "catalog" and "logbook"
    // must stay.
    QTest::addColumn<QString>("logPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces and capitals") << "/d/Sat Logs/Pass 1.KSS" << "pass1.bmp";
    QTest::newRow("catalog") << "/d/catalog.kss" << "catalog.bmp";
    QTest::newRow("logbook") << "/d/logbook.log" << "logbook.bmp";
    QTest::newRow("several dots") << "/d/pass.2014-05-01.kss" << "pass.bmp";
    QTest::newRow("no dot") << "/d/pass1" << "pass1.bmp";
  }
  void bitmapNames() {
    QFETCH(QString, logPath);
    QFETCH(QString, name);
    QCOMPARE(BitmapNameFor(logPath), name);
    // A folder with or without its closing slash gives the same path. An empty folder gives the
    // bare name, not one at the root.
    QCOMPARE(BitmapPathFor(QStringLiteral("/shots/"), logPath), "/shots/" + name);
    QCOMPARE(BitmapPathFor(QStringLiteral("/shots"), logPath), "/shots/" + name);
    QCOMPARE(BitmapPathFor(QString(), logPath), name);
  }

  void screenshotWithoutLog() {
    qputenv("PATH", standInConverter().toLocal8Bit());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(status(), QStringLiteral("no input file"));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("bin/args"))));
  }

  void screenshotSavesBitmapAndStartsConverter() {
    const QString bin = standInConverter();
    qputenv("PATH", (bin + ":" + QString::fromLocal8Bit(originalPath)).toLocal8Bit());
    const QString shots = dir->filePath(QStringLiteral("my shots"));  // unclosed, with a space
    QDir().mkpath(shots);
    window->model().exportSettings().imageDirectory = LocalPath(shots);
    open();
    auto* button = window->findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isVisible());
    const QString bitmap = shots + QStringLiteral("/pass1.bmp");
    QCOMPARE(status(), shots + QStringLiteral("/pass1.png converted and saved"));
    const QImage saved(bitmap, "BMP");
    QCOMPARE(saved.size(), MainWindow::designSize());
    // The converter is a process of its own and may still be running after the click, hence the
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin + "/args"), 10000);
    QCOMPARE(QString::fromLocal8Bit(ReadAll(bin + "/args")).split('\n', Qt::SkipEmptyParts),
             ConverterArguments(bitmap));
    // The exports still go beside the real log.
    trigger("WriteCSVFile");
    QCOMPARE(status(), dir->filePath(QStringLiteral("Sat Logs/Pass 1.csv has been written")));
  }

  void converterGetsAnAbsolutePathThatIsNoOption() {
    // A log named like an option, screenshots into the working folder.
    const QString bin = standInConverter();
    qputenv("PATH", (bin + ":" + QString::fromLocal8Bit(originalPath)).toLocal8Bit());
    const QString odd = testing::WriteLog(dir->filePath(QStringLiteral("-out.kss")), bytes);
    // With no folder set, BitmapPathFor gives the bare "-out.bmp", which a command line would take
    // for an option. The converter has to get the full path instead.
    window->model().exportSettings().imageDirectory = LocalPath(QString());
    window->dialogs().openFiles = [odd](QWidget*) { return std::optional(QStringList{odd}); };
    trigger("MenuFileOpen");
    waitForDecoding();
    const QString here = QDir::currentPath();
    // The log is already decoded. The working folder is changed just around the click, which is
    // when the relative bitmap name is resolved.
    QDir::setCurrent(dir->path());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QDir::setCurrent(here);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin + "/args"), 10000);
    const QStringList args =
        QString::fromLocal8Bit(ReadAll(bin + "/args")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(args.back(), dir->filePath(QStringLiteral("-out.bmp")));
  }

  void imageFolderThatIsNotUtf8() {
    // The byte E4 on its own is not valid UTF-8, so the folder is made, set and checked as plain
    // bytes and never passes through a QString.
    const std::string folder = QFile::encodeName(dir->path()).toStdString() + "/Aufnahmen \xE4";
    QVERIFY(std::filesystem::create_directory(folder));
    qputenv("PATH", dir->filePath(QStringLiteral("nothing here")).toLocal8Bit());
    window->model().exportSettings().imageDirectory = folder;
    open();
    // Queued before the click because the message box holds up mouseClick until it is closed; the
    // timer fires in the box's own event loop.
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(std::filesystem::exists(folder + "/pass1.bmp"));
    std::filesystem::remove_all(folder);  // a name Qt's own clean-up cannot reach
  }

  void screenshotWithoutConverterSaysSo() {
    qputenv("PATH", dir->filePath(QStringLiteral("nothing here")).toLocal8Bit());
    open();
    QString title, text;
    QTimer::singleShot(0, [&] {
      // If no box comes up, both strings stay empty and the comparisons below fail.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
      }
    });
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, QStringLiteral("nconvert.exe not found"));
    // The bitmap is kept and reported even though nothing could convert it.
    QCOMPARE(status(), dir->filePath(QStringLiteral("pass1.bmp saved")));
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("pass1.bmp"))));
  }

  void bitmapThatCannotBeSavedIsNamed() {
    const QString bin = standInConverter();
    qputenv("PATH", bin.toLocal8Bit());
    // This folder is never created, so saving must fail. Its closing slash must not be doubled in
    // the path that the status names.
    window->model().exportSettings().imageDirectory = LocalPath(dir->filePath(QStringLiteral("missing/")));
    open();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY2(status().startsWith(dir->filePath(QStringLiteral("missing/pass1.bmp could not be saved: "))),
             qPrintable(status()));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(bin + "/args"));
  }
};

// The test's private slots run in the order they are declared; a slot ending in _data supplies the
// rows for the one it is named after.
QTEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
