/*
 * Recognises saved SatNOGS files by their first bytes and stores their frames in the archive.
 * SatnogsFilesUnder gathers candidates from a folder through IsSatnogsFile, and ImportSatnogsFile
 * reads one whole file, parses it as an export or as an API page, and hands the frames over under
 * an origin made from the content.
 */
#include "app/satnogs_import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/diagnostic.h"
#include "archive/frame_intake.h"
#include "keyfile/key_file.h"
#include "satnogs/satnogs_frames.h"
#include "satnogs/satnogs_keeper.h"

namespace tirvane {
namespace {

constexpr std::size_t kMostFileBytes = 512u << 20;

// Cut to what was really read: a file of 100 bytes gives 100, and one that cannot be opened gives
// an empty string.
std::string Head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

bool IsSatnogsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && SatnogsFileKind(Head(path)) != SatnogsFile::None;
}

std::vector<std::string> SatnogsFilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  // An error ends the walk without a message, and the files found until then are still returned.
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string ending = it->path().extension().string();
    // The ending is compared in lower case, so .JSON counts as well. The unsigned char keeps
    // tolower from getting a negative value.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((ending == ".json" || ending == ".txt" || ending == ".csv") && IsSatnogsFile(it->path().string()))
      files.push_back(it->path().string());
  }
  // Directory order is not defined, so sorting makes the order of import repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

bool ImportSatnogsFile(Archive& archive, const std::string& path, const std::string& station, std::ostream& out,
                       std::ostream& err) {
  std::string text, why;
  if (!ReadSmallFile(path, kMostFileBytes, text, why)) {
    Say(err, path, " could not be read: ", why);
    return false;
  }
  std::vector<SatnogsFrame> frames;
  // Whatever is not an export is parsed as a page, so a file of another kind ends with that
  // parser's error.
  if (SatnogsFileKind(text) == SatnogsFile::Export) {
    SatnogsExportRead read = ReadSatnogsExport(text);
    if (!read.error.empty()) {
      Say(err, path, ": ", read.error, "; nothing of it kept");
      return false;
    }
    frames = std::move(read.frames);
  } else {
    SatnogsPage page = ReadSatnogsPage(text, "");
    if (!page.error.empty()) {
      Say(err, path, ": ", page.error, "; nothing of it kept");
      return false;
    }
    frames = std::move(page.frames);
  }
  // The file's frames are found again by its content: imported again, it
  // goes on with the same sources and adds nothing.
  const std::uint64_t hash = ContentHash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  char origin[64];
  // Made from the content and not from the path, so a renamed or moved copy gets the same origin.
  std::snprintf(origin, sizeof origin, "satnogs-file/%016llx", static_cast<unsigned long long>(hash));
  FrameIntake intake;
  try {
    const SatnogsKeeping kept = KeepSatnogsFrames(archive, intake, frames, origin, station, std::nullopt);
    out << path << ": " << kept.frames << (kept.frames == 1 ? " frame, " : " frames, ") << kept.kept << " kept, "
        << kept.passedOver << " passed over\n";
  } catch (const ArchiveError& error) {
    Say(err, path, ": ", error.what());
    return false;
  }
  return true;
}

}  // namespace tirvane
