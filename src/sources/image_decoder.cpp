/*
 * Turns the bytes of a picture file into a FrameBitmap, or nullopt when a step fails. The file
 * name picks the route: the bitmap reader, or Qt's image reader for everything else. What Qt
 * decodes is then mapped back to a palette if it came from a GIF, or copied at a depth chosen from
 * the Qt pixel format. The original bytes travel along with the decoded image, because the GIF
 * palette and the JPEG component count are read from them.
 */
#include "sources/image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "sources/bitmap_file_reader.h"
#include "sources/gif_palette.h"

namespace lumora {
namespace {

static_assert(std::endian::native == std::endian::little,
              "32-bit Qt pixels are read as blue, green, red, alpha bytes");

// Number of colour components of a JPEG file's frame (1 grey, 3 colour, 4 CMYK); 0 unknown.
int JpegComponents(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
    return 0;
  // Walks the segments that follow the two-byte start marker until a frame header turns up.
  std::size_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != 0xFF)
      return 0;
    const std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(file[at + 2] << 8 | file[at + 3]);
    // C4, C8 and CC lie in the same range of marker codes but do not start a frame.
    const bool start_of_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // The count follows two marker bytes, two of length, one of precision and four of height and
    // width, hence offset 9.
    if (start_of_frame)
      return at + 9 < file.size() ? file[at + 9] : 0;
    // Scan data starts after DA, so no frame header is expected beyond it. A length counts its own
    // two bytes, so less than 2 is malformed.
    if (marker == 0xDA || length < 2)
      return 0;
    // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by one
    // at 20.
    at += 2 + length;
  }
  return 0;
}

// The frame's palette gets exactly as many entries as the image's colour table, with the fourth
// byte 0.
void CopyPalette(const QImage& image, FrameBitmap& frame) {
  const QList<QRgb> table = image.colorTable();
  frame.palette.resize(static_cast<std::size_t>(table.size()));
  for (qsizetype k = 0; k < table.size(); ++k) {
    const QRgb c = table[k];
    frame.palette[static_cast<std::size_t>(k)] =
        RgbQuad{static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                static_cast<std::uint8_t>(qRed(c)), 0};
  }
}

// Rows whose bytes are already in the frame's layout.
void CopyRows(const QImage& image, FrameBitmap& frame) {
  // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes. Row padding is not copied, so the
  // two row strides may differ.
  const std::size_t bytes = (static_cast<std::size_t>(frame.width) * frame.bits_per_pixel + 7) / 8;
  for (std::int32_t y = 0; y < frame.height; ++y)
    std::memcpy(frame.RowFromTop(y).data(), image.constScanLine(y), bytes);
}

// 32-bit blue, green, red, x pixels into 24-bit rows.
void CopyRowsTo24(const QImage& image, FrameBitmap& frame) {
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (std::int32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = image.constScanLine(y);
    std::uint8_t* dst = frame.RowFromTop(y).data();
    for (std::size_t x = 0; x < width; ++x) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      src += 4;
      dst += 3;
    }
  }
}

// A GIF frame drawn in 32 bits, back to the indices of its colour table.
std::optional<FrameBitmap> IndexGifFrame(const QImage& drawn, const GifPalette& gif) {
  std::optional<FrameBitmap> frame = FrameBitmap::Create(drawn.width(), drawn.height(), 8);
  if (!frame)
    return std::nullopt;
  frame->palette = gif.colors;
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  // Runs from the last entry to the first, so that a colour listed twice ends up with its lowest
  // index.
  for (std::size_t k = gif.colors.size(); k-- > 0;) {
    const RgbQuad& c = gif.colors[k];
    index_of[static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
             c.blue] = static_cast<std::uint8_t>(k);
  }
  const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  // Pixels whose colour is not in the table get the transparent index if there is one, otherwise
  // the background index, limited to the last entry.
  const std::uint8_t fallback = static_cast<std::uint8_t>(
      gif.transparent_index >= 0
          ? gif.transparent_index
          : std::min<int>(gif.background_index, static_cast<int>(gif.colors.size()) - 1));
  // No masked pixel can equal this value, as its top byte is set, so the first pixel is always
  // looked up.
  std::uint32_t last_rgb = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (std::int32_t y = 0; y < frame->height; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* dst = frame->RowFromTop(y).data();
    for (std::int32_t x = 0; x < frame->width; ++x) {
      const std::uint32_t rgb = src[x] & 0x00FFFFFFu;
      // Runs of one colour cost a single lookup; the last result also carries over from row to
      // row.
      if (rgb != last_rgb) {
        const auto found = index_of.find(rgb);
        last_index = found != index_of.end() ? found->second : fallback;
        last_rgb = rgb;
      }
      dst[x] = last_index;
    }
  }
  return frame;
}

// Picks the frame's depth from the Qt format: 1 or 8 bits with a palette, 16, 24, or 32 for the
// rest. Cases that convert first fall through to the case of the format they converted to.
std::optional<FrameBitmap> FromImage(const QImage& decoded, std::span<const std::uint8_t> file) {
  QImage image = decoded;
  const std::int64_t width = image.width();
  const std::int64_t height = image.height();
  std::optional<FrameBitmap> frame;
  switch (image.format()) {
    case QImage::Format_MonoLSB:
      // Puts the leftmost pixel in the highest bit of each byte, the order in which the 1-bit rows
      // are copied.
      image = image.convertToFormat(QImage::Format_Mono);
      [[fallthrough]];
    case QImage::Format_Mono:
    case QImage::Format_Indexed8: {
      const qsizetype colors = image.colorTable().size();
      if (colors < 1 || colors > 256)
        return std::nullopt;
      // Asks the image again for its format, because the MonoLSB case has changed it to Mono by
      // now.
      frame = FrameBitmap::Create(width, height, image.format() == QImage::Format_Mono ? 1 : 8);
      if (!frame)
        return std::nullopt;
      CopyPalette(image, *frame);
      CopyRows(image, *frame);
      return frame;
    }
    case QImage::Format_Grayscale8:
      frame = FrameBitmap::Create(width, height, 8);
      if (!frame)
        return std::nullopt;
      // Grey bytes are copied as indices, so entry k has to be the grey of level k.
      frame->palette.resize(256);
      for (int k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        frame->palette[static_cast<std::size_t>(k)] = RgbQuad{v, v, v, 0};
      }
      CopyRows(image, *frame);
      return frame;
    case QImage::Format_RGB16:
      // Green drops from 6 bits to 5, giving all 16-bit frames the same 5-5-5 layout.
      image = image.convertToFormat(QImage::Format_RGB555);
      [[fallthrough]];
    case QImage::Format_RGB555:
      frame = FrameBitmap::Create(width, height, 16);
      if (!frame)
        return std::nullopt;
      CopyRows(image, *frame);
      return frame;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      // Brings both byte orders to the one 32-bit layout that CopyRowsTo24 reads.
      image = image.convertToFormat(QImage::Format_RGB32);
      [[fallthrough]];
    case QImage::Format_RGB32:
      if (JpegComponents(file) == 4)
        break;  // CMYK: "any other format"
      frame = FrameBitmap::Create(width, height, 24);
      if (!frame)
        return std::nullopt;
      CopyRowsTo24(image, *frame);
      return frame;
    default:
      break;
  }
  // Reached by formats without a case of their own and by four-component JPEGs; the frame is 32
  // bits wide even without alpha.
  const bool alpha = image.hasAlphaChannel();
  image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  frame = FrameBitmap::Create(width, height, 32);
  if (image.isNull() || !frame)
    return std::nullopt;
  frame->has_alpha = alpha;
  CopyRows(image, *frame);
  return frame;
}

}  // namespace

// The text after the last dot in lower case, or the whole path when it has no dot. Only ASCII
// letters change: "A.JPG" gives "jpg".
std::string RouteExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// A prefix is enough for the bitmap route, so "bmp" and "bmpx" both take it.
DecodeRoute ChooseDecodeRoute(std::string_view path) {
  return RouteExtension(path).starts_with("bmp") ? DecodeRoute::kBitmap : DecodeRoute::kDecoder;
}

std::optional<FrameBitmap> DecodeWithImageDecoder(std::span<const std::uint8_t> file,
                                                  std::string_view format_hint) {
  if (file.empty())
    return std::nullopt;
  // Wraps the caller's bytes without copying them, so they must stay in place until the reading
  // below is done.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<qsizetype>(file.size()));
  // The content decides the format; the extension is only tried for formats without a
  // signature (a hint first would misread, say, a bitmap file named .dib as a headerless one).
  QImage image;
  for (const QByteArray& hint :
       {QByteArray(), QByteArray(format_hint.data(), static_cast<qsizetype>(format_hint.size()))}) {
    // A new buffer for each try, so that the second one starts at the first byte again.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
      return std::nullopt;
    QImageReader reader(&buffer, hint);
    reader.setAutoTransform(false);  // pictures keep the orientation their pixels have
    image = reader.read();           // the first frame of a multi-frame file
    if (!image.isNull())
      break;
  }
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    return std::nullopt;
  // Matches the part of the signature that GIF87a and GIF89a share.
  const bool gif = file.size() >= 6 && std::memcmp(file.data(), "GIF8", 4) == 0;
  if (gif) {
    const std::optional<GifPalette> palette = ReadGifFirstPalette(file);
    if (!palette)
      return std::nullopt;
    return IndexGifFrame(image, *palette);
  }
  return FromImage(image, file);
}

// The name alone settles the route: a file the bitmap reader rejects is not tried with the image
// decoder.
std::optional<FrameBitmap> DecodeImageFile(const std::filesystem::path& path) {
  const std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(path);
  if (!file)
    return std::nullopt;
  const std::string& text = path.native();
  if (ChooseDecodeRoute(text) == DecodeRoute::kBitmap)
    return ReadBitmapFile(*file);
  return DecodeWithImageDecoder(*file, RouteExtension(text));
}

}  // namespace lumora
