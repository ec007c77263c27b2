// Start-up: image folder and screenshot button from conf.ini, and the Info
// window behind the "Info" menu.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_files.h"
#include "startup.h"
#include "toolkit_part.h"

using namespace tirvane;

class StartUpTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> temp;
  StartUpPaths paths;
  std::unique_ptr<MainWindow> window;

  void writeConf(const QString& folder, const QByteArray& text) {
    QDir().mkpath(folder);
    testing::WriteBytes(QDir(folder).filePath(QStringLiteral("conf.ini")), text);
  }
  bool buttonShown() {
    return !window->findChild<QPushButton*>(QStringLiteral("Command1"))->isHidden();
  }

 private slots:
  void init() {
    temp = std::make_unique<QTemporaryDir>();
    paths = {temp->filePath(QStringLiteral("bin")), temp->filePath(QStringLiteral("config")),
             temp->filePath(QStringLiteral("Pictures"))};
    QDir().mkpath(paths.programDirectory);
    window = std::make_unique<MainWindow>('.');
  }
  void cleanup() {
    window.reset();
    temp.reset();
  }

  // An export reads the decimal mark without the toolkit where the locale
  // is C, and must then agree with what the toolkit would have said.
  void decimalMarkOfALocaleNameIsTheToolkits_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"C", "POSIX", "C.UTF-8", "C.utf8", "C@euro", "de_DE.UTF-8", "de_DE", "de", "fr_FR@euro",
          "en_US.UTF-8", "en_GB", "pt_BR.ISO-8859-1", "ru_RU.KOI8-R", "nl_BE", "sr_RS@latin",
          "Cx", "c", "posix", "CC", "xx_YY", "C_DE"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void decimalMarkOfALocaleNameIsTheToolkits() {
    QFETCH(QString, name);
    static QString asked;
    asked = name;
    const QString qtMark = QLocale(name).decimalPoint();
    const char expected = qtMark.size() == 1 ? static_cast<char>(qtMark[0].unicode()) : '?';
    const char mark = tirvane::DecimalMarkFor(name.toStdString(), [] {
      const QString m = QLocale(asked).decimalPoint();
      return m.size() == 1 ? static_cast<char>(m[0].unicode()) : '?';
    });
    QCOMPARE(mark, expected);
    if (tirvane::IsCLocaleName(name.toStdString())) QCOMPARE(QLocale(name).language(), QLocale::C);
  }

  void withoutConfigurationTheDefaultsHold() {
    LoadConfiguration(*window, paths);
    QCOMPARE(window->imageDirectory(), paths.programDirectory + "/");
    QVERIFY(buttonShown());
  }

  void configurationBesideTheProgram() {
    writeConf(paths.programDirectory, "# shots\r\nIMAGE_PATH = /data/Shots \r\nscreenshot = no\r\n");
    writeConf(paths.userConfigDirectory, "IMAGE_PATH=/elsewhere/\n");  // not read
    LoadConfiguration(*window, paths);
    QCOMPARE(window->imageDirectory(), QStringLiteral("/data/Shots"));
    QVERIFY(!buttonShown());
  }

  void configurationInTheUsersFolder() {
    writeConf(paths.userConfigDirectory, "IMAGE_PATH=/home/Me/Bilder/\nSCREENSHOT=YES\n");
    LoadConfiguration(*window, paths);
    QCOMPARE(window->imageDirectory(), QStringLiteral("/home/Me/Bilder/"));
    QVERIFY(buttonShown());
  }

  void imageFolderThatIsNotUtf8IsKeptByteForByte() {
    writeConf(paths.programDirectory, "IMAGE_PATH=/data/Aufnahmen \xE4/\r\n");
    LoadConfiguration(*window, paths);
    QCOMPARE(window->localImageDirectory(), std::string("/data/Aufnahmen \xE4/"));
  }

  void programFolderNotWritableUsesPictures() {
    paths.programDirectory = temp->filePath(QStringLiteral("no such folder"));
    LoadConfiguration(*window, paths);
    QCOMPARE(window->imageDirectory(), paths.picturesDirectory + "/");
  }

  void infoWindowStaysOneWindow() {
    InfoWindowHost host(*window);
    window->infoAction()->trigger();
    window->infoAction()->trigger();
    QCOMPARE(window->findChildren<InfoWindow*>().size(), 1);
    InfoWindow* info = host.window();
    QVERIFY(info && info->isVisible());
    QVERIFY(!info->isModal());
    QCOMPARE(info->windowTitle(), QStringLiteral("Info"));
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Version 1.8    (17 November 2014)"));
    QCOMPARE(info->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Tirvane-2 Telemetry Decoder"));
    info->close();
    window->infoAction()->trigger();
    QCOMPARE(window->findChildren<InfoWindow*>().size(), 1);
    QVERIFY(host.window()->isVisible());
  }
};

QTEST_MAIN(StartUpTest)
#include "startup_test.moc"
