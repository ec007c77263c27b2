// Writing test files from the window tests, and their settings.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "core/settings.h"
#include "logkit/frame_builder.h"

namespace tirvane::testing {

// Settings in the test program's own place (never the user's), emptied:
// each test starts from the program's defaults. Test mode alone would put
// every test program's settings in one file, where a program running side
// by side with this one switches what this one just switched.
inline void FreshSettings() {
  QStandardPaths::setTestModeEnabled(true);
  const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                      QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own);
  QSettings(QString::fromLatin1(kOrganizationName), QString::fromLatin1(kApplicationName)).clear();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A log's bytes, to write or to send.
inline QByteArray LogBytes(const logkit::LogBuilder& log) {
  return QByteArray(reinterpret_cast<const char*>(log.bytes().data()),
                    static_cast<qsizetype>(log.bytes().size()));
}

inline QString WriteLog(const QString& path, const logkit::LogBuilder& log) {
  WriteBytes(path, LogBytes(log));
  return path;
}

}  // namespace tirvane::testing
