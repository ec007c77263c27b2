// The screenshot button: a picture of the main window's client area saved
// as a Windows bitmap in the image folder, then handed to the outside
// converter nconvert for a PNG.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace tirvane {

// The bitmap's file name for a log: its file name in lower case, without
// spaces, cut at the first "." and ending in ".bmp" ("Pass 1.KSS" gives
// "pass1.bmp").
QString BitmapNameFor(const QString& logPath);

// Where the bitmap goes: inside the image folder, whether or not its name
// ends with a separator; relative to the working folder when it is empty.
QString BitmapPathFor(const QString& imageDirectory, const QString& logPath);

// The converter and its arguments, the bitmap's path as one argument.
inline const QString kConverter = QStringLiteral("nconvert");
QStringList ConverterArguments(const QString& bitmapPath);
inline const QString kConverterMissing = QStringLiteral("nconvert.exe not found");

struct ScreenshotOutcome {
  enum class Step { NoInput, NotSaved, ConverterMissing, Converting };
  Step step;
  QString bitmapPath;
  QString status;  // the status line's text afterwards
};

// Saves `picture` for the log and starts the converter without waiting.
// Nothing is saved without a log; the converter is not started when the
// bitmap could not be saved.
ScreenshotOutcome SaveScreenshot(const QImage& picture, const QString& imageDirectory,
                                 const QString& logPath);

}  // namespace tirvane
