/*
 * Reduces the system locale's decimal point to one byte, falling back to a full stop.
 */
#include "core/decimal_mark.h"

#include <QLocale>
#include <QString>

namespace tirvane {

char SystemDecimalMark() {
  const QString mark = QLocale::system().decimalPoint();
  if (mark.size() == 1 && mark[0].unicode() < 0x80) return static_cast<char>(mark[0].unicode());
  // 0x80 to 0x9F is left out: Windows-1252 has other characters there.
  if (mark.size() == 1 && mark[0].unicode() >= 0xA0 && mark[0].unicode() <= 0xFF)
    return static_cast<char>(mark[0].unicode());  // Latin-1 and Windows-1252 agree here
  return '.';
}

}  // namespace tirvane
