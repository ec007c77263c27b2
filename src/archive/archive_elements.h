// The satellite's element sets in the archive: kept as loaded, read back
// as sets the orbit model takes.
#pragma once

#include <vector>

#include "archive/archive.h"
#include "orbit/elements.h"

namespace tirvane {

// Keeps the sets (each once); gives how many were new.
std::size_t KeepElementSets(ArchiveWriting& archive, const std::vector<ElementSet>& sets);

// Every set kept, by satellite and epoch. A kept set the reader no longer
// takes is passed over.
std::vector<ElementSet> KeptElementSets(ArchiveReading& archive);

}  // namespace tirvane
