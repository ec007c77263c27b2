// Colours and fonts of the main window, in one place.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <QTableWidget>
#include <QStyle>

namespace tirvane::style {

inline const QColor kBackground(240, 240, 240);  // also the screenshot's transparent colour
inline const QColor kGreyText(128, 128, 128);
// The status line's text: grey, yet 5.5:1 against the background.
inline const QColor kStatusText(96, 96, 96);
// The live indicator: connected, and lost or retrying.
inline const QColor kLiveGood(0, 110, 40);
inline const QColor kLiveWarning(170, 60, 0);
// The mark of a tab with news on it.
inline const QColor kNews(0, 90, 180);
inline const QColor kSelectedBox(255, 255, 192);
// Values computed from the orbit, not logged by the station.
inline const QColor kComputedText(30, 90, 170);
inline const QColor kWhite(255, 255, 255);
// A value outside its warning or critical limits: the box's colour (black
// text on either well above 4.5:1) and its frame.
inline const QColor kWarningBox(255, 214, 90);
inline const QColor kWarningFrame(140, 95, 0);
inline const QColor kCriticalBox(255, 150, 150);
inline const QColor kCriticalFrame(170, 0, 0);

// Point sizes of the window's fonts: the panel and most text, the chart's
// caption, the beacon pane.
inline constexpr double kBasePoints = 8.25;
inline constexpr double kCaptionPoints = 9.75;
inline constexpr double kBeaconPoints = 9.75;

// The window's proportional font (DejaVu Sans), kBasePoints.
QFont BaseFont();
QFont BoldFont(double points);
QFont FixedFont();  // experiment, image and dump panes
QFont BeaconFont();

// A small dot in kNews, for a tab with news on it.
QIcon NewsIcon();

// A table that lists rows to read and select, not to edit: its columns
// these, sized to their contents, rows as high as the font needs.
QTableWidget* ListTable(QWidget* parent, const QString& objectName, const QStringList& columns);

// The style for group boxes: their frame is a line around an interior of
// the window's grey (the desktop style shades it a little darker, which the
// screenshot's converter would keep opaque).
class QStyle* GroupStyle();

}  // namespace tirvane::style
