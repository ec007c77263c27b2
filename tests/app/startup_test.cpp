// Start-up: image folder and screenshot button from conf.ini, and the Info
// window behind the "Info" menu.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_files.h"
#include "startup.h"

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
