/*
 * Routes Qt's messages through a filter that prints only critical and fatal ones.
 */
#include "core/qt_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace tirvane {
namespace {

void Quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // QtInfoMsg is 4, above QtFatalMsg at 3, so an ordered comparison would let it through.
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::fprintf(stderr, "tirvane-decoder: %s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void KeepQtQuiet() {
  // Unset or non-numeric reads as 0, so the filter is installed.
  if (qEnvironmentVariableIntValue("TIRVANE_QT_MESSAGES") == 1) return;
  qInstallMessageHandler(Quiet);
}

}  // namespace tirvane
