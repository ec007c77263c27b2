#include "ui/record_view.h"

#include "core/text_codec.h"
#include "decoder/value_text.h"

namespace tirvane {

RecordView::RecordView(ValuePanel& panel, QScrollBar& scrollBar, QLineEdit& counter,
                       RunModel& model, QObject* parent)
    : QObject(parent), panel_(panel), scrollBar_(scrollBar), counter_(counter), model_(model) {
  // Dragging the thumb shows the record once it is let go.
  scrollBar_.setTracking(false);
  connect(&scrollBar_, &QScrollBar::valueChanged, &model_, &RunModel::showRecord);
  connect(&model_, &RunModel::shownRecordChanged, this, &RecordView::showModelRecord);
}

void RecordView::updateRange() {
  const QSignalBlocker quiet(scrollBar_);
  scrollBar_.setRange(1, std::max(1, model_.recordCount()));
}

void RecordView::showModelRecord() {
  {
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_.setValue(model_.shownRecord());
  }
  counter_.setText(
      QString::fromStdString(RecordCounterText(model_.shownRecord(), model_.recordCount())));
  showOnPanel(model_.shownRecord());
}

void RecordView::showOnPanel(int n) {
  if (n < 1 || n > model_.recordCount()) {
    panel_.clearValues(0, kChannelCount - 1);
    panel_.setTimestamp({});
    return;
  }
  const TelemetryRecord& record = model_.session().store().record(n);
  const auto texts = ShownValueTexts(record, model_.decimalMark());
  std::array<QString, kChannelCount> shown;
  for (std::size_t i = 0; i < texts.size(); ++i) shown[i] = ToQString(texts[i]);
  panel_.setValueTexts(shown);
  panel_.setTimestamp(ToQString(record.timestamp));
}

}  // namespace tirvane
