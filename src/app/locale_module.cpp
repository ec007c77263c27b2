// The module that reads the decimal mark of the user's regional settings
// with the toolkit's own locale data, so that an export writes numbers
// exactly as the window shows them. It needs only the toolkit's core.
#include "app/modules.h"
#include "core/decimal_mark.h"

extern "C" TIRVANE_PART_ENTRY char tirvane_decimal_mark() { return tirvane::SystemDecimalMark(); }
