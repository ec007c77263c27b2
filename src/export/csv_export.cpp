/*
 * Turns the records of a telemetry store into semicolon-separated text and writes it to disk.
 * CsvPieces and MagPieces give ForEachPiece a header and a line formatter; it walks the records
 * and hands the sink blocks of whole lines. The sink sets the destination: Collected joins the
 * blocks into one string, while the file writers pass them to an AtomicFileWriter, whose commit()
 * must follow the last block.
 */
#include "export/csv_export.h"

#include <functional>
#include <utility>

#include "decoder/value_text.h"

namespace tirvane {

std::string OutputPathFor(std::string_view inputPath, std::string_view suffix) {
#ifdef _WIN32
  constexpr std::string_view kSeparators = "/\\";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  const auto slash = inputPath.find_last_of(kSeparators);
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // The search starts after the last separator: in "logs.d/pass.2014.kss" the slash is at 6, the
  // name starts at 7 and the dot found is at 11, which leaves "logs.d/pass". Without a dot, find
  // gives npos and substr keeps the whole path.
  const auto dot = inputPath.find('.', nameStart);
  std::string out(inputPath.substr(0, dot));
  out += suffix;
  return out;
}

namespace {

// Hands the text on in pieces of about kPieceBytes: a long export goes to
// its file through one small buffer rather than a copy of the whole file.
constexpr std::size_t kPieceBytes = 64 * 1024;

template <typename Line>
void ForEachPiece(const TelemetryStore& store, std::string header, Line&& appendLine,
                  const TextPieceSink& sink) {
  std::string text = std::move(header);
  // The size is tested after a line is added, so the text can pass kPieceBytes by up to one line;
  // the extra 4096 bytes are room for that.
  text.reserve(kPieceBytes + 4096);
  for (int r = 1; r <= store.recordCount(); ++r) {
    appendLine(store.record(r), text);
    if (text.size() >= kPieceBytes) {
      // The view points into this buffer, which is cleared right after, so a sink must use or copy
      // the bytes before it returns.
      sink(text);
      text.clear();
    }
  }
  if (!text.empty()) sink(text);
}

std::string Collected(const std::function<void(const TextPieceSink&)>& pieces) {
  std::string all;
  pieces([&all](std::string_view piece) { all += piece; });
  return all;
}

}  // namespace

void CsvPieces(const TelemetryStore& store, char decimalMark, const TextPieceSink& sink) {
  std::string header;
  for (const auto& channel : ChannelTable) {
    header += channel.name;
    header += ';';
  }
  header += "\r\n";
  ForEachPiece(
      store, std::move(header),
      [decimalMark](const TelemetryRecord& record, std::string& text) {
        for (double v : record.values) {
          // NaN alone is unequal to itself. Its separator is still written, so later columns stay
          // under their headings.
          if (v == v) AppendFixed(v, 2, decimalMark, text);  // no value: an empty field
          text += ';';
        }
        text += "\r\n";
      },
      sink);
}

void MagPieces(const TelemetryStore& store, char decimalMark, const TextPieceSink& sink) {
  ForEachPiece(
      store, std::string(kMagHeader) + "\r\n",
      [decimalMark](const TelemetryRecord& record, std::string& text) {
        const auto& v = record.values;
        AppendTextField(record.timestamp, text);
        for (const ChannelIndex i : {channel::kMagX, channel::kMagY, channel::kMagZ,
                                     channel::kFieldStrength}) {
          // The separator goes before the value, so these lines end without one, as kMagHeader
          // does.
          text += ';';
          text += FormatGeneral(v[static_cast<std::size_t>(i)] / 1000, decimalMark);
        }
        text += ';';
        text += FormatGeneral(v[channel::kHeading], decimalMark);
        text += "\r\n";
      },
      sink);
}

std::string CsvText(const TelemetryStore& store, char decimalMark) {
  return Collected([&](const TextPieceSink& sink) { CsvPieces(store, decimalMark, sink); });
}

std::string MagText(const TelemetryStore& store, char decimalMark) {
  return Collected([&](const TextPieceSink& sink) { MagPieces(store, decimalMark, sink); });
}

std::string RangeCsvText(const TelemetryStore& store, const std::vector<ChannelIndex>& channels,
                         const std::vector<int>& records, char decimalMark) {
  std::string text = "timestamp;";
  for (const ChannelIndex c : channels) {
    text += ChannelTable[static_cast<std::size_t>(c)].name;
    text += ';';
  }
  text += "\r\n";
  // Lines follow the order given, and a repeated record number gives a repeated line.
  for (const int n : records) {
    const TelemetryRecord& record = store.record(n);
    AppendTextField(record.timestamp, text);
    text += ';';
    for (const ChannelIndex c : channels) {
      if (HasValue(record, c)) text += FormatFixed(record.values[static_cast<std::size_t>(c)], 2, decimalMark);
      text += ';';
    }
    text += "\r\n";
  }
  return text;
}

void AppendTextField(std::string_view field, std::string& out) {
  // The empty test comes first because field[0] needs a character. "-5" becomes "'-5", while "5-"
  // is kept.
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

WriteOutcome WriteCsvFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs) {
  AtomicFileWriter writer(path, inputs);
  // After a failed write the later ones do nothing, and commit() reports the first reason.
  CsvPieces(store, decimalMark, [&writer](std::string_view piece) { writer.write(piece); });
  return writer.commit();
}

WriteOutcome WriteMagFile(const std::string& path, const TelemetryStore& store, char decimalMark,
                          const InputFiles* inputs) {
  AtomicFileWriter writer(path, inputs);
  MagPieces(store, decimalMark, [&writer](std::string_view piece) { writer.write(piece); });
  return writer.commit();
}

}  // namespace tirvane
