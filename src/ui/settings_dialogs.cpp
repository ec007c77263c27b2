/*
 * Builds the settings dialogs on a shared base that decides whether OK may close them. OK runs
 * accept, which calls the derived dialog's check: an empty answer closes the dialog, other text is
 * shown in it and keeps it open. A derived constructor builds its content first and ends with
 * finish, which lays out the dialog. The checks read the fields through the same getters as the
 * caller, so both see the same trimmed text.
 */
#include "ui/settings_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "orbit/observer.h"

namespace tirvane {

namespace {

// The fault's red: 5.9:1 against the dialog's grey.
const QColor kFaultText(180, 0, 0);

}  // namespace

CheckedDialog::CheckedDialog(QWidget* parent) : QDialog(parent), fault_(new QLabel(this)) {
  fault_->setObjectName(QStringLiteral("Fault"));
  fault_->setWordWrap(true);
  QPalette palette = fault_->palette();
  palette.setColor(QPalette::WindowText, kFaultText);
  fault_->setPalette(palette);
  fault_->hide();
}

// To be called once, as a widget holds one layout. The fault's line takes its place here, between
// the content and the buttons.
void CheckedDialog::finish(QWidget* content) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content);
  layout->addWidget(fault_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CheckedDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CheckedDialog::reject);
  layout->addWidget(buttons);
}

// The label is set on success too, so a fault from an earlier try is gone once the input passes.
void CheckedDialog::accept() {
  const QString fault = check();
  fault_->setText(fault);
  fault_->setVisible(!fault.isEmpty());
  if (fault.isEmpty()) QDialog::accept();
}

// Goes by visibility, and a child counts as visible only while its dialog is shown: once the
// dialog is closed this is empty.
QString CheckedDialog::fault() const { return fault_->isVisible() ? fault_->text() : QString(); }

PlaceDialog::PlaceDialog(QWidget* parent, const QString& now) : CheckedDialog(parent), edit_(new QLineEdit(now)) {
  setWindowTitle(QStringLiteral("Station Location"));
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Where the station is: LAT,LON[,ALT_M] in degrees (north and east\n"
                                              "positive) and metres, or a Maidenhead locator (JO62qm):")));
  edit_->setObjectName(QStringLiteral("Place"));
  layout->addWidget(edit_);
  finish(content);
}

QString PlaceDialog::place() const { return edit_->text().trimmed(); }

QString PlaceDialog::check() const {
  // Empty is valid and means no location, so it must not reach the parser.
  if (place().isEmpty()) return {};
  const LocationRead read = ReadLocation(place().toStdString());
  return read.location ? QString() : QString::fromStdString(read.error);
}

SidsDialog::SidsDialog(QWidget* parent, const QStringList& urls, std::optional<int> norad, const QString& station,
                       bool placeKnown)
    : CheckedDialog(parent),
      urls_(new QPlainTextEdit(urls.join(QLatin1Char('\n')))),
      norad_(new QLineEdit(norad ? QString::number(*norad) : QString())),
      placeKnown_(placeKnown) {
  setWindowTitle(QStringLiteral("SiDS Servers"));
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(
      QStringLiteral("Live sessions send every frame of the satellite they hear to these servers,\n"
                     "a URL a line (https://db.satnogs.org/api/telemetry/, a team's server), as %1:")
          .arg(station)));
  urls_->setObjectName(QStringLiteral("Servers"));
  urls_->setTabChangesFocus(true);
  layout->addWidget(urls_);
  auto* form = new QFormLayout;
  norad_->setObjectName(QStringLiteral("Norad"));
  norad_->setPlaceholderText(QStringLiteral("NORAD catalog number, 1 to 339999"));
  form->addRow(QStringLiteral("The satellite's catalog number:"), norad_);
  layout->addLayout(form);
  finish(content);
}

// Trims the lines and drops blank ones, keeping order and duplicates.
QStringList SidsDialog::urls() const {
  QStringList list;
  for (const QString& line : urls_->toPlainText().split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) list << line.trimmed();
  return list;
}

// nullopt covers an empty field, text that is no number and a number out of range such as 340000;
// check tells these cases apart by the raw text.
std::optional<int> SidsDialog::norad() const {
  bool ok = false;
  const int n = norad_->text().trimmed().toInt(&ok);
  if (!ok || n < 1 || n > 339999) return std::nullopt;
  return n;
}

QString SidsDialog::check() const {
  const QStringList list = urls();
  for (const QString& url : list)
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
      return QStringLiteral("\"%1\" is no http:// or https:// URL").arg(url);
  // Comes after the URL test and before the rest: with no servers listed, the number and the place
  // do not matter and OK is accepted.
  if (list.isEmpty()) return {};  // sending nothing needs nothing more
  // Something was typed but is no usable number, so it is quoted back; a blank field gets the
  // request below instead.
  if (!norad() && !norad_->text().trimmed().isEmpty())
    return QStringLiteral("\"%1\" is no catalog number (1 to 339999)").arg(norad_->text().trimmed());
  if (!norad()) return QStringLiteral("Reports name the satellite: give its catalog number");
  // Fixed when the dialog was made, so the place has to be set before opening it again.
  if (!placeKnown_) return QStringLiteral("Reports name where the station is: set it with File > Station Location... first");
  return {};
}

}  // namespace tirvane
