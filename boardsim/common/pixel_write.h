#pragma once
// Writes one device-independent bitmap into a board image and its planes. Pure memory work, so
// the library can do it straight into the shared board memory and tests can check it alone.
//
// Colour mapping (every plane one byte per pixel):
//   plain mono (kind 0, element and plane images): luminance Y = (77 R + 150 G + 29 B + 128) >> 8
//   kind 1: Y into the image; the UV plane holds U at even and V at odd x (4:2:2 order),
//           U = ((-43 R - 85 G + 128 B + 128) >> 8) + 128, V = ((128 R - 107 G - 21 B + 128) >> 8)
//           + 128
//   kind 4: R into the image, G and B into their planes
// Grey pixels keep their value exactly (Y = v, U = V = 128, R = G = B = v). YUY2 input keeps its
// Y, U and V for kinds 0 and 1 and is turned into R, G, B (BT.601) for kind 4.

#include <cstdint>

namespace kt410sim {

struct Plane {
  std::uint8_t* pixels = nullptr;  // rows top-down
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct WriteTarget {
  std::int32_t kind = 0;
  Plane image;
  Plane first;   // UV (kind 1) or G (kind 4); pixels null when absent
  Plane second;  // B (kind 4); pixels null when absent
};

// rect: sx, sy, xlng, ylng (the picture's top-left goes to sx, sy; at most xlng x ylng pixels of
// it are written), or null for the origin and the picture's size. Never writes outside a plane.
// Returns 0, or QM_ERR_PARAMETER / QM_ERR_BITMAP.
std::int32_t WriteBitmap(const WriteTarget& target, const std::int32_t* rect, const void* bits,
                         const void* header);

}  // namespace kt410sim
