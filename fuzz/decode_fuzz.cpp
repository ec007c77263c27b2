// libFuzzer target: arbitrary bytes as a log, through the whole decoder and
// the pane and export texts. Nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/decoder_session.h"
#include "decoder/value_text.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"

namespace {

class CheckingPanes : public tirvane::PaneSink {
 public:
  void appendLine(tirvane::Pane, std::string_view line) override { bytes_ += line.size(); }
  void showTimestamp(std::string_view text) override { bytes_ += text.size(); }

 private:
  std::size_t bytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CheckingPanes panes;
  static tirvane::DecoderSession session(&panes);
  session.beginRun();
  // Cut into two "files" at the first byte's value, so per-file state is
  // exercised too.
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  const std::span<const std::uint8_t> log(data, size);
  session.decodeLogBytes(log.first(cut));
  session.decodeLogBytes(log.subspan(cut));
  const auto& store = session.store();
  (void)tirvane::CsvText(store, ',');
  (void)tirvane::MagText(store, '.');
  if (store.recordCount() > 0)
    (void)tirvane::TlmReportText(tirvane::RecordValueTexts(store.record(1), '.'));
  return 0;
}
