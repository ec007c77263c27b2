#include "app/chart_command.h"

#include <QFileInfo>

#include "app/headless_export.h"
#include "core/text_codec.h"
#include "decoder/decoder_session.h"
#include "decoder/value_text.h"
#include "ui/chart_export.h"

namespace tirvane {

int RunChartCommand(const CommandLine& cl, char decimalMark, std::ostream& out, std::ostream& err) {
  DecoderSession session;
  session.beginRun();
  InputFiles inputs;
  int unread = 0;
  for (const auto& file : cl.files) {
    inputs.add(file);
    if (const FileOutcome outcome = session.decodeLogFile(file); !outcome.ok()) {
      err << "tirvane-decoder: " << file << ": " << outcome.reason << '\n';
      ++unread;
    }
  }
  if (unread > 0) {
    err << "tirvane-decoder: nothing was written\n";
    return kExitFailure;
  }

  ChannelChart chart(decimalMark);
  chart.resize(1200, 600);
  chart.setExtraChannels({cl.channels.begin() + 1, cl.channels.end()});
  chart.setTimeAxis(cl.timeAxis);
  chart.DrawChannelChart(session.store(), cl.channels.front(), cl.channels.size() == 1);
  if (cl.range) {
    const auto [from, to] = *cl.range;
    if (cl.timeAxis) {
      chart.xAxis->setRange(from, to);
    } else {
      // The records received between FROM and TO.
      int first = 0, last = 0;
      for (int n = 1; n <= session.recordCount(); ++n)
        if (const auto t = TimeTextSeconds(session.store().record(n).timestamp); t && *t >= from && *t <= to) {
          if (!first) first = n;
          last = n;
        }
      if (first) chart.xAxis->setRange(first - 0.5, last + 0.5);
    }
  }

  QStringList names;
  for (const int c : cl.channels)
    names << ToQString(ChannelTable[static_cast<std::size_t>(c)].name).trimmed();
  const QString title = names.join(QStringLiteral(", ")) + QStringLiteral(" \u2014 ") +
                        QFileInfo(QFile::decodeName(cl.files.back().c_str())).fileName();
  const WriteOutcome outcome = SaveChart(chart, cl.chartPath, title, &inputs);
  if (!outcome.ok) {
    err << "tirvane-decoder: " << outcome.message() << '\n';
    return kExitFailure;
  }
  out << outcome.message() << '\n';
  if (const auto lost = session.framesNotStored()) {
    err << "tirvane-decoder: " << lost << " telemetry frames were not stored: the decoder holds at most "
        << TelemetryStore::kCapacity << " records\n";
    return kExitStoreFull;
  }
  return 0;
}

}  // namespace tirvane
