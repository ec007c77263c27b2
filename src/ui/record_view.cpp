/*
 * Keeps the scroll bar, the counter and the value panel on the run model's shown record. A move of
 * the scroll bar goes to the model, whose shownRecordChanged comes back to showModelRecord, and
 * that sets the three widgets with the scroll bar's signals blocked. A change of the alarm limits
 * takes the same path. The panel's texts, marks and tooltips are set anew at each showing, so
 * nothing stays from the record before.
 */
#include "ui/record_view.h"

#include "core/text_codec.h"
#include "decoder/value_text.h"
#include "orbit/satellite.h"

namespace tirvane {

RecordView::RecordView(ValuePanel& panel, QScrollBar& scrollBar, QLineEdit& counter,
                       RunModel& model, QObject* parent)
    : QObject(parent), panel_(panel), scrollBar_(scrollBar), counter_(counter), model_(model) {
  // Dragging the thumb shows the record once it is let go.
  scrollBar_.setTracking(false);
  connect(&scrollBar_, &QScrollBar::valueChanged, &model_, &RunModel::showRecord);
  connect(&model_, &RunModel::shownRecordChanged, this, &RecordView::showModelRecord);
  connect(&model_.alarmBook(), &AlarmBook::limitsChanged, this, &RecordView::showModelRecord);
}

// Call this before showModelRecord when the count has grown: a scroll bar clamps setValue to its
// range, so a new record's number would otherwise stop at the old end.
void RecordView::updateRange() {
  // A smaller range can move the value, and the signal for that would ask the model for another
  // record.
  const QSignalBlocker quiet(scrollBar_);
  scrollBar_.setRange(1, std::max(1, model_.session().recordCount()));
}

void RecordView::showModelRecord() {
  {
    // Without the block the scroll bar would send the model the number it has just announced.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_.setValue(model_.shownRecord());
  }
  counter_.setText(
      QString::fromStdString(RecordCounterText(model_.shownRecord(), model_.session().recordCount())));
  showOnPanel(model_.shownRecord());
}

// Each value against the limits in force for the record's mode: the
// level on the panel and, in the tooltip, the bound it crossed.
void RecordView::markLimits(const TelemetryRecord* record) {
  const Limits* limits = model_.alarmBook().limits();
  for (ChannelIndex c = 0; c < kChannelCount; ++c) {
    const ChannelLimit* limit =
        limits && record && HasValue(*record, c) ? limits->inForce(c, record->values[channel::kMode]) : nullptr;
    // A channel without a limit or a value keeps the default verdict. The tooltip below reads
    // limit->line, so only a verdict judged against a limit may reach it.
    const Verdict verdict = limit ? JudgeValue(*limit, record->values[static_cast<std::size_t>(c)]) : Verdict{};
    QString tip;
    if (verdict.level != LimitLevel::InLimits)
      tip = QStringLiteral("%1: %2 %3 %4 (%5, line %6)")
                .arg(ToQString(std::string(LevelName(verdict.level))),
                     verdict.bound.ends_with("low") ? QStringLiteral("below") : QStringLiteral("above"),
                     ToQString(std::string(verdict.bound)),
                     ToQString(BoundText(verdict.limit, model_.decimalMark())), model_.alarmBook().file())
                .arg(limit->line);
    // Called for channels within limits too, with an empty tooltip, which takes away the mark of
    // the record before.
    panel_.markLimit(c, verdict.level, tip);
  }
}

void RecordView::showOnPanel(int n) {
  // Records count from 1, so 0 is as much out of range as a number past the end.
  if (n < 1 || n > model_.session().recordCount()) {
    markLimits(nullptr);
    for (ChannelIndex k = channel::kAzimuth; k <= channel::kIllumination; ++k) panel_.markComputed(k, {});
    panel_.clearValues(0, kChannelCount - 1);
    panel_.setTimestamp({});
    return;
  }
  const TelemetryRecord& record = model_.session().store().record(n);
  const auto texts = ShownValueTexts(record, model_.decimalMark());
  std::array<QString, kChannelCount> shown;
  for (std::size_t i = 0; i < texts.size(); ++i) shown[i] = ToQString(texts[i]);
  // Where the log gave no azimuth, elevation or illumination, computed
  // ones, marked as such.
  std::array<QString, 3> tips;
  QString whyNot;
  const auto view = model_.orbit().computedView(model_.session().store(), n, &whyNot);
  // Set before the computed values are looked at: where there is a view, its source replaces this
  // reason in the tooltip.
  if (!whyNot.isEmpty())
    for (int k = 0; k < 3; ++k)
      if (!HasValue(record, channel::kAzimuth + k)) tips[static_cast<std::size_t>(k)] = whyNot;
  if (view) {
    // The store's record stays as logged; the copy takes the computed values, so that
    // ShownValueTexts writes them just as it writes logged ones.
    TelemetryRecord computed = record;
    const double values[3] = {view->azimuthDeg, view->elevationDeg, view->illumination};
    for (int k = 0; k < 3; ++k) {
      if (HasValue(record, channel::kAzimuth + k)) continue;
      computed.values[static_cast<std::size_t>(channel::kAzimuth + k)] = values[k];
      // Bit k belongs to channel kAzimuth + k, so illumination, k = 2, sets 4. The OR leaves the
      // bits of logged values as they were.
      computed.stationGiven |= static_cast<std::uint8_t>(1u << k);
    }
    const auto computedTexts = ShownValueTexts(computed, model_.decimalMark());
    const QString from =
        QStringLiteral("Computed from the element set of %1 (%2 %3), for %4")
            .arg(QString::fromStdString(view->set->name.empty() ? std::to_string(view->set->catalogNumber)
                                                                 : view->set->name),
                 QString::fromStdString(ElementAgeText(view->ageDays)),
                 view->ageDays < 0 ? QStringLiteral("before its epoch") : QStringLiteral("old"),
                 model_.orbit().locationText());
    for (int k = 0; k < 3; ++k) {
      if (HasValue(record, channel::kAzimuth + k)) continue;
      shown[static_cast<std::size_t>(channel::kAzimuth + k)] =
          ToQString(computedTexts[static_cast<std::size_t>(channel::kAzimuth + k)]);
      tips[static_cast<std::size_t>(k)] = from;
    }
  }
  panel_.setValueTexts(shown);
  for (int k = 0; k < 3; ++k)
    panel_.markComputed(channel::kAzimuth + k, tips[static_cast<std::size_t>(k)], view.has_value());
  panel_.setTimestamp(ToQString(record.timestamp));
  // The logged record, not the copy: computed values are shown but not judged against the limits.
  markLimits(&record);
}

}  // namespace tirvane
