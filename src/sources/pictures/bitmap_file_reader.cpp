/*
 * Turns Windows bitmap files into a FrameBitmap and writes such frames back. ReadBitmap does the
 * parsing over a ByteSource, so the same code serves bytes in memory and an open file. It goes
 * through headers, masks and colour table, and reshapes the frame only after its size check, so a
 * truncated uncompressed file fails before memory is taken for its pixels. The pixels then take
 * one of three paths: DecodeRle for run-length data, a straight copy, or an expansion pixel by
 * pixel through Channel.
 */
#include "sources/pictures/bitmap_file_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "sources/common/bitmap_info_header.h"
#include "sources/common/regular_file.h"

namespace lumora {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// Reads four bytes in little-endian order without a bounds check: the caller must have made sure
// that they exist. Each byte is widened before its shift, since a top byte of 0x80 or more shifted
// as an int would reach the sign bit.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct Masks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::uint32_t alpha = 0;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (m != 0) {
      shift = std::countr_zero(m);
      bits = std::popcount(m);
    }
  }
  // Whether the set bits form one unbroken run. Shifted down, a run is 2^n - 1, and adding 1
  // clears all its bits: 0x1F & 0x20 is 0, while a gap, as in 0x5 & 0x6, leaves 4. Get relies on
  // this, as it treats the shifted value as a number of `bits` bits.
  bool Contiguous() const { return mask == 0 || ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
  std::uint8_t Get(std::uint32_t pixel) const {
    if (bits == 0)
      return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
      return static_cast<std::uint8_t>(v >> (bits - 8));
    // Narrow channels are scaled with rounding so that the largest value becomes 255: with 5 bits,
    // 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

// Expands run-length data into a frame whose pixels must already be zeroed, since skipped pixels
// are not written. x and y are the pen position, y counting rows from the bottom. Fails when the
// data stops before an end-of-bitmap code or before y has passed the last row.
bool DecodeRle(std::span<const std::uint8_t> data, bool four_bits, FrameBitmap& frame) {
  const std::int64_t width = frame.width;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::size_t i = 0;
  auto put = [&](std::uint8_t value) {
    // Pixels beyond the right edge are dropped but still move x, and nothing wraps to the next
    // row: at width 3, a run of 5 from x = 0 writes 3 pixels and leaves x at 5.
    if (x < width && y < frame.height) {
      std::span<std::uint8_t> row = frame.Row(static_cast<std::int32_t>(y));
      if (four_bits) {
        std::uint8_t& byte = row[static_cast<std::size_t>(x / 2)];
        byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | (value << 4))
                            : static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F));
      } else {
        row[static_cast<std::size_t>(x)] = value;
      }
    }
    ++x;
  };
  while (y < frame.height) {
    if (i + 2 > data.size())
      return false;
    const std::uint8_t count = data[i];
    const std::uint8_t value = data[i + 1];
    i += 2;
    if (count > 0) {
      // In RLE4 the value byte holds two colours that alternate, the high half first: count 3 with
      // 0x12 gives 1, 2, 1.
      for (int k = 0; k < count; ++k)
        put(four_bits ? ((k % 2 == 0) ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta
        if (i + 2 > data.size())
          return false;
        // Both bytes are unsigned, so the pen cannot move back. A jump past the last row ends the
        // loop and counts as success.
        x += data[i];
        y += data[i + 1];
        i += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // `value` is 3 or more here. A run of 5 takes 5 bytes in RLE8, padded to 6, and 3 bytes in
        // RLE4, padded to 4.
        const std::size_t bytes = four_bits ? (value + 1u) / 2 : value;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        if (i + padded > data.size())
          return false;
        for (int k = 0; k < value; ++k) {
          const std::uint8_t b = data[i + static_cast<std::size_t>(four_bits ? k / 2 : k)];
          put(four_bits ? ((k % 2 == 0) ? b >> 4 : b & 0x0F) : b);
        }
        i += padded;
        break;
      }
    }
  }
  return true;
}

// Where the bytes of a bitmap file come from: memory, or an open regular file read only as far
// as the format needs.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly out.size() bytes at `offset`; false when the file is shorter or cannot be read.
  virtual bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Compared in this order so that no sum can overflow: the subtraction runs only once `offset`
    // is known to be within the bytes.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
      return false;
    if (!out.empty())
      std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Reads through a descriptor it does not close; the caller keeps the file open while this object
// is in use.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset > size_ || out.size() > size_ - offset)
      return false;
    // A short read counts as failure, for instance when the file has shrunk since its size was
    // taken.
    return ReadAt(fd_, offset, out) == static_cast<std::int64_t>(out.size());
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// The compressed data of an RLE picture is read up to this many bytes: an encoder never needs
// more than an absolute run's worth per pixel (258 bytes per 255 pixels) plus a line end per
// row, so twice a byte per pixel and four bytes a row bound it; a longer file is damaged past it.
std::uint64_t RleDataBound(std::int64_t width, std::int64_t height) {
  return static_cast<std::uint64_t>(2 * width * height + 4 * height + 1024);
}

// Returns false at the first thing that does not fit. The frame may by then be reshaped and partly
// filled, so its content counts only after true.
bool ReadBitmap(const ByteSource& file, FrameBitmap& frame) {
  constexpr std::size_t kMaxHeader = kFileHeaderSize + 124 + 16;  // V5 header and 4 masks
  std::array<std::uint8_t, kMaxHeader> head_bytes{};
  const std::size_t head_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), head_bytes.size()));
  if (head_size < kFileHeaderSize + 4 || !file.Read(0, std::span(head_bytes).first(head_size)))
    return false;
  const std::span<const std::uint8_t> head(head_bytes.data(), head_size);
  if (head[0] != 'B' || head[1] != 'M')
    return false;
  const std::uint32_t pixel_offset = U32(head, 10);
  const std::uint32_t header_size = U32(head, 14);
  if (header_size != kCoreHeaderSize && header_size < BitmapInfoHeader::kSize)
    return false;
  // The subtraction cannot wrap, since the file has at least 18 bytes here. Passing this test also
  // means that `info` covers the whole header, or the first 140 bytes of a longer one, so the
  // fixed offsets below stay inside it.
  if (header_size > file.size() - kFileHeaderSize)
    return false;
  // Only the fields up to the masks of a V4/V5 header are looked at.
  const std::span<const std::uint8_t> info = head.subspan(
      kFileHeaderSize, std::min<std::size_t>(header_size, head.size() - kFileHeaderSize));

  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 0;
  std::uint32_t compression = kCompressionRgb;
  std::uint32_t colors_used = 0;
  std::size_t palette_entry_size = 4;
  std::uint64_t after_header = kFileHeaderSize + std::uint64_t{header_size};
  Masks masks;
  bool has_masks = false;
  if (header_size == kCoreHeaderSize) {
    // Offsets in `info` start at the header, so 4 here is byte 18 of the file. These sizes are
    // unsigned, so a core-header file is never top-down.
    width = U16(info, 4);
    height = U16(info, 6);
    bits = U16(info, 10);
    palette_entry_size = 3;
    if (bits == 16 || bits == 32)
      return false;
  } else {
    width = static_cast<std::int32_t>(U32(info, 4));
    height = static_cast<std::int32_t>(U32(info, 8));
    bits = U16(info, 14);
    compression = U32(info, 16);
    colors_used = U32(info, 32);
    if (compression == kCompressionBitFields || compression == kCompressionAlphaBitFields) {
      const std::size_t mask_count = compression == kCompressionAlphaBitFields ? 4 : 3;
      std::array<std::uint8_t, 16> mask_bytes{};
      // A header of at least 52 bytes (56 with four masks) contains the masks itself, from its
      // offset 40.
      if (header_size >= BitmapInfoHeader::kSize + 4 * mask_count) {
        std::memcpy(mask_bytes.data(), info.data() + BitmapInfoHeader::kSize, 4 * mask_count);
      } else {
        // The masks follow a 40-byte header.
        if (!file.Read(after_header, std::span(mask_bytes).first(4 * mask_count)))
          return false;
        after_header += 4 * mask_count;
      }
      masks.red = U32(mask_bytes, 0);
      masks.green = U32(mask_bytes, 4);
      masks.blue = U32(mask_bytes, 8);
      // With three masks, alpha comes from the header if that has 56 bytes or more; otherwise it
      // stays 0, meaning no alpha.
      if (mask_count == 4)
        masks.alpha = U32(mask_bytes, 12);
      else if (header_size >= BitmapInfoHeader::kSize + 16)
        masks.alpha = U32(info, 52);
      has_masks = true;
    }
  }
  const bool top_down = height < 0;
  // Held in 64 bits, so negating the smallest 32-bit height, -2147483648, does not overflow.
  height = top_down ? -height : height;
  if (width <= 0 || height <= 0)
    return false;

  switch (compression) {
    case kCompressionRgb:
      break;
    case kCompressionRle8:
      if (bits != 8 || top_down)
        return false;
      break;
    case kCompressionRle4:
      if (bits != 4 || top_down)
        return false;
      break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields:
      if (bits != 16 && bits != 32)
        return false;
      break;
    default:
      return false;
  }

  // The colour table follows the headers (and masks).
  std::size_t palette_size = 0;
  std::array<std::uint8_t, 256 * 4> palette_bytes{};
  if (bits <= 8) {
    // Refusing more colours than the depth can address also keeps palette_size within the 256
    // entries of palette_bytes.
    const std::uint32_t max_colors = 1u << bits;
    if (colors_used > max_colors)
      return false;
    // 0 stands for a full table: 16 entries at 4 bits, which take 48 bytes with the 3-byte entries
    // of a core header and 64 otherwise.
    palette_size = colors_used == 0 ? max_colors : colors_used;
    if (!file.Read(after_header, std::span(palette_bytes).first(palette_size * palette_entry_size)))
      return false;
  }

  // Masks that are not the plain layout have no place in a frame: expand them.
  const Masks plain16{0x7C00, 0x03E0, 0x001F, 0};
  const Masks plain32{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  // A file without masks counts as plain. A 5-6-5 file (green 0x07E0) does not, and is expanded to
  // 24 bits.
  const bool plain_masks =
      !has_masks ||
      (bits == 16 && masks.red == plain16.red && masks.green == plain16.green &&
       masks.blue == plain16.blue && masks.alpha == 0) ||
      (bits == 32 && masks.red == plain32.red && masks.green == plain32.green &&
       masks.blue == plain32.blue && (masks.alpha == 0 || masks.alpha == 0xFF000000u));
  const Channel red(masks.red), green(masks.green), blue(masks.blue), alpha(masks.alpha);
  if (!plain_masks &&
      !(red.Contiguous() && green.Contiguous() && blue.Contiguous() && alpha.Contiguous()))
    return false;
  const int frame_bits = plain_masks ? bits : (masks.alpha != 0 ? 32 : 24);

  if (pixel_offset >= file.size())
    return false;
  const std::uint64_t data_size = file.size() - pixel_offset;
  const bool rle = compression == kCompressionRle8 || compression == kCompressionRle4;
  const std::int64_t file_stride = BitmapInfoHeader::Stride(width, bits);
  // Dividing the data instead of multiplying stride by rows avoids overflow with the same answer:
  // 10 rows of 100 bytes do not fit in 999, as 999 / 10 is 99. RLE data has no fixed size, so
  // DecodeRle finds missing bytes itself.
  if (!rle &&
      static_cast<std::uint64_t>(file_stride) > data_size / static_cast<std::uint64_t>(height))
    return false;  // truncated: checked before anything is allocated

  // Only RLE pictures rely on zeroed pixels (a delta or an early end leaves pixels unwritten).
  if (!frame.Reshape(width, height, frame_bits, rle))
    return false;
  frame.has_alpha = has_masks && masks.alpha != 0;
  frame.palette.resize(palette_size);
  for (std::size_t k = 0; k < palette_size; ++k) {
    // Entries are stored blue, green, red. The fourth byte of a 4-byte entry is replaced by 0; a
    // core header's entries have none.
    const std::uint8_t* entry = &palette_bytes[k * palette_entry_size];
    frame.palette[k] = RgbQuad{entry[0], entry[1], entry[2], 0};
  }

  if (rle) {
    // The header's own image size is not consulted: the data is taken to run to the end of the
    // file or to the bound, whichever comes first.
    std::vector<std::uint8_t> data(
        static_cast<std::size_t>(std::min(data_size, RleDataBound(width, height))));
    return file.Read(pixel_offset, data) && DecodeRle(data, compression == kCompressionRle4, frame);
  }

  const auto rows = static_cast<std::size_t>(height);
  const auto row_bytes = static_cast<std::size_t>(file_stride);
  if (plain_masks) {
    // The rows go straight into the frame, which has the file's stride.
    const std::span<std::uint8_t> pixels(frame.pixels);
    if (!file.Read(pixel_offset, pixels.first(rows * row_bytes)))
      return false;
    if (top_down) {
      // The rows are turned over in place with one spare row: of 5 rows, 0 and 4, then 1 and 3
      // change places, and the middle one stays.
      std::vector<std::uint8_t> swap(row_bytes);
      for (std::size_t r = 0; r < rows / 2; ++r) {
        std::uint8_t* a = pixels.data() + r * row_bytes;
        std::uint8_t* b = pixels.data() + (rows - 1 - r) * row_bytes;
        std::memcpy(swap.data(), a, row_bytes);
        std::memcpy(a, b, row_bytes);
        std::memcpy(b, swap.data(), row_bytes);
      }
    }
    return true;
  }
  std::vector<std::uint8_t> src(row_bytes);
  const std::size_t step = static_cast<std::size_t>(bits / 8);
  const std::size_t out_step = static_cast<std::size_t>(frame_bits / 8);
  for (std::size_t r = 0; r < rows; ++r) {
    // Row r of the frame counts from the bottom, so a top-down file is read from its last row
    // backwards: of 3 rows, r = 0 takes file row 2.
    if (!file.Read(pixel_offset + (top_down ? rows - 1 - r : r) * row_bytes, src))
      return false;
    std::span<std::uint8_t> dst = frame.Row(static_cast<std::int32_t>(r));
    for (std::size_t px = 0; px < static_cast<std::size_t>(width); ++px) {
      const std::uint8_t* p = &src[px * step];
      const std::uint32_t value =
          step == 2 ? static_cast<std::uint32_t>(p[0] | p[1] << 8) : U32(src, px * step);
      std::uint8_t* q = &dst[px * out_step];
      q[0] = blue.Get(value);
      q[1] = green.Get(value);
      q[2] = red.Get(value);
      if (out_step == 4)
        q[3] = alpha.Get(value);
    }
    // The row's padding: the frame's memory may hold an earlier picture.
    std::fill(
        dst.begin() + static_cast<std::ptrdiff_t>(width) * static_cast<std::ptrdiff_t>(out_step),
        dst.end(), std::uint8_t{0});
  }
  return true;
}

}  // namespace

std::optional<FrameBitmap> ReadBitmapFile(std::span<const std::uint8_t> file) {
  FrameBitmap frame;
  if (!ReadBitmap(MemorySource(file), frame))
    return std::nullopt;
  return frame;
}

bool ReadBitmapFile(const std::filesystem::path& path, FrameBitmap& frame) {
  const std::optional<RegularFile> file = OpenRegularFile(path);
  // `file` owns the descriptor lent to FileSource, so it must live until ReadBitmap returns.
  return file && ReadBitmap(FileSource(file->fd.get(), file->size), frame);
}

std::optional<FrameBitmap> ReadBitmapFile(const std::filesystem::path& path) {
  FrameBitmap frame;
  if (!ReadBitmapFile(path, frame))
    return std::nullopt;
  return frame;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t max_size) {
  const std::optional<RegularFile> file = OpenRegularFile(path);
  if (!file)
    return std::nullopt;
  if (file->size > max_size) {
    errno = EFBIG;
    return std::nullopt;
  }
  // Sized once from the size found at open: bytes added to the file later are not read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size));
  const std::int64_t done = ReadAt(file->fd.get(), 0, bytes);
  if (done < 0)
    return std::nullopt;
  bytes.resize(static_cast<std::size_t>(done));  // the file shrank meanwhile
  return bytes;
}

// Lays out file header, information header, colour table and pixels; with 256 colours the pixels
// start at 14 + 40 + 1024 = 1078. The rows are copied as they stand, since a frame is already
// bottom-up with a bitmap file's stride. frame.has_alpha is not recorded.
std::vector<std::uint8_t> WriteBitmapFile(const FrameBitmap& frame) {
  const std::size_t palette_bytes = frame.palette.size() * 4;
  const std::size_t offset = kFileHeaderSize + BitmapInfoHeader::kSize + palette_bytes;
  std::vector<std::uint8_t> out(offset + frame.pixels.size());
  auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, static_cast<std::uint32_t>(offset));
  BitmapInfoHeader header;
  header.width = frame.width;
  header.height = frame.height;
  header.bit_count = frame.bits_per_pixel;
  header.size_image = static_cast<std::uint32_t>(frame.pixels.size());
  header.colors_used = static_cast<std::uint32_t>(frame.palette.size());
  const BitmapInfoHeader::Bytes header_bytes = header.ToBytes();
  std::memcpy(&out[kFileHeaderSize], header_bytes.data(), header_bytes.size());
  std::size_t at = kFileHeaderSize + BitmapInfoHeader::kSize;
  for (const RgbQuad& q : frame.palette) {
    out[at++] = q.blue;
    out[at++] = q.green;
    out[at++] = q.red;
    out[at++] = q.reserved;
  }
  // Without pixels, `offset` equals out.size() and out[offset] would be out of range.
  if (!frame.pixels.empty())
    std::memcpy(&out[offset], frame.pixels.data(), frame.pixels.size());
  return out;
}

}  // namespace lumora
