// The program's 64 x 64 icon: a small satellite with its solar panels and
// radio waves, drawn in code so that the window, the Info window and the
// installed icon file all come from one picture.
#pragma once

#include <QImage>

namespace tirvane {

QImage ProgramIconImage(int size = 64);

}  // namespace tirvane
