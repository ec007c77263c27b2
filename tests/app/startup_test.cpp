// Start-up: image folder and screenshot button from conf.ini, and the Info
// window behind the "Info" menu.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/modules.h"
#include "app/startup.h"
#include "qt_files.h"

using namespace tirvane;

// Checks how start-up settings reach the main window and how the Info window is opened, through Qt
// Test slots. Before each test init makes a new temporary folder, three paths below it and a new
// window; cleanup takes them down. The configuration tests write a conf.ini where needed, call
// LoadConfiguration, then read the image folder from the window's model and the state of its
// button. The locale tests leave the window alone and compare name handling with fixed answers or
// with QLocale.
class StartUpTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> temp;
  StartUpPaths paths;
  std::unique_ptr<MainWindow> window;

  // Creates the folder first, since init makes only the program's. The bytes go through as given,
  // so tests can use CRLF or text that is not UTF-8.
  void writeConf(const QString& folder, const QByteArray& text) {
    QDir().mkpath(folder);
    testing::WriteBytes(QDir(folder).filePath(QStringLiteral("conf.ini")), text);
  }
  // isHidden reports an explicit hide; isVisible would also be false merely because the main
  // window has not been shown.
  bool buttonShown() {
    return !window->findChild<QPushButton*>(QStringLiteral("Command1"))->isHidden();
  }

 private slots:
  void init() {
    temp = std::make_unique<QTemporaryDir>();
    paths = {temp->filePath(QStringLiteral("bin")), temp->filePath(QStringLiteral("config")),
             temp->filePath(QStringLiteral("Pictures"))};
    // Without this folder the image directory would fall back to Pictures, as
    // programFolderNotWritableUsesPictures shows.
    QDir().mkpath(paths.programDirectory);
    window = std::make_unique<MainWindow>('.');
  }
  void cleanup() {
    window.reset();
    temp.reset();
  }

  // An export takes "." without loading the toolkit where the locale is C;
  // the toolkit must agree for every name taken as C.
  void localeNamesTakenAsCAreTheToolkitsC_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("takenAsC");
    // C or POSIX counts alone or before a "." or "@" suffix; "C_DE", "Cx" and lower-case "c" do
    // not.
    const std::pair<const char*, bool> names[] = {
        {"C", true},         {"POSIX", true},        {"C.UTF-8", true},  {"C.utf8", true},
        {"C@euro", true},    {"de_DE.UTF-8", false}, {"de", false},      {"fr_FR@euro", false},
        {"en_US.UTF-8", false}, {"Cx", false},       {"c", false},       {"CC", false},
        {"C_DE", false}};
    for (const auto& [name, c] : names) QTest::newRow(name) << QString::fromLatin1(name) << c;
  }
  void localeNamesTakenAsCAreTheToolkitsC() {
    QFETCH(QString, name);
    QFETCH(bool, takenAsC);
    QCOMPARE(tirvane::IsCLocaleName(name.toStdString()), takenAsC);
    if (takenAsC) {
      QCOMPARE(QLocale(name).language(), QLocale::C);
      QCOMPARE(QLocale(name).decimalPoint(), QStringLiteral("."));
    }
  }

  // The same variables in the same order as the toolkit reads them.
  void numericLocaleNameIsReadAsTheToolkitReadsIt() {
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
    // An empty value counts as not given: "", "fr_FR", "de_DE.UTF-8" yields fr_FR, the first that
    // is filled.
    const auto set = [](const char* all, const char* numeric, const char* lang) {
      qputenv("LC_ALL", all);
      qputenv("LC_NUMERIC", numeric);
      qputenv("LANG", lang);
    };
    set("", "", "");
    QCOMPARE(tirvane::NumericLocaleName(), std::string("C"));
    set("", "", "de_DE.UTF-8");
    QCOMPARE(tirvane::NumericLocaleName(), std::string("de_DE.UTF-8"));
    set("", "fr_FR", "de_DE.UTF-8");
    QCOMPARE(tirvane::NumericLocaleName(), std::string("fr_FR"));
    set("C", "fr_FR", "de_DE.UTF-8");
    QCOMPARE(tirvane::NumericLocaleName(), std::string("C"));
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_NUMERIC", saved[1]);
    qputenv("LANG", saved[2]);
  }

  void withoutConfigurationTheDefaultsHold() {
    LoadConfiguration(*window, paths);
    QCOMPARE(QFile::decodeName(window->model().exportSettings().imageDirectory.c_str()), paths.programDirectory + "/");
    QVERIFY(buttonShown());
  }

  // Keys match in either case, and blanks and the carriage return around a value are dropped. No
  // slash is added to a configured folder, unlike the default.
  void configurationBesideTheProgram() {
    writeConf(paths.programDirectory, "# shots\r\nIMAGE_PATH = /data/Shots \r\nscreenshot = no\r\n");
    writeConf(paths.userConfigDirectory, "IMAGE_PATH=/elsewhere/\n");  // not read
    LoadConfiguration(*window, paths);
    QCOMPARE(QFile::decodeName(window->model().exportSettings().imageDirectory.c_str()), QStringLiteral("/data/Shots"));
    QVERIFY(!buttonShown());
  }

  void configurationInTheUsersFolder() {
    writeConf(paths.userConfigDirectory, "IMAGE_PATH=/home/Me/Bilder/\nSCREENSHOT=YES\n");
    LoadConfiguration(*window, paths);
    QCOMPARE(QFile::decodeName(window->model().exportSettings().imageDirectory.c_str()), QStringLiteral("/home/Me/Bilder/"));
    QVERIFY(buttonShown());
  }

  // Compared as raw bytes, because a lone \xE4 is not valid UTF-8 and could be changed by a trip
  // through QString.
  void imageFolderThatIsNotUtf8IsKeptByteForByte() {
    writeConf(paths.programDirectory, "IMAGE_PATH=/data/Aufnahmen \xE4/\r\n");
    LoadConfiguration(*window, paths);
    QCOMPARE(window->model().exportSettings().imageDirectory, std::string("/data/Aufnahmen \xE4/"));
  }

  void programFolderNotWritableUsesPictures() {
    paths.programDirectory = temp->filePath(QStringLiteral("no such folder"));
    LoadConfiguration(*window, paths);
    QCOMPARE(QFile::decodeName(window->model().exportSettings().imageDirectory.c_str()), paths.picturesDirectory + "/");
  }

  void infoWindowStaysOneWindow() {
    InfoWindowHost host(*window);
    window->parts().info->trigger();
    window->parts().info->trigger();
    QCOMPARE(window->findChildren<InfoWindow*>().size(), 1);
    InfoWindow* info = host.window();
    QVERIFY(info && info->isVisible());
    QVERIFY(!info->isModal());
    QCOMPARE(info->windowTitle(), QStringLiteral("Info"));
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Version 1.8    (17 November 2014)"));
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Tirvane-2 Telemetry Decoder"));
    // findChildren also counts hidden windows, so a second one left behind by closing and
    // reopening would show up here.
    info->close();
    window->parts().info->trigger();
    QCOMPARE(window->findChildren<InfoWindow*>().size(), 1);
    QVERIFY(host.window()->isVisible());
  }
};

// Widgets need the QApplication this macro creates.
QTEST_MAIN(StartUpTest)
#include "startup_test.moc"
