/*
 * Fixes the byte layout of the parameter record and the limits of its text fields. Records are
 * turned into bytes and checked at literal offsets, so a reordered or padded field fails here even
 * if a round trip would still succeed.
 */
#include "core/param_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumora {
namespace {

// Reads a little-endian word. The top byte is cast first because shifting 0xFF by 24 as an int
// would reach the sign bit.
std::uint32_t WordAt(const ParamInfo::Bytes& bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

TEST(ParamInfo, InitialValueIsZeroWithNoBoard) {
  ParamInfo::Bytes bytes = ParamInfo::Initial().ToBytes();
  EXPECT_EQ(WordAt(bytes, 0), 0xFFFFFFFFu);
  for (std::size_t i = 4; i < bytes.size(); ++i)
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(ParamInfo, EveryFieldSitsAtItsOffset) {
  ParamInfo info;
  info.board = 3;
  info.type = SourceType::kImageList;
  ASSERT_TRUE(SetFieldText(info.param_name, u"C:\\データ\\a.lst"));
  info.loop_mode = 1;
  info.sx = 10;
  info.sy = 20;
  info.xlng = 640;
  info.ylng = -7;
  ASSERT_TRUE(SetFieldText(info.event_name, u"HostEvent"));

  ParamInfo::Bytes bytes = info.ToBytes();
  // Seven 4-byte numbers and two texts of 260 two-byte units: 28 + 1040 = 1068.
  ASSERT_EQ(bytes.size(), 1068u);
  EXPECT_EQ(WordAt(bytes, 0), 3u);
  EXPECT_EQ(WordAt(bytes, 4), 3u);
  EXPECT_EQ(bytes[8], 'C');
  EXPECT_EQ(bytes[9], 0);
  EXPECT_EQ(bytes[8 + 2 * 3], 0xC7);  // デ = U+30C7, little-endian
  EXPECT_EQ(bytes[8 + 2 * 3 + 1], 0x30);
  EXPECT_EQ(WordAt(bytes, 528), 1u);
  EXPECT_EQ(WordAt(bytes, 532), 10u);
  EXPECT_EQ(WordAt(bytes, 536), 20u);
  EXPECT_EQ(WordAt(bytes, 540), 640u);
  EXPECT_EQ(WordAt(bytes, 544), 0xFFFFFFF9u);
  EXPECT_EQ(bytes[548], 'H');
  EXPECT_EQ(bytes[549], 0);

  EXPECT_EQ(ParamInfo::FromBytes(bytes), info);
}

TEST(ParamInfo, TextFieldsRefuseWhatLeavesNoRoomForTheTerminator) {
  TextField field{};
  ASSERT_TRUE(SetFieldText(field, u"keep"));
  EXPECT_TRUE(SetFieldText(field, std::u16string(259, u'a')));
  EXPECT_EQ(FieldText(field).size(), 259u);
  // A refused text leaves the earlier content in place.
  EXPECT_FALSE(SetFieldText(field, std::u16string(260, u'b')));
  EXPECT_EQ(FieldText(field), std::u16string(259, u'a'));
}

TEST(ParamInfo, UnterminatedFieldFromTheWireIsReadWithinItsBounds) {
  ParamInfo::Bytes bytes{};
  for (std::size_t i = 8; i < 528; i += 2)
    bytes[i] = 'x';
  // Bytes 8 to 527 hold 260 units without a zero, so the reader has to stop at the field's end.
  ParamInfo info = ParamInfo::FromBytes(bytes);
  EXPECT_EQ(FieldText(info.param_name).size(), 260u);
}

}  // namespace
}  // namespace lumora
