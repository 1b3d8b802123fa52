// Icon 128: the window's pixmaps, the installed PNGs (PaintAppIcon) and the installed SVG
// (AppIconSvg) are one drawing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "shell/qt/app_icon.h"

namespace lumora {
namespace {

// QApplication keeps references to argc and argv, so these are static like the application itself.
// The first call builds it and later calls return the same one.
QApplication& App() {
  static int argc = 1;
  static char name[] = "app_icon_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A new QImage holds undefined pixels, hence the transparent fill before painting.
QImage Painted(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintAppIcon(painter, size);
  return image;
}

struct SvgShape {
  QString element;
  QString fill;
};

// The first start element becomes the root and is entered, so the loop then walks its children.
// Each child is skipped whole, so nested elements are not listed. The caller passes an empty root;
// otherwise the outer element would be counted as a shape.
std::vector<SvgShape> SvgShapes(const std::string& svg, QString* root) {
  std::vector<SvgShape> shapes;
  QXmlStreamReader reader(QByteArray::fromStdString(svg));
  while (reader.readNextStartElement()) {
    if (root->isEmpty()) {
      *root = reader.name().toString();
      continue;
    }
    shapes.push_back({reader.name().toString(), reader.attributes().value("fill").toString()});
    reader.skipCurrentElement();
  }
  // The loop ends on malformed XML just as it does at the end of the root, so only this check
  // tells them apart.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return shapes;
}

class AppIconTest : public ::testing::Test {
 protected:
  // Pixmaps need a running application object, so it is made before the first test.
  static void SetUpTestSuite() { App(); }
};

TEST_F(AppIconTest, WindowIconPixmapsAreThePaintedIcon) {
  for (int size : {16, 32, 48}) {
    // Converted to the format Painted uses, since images in different formats do not compare
    // equal.
    const QImage from_icon =
        AppIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(from_icon, Painted(size)) << size;
  }
}

TEST_F(AppIconTest, SvgHasTheSameShapesInTheColoursThePixelsShow) {
  QString root;
  const std::vector<SvgShape> shapes = SvgShapes(AppIconSvg(), &root);
  EXPECT_EQ(root, "svg");
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].element, "rect");     // the tile
  EXPECT_EQ(shapes[1].element, "rect");     // the picture
  EXPECT_EQ(shapes[2].element, "polygon");  // the hill
  EXPECT_EQ(shapes[3].element, "rect");     // the band below

  // A point inside each shape, in fractions of the size, away from every edge.
  const QImage image = Painted(256);
  // Fractions are cut to whole pixels: (0.42, 0.6) reads pixel (107, 153). The name comes out as
  // lower-case #rrggbb, and the SVG's fill must be spelled the same way to match.
  const auto colour_at = [&](double x, double y) {
    return QColor(image.pixel(static_cast<int>(x * 256), static_cast<int>(y * 256)))
        .name(QColor::HexRgb);
  };
  EXPECT_EQ(colour_at(0.5, 0.1), shapes[0].fill);
  EXPECT_EQ(colour_at(0.75, 0.3), shapes[1].fill);
  EXPECT_EQ(colour_at(0.42, 0.6), shapes[2].fill);
  EXPECT_EQ(colour_at(0.5, 0.78), shapes[3].fill);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the rounded corner stays clear
}

}  // namespace
}  // namespace lumora
