// Colours and fonts of the main window, in one place.
#pragma once

#include <QColor>
#include <QFont>

namespace tirvane::style {

inline const QColor kBackground(240, 240, 240);  // also the screenshot's transparent colour
inline const QColor kGreyText(128, 128, 128);
inline const QColor kSelectedBox(255, 255, 192);
inline const QColor kWhite(255, 255, 255);

// The window's proportional font, 8 points.
QFont BaseFont();
QFont BoldFont(double points);
QFont FixedFont();  // experiment, image and dump panes
QFont BeaconFont();

}  // namespace tirvane::style
