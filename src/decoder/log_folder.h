// Logs under a folder, for File > Open Folder... and for keeping a folder
// of logs in the archive.
#pragma once

#include <string>
#include <vector>

namespace tirvane {

// Every log (*.kss, in any case) under a folder and its sub-folders, as the
// file system spells their paths, in the order of their names (paths
// compared byte by byte); a log reached twice through a link once. Links to
// folders are not followed. Folders that cannot be read go to
// `unreadableFolders`, "<path> could not be read: <reason>" each.
std::vector<std::string> LogsUnder(const std::string& folder,
                                   std::vector<std::string>* unreadableFolders = nullptr);

}  // namespace tirvane
