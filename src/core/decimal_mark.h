#pragma once

namespace tirvane {

// The decimal mark of the user's regional settings (LC_ALL, LC_NUMERIC, LANG),
// as a Windows-1252 character; "." where the locale's mark has none.
char SystemDecimalMark();

}  // namespace tirvane
