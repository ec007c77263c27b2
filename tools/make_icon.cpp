// tirvane-make-icon OUT.png [SIZE]: writes the program's icon for installing.
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "ui/program_icon.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tirvane-make-icon OUT.png [SIZE]\n");
    return 2;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 64;
  return tirvane::ProgramIconImage(size).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
