// What Qt itself says on stderr. Its chatter (no XDG_RUNTIME_DIR set, what
// a platform plugin cannot do) is no message of this program's: a user's
// scripts and logs see only what the program says itself. Errors Qt calls
// critical or fatal still reach stderr, and TIRVANE_QT_MESSAGES=1 lets Qt
// say everything, for debugging.
#pragma once

namespace tirvane {

// Called at start, before the application object is made.
void KeepQtQuiet();

}  // namespace tirvane
