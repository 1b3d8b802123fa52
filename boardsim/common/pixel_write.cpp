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

  // The k-th of the image rows y_begin .. y_end - 1 in the order the picture holds their rows in
  // memory (a bottom-up picture's from the bottom), so that the reads stream forward: reading
  // a bottom-up picture top row first jumps back a row at every row, which the processor's
  // prefetcher does not follow (at 2048 x 2048 that doubled the time of a write).
  std::int64_t InMemoryOrder(std::int64_t k, std::int64_t y_begin, std::int64_t y_end) const {
    return bottom_up ? y_end - 1 - k : y_begin + k;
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

// Direct kernels for the common cases (24-bit and YUY2 pictures): one pass from the picture row
// into the planes. On x86-64 with AVX2 32 pixels at a time (YUY2 into kind 4: SSE2 only), with
// SSSE3 (SSE2 for YUY2) 16; the rest of a row and other processors plain loops. Chosen at run
// time.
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

// Kind 1 from 24-bit: Y of every pixel, and U (even image x) or V (odd image x) into the UV
// plane; `u_first` tells whether the first pixel lands on an even x.
void YuvFromBgrScalar(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* uv, std::int32_t count,
                      bool u_first) {
  for (std::int32_t i = 0; i < count; ++i) {
    const int r = s[3 * i + 2], g = s[3 * i + 1], b = s[3 * i];
    y[i] = Luma(r, g, b);
    uv[i] = ((i & 1) == 0) == u_first ? ChromaU(r, g, b) : ChromaV(r, g, b);
  }
}

// YUY2 (Y0 U Y1 V per pair), `s` at the first pixel's Y: the Y bytes, and (kind 1, picture and
// image x of the same parity) the U/V bytes, which are then already in the UV plane's order.
void LumaFromYuy2Scalar(const std::uint8_t* s, std::uint8_t* y, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    y[i] = s[2 * i];
}

void SplitYuy2Scalar(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* uv, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    y[i] = s[2 * i];
    uv[i] = s[2 * i + 1];
  }
}

// Kind 4 from YUY2 (BT.601): R = Y + 1.402 V, G = Y - 0.344 U - 0.714 V, B = Y + 1.772 U in
// steps of 1/256, as Store does it. The row form takes `s` at the start of a pair.
void RgbFromYuy2Pixel(int y, int u, int v, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
  u -= 128;
  v -= 128;
  *r = Clamp(y + ((359 * v + 128) >> 8));
  *g = Clamp(y - ((88 * u + 183 * v + 128) >> 8));
  *b = Clamp(y + ((454 * u + 128) >> 8));
}

void RgbFromYuy2Scalar(const std::uint8_t* s, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                       std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* pair = s + 4 * (i >> 1);
    RgbFromYuy2Pixel(pair[(i & 1) * 2], pair[1], pair[3], r + i, g + i, b + i);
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

// Luminance with AVX2 in four pixels per 128-bit lane: each pixel's bytes are shuffled into
// B G G R and multiplied with 29 99 51 77 by pmaddubsw (unsigned bytes times signed weights, as
// pairs: 29 B + 99 G and 51 G + 77 R, each at most 128 * 255 = 32640, so never saturated);
// pmaddwd with ones adds each pixel's two into 77 R + 150 G + 29 B (at most 65280) and an
// unsigned pack brings the sums of two registers back to 16 bits, exactly.
// Register k holds pixels 8k..8k+3 in its low lane (loaded at byte 24k) and 8k+4..8k+7 in its
// high lane (loaded at 24k + 8, the pixels from byte 4 on, so no load passes the 96 bytes).
__attribute__((target("avx2"))) inline __m256i LoadQuads(const std::uint8_t* p) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
}

// A 256-bit shuffle taking, for pixel j (0..3) of each lane, its bytes `order` (0 = B, 1 = G,
// 2 = R; `odd` for the odd pixels), the high lane's pixels starting at byte 4.
inline std::array<std::int8_t, 32> QuadShuffle(const int (&even)[4], const int (&odd)[4]) {
  std::array<std::int8_t, 32> m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        m[static_cast<std::size_t>(16 * lane + 4 * j + k)] =
            static_cast<std::int8_t>(4 * lane + 3 * j + ((j & 1) == 0 ? even[k] : odd[k]));
  return m;
}

inline std::array<std::int8_t, 32> QuadWeights(const int (&even)[4], const int (&odd)[4]) {
  std::array<std::int8_t, 32> w{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        w[static_cast<std::size_t>(16 * lane + 4 * j + k)] =
            static_cast<std::int8_t>((j & 1) == 0 ? even[k] : odd[k]);
  return w;
}

__attribute__((target("avx2"))) inline __m256i Load32(const std::array<std::int8_t, 32>& a) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data()));
}

// The in-lane packs leave each lane's four-pixel groups as 0 2 (low lane) and 1 3 (high lane)
// per register pair, and the byte pack interleaves two pairs: this puts the eight in order.
__attribute__((target("avx2"))) inline __m256i GroupsInOrder(__m256i v) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

struct LumaQuads {
  __m256i shuffle, weights;
};

__attribute__((target("avx2"))) inline LumaQuads MakeLumaQuads() {
  static const int bggr[4] = {0, 1, 1, 2};
  static const int weights[4] = {29, 99, 51, 77};
  return {Load32(QuadShuffle(bggr, bggr)), Load32(QuadWeights(weights, weights))};
}

// 16 luminance values (16-bit, in the pack's group order) of the 16 pixels of registers a, b.
__attribute__((target("avx2"))) inline __m256i LumaOfPair(const LumaQuads& q, __m256i a,
                                                          __m256i b) {
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i sums = _mm256_packus_epi32(
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a, q.shuffle), q.weights), ones),
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(b, q.shuffle), q.weights), ones));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(128)), 8);
}

__attribute__((target("avx2"))) void LumaFromBgrAvx2(const std::uint8_t* s, std::uint8_t* y,
                                                     std::int32_t count) {
  const LumaQuads q = MakeLumaQuads();
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead + 64, _MM_HINT_T0);
    const __m256i low = LumaOfPair(q, LoadQuads(p), LoadQuads(p + 24));
    const __m256i high = LumaOfPair(q, LoadQuads(p + 48), LoadQuads(p + 72));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i),
                        GroupsInOrder(_mm256_packus_epi16(low, high)));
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

// Kind 1 from 24-bit, 16 pixels at a time. In 16-bit lanes the chroma coefficients alternate
// between U (even x) and V (odd x). The true sum lies within +-32640, so the wrapping 16-bit
// products add up to it exactly; the saturating + 128 turns the one sum whose rounding passes
// 32767 (32640: 256 before the clamp) into 255, as the clamp does. Lanes keep the pixels'
// parity through the unpacks, and every block starts at an even offset.
inline std::int32_t LanePair(int even, int odd) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(odd) & 0xFFFFu) << 16 |
                                   (static_cast<std::uint32_t>(even) & 0xFFFFu));
}

struct ChromaWeights {
  std::int32_t r, g, b;  // two 16-bit weights: the even lane's, then the odd lane's
};

inline ChromaWeights Chroma(bool u_first) {
  return u_first ? ChromaWeights{LanePair(-43, 128), LanePair(-85, -107), LanePair(128, -21)}
                 : ChromaWeights{LanePair(128, -43), LanePair(-107, -85), LanePair(-21, 128)};
}

__attribute__((target("ssse3"))) void YuvFromBgrSsse3(const std::uint8_t* s, std::uint8_t* y,
                                                      std::uint8_t* uv, std::int32_t count,
                                                      bool u_first) {
  const ChannelMasks mb = Masks(0), mg = Masks(1), mr = Masks(2);
  const ChromaWeights w = Chroma(u_first);
  const __m128i zero = _mm_setzero_si128();
  const __m128i kb = _mm_set1_epi16(29), kg = _mm_set1_epi16(150), kr = _mm_set1_epi16(77);
  const __m128i cr = _mm_set1_epi32(w.r), cg = _mm_set1_epi32(w.g), cb = _mm_set1_epi32(w.b);
  const __m128i round = _mm_set1_epi16(128);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i vb = Gather(mb, a, b, c), vg = Gather(mg, a, b, c), vr = Gather(mr, a, b, c);
    __m128i luma[2], chroma[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i r = half == 0 ? _mm_unpacklo_epi8(vr, zero) : _mm_unpackhi_epi8(vr, zero);
      const __m128i g = half == 0 ? _mm_unpacklo_epi8(vg, zero) : _mm_unpackhi_epi8(vg, zero);
      const __m128i bl = half == 0 ? _mm_unpacklo_epi8(vb, zero) : _mm_unpackhi_epi8(vb, zero);
      __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, kr), _mm_mullo_epi16(g, kg));
      sum = _mm_add_epi16(sum, _mm_mullo_epi16(bl, kb));
      luma[half] = _mm_srli_epi16(_mm_add_epi16(sum, round), 8);
      __m128i diff = _mm_add_epi16(_mm_mullo_epi16(r, cr), _mm_mullo_epi16(g, cg));
      diff = _mm_add_epi16(diff, _mm_mullo_epi16(bl, cb));
      chroma[half] = _mm_add_epi16(_mm_srai_epi16(_mm_adds_epi16(diff, round), 8), round);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), _mm_packus_epi16(luma[0], luma[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(uv + i), _mm_packus_epi16(chroma[0], chroma[1]));
  }
  YuvFromBgrScalar(s + 3 * i, y + i, uv + i, count - i, u_first);
}

// YUY2, 16 pixels (32 bytes) at a time: the even bytes are Y, the odd ones U/V.
void LumaFromYuy2Sse2(const std::uint8_t* s, std::uint8_t* y, std::int32_t count) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 2 * i;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i),
                     _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
  }
  LumaFromYuy2Scalar(s + 2 * i, y + i, count - i);
}

void SplitYuy2Sse2(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* uv, std::int32_t count) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 2 * i;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i),
                     _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(uv + i),
                     _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
  }
  SplitYuy2Scalar(s + 2 * i, y + i, uv + i, count - i);
}

// Kind 4 from YUY2 with SSE2, 16 pixels (32 bytes) at a time in 16-bit lanes. The weights over
// 255 are split so that no product leaves 16 bits, with the same floor as the scalar formula
// (a multiple of 256 taken out of the sum moves the shifted result by exactly that much):
// 359 V = 256 V + 103 V, 454 U = 256 U + 198 U, 88 U + 183 V = 256 V + (88 U - 73 V).
void RgbFromYuy2Sse2(const std::uint8_t* s, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                     std::int32_t count) {
  const __m128i low = _mm_set1_epi16(0x00FF), bias = _mm_set1_epi16(128);
  const __m128i k103 = _mm_set1_epi16(103), k198 = _mm_set1_epi16(198), k88 = _mm_set1_epi16(88),
                k73 = _mm_set1_epi16(73);
  auto eight = [&](__m128i pairs, __m128i& out_r, __m128i& out_g, __m128i& out_b) {
    const __m128i y = _mm_and_si128(pairs, low);
    const __m128i uv = _mm_sub_epi16(_mm_srli_epi16(pairs, 8), bias);            // U V U V ...
    const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, 0xA0), 0xA0);  // U U ...
    const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, 0xF5), 0xF5);  // V V ...
    const __m128i rv = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(v, k103), bias), 8);
    out_r = _mm_add_epi16(_mm_add_epi16(y, v), rv);
    const __m128i gv = _mm_srai_epi16(
        _mm_add_epi16(_mm_sub_epi16(_mm_mullo_epi16(u, k88), _mm_mullo_epi16(v, k73)), bias), 8);
    out_g = _mm_sub_epi16(y, _mm_add_epi16(v, gv));
    const __m128i bu = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(u, k198), bias), 8);
    out_b = _mm_add_epi16(_mm_add_epi16(y, u), bu);
  };
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const std::uint8_t* p = s + 2 * i;
    __m128i r0, g0, b0, r1, g1, b1;
    eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), r0, g0, b0);
    eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), r1, g1, b1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), _mm_packus_epi16(r0, r1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + i), _mm_packus_epi16(g0, g1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_packus_epi16(b0, b1));
  }
  RgbFromYuy2Scalar(s + 2 * i, r + i, g + i, b + i, count - i);
}

// Kind 1 from 24-bit with AVX2, four pixels per lane as above. Chroma the same way: U of an
// even pixel from B B G R times 127 1 -85 -43, V of an odd one from R R G B times 127 1 -107 -21
// (128 = 127 + 1 does not fit a signed weight). Each pair lies within +-32640, so pmaddubsw does
// not saturate; so does their sum, so the signed pack keeps it exactly; the saturating + 128
// stands for the clamp as in the SSSE3 kernel.
struct ChromaQuads {
  __m256i shuffle, weights;
};

__attribute__((target("avx2"))) inline ChromaQuads MakeChromaQuads(bool u_first) {
  static const int for_u[4] = {0, 0, 1, 2}, u_weights[4] = {127, 1, -85, -43};
  static const int for_v[4] = {2, 2, 1, 0}, v_weights[4] = {127, 1, -107, -21};
  if (u_first)
    return {Load32(QuadShuffle(for_u, for_v)), Load32(QuadWeights(u_weights, v_weights))};
  return {Load32(QuadShuffle(for_v, for_u)), Load32(QuadWeights(v_weights, u_weights))};
}

__attribute__((target("avx2"))) inline __m256i ChromaOfPair(const ChromaQuads& q, __m256i a,
                                                            __m256i b) {
  const __m256i round = _mm256_set1_epi16(128);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i sums = _mm256_packs_epi32(
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a, q.shuffle), q.weights), ones),
      _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(b, q.shuffle), q.weights), ones));
  return _mm256_add_epi16(_mm256_srai_epi16(_mm256_adds_epi16(sums, round), 8), round);
}

__attribute__((target("avx2"))) void YuvFromBgrAvx2(const std::uint8_t* s, std::uint8_t* y,
                                                    std::uint8_t* uv, std::int32_t count,
                                                    bool u_first) {
  const LumaQuads lq = MakeLumaQuads();
  const ChromaQuads cq = MakeChromaQuads(u_first);
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 3 * i;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead + 64, _MM_HINT_T0);
    const __m256i r0 = LoadQuads(p), r1 = LoadQuads(p + 24), r2 = LoadQuads(p + 48),
                  r3 = LoadQuads(p + 72);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(y + i),
        GroupsInOrder(_mm256_packus_epi16(LumaOfPair(lq, r0, r1), LumaOfPair(lq, r2, r3))));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(uv + i),
        GroupsInOrder(_mm256_packus_epi16(ChromaOfPair(cq, r0, r1), ChromaOfPair(cq, r2, r3))));
  }
  YuvFromBgrSsse3(s + 3 * i, y + i, uv + i, count - i, u_first);
}

// The in-lane pack leaves the 8-byte groups in the order 0 2 1 3; one cross-lane permute fixes it.
__attribute__((target("avx2"))) inline __m256i PackInOrder(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

__attribute__((target("avx2"))) void LumaFromYuy2Avx2(const std::uint8_t* s, std::uint8_t* y,
                                                      std::int32_t count) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 2 * i;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i),
                        PackInOrder(_mm256_and_si256(a, low), _mm256_and_si256(b, low)));
  }
  LumaFromYuy2Sse2(s + 2 * i, y + i, count - i);
}

__attribute__((target("avx2"))) void SplitYuy2Avx2(const std::uint8_t* s, std::uint8_t* y,
                                                   std::uint8_t* uv, std::int32_t count) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const std::uint8_t* p = s + 2 * i;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i),
                        PackInOrder(_mm256_and_si256(a, low), _mm256_and_si256(b, low)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv + i),
                        PackInOrder(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8)));
  }
  SplitYuy2Sse2(s + 2 * i, y + i, uv + i, count - i);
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

void YuvFromBgr(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* uv, std::int32_t count,
                bool u_first) {
#if defined(__x86_64__)
  switch (BestSimd()) {
    case Simd::kAvx2:
      return YuvFromBgrAvx2(s, y, uv, count, u_first);
    case Simd::kSsse3:
      return YuvFromBgrSsse3(s, y, uv, count, u_first);
    case Simd::kNone:
      break;
  }
#endif
  YuvFromBgrScalar(s, y, uv, count, u_first);
}

// SSE2 is part of every x86-64 processor.
void LumaFromYuy2(const std::uint8_t* s, std::uint8_t* y, std::int32_t count) {
#if defined(__x86_64__)
  if (BestSimd() == Simd::kAvx2)
    return LumaFromYuy2Avx2(s, y, count);
  return LumaFromYuy2Sse2(s, y, count);
#else
  LumaFromYuy2Scalar(s, y, count);
#endif
}

void SplitYuy2(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* uv, std::int32_t count) {
#if defined(__x86_64__)
  if (BestSimd() == Simd::kAvx2)
    return SplitYuy2Avx2(s, y, uv, count);
  return SplitYuy2Sse2(s, y, uv, count);
#else
  SplitYuy2Scalar(s, y, uv, count);
#endif
}

// `s` at pixel 0's Y; an odd first pixel takes U and V from the pair it ends.
void RgbFromYuy2(const std::uint8_t* s, bool odd_first, std::uint8_t* r, std::uint8_t* g,
                 std::uint8_t* b, std::int32_t count) {
  if (odd_first && count > 0) {
    RgbFromYuy2Pixel(s[0], s[-1], s[1], r, g, b);
    s += 2;
    ++r, ++g, ++b;
    --count;
  }
#if defined(__x86_64__)
  RgbFromYuy2Sse2(s, r, g, b, count);
#else
  RgbFromYuy2Scalar(s, r, g, b, count);
#endif
}

bool Present(const Plane& plane) {
  return plane.pixels != nullptr && plane.width > 0 && plane.height > 0;
}

// 8-bit pictures: the colour table turned into one table of bytes per plane written. A grey
// table makes the luminance (and R, G, B) tables the identity and U, V constant 128, so most
// rows are copies and fills.
struct IndexTable {
  enum class Form { kLookUp, kIdentity, kConstant };
  std::array<std::uint8_t, 256> bytes{};
  Form form = Form::kLookUp;

  void Classify() {
    bool identity = true, constant = true;
    for (int i = 0; i < 256; ++i) {
      identity = identity && bytes[static_cast<std::size_t>(i)] == i;
      constant = constant && bytes[static_cast<std::size_t>(i)] == bytes[0];
    }
    form = identity ? Form::kIdentity : constant ? Form::kConstant : Form::kLookUp;
  }

  void Write(const std::uint8_t* index, std::uint8_t* out, std::int32_t count) const {
    const auto n = static_cast<std::size_t>(count);
    switch (form) {
      case Form::kIdentity:
        std::memcpy(out, index, n);
        return;
      case Form::kConstant:
        std::memset(out, bytes[0], n);
        return;
      case Form::kLookUp:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = bytes[index[i]];
        return;
    }
  }
};

// U at even and V at odd image x; `u_first` tells whether the first pixel lands on an even x.
void WriteIndexedUv(const IndexTable& u, const IndexTable& v, const std::uint8_t* index,
                    std::uint8_t* out, std::int32_t count, bool u_first) {
  if (u.form == IndexTable::Form::kConstant && v.form == IndexTable::Form::kConstant &&
      u.bytes[0] == v.bytes[0]) {
    std::memset(out, u.bytes[0], static_cast<std::size_t>(count));
    return;
  }
  const IndexTable& even = u_first ? u : v;
  const IndexTable& odd = u_first ? v : u;
  for (std::int32_t i = 0; i < count; ++i)
    out[i] = ((i & 1) == 0 ? even : odd).bytes[index[i]];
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
  // The common cases go straight from the picture row into the planes, each in one pass, when
  // every plane written is at least the image's size: 24-bit, 8-bit and YUY2 into any kind (YUY2
  // into a UV plane when picture and image x have the same parity). The rest (1- and 32-bit
  // pictures, smaller planes) converts each row into a buffer first.
  auto image_sized = [&](const Plane& p) {
    return Present(p) && p.width >= target.image.width && p.height >= target.image.height;
  };
  enum class Direct {
    kNone,
    kLumaFromBgr,
    kYuvFromBgr,
    kPlanesFromBgr,
    kLumaFromYuy2,
    kSplitYuy2,
    kRgbFromYuy2
  };
  Direct direct = Direct::kNone;
  const bool with_uv = target.kind == 1 && Present(target.first);
  if (source.bit_count == 24) {
    if (target.kind == 4)
      direct = image_sized(target.first) && image_sized(target.second) ? Direct::kPlanesFromBgr
                                                                       : Direct::kNone;
    else if (with_uv)
      direct = image_sized(target.first) ? Direct::kYuvFromBgr : Direct::kNone;
    else
      direct = Direct::kLumaFromBgr;
  } else if (source.yuy2 && target.kind == 4) {
    if (image_sized(target.first) && image_sized(target.second))
      direct = Direct::kRgbFromYuy2;
  } else if (source.yuy2) {
    if (!with_uv)
      direct = Direct::kLumaFromYuy2;
    else if (image_sized(target.first) && (sx & 1) == 0)
      direct = Direct::kSplitYuy2;
  }
  const bool u_first = (x_begin & 1) == 0;
  const bool indexed = source.bit_count == 8 &&
                       (target.kind == 4 ? image_sized(target.first) && image_sized(target.second)
                                         : !with_uv || image_sized(target.first));
  if (indexed) {
    // One table per plane, from the colour table: Y (and U, V) or R, G, B.
    IndexTable tables[3];
    for (std::size_t i = 0; i < 256; ++i) {
      const auto& p = source.palette[i];
      if (target.kind == 4) {
        tables[0].bytes[i] = p[0];
        tables[1].bytes[i] = p[1];
        tables[2].bytes[i] = p[2];
      } else {
        tables[0].bytes[i] = Luma(p[0], p[1], p[2]);
        tables[1].bytes[i] = ChromaU(p[0], p[1], p[2]);
        tables[2].bytes[i] = ChromaV(p[0], p[1], p[2]);
      }
    }
    for (IndexTable& t : tables)
      t.Classify();
    for (std::int64_t k = 0; k < y_end - y_begin; ++k) {
      const std::int64_t y = source.InMemoryOrder(k, y_begin, y_end);
      const std::uint8_t* index = source.Row(static_cast<std::int32_t>(y - sy)) + x0;
      auto at = [&](const Plane& p) { return p.pixels + y * p.width + x_begin; };
      tables[0].Write(index, at(target.image), count);
      if (target.kind == 4) {
        tables[1].Write(index, at(target.first), count);
        tables[2].Write(index, at(target.second), count);
      } else if (with_uv) {
        WriteIndexedUv(tables[1], tables[2], index, at(target.first), count, u_first);
      }
    }
    return 0;
  }
  if (direct != Direct::kNone) {
    for (std::int64_t k = 0; k < y_end - y_begin; ++k) {
      const std::int64_t y = source.InMemoryOrder(k, y_begin, y_end);
      const std::uint8_t* row = source.Row(static_cast<std::int32_t>(y - sy));
      const std::uint8_t* bgr = row + 3 * static_cast<std::int64_t>(x0);
      const std::uint8_t* yuy2 = row + 2 * static_cast<std::int64_t>(x0);  // pixel x0's Y
      auto at = [&](const Plane& p) { return p.pixels + y * p.width + x_begin; };
      switch (direct) {
        case Direct::kLumaFromBgr:
          LumaFromBgr(bgr, at(target.image), count);
          break;
        case Direct::kYuvFromBgr:
          YuvFromBgr(bgr, at(target.image), at(target.first), count, u_first);
          break;
        case Direct::kPlanesFromBgr:
          PlanesFromBgr(bgr, at(target.image), at(target.first), at(target.second), count);
          break;
        case Direct::kLumaFromYuy2:
          LumaFromYuy2(yuy2, at(target.image), count);
          break;
        case Direct::kSplitYuy2:
          SplitYuy2(yuy2, at(target.image), at(target.first), count);
          break;
        case Direct::kRgbFromYuy2:
          RgbFromYuy2(yuy2, (x0 & 1) != 0, at(target.image), at(target.first), at(target.second),
                      count);
          break;
        case Direct::kNone:
          break;
      }
    }
    return 0;
  }
  RowBuffer buffer(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < y_end - y_begin; ++k) {
    const std::int64_t y = source.InMemoryOrder(k, y_begin, y_end);
    const auto picture_row = static_cast<std::int32_t>(y - sy);
    source.Convert(source.Row(picture_row), x0, count, buffer);
    Store(target, buffer, source.yuy2, static_cast<std::int32_t>(x_begin),
          static_cast<std::int32_t>(y), count);
  }
  return 0;
}

}  // namespace kt410sim
