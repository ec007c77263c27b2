// File > Open: choosing logs. Decoding them is the run model's work.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tirvane {

// Asks the user for log files: full paths in the order chosen, or nullopt
// when the dialog was cancelled. Replaceable, so tests need no dialog.
using FileChooser = std::function<std::optional<QStringList>(QWidget* parent)>;

// Qt's multi-select open dialog with the filters "Log Files (*.kss)",
// "Text Files (*.txt)" and "All Files (*.*)".
FileChooser DialogFileChooser();

// Asks the user for a folder; nullopt when cancelled. Replaceable for tests.
using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;
FolderChooser DialogFolderChooser();

// Every log (*.kss, in any case) under a folder and its sub-folders, as the
// file system spells their paths, in the order of their names (paths
// compared byte by byte); a log reached twice through a link once. Links to
// folders are not followed. Folders that cannot be read go to
// `unreadableFolders`, "<path> could not be read: <reason>" each.
std::vector<std::string> LogsUnder(const std::string& folder,
                                   std::vector<std::string>* unreadableFolders = nullptr);

// The chosen names are refused when the folder and the names, one separator
// each, take more than this many characters.
inline constexpr int kMaxSelectionCharacters = 2048;
bool SelectionTooLong(const QStringList& paths);
extern const QString kTooManyFilesMessage;

}  // namespace tirvane
