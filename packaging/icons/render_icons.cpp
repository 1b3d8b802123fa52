// lumora2-render-icons: draws icon 128 with the program's own drawing code
// (src/shell/qt/app_icon.cpp) for an install: a PNG of each size given and an SVG, laid out as
// an icon theme folder (OUT/<N>x<N>/apps/NAME.png, OUT/scalable/apps/NAME.svg).
// Run at build time; it needs no display.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/qt/app_icon.h"

namespace {

// mkpath creates missing parents and also succeeds when the folder already exists, so a second run
// into the same tree works.
bool MakeFolder(const QString& path) {
  if (QDir().mkpath(path))
    return true;
  std::fprintf(stderr, "lumora2-render-icons: cannot create %s\n", qPrintable(path));
  return false;
}

bool WritePng(const QString& folder, const QString& name, int size) {
  // Both %2 markers take the one size, so 48 gives OUT/48x48/apps.
  const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
  if (!MakeFolder(dir))
    return false;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels; without this, whatever the drawing leaves uncovered
  // would show garbage.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  lumora::PaintAppIcon(painter, size);
  // Painting must be finished before the image is saved.
  painter.end();
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  if (image.save(path, "PNG"))
    return true;
  std::fprintf(stderr, "lumora2-render-icons: cannot write %s\n", qPrintable(path));
  return false;
}

bool WriteSvg(const QString& folder, const QString& name) {
  const QString dir = folder + QStringLiteral("/scalable/apps");
  if (!MakeFolder(dir))
    return false;
  const std::string svg = lumora::AppIconSvg();
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed open
  // or short write leaves an earlier SVG untouched.
  QSaveFile file(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
  if (file.open(QIODevice::WriteOnly) &&
      file.write(svg.data(), static_cast<qint64>(svg.size())) == static_cast<qint64>(svg.size()) &&
      file.commit())
    return true;
  std::fprintf(stderr, "lumora2-render-icons: cannot write %s\n", qPrintable(file.fileName()));
  return false;
}

}  // namespace

// Exit status is 2 for bad arguments, 1 for a failed write and 0 on success.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: lumora2-render-icons OUT_FOLDER NAME SIZE...\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    // Rejects text without digits, trailing characters such as "48px", and values outside 1 to
    // 1024. An overflowing number is caught by the range too, since strtol then returns its
    // extreme value.
    if (end == argv[i] || *end != '\0' || size < 1 || size > 1024) {
      std::fprintf(stderr, "lumora2-render-icons: bad size \"%s\"\n", argv[i]);
      return 2;
    }
    if (!WritePng(folder, name, static_cast<int>(size)))
      return 1;
  }
  return WriteSvg(folder, name) ? 0 : 1;
}
