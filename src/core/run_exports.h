// The TLM File menu's exports of a run, written beside its log: the CSV
// file of every record, the TLM report of the record on the panel, the
// magnetometer file.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "decoder/telemetry_store.h"
#include "export/atomic_file.h"

namespace tirvane {

enum class RunExport { Csv, Tlm, Mag };

// Writes one beside `log` (the last log of the run, as the file system
// spells it), never over one of `inputs`; `shown` is the record on the
// panel. What the status line says afterwards, or nothing to say.
std::optional<QString> WriteRunExport(RunExport kind, const std::string& log, const TelemetryStore& store, int shown,
                                      char decimalMark, const InputFiles& inputs);

}  // namespace tirvane
