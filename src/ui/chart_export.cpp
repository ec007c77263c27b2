/*
 * Renders a chart with a title into bytes in memory, then hands them to the file writer in one
 * piece. The format comes from the path's ending before anything is drawn, so a wrong name leaves
 * the chart untouched. Rendering borrows the live chart: a heading row is added to its layout and
 * taken out again before the chart is redrawn.
 */
#include "ui/chart_export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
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

QByteArray ChartBytes(QCustomPlot& chart, ChartFormat format, const QString& title) {
  // The mouse's place is no part of a picture.
  QMetaObject::invokeMethod(&chart, "hideCursor", Qt::DirectConnection);
  // The title stands above the chart only in the file.
  chart.plotLayout()->insertRow(0);
  auto* heading = new QCPTextElement(&chart, title, style::BoldFont(style::kCaptionPoints));
  chart.plotLayout()->addElement(0, 0, heading);
  // A smaller chart is still drawn at 640 by 360; as a PNG that makes 1280 by 720 pixels.
  const int width = std::max(chart.width(), 640), height = std::max(chart.height(), 360);

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (format) {
    case ChartFormat::Png:
      chart.toPixmap(width, height, 2.0).save(&buffer, "PNG");  // twice the resolution
      break;
    case ChartFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(width, height));
      svg.setViewBox(QRect(0, 0, width, height));
      svg.setTitle(title);
      // Declared after the generator, the painter is destroyed first and so ends its drawing while
      // the device still exists.
      QCPPainter painter(&svg);
      chart.toPainter(&painter, width, height);
      break;
    }
    case ChartFormat::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setTitle(title);
      pdf.setCreator(QStringLiteral("tirvane-decoder"));
      pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      // At 72 dots per inch a device unit is one point, so the drawing's width and height match
      // the page's.
      pdf.setResolution(72);
      QCPPainter painter(&pdf);
      chart.toPainter(&painter, width, height);
      break;
    }
  }
  chart.plotLayout()->remove(heading);
  // Removing the heading leaves its row empty; without this each export would leave another one.
  chart.plotLayout()->simplify();
  chart.replot();
  return bytes;
}

WriteOutcome SaveChart(QCustomPlot& chart, const std::string& path, const QString& title,
                       const InputFiles* inputs) {
  const auto format = ChartFormatFor(path);
  if (!format) return {false, path, "the name must end in .png, .svg or .pdf"};
  const QByteArray bytes = ChartBytes(chart, *format, title);
  // The length is given explicitly, as PNG and PDF data can hold zero bytes.
  return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        inputs);
}

}  // namespace tirvane
