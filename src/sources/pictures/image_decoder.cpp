#include "sources/pictures/image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "sources/common/regular_file.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/gif_palette.h"

namespace lumora {
namespace {

static_assert(std::endian::native == std::endian::little,
              "32-bit Qt pixels are read as blue, green, red, alpha bytes");

// Number of colour components of a JPEG file's frame (1 grey, 3 colour, 4 CMYK); 0 unknown.
// Walks the segment headers only; leaves the device at its start.
int JpegComponents(QIODevice& device) {
  int components = 0;
  qint64 at = 2;
  for (;;) {
    if (at + 4 > device.size() || !device.seek(at))
      break;
    unsigned char head[10] = {};
    const qint64 got = device.read(reinterpret_cast<char*>(head), sizeof(head));
    if (got < 4 || head[0] != 0xFF)
      break;
    const std::uint8_t marker = head[1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool start_of_frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      components = got == sizeof(head) ? head[9] : 0;
      break;
    }
    const int length = head[2] << 8 | head[3];
    if (marker == 0xDA || length < 2)
      break;
    at += 2 + length;
  }
  device.seek(0);
  return components;
}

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
  const std::size_t bytes = (static_cast<std::size_t>(frame.width) * frame.bits_per_pixel + 7) / 8;
  for (std::int32_t y = 0; y < frame.height; ++y)
    std::memcpy(frame.RowFromTop(y).data(), image.constScanLine(y), bytes);
}

// 8-bit indices below 16 into 4-bit rows, first pixel in the high half of each byte.
void CopyRowsTo4(const QImage& image, FrameBitmap& frame) {
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (std::int32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = image.constScanLine(y);
    std::uint8_t* dst = frame.RowFromTop(y).data();
    for (std::size_t x = 0; x < width; ++x) {
      const auto index = static_cast<std::uint8_t>(src[x] & 0x0F);
      dst[x / 2] = static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : dst[x / 2] | index);
    }
  }
}

// One row of 32-bit blue, green, red, x pixels as 24-bit pixels.
void PackRowPlain(const std::uint8_t* src, std::uint8_t* dst, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    dst[3 * x] = src[4 * x];
    dst[3 * x + 1] = src[4 * x + 1];
    dst[3 * x + 2] = src[4 * x + 2];
  }
}

#if defined(__x86_64__)
// The same, sixteen pixels per step with byte shuffles, on processors that have them.
__attribute__((target("ssse3"))) void PackRowShuffle(const std::uint8_t* src, std::uint8_t* dst,
                                                     std::size_t width) {
  const __m128i drop_fourth = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  std::size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const std::uint8_t* s = src + 4 * x;
    const __m128i a =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), drop_fourth);
    const __m128i b =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), drop_fourth);
    const __m128i c =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), drop_fourth);
    const __m128i d =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), drop_fourth);
    // 12 + 4 | 8 + 8 | 4 + 12 bytes
    const __m128i out0 = _mm_or_si128(a, _mm_slli_si128(b, 12));
    const __m128i out1 = _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8));
    const __m128i out2 = _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4));
    std::uint8_t* o = dst + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), out1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), out2);
  }
  PackRowPlain(src + 4 * x, dst + 3 * x, width - x);
}
#endif

void PackRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width) {
#if defined(__x86_64__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle)
    return PackRowShuffle(src, dst, width);
#endif
  PackRowPlain(src, dst, width);
}

// 32-bit blue, green, red, x pixels into 24-bit rows.
void CopyRowsTo24(const QImage& image, FrameBitmap& frame) {
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (std::int32_t y = 0; y < frame.height; ++y)
    PackRow(image.constScanLine(y), frame.RowFromTop(y).data(), width);
}

// Where the common 32-bit pictures are decoded before they are packed into their frame: one for
// the process, so that a list shown picture after picture does not claim fresh memory for every
// decode, whichever thread decodes it (the view's, the prefetcher's). Held under ScratchLock; a
// decode that finds it in use, and a picture above 64 MiB, decode into memory of their own.
std::mutex& ScratchLock() {
  static std::mutex lock;
  return lock;
}

QImage& ScratchImage(QSize size) {
  static QImage scratch;  // under ScratchLock
  constexpr std::int64_t kMaxScratchBytes = std::int64_t{64} << 20;
  if (scratch.size() != size || scratch.format() != QImage::Format_RGB32) {
    scratch = QImage();
    if (std::int64_t{4} * size.width() * size.height() <= kMaxScratchBytes)
      scratch = QImage(size, QImage::Format_RGB32);
  }
  return scratch;
}

bool IndexGifFrame(const QImage& drawn, const GifPalette& gif, FrameBitmap& frame) {
  if (!frame.Reshape(drawn.width(), drawn.height(), 8))
    return false;
  frame.has_alpha = false;
  frame.palette = gif.colors;
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  for (std::size_t k = gif.colors.size(); k-- > 0;) {
    const RgbQuad& c = gif.colors[k];
    index_of[static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
             c.blue] = static_cast<std::uint8_t>(k);
  }
  const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  const std::uint8_t fallback = static_cast<std::uint8_t>(
      gif.transparent_index >= 0
          ? gif.transparent_index
          : std::min<int>(gif.background_index, static_cast<int>(gif.colors.size()) - 1));
  std::uint32_t last_rgb = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (std::int32_t y = 0; y < frame.height; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* dst = frame.RowFromTop(y).data();
    for (std::int32_t x = 0; x < frame.width; ++x) {
      const std::uint32_t rgb = src[x] & 0x00FFFFFFu;
      if (rgb != last_rgb) {
        const auto found = index_of.find(rgb);
        last_index = found != index_of.end() ? found->second : fallback;
        last_rgb = rgb;
      }
      dst[x] = last_index;
    }
  }
  return true;
}

// The bytes of a GIF file from its start to the end of its first image, and a trailer; empty
// when the file ends before, is malformed, or its sizes are beyond the frame-size limit. What
// is read is bounded by the sizes the file declares (twice a byte per pixel, and 1 MiB for its
// tables and extensions), whatever follows.
QByteArray GifUpToFirstImage(QIODevice& device) {
  QByteArray out;
  std::int64_t budget = std::int64_t{1} << 20;
  const auto take = [&](qint64 n) {
    if (static_cast<std::int64_t>(out.size()) + n > budget)
      return false;
    const QByteArray piece = device.read(n);
    out += piece;
    return piece.size() == n;
  };
  const auto byte_at = [&](qsizetype at) { return static_cast<std::uint8_t>(out[at]); };
  const auto size_at = [&](qsizetype at) { return byte_at(at) | byte_at(at + 1) << 8; };
  const auto sub_blocks = [&] {
    for (;;) {
      if (!take(1))
        return false;
      const int length = byte_at(out.size() - 1);
      if (length == 0)
        return true;
      if (!take(length))
        return false;
    }
  };
  if (!take(13))
    return {};
  const std::int64_t screen_width = size_at(6);
  const std::int64_t screen_height = size_at(8);
  if (screen_width > 0 && screen_height > 0 && !FrameSizeAllowed(screen_width, screen_height))
    return {};
  const std::uint8_t screen_flags = byte_at(10);
  if ((screen_flags & 0x80) != 0 && !take(qint64{3} << ((screen_flags & 7) + 1)))
    return {};
  for (;;) {
    if (!take(1))
      return {};
    const std::uint8_t introducer = byte_at(out.size() - 1);
    if (introducer == 0x21) {  // an extension: its label, then sub-blocks
      if (!take(1) || !sub_blocks())
        return {};
    } else if (introducer == 0x2C) {  // the first image
      if (!take(9))
        return {};
      const qsizetype at = out.size() - 9;
      const std::int64_t width = size_at(at + 4);
      const std::int64_t height = size_at(at + 6);
      if (!FrameSizeAllowed(std::max<std::int64_t>(width, 1), std::max<std::int64_t>(height, 1)))
        return {};
      budget += 2 * width * height + 4096;
      const std::uint8_t image_flags = byte_at(at + 8);
      if ((image_flags & 0x80) != 0 && !take(qint64{3} << ((image_flags & 7) + 1)))
        return {};
      if (!take(1) || !sub_blocks())  // the LZW code size, then the data
        return {};
      out.append(static_cast<char>(0x3B));
      return out;
    } else {
      return {};
    }
  }
}

// What the file says about itself that the decoded picture no longer shows.
struct SourceFacts {
  bool cmyk = false;              // a JPEG with four components
  bool four_bit_palette = false;  // a PNG with a 4-bit colour table (the decoder expands it)
};

bool FromImage(const QImage& decoded, const SourceFacts& source, FrameBitmap& frame) {
  QImage image = decoded;
  const std::int64_t width = image.width();
  const std::int64_t height = image.height();
  frame.palette.clear();
  frame.has_alpha = false;
  switch (image.format()) {
    case QImage::Format_MonoLSB:
      image = image.convertToFormat(QImage::Format_Mono);
      [[fallthrough]];
    case QImage::Format_Mono:
    case QImage::Format_Indexed8: {
      const qsizetype colors = image.colorTable().size();
      if (colors < 1 || colors > 256)
        return false;
      const bool four_bits =
          image.format() == QImage::Format_Indexed8 && source.four_bit_palette && colors <= 16;
      if (!frame.Reshape(width, height,
                         image.format() == QImage::Format_Mono ? 1
                         : four_bits                           ? 4
                                                               : 8))
        return false;
      CopyPalette(image, frame);
      if (four_bits)
        CopyRowsTo4(image, frame);
      else
        CopyRows(image, frame);
      return true;
    }
    case QImage::Format_Grayscale8:
      if (!frame.Reshape(width, height, 8))
        return false;
      frame.palette.resize(256);
      for (int k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        frame.palette[static_cast<std::size_t>(k)] = RgbQuad{v, v, v, 0};
      }
      CopyRows(image, frame);
      return true;
    case QImage::Format_RGB16:
      image = image.convertToFormat(QImage::Format_RGB555);
      [[fallthrough]];
    case QImage::Format_RGB555:
      if (!frame.Reshape(width, height, 16))
        return false;
      CopyRows(image, frame);
      return true;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      image = image.convertToFormat(QImage::Format_RGB32);
      [[fallthrough]];
    case QImage::Format_RGB32:
      if (source.cmyk)
        break;  // "any other format": 32 bits
      if (!frame.Reshape(width, height, 24))
        return false;
      CopyRowsTo24(image, frame);
      return true;
    default:
      break;
  }
  const bool alpha = image.hasAlphaChannel();
  image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull() || !frame.Reshape(width, height, 32))
    return false;
  frame.has_alpha = alpha;
  CopyRows(image, frame);
  return true;
}

// The decoder route on a seekable device. The content decides the format; the extension is
// only tried for formats without a signature (a hint first would misread, say, a bitmap file
// named .dib as a headerless one).
bool DecodeDevice(QIODevice& device, std::string_view format_hint, FrameBitmap& frame) {
  const QByteArray head = device.peek(26);
  if (head.startsWith("GIF8")) {
    // The decoder draws GIF frames in 32 bits; the file's colour table gives the indices back.
    // Only the first image is read, never the rest of a file that may be far longer.
    const QByteArray bytes = GifUpToFirstImage(device);
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(bytes.size()));
    const std::optional<GifPalette> palette = ReadGifFirstPalette(file);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!palette || !buffer.open(QIODevice::ReadOnly))
      return false;
    QImageReader reader(&buffer, "gif");
    const QImage image = reader.read();  // the first frame
    if (image.isNull())
      return false;
    return IndexGifFrame(image, *palette, frame);
  }
  SourceFacts source;
  source.cmyk = head.startsWith("\xFF\xD8") && JpegComponents(device) == 4;
  // PNG signature, then the header chunk: bit depth at byte 24, colour type (3: palette) at 25.
  source.four_bit_palette = head.size() >= 26 && head.startsWith("\x89PNG\r\n\x1A\n") &&
                            head.mid(12, 4) == "IHDR" && head[24] == 4 && head[25] == 3;
  for (const QByteArray& hint :
       {QByteArray(), QByteArray(format_hint.data(), static_cast<qsizetype>(format_hint.size()))}) {
    if (!device.seek(0))
      return false;
    QImageReader reader(&device, hint);
    reader.setDecideFormatFromContent(hint.isEmpty());  // not from a file's name either
    reader.setAutoTransform(false);  // pictures keep the orientation their pixels have
    const QSize size = reader.size();
    // The frame-size limit, before the decoder allocates anything.
    if (size.isValid() && !FrameSizeAllowed(size.width(), size.height()))
      return false;
    if (reader.imageFormat() == QImage::Format_RGB32 && size.width() > 0 && size.height() > 0) {
      // The common case (colour JPEG, opaque PNG).
      const std::unique_lock lease(ScratchLock(), std::try_to_lock);
      QImage own;
      QImage& target = lease.owns_lock() ? ScratchImage(size) : own;
      if (reader.read(&target) && !target.isNull())
        return FromImage(target, source, frame);
      continue;
    }
    const QImage image = reader.read();  // the first frame of a multi-frame file
    if (!image.isNull() && image.width() > 0 && image.height() > 0)
      return FromImage(image, source, frame);
  }
  return false;
}

}  // namespace

std::string RouteExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

DecodeRoute ChooseDecodeRoute(std::string_view path) {
  return RouteExtension(path).starts_with("bmp") ? DecodeRoute::kBitmap : DecodeRoute::kDecoder;
}

std::optional<FrameBitmap> DecodeWithImageDecoder(std::span<const std::uint8_t> file,
                                                  std::string_view format_hint) {
  QBuffer buffer;
  buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                         static_cast<qsizetype>(file.size())));
  FrameBitmap frame;
  if (!buffer.open(QIODevice::ReadOnly) || !DecodeDevice(buffer, format_hint, frame))
    return std::nullopt;
  return frame;
}

bool DecodeImageFile(const std::filesystem::path& path, FrameBitmap& frame) {
  const std::string& text = path.native();
  if (ChooseDecodeRoute(text) == DecodeRoute::kBitmap)
    return ReadBitmapFile(path, frame);
  // Only a regular file is read; the decoder reads what the format needs of it.
  std::optional<RegularFile> file = OpenRegularFile(path);
  if (!file)
    return false;
  QFile device;
  if (!device.open(file->fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return false;
  file->fd.Release();  // the device closes it
  return DecodeDevice(device, RouteExtension(text), frame);
}

std::optional<FrameBitmap> DecodeImageFile(const std::filesystem::path& path) {
  FrameBitmap frame;
  if (!DecodeImageFile(path, frame))
    return std::nullopt;
  return frame;
}

}  // namespace lumora
