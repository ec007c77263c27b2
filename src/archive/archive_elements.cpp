/*
 * Converts element sets to archive rows and back, storing the two text lines and parsing them
 * again on reading.
 */
#include "archive/archive_elements.h"

namespace tirvane {

std::size_t KeepElementSets(ArchiveWriting& archive, const std::vector<ElementSet>& sets) {
  std::vector<ArchivedElementSet> rows;
  rows.reserve(sets.size());
  for (const ElementSet& s : sets) rows.push_back({s.catalogNumber, s.epochMs(), s.name, s.line1, s.line2});
  return archive.keepElementSets(rows);
}

std::vector<ElementSet> KeptElementSets(ArchiveReading& archive) {
  std::vector<ElementSet> sets;
  for (const ArchivedElementSet& row : archive.elementSets()) {
    // Only the two element lines are parsed, so the name has to come from the row.
    ElementsRead read = ReadElementSets(row.line1 + "\n" + row.line2 + "\n");
    // Anything but exactly one set skips the row.
    if (read.error || read.sets.size() != 1) continue;
    read.sets[0].name = row.name;
    sets.push_back(std::move(read.sets[0]));
  }
  return sets;
}

}  // namespace tirvane
