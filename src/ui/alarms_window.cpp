/*
 * Shows the model's alarm book as a table and lets the user acknowledge alarms. The window keeps
 * no alarms of its own: refresh rebuilds heading, rows and buttons from the book, once at
 * construction and again on each changed signal. The acknowledge buttons only call the book, and
 * the table follows through that signal. Row i is alarm i of the book; the double click and
 * acknowledgeSelected both depend on that order.
 */
#include "ui/alarms_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>
#include <set>

#include "core/run_model.h"
#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "ui/window_style.h"

namespace tirvane {

AlarmsWindow::AlarmsWindow(RunModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("AlarmsWindow"));
  setWindowTitle(QStringLiteral("Alarms"));
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("AlarmsHeading"));
  heading_->setWordWrap(true);
  layout->addWidget(heading_);
  table_ = style::ListTable(this, QStringLiteral("AlarmsTable"),
                            {QStringLiteral("Time"), QStringLiteral("Channel"), QStringLiteral("Value"),
                             QStringLiteral("Level"), QStringLiteral("Limit"), QStringLiteral("Stations"),
                             QStringLiteral("Acknowledged")});
  layout->addWidget(table_);
  auto* buttons = new QDialogButtonBox(this);
  acknowledge_ = buttons->addButton(QStringLiteral("&Acknowledge"), QDialogButtonBox::ActionRole);
  acknowledge_->setObjectName(QStringLiteral("AcknowledgeAlarms"));
  acknowledgeAll_ = buttons->addButton(QStringLiteral("Acknowledge A&ll"), QDialogButtonBox::ActionRole);
  acknowledgeAll_->setObjectName(QStringLiteral("AcknowledgeAllAlarms"));
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  connect(acknowledge_, &QPushButton::clicked, this, &AlarmsWindow::acknowledgeSelected);
  connect(acknowledgeAll_, &QPushButton::clicked, this, [this] { model_.alarmBook().acknowledge(); });
  // Close has the reject role, so it arrives here as rejected. The dialog is only hidden and goes
  // on following the book while out of sight.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  connect(table_, &QTableWidget::itemSelectionChanged, this,
          [this] { acknowledge_->setEnabled(!table_->selectionModel()->selectedRows().isEmpty()); });
  // A double click shows the alarm's record where the run holds it.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    const auto& alarms = model_.alarmBook().alarms();
    if (row < 0 || static_cast<std::size_t>(row) >= alarms.size()) return;
    const auto& alarm = alarms[static_cast<std::size_t>(row)].alarm;
    const TelemetryStore& store = model_.session().store();
    // Records are numbered from 1. Both the time text and the milliseconds must agree, and the
    // first such record is shown; with none the double click does nothing.
    for (int n = 1; n <= store.recordCount(); ++n)
      if (store.record(n).timestamp == alarm.time && store.record(n).timeMs == alarm.timeMs) {
        model_.showRecord(n);
        return;
      }
  });
  connect(&model_.alarmBook(), &AlarmBook::changed, this, &AlarmsWindow::refresh);
  // This uses the heading, the table and both buttons, so it must come after they are made.
  refresh();
  resize(840, 420);
}

void AlarmsWindow::refresh() {
  const auto& alarms = model_.alarmBook().alarms();
  const char mark = model_.decimalMark();
  std::size_t open = 0;
  for (const auto& a : alarms) open += a.acknowledged ? 0 : 1;
  // Limits are asked about before the alarms, so that an empty list without limits never reads as
  // every value being within them. The file name is put in last, so a percent sign in it is not
  // taken for a place marker. Three alarms with one acknowledged read "3 alarms, 2 not
  // acknowledged".
  heading_->setText(!model_.alarmBook().limits() && !model_.alarmBook().problem().isEmpty()
                        ? QStringLiteral("No limits: ") + model_.alarmBook().problem() +
                              QStringLiteral(". File > Limits... loads others.")
                    : !model_.alarmBook().limits() ? QStringLiteral("No limits: File > Limits... loads them.")
                    : alarms.empty()   ? QStringLiteral("No alarm: every value within its limits (%1).").arg(model_.alarmBook().file())
                                       : QStringLiteral("%1 alarm%2, %3 not acknowledged (%4)")
                                           .arg(alarms.size())
                                           .arg(alarms.size() == 1 ? "" : "s")
                                           .arg(open)
                                           .arg(model_.alarmBook().file()));
  table_->setRowCount(static_cast<int>(alarms.size()));
  for (std::size_t i = 0; i < alarms.size(); ++i) {
    const Alarm& a = alarms[i].alarm;
    const QString cells[] = {ToQString(a.time),
                             ToQString(std::string(ChannelName(a.channel))),
                             ToQString(FormatFixed(a.value, 2, mark)),
                             ToQString(std::string(LevelName(a.level))),
                             ToQString(std::string(a.bound)) + QLatin1Char(' ') + ToQString(BoundText(a.limit, mark)),
                             ToQString(a.stations),
                             alarms[i].acknowledged ? QStringLiteral("yes") : QString()};
    for (int c = 0; c < 7; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Not yet acknowledged: in the panel's colours of its level, bold.
      if (!alarms[i].acknowledged) {
        item->setBackground(a.level == LimitLevel::Critical ? style::kCriticalBox : style::kWarningBox);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
      }
      // The table owns the item and deletes the one it replaces, so the colour and bold of an
      // alarm since acknowledged go with it.
      table_->setItem(static_cast<int>(i), c, item);
    }
  }
  // On the first fill no selection signal has come yet, so the button gets its state here.
  acknowledge_->setEnabled(!table_->selectionModel()->selectedRows().isEmpty());
  acknowledgeAll_->setEnabled(open > 0);
}

void AlarmsWindow::acknowledgeSelected() {
  std::vector<int> rows;
  // A row counts only when it is selected across all its columns. The numbers are gathered before
  // the book is called, since its changed signal refills the table.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (!rows.empty()) model_.alarmBook().acknowledge(rows);
}

}  // namespace tirvane
