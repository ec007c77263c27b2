#include "screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace tirvane {

QString BitmapNameFor(const QString& logPath) {
  QString name = QFileInfo(logPath).fileName().toLower();
  name.remove(QLatin1Char(' '));
  if (const auto dot = name.indexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
  return name + QStringLiteral(".bmp");
}

QString BitmapPathFor(const QString& imageDirectory, const QString& logPath) {
  const QString name = BitmapNameFor(logPath);
  if (imageDirectory.isEmpty()) return name;
  const QString separator = QDir::separator();
  const bool closed = imageDirectory.endsWith(QLatin1Char('/')) || imageDirectory.endsWith(separator);
  return closed ? imageDirectory + name : imageDirectory + separator + name;
}

QStringList ConverterArguments(const QString& bitmapPath) {
  return {QStringLiteral("-out"),    QStringLiteral("png"),  QStringLiteral("-transpcolor"),
          QStringLiteral("240"),     QStringLiteral("240"),  QStringLiteral("240"),
          QStringLiteral("-colors"), QStringLiteral("256"),  QStringLiteral("-quiet"),
          QStringLiteral("-D"),      bitmapPath};
}

ScreenshotOutcome SaveScreenshot(const QImage& picture, const QString& imageDirectory,
                                 const QString& logPath) {
  if (logPath.isEmpty())
    return {ScreenshotOutcome::Step::NoInput, {}, QStringLiteral("no input file")};

  const QString path = BitmapPathFor(imageDirectory, logPath);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit()) {
    const QString reason = file.errorString().isEmpty() ? QStringLiteral("the picture could not be encoded")
                                                        : file.errorString();
    return {ScreenshotOutcome::Step::NotSaved, path,
            path + QStringLiteral(" could not be saved: ") + reason};
  }

  // An argument list, not a command line: no path can break or change it.
  if (!QProcess::startDetached(kConverter, ConverterArguments(path)))
    return {ScreenshotOutcome::Step::ConverterMissing, path, path + QStringLiteral(" saved")};

  QString png = path;
  png.chop(4);
  return {ScreenshotOutcome::Step::Converting, path,
          png + QStringLiteral(".png converted and saved")};
}

}  // namespace tirvane
