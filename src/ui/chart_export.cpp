/*
 * Turns one plot, several plots or a painted picture into the bytes of a PNG, SVG or PDF and
 * writes them to a path. SavePicture takes the format from the path's ending, has a callback
 * render the bytes, and passes them to WriteWholeFile once they are complete in memory. SaveChart
 * and SavePlots reach it with PlotsBytes as the renderer, which leaves a single plot to ChartBytes
 * and draws several through PaintedBytes. The plots drawn are the live widgets, so a legend fitted
 * for the picture has to be fitted back afterwards.
 */
#include "ui/chart_export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include "core/chart_series.h"
#include "core/text_codec.h"
#include "export/csv_export.h"
#include "ui/window_style.h"

namespace tirvane {

QString ChartTitle(const std::vector<ChannelIndex>& channels, const QString& logPath) {
  return ToQString(ChartChannelNames(channels)) + QStringLiteral(" \u2014 ") +
         QFileInfo(logPath).fileName();
}

QString MissionChartTitle(const std::vector<ChannelIndex>& channels) {
  return ToQString(ChartChannelNames(channels)) + QStringLiteral(" \u2014 the mission archive");
}

std::optional<ChartFormat> ChartFormatFor(const std::string& path) {
  const QString name = QString::fromLocal8Bit(path.c_str()).toLower();
  if (name.endsWith(QLatin1String(".png"))) return ChartFormat::Png;
  if (name.endsWith(QLatin1String(".svg"))) return ChartFormat::Svg;
  if (name.endsWith(QLatin1String(".pdf"))) return ChartFormat::Pdf;
  return std::nullopt;
}

// Fills each line piece by piece until the next would pass `width`. The breaks are zero-width
// lookbehinds, so a piece keeps its own comma and space.
QString ChartHeading(const QString& title, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  QStringList lines;
  QString line;
  static const QRegularExpression kBreaks(QStringLiteral("(?<=, )|(?<= )"));
  for (const QString& piece : title.split(kBreaks, Qt::SkipEmptyParts)) {
    // The empty check gives a piece wider than `width` a line of its own, with no blank line
    // before it.
    if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
      lines << line.trimmed();
      line.clear();
    }
    line += piece;
  }
  if (!line.isEmpty()) lines << line.trimmed();
  return lines.join(QLatin1Char('\n'));
}

namespace {

// An SVG or a PDF of this size (points), `paint` drawing on it.
QByteArray VectorBytes(ChartFormat format, QSize size, const QString& title,
                       const std::function<void(QCPPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (format == ChartFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(title);
    // Declared after its device and so destroyed first: that ends the painting, and the SVG is in
    // the buffer before `bytes` is returned.
    QCPPainter painter(&svg);
    paint(painter);
  } else {
    QPdfWriter pdf(&buffer);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("tirvane-decoder"));
    pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so a drawing 640 units wide fills a page
    // 640 points wide.
    pdf.setResolution(72);
    QCPPainter painter(&pdf);
    paint(painter);
  }
  return bytes;
}

}  // namespace

// The slots are called by name because a plain QCustomPlot does not declare them. On a plot
// without them the call just fails and the export goes on.
QByteArray ChartBytes(QCustomPlot& chart, ChartFormat format, const QString& title) {
  // The mouse's place is no part of a picture.
  QMetaObject::invokeMethod(&chart, "hideCursor", Qt::DirectConnection);
  // A small widget is laid out larger for the file: 500 by 300 becomes 640 by 360.
  const int width = std::max(chart.width(), 640), height = std::max(chart.height(), 360);
  // The legend's rows as the picture's width holds them.
  QMetaObject::invokeMethod(&chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, width));
  // The title stands above the chart only in the file, whole.
  chart.plotLayout()->insertRow(0);
  const QFont font = style::BoldFont(style::kCaptionPoints);
  auto* heading = new QCPTextElement(&chart, ChartHeading(title, font, width - 16), font);
  // The layout owns the heading from here on.
  chart.plotLayout()->addElement(0, 0, heading);

  QByteArray bytes;
  if (format == ChartFormat::Png) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    chart.toPixmap(width, height, 2.0).save(&buffer, "PNG");  // twice the resolution
  } else {
    bytes = VectorBytes(format, QSize(width, height), title,
                        [&](QCPPainter& painter) { chart.toPainter(&painter, width, height); });
  }
  // Removing the heading also deletes it. simplify() then drops its empty row, or each export
  // would leave another one above the chart.
  chart.plotLayout()->remove(heading);
  chart.plotLayout()->simplify();
  // A width of 0 makes the legend follow the widget's own width again.
  QMetaObject::invokeMethod(&chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, 0));
  chart.replot();
  return bytes;
}

QByteArray PaintedBytes(QSize size, ChartFormat format, const QString& title,
                        const std::function<void(QCPPainter&)>& paint) {
  const int width = std::max(size.width(), 640);
  const QFont font = style::BoldFont(style::kCaptionPoints);
  const QString heading = ChartHeading(title, font, width - 16);
  // Two lines with a spacing of 15 give 2 * 15 + 8 = 38: the text starts 4 down and has 4 left
  // below it.
  const int headingHeight = static_cast<int>(heading.count(QLatin1Char('\n')) + 1) * QFontMetrics(font).lineSpacing() + 8;
  const int height = headingHeight + size.height();
  // The title's lines, then the picture below them.
  const auto draw = [&](QCPPainter& painter) {
    // A new pixmap's pixels are undefined, so the whole area is filled before anything else is
    // drawn.
    painter.fillRect(QRect(0, 0, width, height), style::kBackground);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, 4, width - 16, headingHeight - 4), Qt::AlignHCenter | Qt::AlignTop, heading);
    // `paint` draws from its own (0, 0), which now lies just below the title.
    painter.translate(0, headingHeight);
    paint(painter);
  };
  if (format != ChartFormat::Png) return VectorBytes(format, QSize(width, height), title, draw);
  // Twice the resolution.
  QPixmap picture(width * 2, height * 2);
  QCPPainter painter(&picture);
  painter.scale(2, 2);
  draw(painter);
  // The painter must let go of the pixmap before it is saved.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

QByteArray PlotsBytes(const std::vector<PlacedChart>& charts, ChartFormat format, const QString& title) {
  // A single plot is drawn at its widget's size, raised to the minimum; its `place` is not used.
  if (charts.size() == 1) return ChartBytes(*charts.front().chart, format, title);
  // The plots where they stand.
  QSize size;
  for (const PlacedChart& placed : charts) {
    QMetaObject::invokeMethod(placed.chart, "hideCursor", Qt::DirectConnection);
    // The legend's rows as the plot's width holds them.
    QMetaObject::invokeMethod(placed.chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, placed.place.width()));
    // QRect's right() and bottom() are the last pixels inside, hence the + 1: plots 300 high at y
    // 0 and y 300 end at 299 and 599, and the picture is 600 high.
    size = size.expandedTo(QSize(placed.place.right() + 1, placed.place.bottom() + 1));
  }
  const QByteArray bytes = PaintedBytes(size, format, title, [&](QCPPainter& painter) {
    for (const PlacedChart& placed : charts) {
      // Without save and restore, each plot's offset would add to the one before.
      painter.save();
      painter.translate(placed.place.topLeft());
      placed.chart->toPainter(&painter, placed.place.width(), placed.place.height());
      painter.restore();
    }
  });
  // Only after the painting, which needs the legends as fitted to the places.
  for (const PlacedChart& placed : charts) {
    QMetaObject::invokeMethod(placed.chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, 0));
    placed.chart->replot();
  }
  return bytes;
}

WriteOutcome SaveChart(QCustomPlot& chart, const std::string& path, const QString& title,
                       const InputFiles* inputs) {
  return SavePlots({{&chart, chart.rect()}}, path, title, inputs);
}

WriteOutcome SavePlots(const std::vector<PlacedChart>& charts, const std::string& path, const QString& title,
                       const InputFiles* inputs) {
  return SavePicture(path, [&](ChartFormat format) { return PlotsBytes(charts, format, title); }, inputs);
}

WriteOutcome SavePicture(const std::string& path, const std::function<QByteArray(ChartFormat)>& bytesIn,
                         const InputFiles* inputs) {
  const auto format = ChartFormatFor(path);
  // Refused before anything is rendered, so a wrong ending leaves the charts untouched.
  if (!format) return {false, path, "the name must end in .png, .svg or .pdf"};
  const QByteArray bytes = bytesIn(*format);
  // The size is passed along because picture bytes can contain zeros, where a plain C string would
  // end.
  return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        inputs);
}

}  // namespace tirvane
