// Stepping through the records: the scroll bar HScroll1 picks the record,
// the counter Text2 says which of how many, and the value panel shows it.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QScrollBar>

#include "decoder_session.h"
#include "value_panel.h"

namespace tirvane {

class RecordView : public QObject {
  Q_OBJECT
 public:
  RecordView(ValuePanel& panel, QScrollBar& scrollBar, QLineEdit& counter,
             const DecoderSession& session, char decimalMark, QObject* parent = nullptr);

  // The scroll bar's range follows the record count; its value stays within
  // it. With no records the range is 1..1.
  void updateRange();
  // Counter and record for the scroll bar's value.
  void HScroll1_Change();
  // Shows record n (1..RecordCount); with no record there, empty boxes.
  void ShowRecord(int n);

 private:
  ValuePanel& panel_;
  QScrollBar& scrollBar_;
  QLineEdit& counter_;
  const DecoderSession& session_;
  char decimalMark_;
};

}  // namespace tirvane
