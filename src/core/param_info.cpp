/*
 * Converts the parameter record to and from its byte image and handles its fixed-size text fields.
 * ToBytes and FromBytes walk the same offsets through paired helpers, one pair for 32-bit words
 * and one for texts, so a change to one side needs the same change on the other. Bytes are shifted
 * and masked one by one, which makes the result independent of the machine's byte order.
 */
#include "core/param_info.h"

#include <algorithm>

namespace lumora {
namespace {

// Lowest byte first: 260 goes out as 04 01 00 00, and -1 as four FF bytes.
void PutWord(ParamInfo::Bytes& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetWord(std::span<const std::uint8_t, ParamInfo::kSize> in, std::size_t offset) {
  std::uint32_t value = 0;
  // Widened before the shift, so that a top byte of 0x80 or more is not shifted into the sign of
  // an int.
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(in[offset + i]) << (8 * i);
  return value;
}

void PutText(ParamInfo::Bytes& out, std::size_t offset, const TextField& field) {
  for (std::size_t i = 0; i < kTextFieldUnits; ++i) {
    out[offset + 2 * i] = static_cast<std::uint8_t>(field[i] & 0xFF);
    out[offset + 2 * i + 1] = static_cast<std::uint8_t>(field[i] >> 8);
  }
}

TextField GetText(std::span<const std::uint8_t, ParamInfo::kSize> in, std::size_t offset) {
  TextField field{};
  for (std::size_t i = 0; i < kTextFieldUnits; ++i) {
    field[i] = static_cast<char16_t>(in[offset + 2 * i] | (in[offset + 2 * i + 1] << 8));
  }
  return field;
}

}  // namespace

std::u16string_view FieldText(const TextField& field) {
  auto end = std::find(field.begin(), field.end(), u'\0');
  return std::u16string_view(field.data(), static_cast<std::size_t>(end - field.begin()));
}

bool SetFieldText(TextField& field, std::u16string_view text) {
  if (text.size() >= kTextFieldUnits)
    return false;
  // Clears what a longer former text left behind, which would otherwise go out in the byte image
  // and make equal texts compare unequal. `text` must not view `field` itself, as it would be
  // wiped before the copy.
  field.fill(u'\0');
  std::copy(text.begin(), text.end(), field.begin());
  return true;
}

bool FieldEmpty(const TextField& field) {
  return field[0] == u'\0';
}

ParamInfo::Bytes ParamInfo::ToBytes() const {
  Bytes out{};
  PutWord(out, Offset::kBoard, static_cast<std::uint32_t>(board));
  PutWord(out, Offset::kType, static_cast<std::uint32_t>(type));
  PutText(out, Offset::kParamName, param_name);
  PutWord(out, Offset::kLoopMode, static_cast<std::uint32_t>(loop_mode));
  PutWord(out, Offset::kSx, static_cast<std::uint32_t>(sx));
  PutWord(out, Offset::kSy, static_cast<std::uint32_t>(sy));
  PutWord(out, Offset::kXlng, static_cast<std::uint32_t>(xlng));
  PutWord(out, Offset::kYlng, static_cast<std::uint32_t>(ylng));
  // The last field ends the image exactly: 548 + 2 * 260 = 1068 bytes.
  PutText(out, Offset::kEventName, event_name);
  return out;
}

ParamInfo ParamInfo::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
  ParamInfo info;
  info.board = static_cast<std::int32_t>(GetWord(bytes, Offset::kBoard));
  info.type = static_cast<SourceType>(GetWord(bytes, Offset::kType));
  info.param_name = GetText(bytes, Offset::kParamName);
  info.loop_mode = static_cast<std::int32_t>(GetWord(bytes, Offset::kLoopMode));
  info.sx = static_cast<std::int32_t>(GetWord(bytes, Offset::kSx));
  info.sy = static_cast<std::int32_t>(GetWord(bytes, Offset::kSy));
  info.xlng = static_cast<std::int32_t>(GetWord(bytes, Offset::kXlng));
  info.ylng = static_cast<std::int32_t>(GetWord(bytes, Offset::kYlng));
  info.event_name = GetText(bytes, Offset::kEventName);
  return info;
}

}  // namespace lumora
