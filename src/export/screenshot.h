// The screenshot button: a picture of the main window's client area saved
// as a Windows bitmap in the image folder, then handed to the outside
// converter nconvert for a PNG.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace tirvane {

// The bitmap's file name for a log: its file name in lower case, without
// spaces, cut at the first "." and ending in ".bmp" ("Pass 1.KSS" gives
// "pass1.bmp").
QString BitmapNameFor(const QString& logPath);

// Where the bitmap goes: inside the image folder, whether or not its name
// ends with a separator; relative to the working folder when it is empty.
QString BitmapPathFor(const QString& imageDirectory, const QString& logPath);

// The same for paths as the file system spells them, so that a folder or
// log whose name is not valid UTF-8 still works; the result is absolute
// (relative to the working folder), so that no name can pass for an option
// of the converter.
std::string LocalBitmapPathFor(const std::string& imageDirectory, const std::string& logPath);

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
// Paths as the file system spells them.
ScreenshotOutcome SaveScreenshot(const QImage& picture, const std::string& imageDirectory,
                                 const std::string& logPath);

// Starts a program with these arguments, each passed as it stands, and
// does not wait for it. False when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tirvane
