// The module with what runs without a window: the toolkit's core, its
// network and its HTTP server, never its widgets. The program loads it for
// --live, --serve-sids, --serve-web and --fetch-satnogs.
#include <QCoreApplication>

#include "app/live_recorder.h"
#include "app/modules.h"
#include "app/satnogs_fetch.h"
#include "app/sids_server.h"
#include "app/web_server.h"
#include "core/decimal_mark.h"
#include "core/qt_messages.h"
#include "core/settings.h"

// extern "C" keeps the symbol's name unmangled, so it can be looked up by that name once the
// module is loaded. `commandLine` is dereferenced unchecked and must not be null.
extern "C" TIRVANE_PART_ENTRY int tirvane_live_main(const tirvane::CommandLine* commandLine,
                                                    int argc, char* argv[]) {
  tirvane::KeepQtQuiet();
  // Qt keeps references to argc and argv, so both must outlive `app`; as parameters of this
  // function they do.
  QCoreApplication app(argc, argv);
  tirvane::NameApplication();
  // The entry's parameters carry no decimal mark, so it is asked for here. The recorder runs and
  // returns its status while `app` is still alive.
  return tirvane::RunLiveRecorder(*commandLine, tirvane::SystemDecimalMark());
}

extern "C" TIRVANE_PART_ENTRY int tirvane_sids_main(const tirvane::CommandLine* commandLine,
                                                    int argc, char* argv[]) {
  // Called before the application object exists, so that its effect already holds while Qt starts
  // up.
  tirvane::KeepQtQuiet();
  QCoreApplication app(argc, argv);
  tirvane::NameApplication();
  return tirvane::RunSidsServer(*commandLine, tirvane::SystemDecimalMark());
}

extern "C" TIRVANE_PART_ENTRY int tirvane_web_main(const tirvane::CommandLine* commandLine,
                                                   int argc, char* argv[]) {
  tirvane::KeepQtQuiet();
  QCoreApplication app(argc, argv);
  tirvane::NameApplication();
  return tirvane::RunWebServer(*commandLine, tirvane::SystemDecimalMark());
}

// Same order of steps as the other entries, but no decimal mark is handed on.
extern "C" TIRVANE_PART_ENTRY int tirvane_satnogs_main(const tirvane::CommandLine* commandLine,
                                                       int argc, char* argv[]) {
  tirvane::KeepQtQuiet();
  QCoreApplication app(argc, argv);
  tirvane::NameApplication();
  return tirvane::RunFetchSatnogs(*commandLine);
}
