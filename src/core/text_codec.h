// The edge between the decoder's Windows-1252 bytes and the window's text.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "decoder/cp1252.h"

namespace tirvane {

inline QString ToQString(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) *out++ = QChar(Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return text;
}

// A path as the file system spells it.
inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace tirvane
