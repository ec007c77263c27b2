// The chart as a file for a report: PNG (twice the screen's resolution),
// SVG or PDF by the name's ending, with a title naming the channels and the
// log. Written through the atomic writer, so that no log of the run and no
// good file is ever replaced by half a picture.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "export/atomic_file.h"
#include "ui/channel_chart.h"

namespace tirvane {

// The title above a chart as a file: the channels' names, then the log's
// file name ("IMU Temp, Nice Batt Voltage — pass.kss").
QString ChartTitle(const std::vector<ChannelIndex>& channels, const QString& logPath);

// The title above the mission chart as a file ("IMU Temp, Nice Batt
// Voltage — the mission archive").
QString MissionChartTitle(const std::vector<ChannelIndex>& channels);

// The title in lines no wider than `width` in `font`, broken after the
// commas between channel names (or between words, where one name is wider
// still): a picture holds it whole.
QString ChartHeading(const QString& title, const QFont& font, int width);

enum class ChartFormat { Png, Svg, Pdf };
// By the name's ending (".png", ".svg", ".pdf", in any case); nullopt for others.
std::optional<ChartFormat> ChartFormatFor(const std::string& path);

// The chart's bytes in the format, `title` above it.
// The chart's cursor (a hideCursor() slot) is hidden first.
QByteArray ChartBytes(QCustomPlot& chart, ChartFormat format, const QString& title);

WriteOutcome SaveChart(QCustomPlot& chart, const std::string& path, const QString& title,
                       const InputFiles* inputs);

// A picture of `size` (points) with the title above it, drawn by `paint`
// below the title's lines: PNG at twice the resolution, SVG or PDF.
QByteArray PaintedBytes(QSize size, ChartFormat format, const QString& title,
                        const std::function<void(QCPPainter&)>& paint);

// Several plots as one picture, each where it stands (pixels, from the
// top left of the plots), the title above them all.
struct PlacedChart {
  QCustomPlot* chart;
  QRect place;
};
QByteArray PlotsBytes(const std::vector<PlacedChart>& charts, ChartFormat format, const QString& title);
WriteOutcome SavePlots(const std::vector<PlacedChart>& charts, const std::string& path, const QString& title,
                       const InputFiles* inputs);
// A picture's bytes in the format the path's ending names, written whole.
WriteOutcome SavePicture(const std::string& path, const std::function<QByteArray(ChartFormat)>& bytesIn,
                         const InputFiles* inputs);

}  // namespace tirvane
