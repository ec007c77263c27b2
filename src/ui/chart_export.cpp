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

QString ChartHeading(const QString& title, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  QStringList lines;
  QString line;
  static const QRegularExpression kBreaks(QStringLiteral("(?<=, )|(?<= )"));
  for (const QString& piece : title.split(kBreaks, Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
      lines << line.trimmed();
      line.clear();
    }
    line += piece;
  }
  if (!line.isEmpty()) lines << line.trimmed();
  return lines.join(QLatin1Char('\n'));
}

QByteArray ChartBytes(QCustomPlot& chart, ChartFormat format, const QString& title) {
  return PlotsBytes({&chart}, format, title);
}

QByteArray PlotsBytes(const std::vector<QCustomPlot*>& charts, ChartFormat format, const QString& title) {
  // The mouse's place is no part of a picture.
  for (QCustomPlot* chart : charts) QMetaObject::invokeMethod(chart, "hideCursor", Qt::DirectConnection);
  QCustomPlot& top = *charts.front();
  const int width = std::max(top.width(), 640);
  // One plot as it is, at least 360 high; stacked plots each as high as
  // it stands.
  std::vector<int> heights;
  for (QCustomPlot* chart : charts) heights.push_back(charts.size() == 1 ? std::max(chart->height(), 360)
                                                                         : std::max(chart->height(), 120));
  int height = 0;
  for (const int h : heights) height += h;
  // The legend's rows as the picture's width holds them.
  for (QCustomPlot* chart : charts)
    QMetaObject::invokeMethod(chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, width));
  // The title stands above the top plot only in the file, whole.
  top.plotLayout()->insertRow(0);
  const QFont font = style::BoldFont(style::kCaptionPoints);
  auto* heading = new QCPTextElement(&top, ChartHeading(title, font, width - 16), font);
  top.plotLayout()->addElement(0, 0, heading);
  if (charts.size() > 1) {
    // The title's room comes on top of the first plot's own.
    const int extra = static_cast<QCPLayoutElement*>(heading)->minimumOuterSizeHint().height();
    heights.front() += extra;
    height += extra;
  }

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Each plot below the one before, in vectors for SVG and PDF.
  const auto paint = [&](QCPPainter& painter) {
    int y = 0;
    for (std::size_t n = 0; n < charts.size(); ++n) {
      painter.save();
      painter.translate(0, y);
      charts[n]->toPainter(&painter, width, heights[n]);
      painter.restore();
      y += heights[n];
    }
  };
  switch (format) {
    case ChartFormat::Png:
      if (charts.size() == 1) {
        top.toPixmap(width, height, 2.0).save(&buffer, "PNG");  // twice the resolution
      } else {
        QPixmap picture(width * 2, height * 2);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        int y = 0;
        for (std::size_t n = 0; n < charts.size(); ++n) {
          painter.drawPixmap(0, y * 2, charts[n]->toPixmap(width, heights[n], 2.0));
          y += heights[n];
        }
        painter.end();
        picture.save(&buffer, "PNG");
      }
      break;
    case ChartFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(width, height));
      svg.setViewBox(QRect(0, 0, width, height));
      svg.setTitle(title);
      QCPPainter painter(&svg);
      paint(painter);
      break;
    }
    case ChartFormat::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setTitle(title);
      pdf.setCreator(QStringLiteral("tirvane-decoder"));
      pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setResolution(72);
      QCPPainter painter(&pdf);
      paint(painter);
      break;
    }
  }
  top.plotLayout()->remove(heading);
  top.plotLayout()->simplify();
  for (QCustomPlot* chart : charts) {
    QMetaObject::invokeMethod(chart, "fitLegendTo", Qt::DirectConnection, Q_ARG(int, 0));
    chart->replot();
  }
  return bytes;
}

WriteOutcome SaveChart(QCustomPlot& chart, const std::string& path, const QString& title,
                       const InputFiles* inputs) {
  return SavePlots({&chart}, path, title, inputs);
}

WriteOutcome SavePlots(const std::vector<QCustomPlot*>& charts, const std::string& path, const QString& title,
                       const InputFiles* inputs) {
  const auto format = ChartFormatFor(path);
  if (!format) return {false, path, "the name must end in .png, .svg or .pdf"};
  const QByteArray bytes = PlotsBytes(charts, *format, title);
  return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        inputs);
}

}  // namespace tirvane
