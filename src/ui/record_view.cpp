#include "record_view.h"

#include "text_codec.h"
#include "value_text.h"

namespace tirvane {

RecordView::RecordView(ValuePanel& panel, QScrollBar& scrollBar, QLineEdit& counter,
                       const DecoderSession& session, char decimalMark, QObject* parent)
    : QObject(parent),
      panel_(panel),
      scrollBar_(scrollBar),
      counter_(counter),
      session_(session),
      decimalMark_(decimalMark) {
  // Dragging the thumb shows the record once it is let go.
  scrollBar_.setTracking(false);
  connect(&scrollBar_, &QScrollBar::valueChanged, this, &RecordView::HScroll1_Change);
}

void RecordView::updateRange() {
  const QSignalBlocker quiet(scrollBar_);
  scrollBar_.setRange(1, std::max(1, session_.RecordCount()));
}

void RecordView::HScroll1_Change() {
  counter_.setText(
      QString::fromStdString(RecordCounterText(scrollBar_.value(), session_.RecordCount())));
  ShowRecord(scrollBar_.value());
}

void RecordView::ShowRecord(int n) {
  if (n < 1 || n > session_.RecordCount()) {
    panel_.clearValues(0, kChannelCount - 1);
    panel_.setTimestamp({});
    return;
  }
  const TelemetryRecord& record = session_.store().record(n);
  const auto texts = RecordValueTexts(record, decimalMark_);
  std::array<QString, kChannelCount> shown;
  for (std::size_t i = 0; i < texts.size(); ++i) shown[i] = ToQString(texts[i]);
  panel_.setValueTexts(shown);
  panel_.setTimestamp(ToQString(record.Timestamp));
}

}  // namespace tirvane
