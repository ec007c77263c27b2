#include "file_open.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tirvane {
const QString kTooManyFilesMessage = QStringLiteral("Es wurden zu viele Dateien ausgewählt!");

FileChooser DialogFileChooser() {
  return [](QWidget* parent) -> std::optional<QStringList> {
    const QStringList paths = QFileDialog::getOpenFileNames(
        parent, QString(), QString(),
        QStringLiteral("Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)"));
    if (paths.isEmpty()) return std::nullopt;
    return paths;
  };
}

bool SelectionTooLong(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  qsizetype length = QFileInfo(paths.front()).absolutePath().size();
  for (const QString& path : paths) length += 1 + QFileInfo(path).fileName().size();
  return length > kMaxSelectionCharacters;
}

}  // namespace tirvane
