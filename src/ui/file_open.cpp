#include "ui/file_open.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "core/settings.h"

namespace tirvane {
namespace {

// The names typed into the file name box: one name, or several each in
// double quotes, as the dialog itself writes a selection of several.
QStringList TypedNames(const QString& text) {
  QStringList names;
  if (!text.contains(QLatin1Char('"'))) {
    if (!text.trimmed().isEmpty()) names << text.trimmed();
    return names;
  }
  const QStringList parts = text.split(QLatin1Char('"'));
  for (qsizetype i = 1; i < parts.size(); i += 2)
    if (!parts[i].isEmpty()) names << parts[i];
  return names;
}

// Qt's open dialog refuses a typed name that does not exist; a log that
// cannot be read is named in the status line instead, so such names are
// passed on as typed.
class OpenDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QStringList chosen() const { return chosen_.isEmpty() ? selectedFiles() : chosen_; }

  void accept() override {
    chosen_.clear();
    if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      const QStringList typed = TypedNames(edit->text());
      bool missing = false;
      for (const QString& name : typed) {
        const QString path = QDir(directory()).absoluteFilePath(name);
        missing = missing || !QFileInfo::exists(path);
        chosen_ << path;
      }
      if (missing) {
        QDialog::accept();
        return;
      }
      chosen_.clear();
    }
    QFileDialog::accept();
  }

 private:
  QStringList chosen_;
};

}  // namespace

const QString kTooManyFilesMessage = QStringLiteral("Es wurden zu viele Dateien ausgewählt!");

FileChooser DialogFileChooser() {
  return [](QWidget* parent) -> std::optional<QStringList> {
    // The dialog opens where it was left last time.
    Settings settings;
    OpenDialog dialog(parent, QString(), settings.openFolder(),
                      QStringLiteral("Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList paths = dialog.chosen();
    if (paths.isEmpty()) return std::nullopt;
    settings.setOpenFolder(dialog.directory().absolutePath());
    return paths;
  };
}

FolderChooser DialogFolderChooser() {
  return [](QWidget* parent) -> std::optional<QString> {
    Settings settings;
    const QString folder =
        QFileDialog::getExistingDirectory(parent, QString(), settings.openFolder());
    if (folder.isEmpty()) return std::nullopt;
    settings.setOpenFolder(folder);
    return folder;
  };
}

bool SelectionTooLong(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  qsizetype length = QFileInfo(paths.front()).absolutePath().size();
  for (const QString& path : paths) length += 1 + QFileInfo(path).fileName().size();
  return length > kMaxSelectionCharacters;
}

}  // namespace tirvane
