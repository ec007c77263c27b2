#include "csv_export.h"

#include "value_text.h"

namespace tirvane {

std::string OutputPathFor(std::string_view inputPath, std::string_view suffix) {
#ifdef _WIN32
  constexpr std::string_view kSeparators = "/\\";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  const auto slash = inputPath.find_last_of(kSeparators);
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = inputPath.find('.', nameStart);
  std::string out(inputPath.substr(0, dot));
  out += suffix;
  return out;
}

std::string CsvText(const TelemetryStore& store, char decimalMark) {
  std::string text;
  for (const auto& channel : ChannelTable) {
    text += channel.name;
    text += ';';
  }
  text += "\r\n";
  for (int r = 1; r <= store.RecordCount(); ++r) {
    for (double v : store.record(r).Values) {
      text += FormatFixed(v, 2, decimalMark);
      text += ';';
    }
    text += "\r\n";
  }
  return text;
}

std::string MagText(const TelemetryStore& store, char decimalMark) {
  std::string text(kMagHeader);
  text += "\r\n";
  for (int r = 1; r <= store.RecordCount(); ++r) {
    const auto& record = store.record(r);
    const auto& v = record.Values;
    AppendTextField(record.Timestamp, text);
    for (const ChannelIndex i : {channel::kMagX, channel::kMagY, channel::kMagZ,
                                 channel::kFieldStrength}) {
      text += ';';
      text += FormatGeneral(v[static_cast<std::size_t>(i)] / 1000, decimalMark);
    }
    text += ';';
    text += FormatGeneral(v[channel::kHeading], decimalMark);
    text += "\r\n";
  }
  return text;
}

std::string RangeCsvText(const TelemetryStore& store, const std::vector<ChannelIndex>& channels,
                         const std::vector<int>& records, char decimalMark) {
  std::string text = "timestamp;";
  for (const ChannelIndex c : channels) {
    text += ChannelTable[static_cast<std::size_t>(c)].name;
    text += ';';
  }
  text += "\r\n";
  for (const int n : records) {
    const TelemetryRecord& record = store.record(n);
    AppendTextField(record.Timestamp, text);
    text += ';';
    for (const ChannelIndex c : channels) {
      text += FormatFixed(record.Values[static_cast<std::size_t>(c)], 2, decimalMark);
      text += ';';
    }
    text += "\r\n";
  }
  return text;
}

void AppendTextField(std::string_view field, std::string& out) {
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
    out += '\'';
  out += field;
}

WriteOutcome WriteWholeFile(const std::string& path, std::string_view bytes,
                            const InputFiles* inputs) {
  AtomicFileWriter writer(path, inputs);
  writer.write(bytes);
  return writer.commit();
}

WriteOutcome WriteCSVFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs) {
  return WriteWholeFile(path, CsvText(store, decimalMark), inputs);
}

WriteOutcome WriteMagFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs) {
  return WriteWholeFile(path, MagText(store, decimalMark), inputs);
}

}  // namespace tirvane
