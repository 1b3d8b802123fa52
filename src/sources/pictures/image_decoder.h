#pragma once
// Picture files into frame bitmaps. The route is chosen by the lower-cased extension of the
// path (the text after its last ".", or the whole path without one): an extension beginning
// with "bmp" takes our bitmap reader and nothing else; any other goes to the image decoder
// (Qt's image reader: JPEG, PNG, GIF, TIFF, WebP and whatever plug-ins are installed).
//
// Decoder route, pixel formats of the frame:
//   indexed 1, 4 or 8 bits (incl. GIF, first frame) -> same depth, the file's palette
//     (PNG tables of 2 bits come out at 8 bits: the decoder expands them)
//   grey 8 bits                                  -> 8 bits, grey palette of 256 entries
//   16-bit RGB                                   -> 16 bits (5-5-5)
//   8-bit-per-channel RGB without alpha          -> 24 bits
//   any format with alpha                        -> 32 bits, straight alpha, has_alpha
//   anything else (48-bit RGB, 16-bit grey, CMYK) -> 32 bits without alpha

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sources/common/frame_bitmap.h"

namespace lumora {

enum class DecodeRoute { kBitmap, kDecoder };

// The extension of `path` as the route choice sees it, lower-cased (ASCII).
std::string RouteExtension(std::string_view path);
DecodeRoute ChooseDecodeRoute(std::string_view path);

// Decodes `path`; nullopt when it is missing, unreadable, not a regular file, beyond the
// frame-size limit (FrameSizeAllowed) or rejected. Shows nothing. Reads only what the format
// needs, never the whole of a file longer than its picture.
std::optional<FrameBitmap> DecodeImageFile(const std::filesystem::path& path);
// The same into `frame`, whose memory is reused when it is large enough (keep one frame across
// the pictures of a list: the second and later pictures of the same or a smaller size then
// claim no fresh memory). False when it cannot be decoded.
bool DecodeImageFile(const std::filesystem::path& path, FrameBitmap& frame);

// The decoder route on bytes already read; `format_hint` is the lower-cased extension.
std::optional<FrameBitmap> DecodeWithImageDecoder(std::span<const std::uint8_t> file,
                                                  std::string_view format_hint);

}  // namespace lumora
