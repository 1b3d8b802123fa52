#include "pixel_write.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qm720mul.h"

namespace kt410sim {
namespace {

constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kFourCcYuy2 = 0x32595559;  // 'YUY2'
constexpr std::int32_t kMaxSide = 1 << 15;

std::uint32_t ReadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::int32_t ReadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(ReadU32(p));
}
std::uint16_t ReadU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline std::uint8_t Clamp(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}
inline std::uint8_t Luma(int r, int g, int b) {
  return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}
inline std::uint8_t ChromaU(int r, int g, int b) {
  return Clamp(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
}
inline std::uint8_t ChromaV(int r, int g, int b) {
  return Clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
}

// One row segment of the picture, turned into R, G, B (or Y, U, V for YUY2 input) arrays.
struct RowBuffer {
  std::vector<std::uint8_t> a, b, c;  // R G B, or Y U V
  explicit RowBuffer(std::size_t n) : a(n), b(n), c(n) {}
};

struct Source {
  const std::uint8_t* bits;
  std::int64_t stride;
  std::int32_t width;
  std::int32_t height;
  bool bottom_up;
  int bit_count;
  bool yuy2;
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // R G B

  const std::uint8_t* Row(std::int32_t top_down_row) const {
    const std::int64_t r = bottom_up ? height - 1 - top_down_row : top_down_row;
    return bits + r * stride;
  }

  // Fills the buffer with `count` pixels starting at picture column x0.
  void Convert(const std::uint8_t* row, std::int32_t x0, std::int32_t count, RowBuffer& out) const {
    std::uint8_t* ra = out.a.data();
    std::uint8_t* rb = out.b.data();
    std::uint8_t* rc = out.c.data();
    switch (bit_count) {
      case 24: {
        const std::uint8_t* s = row + 3 * static_cast<std::int64_t>(x0);
        for (std::int32_t i = 0; i < count; ++i) {
          rc[i] = s[3 * i];
          rb[i] = s[3 * i + 1];
          ra[i] = s[3 * i + 2];
        }
        break;
      }
      case 32: {
        const std::uint8_t* s = row + 4 * static_cast<std::int64_t>(x0);
        for (std::int32_t i = 0; i < count; ++i) {
          rc[i] = s[4 * i];
          rb[i] = s[4 * i + 1];
          ra[i] = s[4 * i + 2];
        }
        break;
      }
      case 8:
        for (std::int32_t i = 0; i < count; ++i) {
          const auto& p = palette[row[x0 + i]];
          ra[i] = p[0];
          rb[i] = p[1];
          rc[i] = p[2];
        }
        break;
      case 1:
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int32_t x = x0 + i;
          const int index = (row[x >> 3] >> (7 - (x & 7))) & 1;
          ra[i] = palette[index][0];
          rb[i] = palette[index][1];
          rc[i] = palette[index][2];
        }
        break;
      case 16:  // YUY2: Y0 U Y1 V per pair of pixels
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int32_t x = x0 + i;
          const std::uint8_t* pair = row + 4 * static_cast<std::int64_t>(x >> 1);
          ra[i] = pair[(x & 1) * 2];
          rb[i] = pair[1];
          rc[i] = pair[3];
        }
        break;
      default:
        break;
    }
  }
};

// Direct kernels for the common case, 24-bit pictures: one pass from the picture row into the
// planes. On x86-64 with SSSE3, 16 pixels at a time; elsewhere plain loops.
void LumaFromBgrScalar(const std::uint8_t* s, std::uint8_t* y, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    y[i] = Luma(s[3 * i + 2], s[3 * i + 1], s[3 * i]);
}

void PlanesFromBgrScalar(const std::uint8_t* s, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                         std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    b[i] = s[3 * i];
    g[i] = s[3 * i + 1];
    r[i] = s[3 * i + 2];
  }
}

#if defined(__x86_64__)
// Reading ahead of the picture row keeps the loads from stalling on memory.
constexpr int kPrefetchAhead = 1024;

// Byte shuffles gathering channel 0, 1 or 2 of 16 BGR pixels from three 16-byte loads.
struct ChannelMasks {
  __m128i from_a, from_b, from_c;
};

__attribute__((target("ssse3"))) inline ChannelMasks Masks(int channel) {
  alignas(16) std::int8_t a[16], b[16], c[16];
  for (int i = 0; i < 16; ++i) {
    const int at = 3 * i + channel;  // byte index within the 48
    a[i] = at < 16 ? static_cast<std::int8_t>(at) : -1;
    b[i] = at >= 16 && at < 32 ? static_cast<std::int8_t>(at - 16) : -1;
    c[i] = at >= 32 ? static_cast<std::int8_t>(at - 32) : -1;
  }
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(a)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(b)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(c))};
}

__attribute__((target("ssse3"))) inline __m128i Gather(const ChannelMasks& m, __m128i a, __m128i b,
                                                       __m128i c) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m.from_a), _mm_shuffle_epi8(b, m.from_b)),
                      _mm_shuffle_epi8(c, m.from_c));
}

__attribute__((target("ssse3"))) void LumaFromBgrSsse3(const std::uint8_t* s, std::uint8_t* y,
                                                       std::int32_t count) {
  const ChannelMasks mb = Masks(0), mg = Masks(1), mr = Masks(2);
  const __m128i zero = _mm_setzero_si128();
  const __m128i kb = _mm_set1_epi16(29), kg = _mm_set1_epi16(150), kr = _mm_set1_epi16(77);
  const __m128i round = _mm_set1_epi16(128);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i vb = Gather(mb, a, b, c), vg = Gather(mg, a, b, c), vr = Gather(mr, a, b, c);
    auto half = [&](__m128i (*unpack)(__m128i, __m128i)) {
      __m128i sum = _mm_add_epi16(_mm_mullo_epi16(unpack(vb, zero), kb),
                                  _mm_mullo_epi16(unpack(vg, zero), kg));
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(unpack(vr, zero), kr));
      return _mm_srli_epi16(_mm_add_epi16(sum, round), 8);  // at most 65408: no overflow
    };
    const __m128i low = half([](__m128i v, __m128i z) { return _mm_unpacklo_epi8(v, z); });
    const __m128i high = half([](__m128i v, __m128i z) { return _mm_unpackhi_epi8(v, z); });
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), _mm_packus_epi16(low, high));
  }
  LumaFromBgrScalar(s + 3 * i, y + i, count - i);
}

__attribute__((target("ssse3"))) void PlanesFromBgrSsse3(const std::uint8_t* s, std::uint8_t* r,
                                                         std::uint8_t* g, std::uint8_t* b,
                                                         std::int32_t count) {
  const ChannelMasks mb = Masks(0), mg = Masks(1), mr = Masks(2);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), Gather(mb, va, vb, vc));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + i), Gather(mg, va, vb, vc));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), Gather(mr, va, vb, vc));
  }
  PlanesFromBgrScalar(s + 3 * i, r + i, g + i, b + i, count - i);
}

// The same with AVX2: each 128-bit lane takes one group of 16 pixels (48 bytes), so the
// in-lane shuffles and the in-lane pack keep every group in order.
__attribute__((target("avx2"))) inline __m256i Broadcast(__m128i v) {
  return _mm256_broadcastsi128_si256(v);
}

__attribute__((target("avx2"))) inline __m256i LoadPair(const std::uint8_t* p) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
}

struct WideMasks {
  __m256i from_a, from_b, from_c;
};

__attribute__((target("avx2"))) inline WideMasks Widen(const ChannelMasks& m) {
  return {Broadcast(m.from_a), Broadcast(m.from_b), Broadcast(m.from_c)};
}

__attribute__((target("avx2"))) inline __m256i Gather(const WideMasks& m, __m256i a, __m256i b,
                                                      __m256i c) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(a, m.from_a), _mm256_shuffle_epi8(b, m.from_b)),
      _mm256_shuffle_epi8(c, m.from_c));
}

__attribute__((target("avx2"))) void LumaFromBgrAvx2(const std::uint8_t* s, std::uint8_t* y,
                                                     std::int32_t count) {
  const WideMasks mb = Widen(Masks(0)), mg = Widen(Masks(1)), mr = Widen(Masks(2));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i kb = _mm256_set1_epi16(29), kg = _mm256_set1_epi16(150), kr = _mm256_set1_epi16(77),
                round = _mm256_set1_epi16(128);
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead + 64, _MM_HINT_T0);
    const __m256i a = LoadPair(p), b = LoadPair(p + 16), c = LoadPair(p + 32);
    const __m256i vb = Gather(mb, a, b, c), vg = Gather(mg, a, b, c), vr = Gather(mr, a, b, c);
    __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), kb),
                                   _mm256_mullo_epi16(_mm256_unpacklo_epi8(vg, zero), kg));
    low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(vr, zero), kr));
    low = _mm256_srli_epi16(_mm256_add_epi16(low, round), 8);
    __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), kb),
                                    _mm256_mullo_epi16(_mm256_unpackhi_epi8(vg, zero), kg));
    high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(vr, zero), kr));
    high = _mm256_srli_epi16(_mm256_add_epi16(high, round), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), _mm256_packus_epi16(low, high));
  }
  LumaFromBgrSsse3(s + 3 * i, y + i, count - i);
}

__attribute__((target("avx2"))) void PlanesFromBgrAvx2(const std::uint8_t* s, std::uint8_t* r,
                                                       std::uint8_t* g, std::uint8_t* b,
                                                       std::int32_t count) {
  const WideMasks mb = Widen(Masks(0)), mg = Widen(Masks(1)), mr = Widen(Masks(2));
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead + 64, _MM_HINT_T0);
    const __m256i va = LoadPair(p), vb = LoadPair(p + 16), vc = LoadPair(p + 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), Gather(mb, va, vb, vc));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + i), Gather(mg, va, vb, vc));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + i), Gather(mr, va, vb, vc));
  }
  PlanesFromBgrSsse3(s + 3 * i, r + i, g + i, b + i, count - i);
}

enum class Simd { kNone, kSsse3, kAvx2 };

// Asked once, after the CPU model is known (static initialisers may run before that).
Simd BestSimd() {
  static const Simd best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
      return Simd::kAvx2;
    return __builtin_cpu_supports("ssse3") ? Simd::kSsse3 : Simd::kNone;
  }();
  return best;
}
#endif

void LumaFromBgr(const std::uint8_t* s, std::uint8_t* y, std::int32_t count) {
#if defined(__x86_64__)
  switch (BestSimd()) {
    case Simd::kAvx2:
      return LumaFromBgrAvx2(s, y, count);
    case Simd::kSsse3:
      return LumaFromBgrSsse3(s, y, count);
    case Simd::kNone:
      break;
  }
#endif
  LumaFromBgrScalar(s, y, count);
}

void PlanesFromBgr(const std::uint8_t* s, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                   std::int32_t count) {
#if defined(__x86_64__)
  switch (BestSimd()) {
    case Simd::kAvx2:
      return PlanesFromBgrAvx2(s, r, g, b, count);
    case Simd::kSsse3:
      return PlanesFromBgrSsse3(s, r, g, b, count);
    case Simd::kNone:
      break;
  }
#endif
  PlanesFromBgrScalar(s, r, g, b, count);
}

bool Present(const Plane& plane) {
  return plane.pixels != nullptr && plane.width > 0 && plane.height > 0;
}

// Writes `count` converted pixels into the planes at (dx, dy); the caller has clipped to
// `target.image`, and each plane is clipped again on its own size.
void Store(const WriteTarget& target, const RowBuffer& in, bool yuv, std::int32_t dx,
           std::int32_t dy, std::int32_t count) {
  const std::uint8_t* a = in.a.data();
  const std::uint8_t* b = in.b.data();
  const std::uint8_t* c = in.c.data();
  auto row_of = [dy](const Plane& p, std::int32_t dx0, std::int32_t n) -> std::int32_t {
    if (dy >= p.height || dx0 >= p.width)
      return 0;
    return std::min(n, p.width - dx0);
  };
  std::uint8_t* image =
      target.image.pixels + static_cast<std::int64_t>(dy) * target.image.width + dx;
  if (target.kind == 4) {
    if (yuv) {
      for (std::int32_t i = 0; i < count; ++i) {
        const int y = a[i], v = c[i] - 128;
        image[i] = Clamp(y + ((359 * v + 128) >> 8));
      }
    } else {
      std::memcpy(image, a, static_cast<std::size_t>(count));
    }
    const Plane* planes[2] = {&target.first, &target.second};
    for (int k = 0; k < 2; ++k) {
      if (!Present(*planes[k]))
        continue;
      const std::int32_t n = row_of(*planes[k], dx, count);
      std::uint8_t* out = planes[k]->pixels + static_cast<std::int64_t>(dy) * planes[k]->width + dx;
      if (!yuv) {
        std::memcpy(out, k == 0 ? b : c, static_cast<std::size_t>(std::max(n, 0)));
        continue;
      }
      for (std::int32_t i = 0; i < n; ++i) {
        const int y = a[i], u = b[i] - 128, v = c[i] - 128;
        out[i] =
            k == 0 ? Clamp(y - ((88 * u + 183 * v + 128) >> 8)) : Clamp(y + ((454 * u + 128) >> 8));
      }
    }
    return;
  }
  if (yuv) {
    std::memcpy(image, a, static_cast<std::size_t>(count));
  } else {
    for (std::int32_t i = 0; i < count; ++i)
      image[i] = Luma(a[i], b[i], c[i]);
  }
  if (target.kind != 1 || !Present(target.first))
    return;
  const std::int32_t n = row_of(target.first, dx, count);
  std::uint8_t* uv = target.first.pixels + static_cast<std::int64_t>(dy) * target.first.width + dx;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool even = ((dx + i) & 1) == 0;
    if (yuv)
      uv[i] = even ? b[i] : c[i];
    else
      uv[i] = even ? ChromaU(a[i], b[i], c[i]) : ChromaV(a[i], b[i], c[i]);
  }
}

}  // namespace

std::int32_t WriteBitmap(const WriteTarget& target, const std::int32_t* rect, const void* bits,
                         const void* header) {
  if (bits == nullptr || header == nullptr || !Present(target.image))
    return QM_ERR_PARAMETER;
  const auto* h = static_cast<const std::uint8_t*>(header);
  const std::uint32_t header_size = ReadU32(h);
  if (header_size < 40)
    return QM_ERR_BITMAP;
  Source source{};
  source.bits = static_cast<const std::uint8_t*>(bits);
  source.width = ReadI32(h + 4);
  const std::int32_t raw_height = ReadI32(h + 8);
  source.bit_count = ReadU16(h + 14);
  const std::uint32_t compression = ReadU32(h + 16);
  std::uint32_t colors_used = ReadU32(h + 32);
  if (source.width <= 0 || source.width > kMaxSide || raw_height == 0 || raw_height > kMaxSide ||
      raw_height < -kMaxSide)
    return QM_ERR_BITMAP;
  source.bottom_up = raw_height > 0;
  source.height = raw_height > 0 ? raw_height : -raw_height;
  switch (source.bit_count) {
    case 1:
    case 8:
    case 24:
      if (compression != kCompressionRgb)
        return QM_ERR_BITMAP;
      break;
    case 32:
      if (compression != kCompressionRgb && compression != kCompressionBitFields)
        return QM_ERR_BITMAP;
      break;
    case 16:
      if (compression != kFourCcYuy2)
        return QM_ERR_BITMAP;
      source.yuy2 = true;
      break;
    default:
      return QM_ERR_BITMAP;
  }
  source.stride =
      source.yuy2 ? ((static_cast<std::int64_t>(source.width) + 1) / 2) * 4
                  : ((static_cast<std::int64_t>(source.width) * source.bit_count + 31) / 32) * 4;
  if (source.bit_count <= 8) {
    const std::uint32_t limit = 1u << source.bit_count;
    if (colors_used == 0 || colors_used > limit)
      colors_used = limit;
    const std::uint8_t* table = h + header_size;
    for (std::uint32_t i = 0; i < colors_used; ++i) {
      source.palette[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i]};
    }
  }

  std::int32_t sx = 0, sy = 0, xlng = source.width, ylng = source.height;
  if (rect != nullptr) {
    sx = rect[0];
    sy = rect[1];
    if (rect[2] <= 0 || rect[3] <= 0)
      return QM_ERR_PARAMETER;
    xlng = std::min(rect[2], source.width);
    ylng = std::min(rect[3], source.height);
  }
  // The written area in image coordinates, clipped to the image.
  const std::int64_t x_begin = std::max<std::int64_t>(0, sx);
  const std::int64_t y_begin = std::max<std::int64_t>(0, sy);
  const std::int64_t x_end = std::min<std::int64_t>(target.image.width, std::int64_t{sx} + xlng);
  const std::int64_t y_end = std::min<std::int64_t>(target.image.height, std::int64_t{sy} + ylng);
  if (x_begin >= x_end || y_begin >= y_end)
    return 0;
  const auto count = static_cast<std::int32_t>(x_end - x_begin);
  const auto x0 = static_cast<std::int32_t>(x_begin - sx);
  // 24-bit into a plain mono image, or into a colour image with both planes the image's size.
  const bool direct_mono = source.bit_count == 24 && target.kind != 1 && target.kind != 4;
  const bool direct_colour = source.bit_count == 24 && target.kind == 4 && Present(target.first) &&
                             Present(target.second) && target.first.width >= target.image.width &&
                             target.first.height >= target.image.height &&
                             target.second.width >= target.image.width &&
                             target.second.height >= target.image.height;
  if (direct_mono || direct_colour) {
    for (std::int64_t y = y_begin; y < y_end; ++y) {
      const std::uint8_t* row =
          source.Row(static_cast<std::int32_t>(y - sy)) + 3 * static_cast<std::int64_t>(x0);
      auto at = [&](const Plane& p) { return p.pixels + y * p.width + x_begin; };
      if (direct_mono)
        LumaFromBgr(row, at(target.image), count);
      else
        PlanesFromBgr(row, at(target.image), at(target.first), at(target.second), count);
    }
    return 0;
  }
  RowBuffer buffer(static_cast<std::size_t>(count));
  for (std::int64_t y = y_begin; y < y_end; ++y) {
    const auto picture_row = static_cast<std::int32_t>(y - sy);
    source.Convert(source.Row(picture_row), x0, count, buffer);
    Store(target, buffer, source.yuy2, static_cast<std::int32_t>(x_begin),
          static_cast<std::int32_t>(y), count);
  }
  return 0;
}

}  // namespace kt410sim
