/*
 * Walks a folder tree with an explicit stack instead of recursion and gathers the log files in it.
 * Sub-folders go back on the stack; files must pass an extension and file-type test, then a check
 * by file identity.
 */
#include "decoder/log_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace tirvane {

std::vector<std::string> LogsUnder(const std::string& folder,
                                   std::vector<std::string>* unreadableFolders) {
  std::vector<std::string> logs;
  std::set<std::pair<dev_t, ino_t>> seen;  // a log reached twice (a link) counts once
  std::vector<std::filesystem::path> folders{folder};
  while (!folders.empty()) {
    const std::filesystem::path current = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    std::filesystem::directory_iterator it(current, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code typeError;
      // Links to folders are not followed: a link back up would never end.
      if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
        folders.push_back(it->path());
        continue;
      }
      std::string extension = it->path().extension().string();
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      struct stat st {};
      // stat follows links, so a link to a log is accepted and a dangling one is skipped. A file
      // named just ".kss" has no extension for std::filesystem and is skipped too.
      if (extension != ".kss" || ::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      if (seen.emplace(st.st_dev, st.st_ino).second) logs.push_back(it->path().string());
    }
    // Logs found before the error stay in the result.
    if (ec && unreadableFolders)
      unreadableFolders->push_back(current.string() + " could not be read: " + ec.message());
  }
  std::sort(logs.begin(), logs.end());
  if (unreadableFolders) std::sort(unreadableFolders->begin(), unreadableFolders->end());
  return logs;
}

}  // namespace tirvane
