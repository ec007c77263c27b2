/*
 * Saves a picture as a bitmap named after the log and starts an outside converter on it.
 * SaveScreenshot gets the path from LocalBitmapPathFor, encodes the picture in memory, writes it
 * through WriteWholeFile and then calls StartDetached; a failed step ends the sequence and sets
 * the outcome. The file and the converter get the path's raw bytes, while its QString form serves
 * the status text.
 */
#include "export/screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/csv_export.h"

namespace tirvane {

QString BitmapNameFor(const QString& logPath) {
  QString name = QFileInfo(logPath).fileName().toLower();
  name.remove(QLatin1Char(' '));
  if (const auto dot = name.indexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
  return name + QStringLiteral(".bmp");
}

QString BitmapPathFor(const QString& imageDirectory, const QString& logPath) {
  const QString name = BitmapNameFor(logPath);
  if (imageDirectory.isEmpty()) return name;
  const QString separator = QDir::separator();
  const bool closed = imageDirectory.endsWith(QLatin1Char('/')) || imageDirectory.endsWith(separator);
  return closed ? imageDirectory + name : imageDirectory + separator + name;
}

std::string LocalBitmapPathFor(const std::string& imageDirectory, const std::string& logPath) {
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
  const std::string fileName = logPath.substr(logPath.rfind('/') + 1);
  std::string name;
  const QString text = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
  // Decoding replaces invalid bytes, so a name that is not UTF-8 comes back different and takes
  // the bytewise branch.
  if (text.toUtf8().toStdString() == fileName) {
    name = BitmapNameFor(text).toUtf8().toStdString();  // lower case as the user reads it
  } else {
    // Not UTF-8: the letters A to Z are lowered, the other bytes kept.
    for (const char c : fileName) {
      if (c == '.') break;
      if (c != ' ') name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    name += ".bmp";
  }
  std::string path = imageDirectory;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += name;
  // There is a character to read even with an empty folder, as the name holds at least ".bmp".
  if (path.front() != '/') {
    char here[4096];
    if (::getcwd(here, sizeof here)) path = std::string(here) + "/" + path;
  }
  return path;
}

QStringList ConverterArguments(const QString& bitmapPath) {
  return {QStringLiteral("-out"),    QStringLiteral("png"),  QStringLiteral("-transpcolor"),
          QStringLiteral("240"),     QStringLiteral("240"),  QStringLiteral("240"),
          QStringLiteral("-colors"), QStringLiteral("256"),  QStringLiteral("-quiet"),
          QStringLiteral("-D"),      bitmapPath};
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // Everything the children need is made before fork(): after it only
  // async-signal-safe calls run.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];
  // Success shows as silence: a good exec closes the grandchild's write end through O_CLOEXEC and
  // the parent reads 0 bytes, while a failed exec sends errno and the read returns a positive
  // count.
  if (::pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The child starts the converter as a grandchild and ends at once, so
    // the converter belongs to no one and leaves no zombie behind.
    ::setsid();
    if (::fork() == 0) {
      ::execvp(argv[0], argv.data());
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);  // the pipe closes on a good exec
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  // Reaps the short-lived first child, which would otherwise stay a zombie; a signal can interrupt
  // the wait, hence the retry.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // The parent's own write end must be closed by now, or this read would never see the end of the
  // pipe.
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return n == 0;
}

ScreenshotOutcome SaveScreenshot(const QImage& picture, const std::string& imageDirectory,
                                 const std::string& logPath) {
  if (logPath.empty())
    return {ScreenshotOutcome::Step::NoInput, {}, QStringLiteral("no input file")};

  const std::string local = LocalBitmapPathFor(imageDirectory, logPath);
  const QString path = QFile::decodeName(local.c_str());
  // Encoding goes to memory first, so a picture that cannot be encoded leaves the disk untouched.
  QByteArray bitmap;
  QBuffer buffer(&bitmap);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "BMP"))
    return {ScreenshotOutcome::Step::NotSaved, path,
            path + QStringLiteral(" could not be saved: the picture could not be encoded")};
  const WriteOutcome written =
      WriteWholeFile(local, std::string_view(bitmap.constData(), static_cast<std::size_t>(bitmap.size())));
  if (!written.ok)
    return {ScreenshotOutcome::Step::NotSaved, path,
            path + QStringLiteral(" could not be saved: ") + QString::fromLocal8Bit(written.reason.c_str())};

  // An argument list, not a command line: no path can break or change it.
  std::vector<std::string> arguments;
  // The last entry starts empty and is then overwritten with the raw bytes, since a trip through
  // QString could alter a name that is not UTF-8. ConverterArguments must therefore keep the path
  // last.
  for (const QString& a : ConverterArguments(QString())) arguments.push_back(a.toStdString());
  arguments.back() = local;
  if (!StartDetached(kConverter.toStdString(), arguments))
    return {ScreenshotOutcome::Step::ConverterMissing, path, path + QStringLiteral(" saved")};

  QString png = path;
  // Cuts the ".bmp" that LocalBitmapPathFor puts at the end, so "pass1.bmp" is shown as
  // "pass1.png".
  png.chop(4);
  return {ScreenshotOutcome::Step::Converting, path,
          png + QStringLiteral(".png converted and saved")};
}

}  // namespace tirvane
