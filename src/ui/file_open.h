// File > Open: choosing logs. Decoding them is the run model's work.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoder/log_folder.h"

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

// The chosen names are refused when the folder and the names, one separator
// each, take more than this many characters.
inline constexpr int kMaxSelectionCharacters = 2048;
bool SelectionTooLong(const QStringList& paths);
extern const QString kTooManyFilesMessage;

}  // namespace tirvane
