/*
 * Builds the whole Info dialog in its constructor: the main labels are created first, then placed
 * in a three-column grid whose last column holds the icon. Address makes the underlined blue
 * labels, and the archive and station rows appear only when an archive path is given. The widgets
 * are children of the dialog or of the version frame, so Qt deletes them along with it and no
 * member has to keep them.
 */
#include "app/info_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/program_icon.h"
#include "ui/window_style.h"

namespace tirvane {
namespace {

// Addresses look like links but are only there to be read.
QLabel* Address(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = style::BaseFont();
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  // WindowText is the role a QLabel draws its text with; changing a copy of the label's palette
  // leaves its other colours alone.
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

InfoWindow::InfoWindow(QWidget* parent, const QString& archive, const QString& station) : QDialog(parent) {
  setObjectName(QStringLiteral("Info"));
  setWindowTitle(QStringLiteral("Info"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);
  setFont(style::BaseFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(224, 224, 224));
  setPalette(palette);
  setAutoFillBackground(true);

  auto* title = new QLabel(QStringLiteral("Tirvane-2 Telemetry Decoder"), this);
  title->setObjectName(QStringLiteral("Label1"));
  title->setFont(style::BoldFont(14));
  auto* maker = new QLabel(
      QStringLiteral("\u00A9 tirvane-decoder authors, free software under the GPL 3 or later"), this);
  auto* callsign = new QLabel(QStringLiteral("Halvek"), this);
  callsign->setFont(style::BoldFont(9));

  auto* versionFrame = new QFrame(this);
  versionFrame->setFrameShape(QFrame::Box);
  // Parented to the frame, not the dialog, because the frame's own layout places it inside the
  // box.
  auto* version = new QLabel(kVersionText, versionFrame);
  version->setObjectName(QStringLiteral("Label2"));
  version->setAlignment(Qt::AlignCenter);
  auto* frameLayout = new QVBoxLayout(versionFrame);
  frameLayout->addWidget(version);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Picture1"));
  icon->setPixmap(QPixmap::fromImage(ProgramIconImage()));
  icon->setFrameShape(QFrame::Box);
  icon->setFixedSize(70, 70);
  icon->setAlignment(Qt::AlignCenter);

  auto* grid = new QGridLayout(this);
  grid->addWidget(title, 0, 0, 1, 3);
  grid->addWidget(maker, 1, 0, 1, 2);
  grid->addWidget(callsign, 2, 0, 1, 2);
  grid->addWidget(versionFrame, 3, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Homepage:"), this), 4, 0);
  grid->addWidget(Address(QStringLiteral("https://tirvane-decoder.example.org"), this), 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("e-mail:"), this), 5, 0);
  grid->addWidget(Address(QStringLiteral("decoder@tirvane.example.org"), this), 5, 1);
  // An empty path drops both rows, even if a station was passed; a path without a station still
  // shows the second row, with a blank name.
  if (!archive.isEmpty()) {
    grid->addWidget(new QLabel(QStringLiteral("Archive:"), this), 6, 0);
    auto* path = new QLabel(archive, this);
    path->setObjectName(QStringLiteral("ArchivePath"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(path, 6, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Station:"), this), 7, 0);
    auto* name = new QLabel(station, this);
    name->setObjectName(QStringLiteral("StationName"));
    grid->addWidget(name, 7, 1, 1, 2);
  }
  // Covers rows 1 to 3 of column 2, which the maker, callsign and version rows leave free by
  // spanning only columns 0 and 1.
  grid->addWidget(icon, 1, 2, 3, 1, Qt::AlignRight | Qt::AlignTop);
  // The window takes the layout's size hint, so a longer archive path makes it wider.
  grid->setSizeConstraint(QLayout::SetFixedSize);  // the user cannot resize it
}

}  // namespace tirvane
