/*
 * Translates between V4L2 codes, GenICam codes, subtype codes and names by searching small
 * constant tables. Names are looked up in the subtype table first and the GenICam table second, in
 * both directions, so an entry found in both resolves to the subtype one. A V4L2 code without a
 * row stands for itself, whereas an unlisted GenICam code becomes 0, the mark of frames that
 * cannot be converted.
 */
#include "sources/camera/camera_pixel_formats.h"

#include <cstdio>

#include "sources/camera/subtype_name_table.h"

namespace lumora {

// Several codes can share a subtype: BGR3 and RGB3 both give kRgb24. The byte order cannot be
// recovered from the result, so conversion has to go by the V4L2 code.
std::uint32_t SubtypeFromPixelFormat(std::uint32_t v4l2_fourcc) {
  struct Row {
    std::uint32_t v4l2;
    std::uint32_t subtype;
  };
  static constexpr Row kRows[] = {
      {FourCc('Y', 'U', 'Y', 'V'), camera_subtype::kYuy2},
      {FourCc('U', 'Y', 'V', 'Y'), camera_subtype::kUyvy},
      {FourCc('Y', 'V', 'Y', 'U'), camera_subtype::kYvyu},
      {FourCc('M', 'J', 'P', 'G'), camera_subtype::kMjpg},
      {FourCc('J', 'P', 'E', 'G'), camera_subtype::kMjpg},
      {FourCc('B', 'G', 'R', '3'), camera_subtype::kRgb24},
      {FourCc('R', 'G', 'B', '3'), camera_subtype::kRgb24},
      {FourCc('X', 'R', '2', '4'), camera_subtype::kRgb32},
      {FourCc('B', 'G', 'R', '4'), camera_subtype::kRgb32},
      {FourCc('A', 'R', '2', '4'), camera_subtype::kArgb32},
      {FourCc('R', 'G', 'B', 'P'), camera_subtype::kRgb565},
      {FourCc('R', 'G', 'B', 'O'), camera_subtype::kRgb555},
  };
  for (const Row& row : kRows) {
    if (row.v4l2 == v4l2_fourcc)
      return row.subtype;
  }
  // GREY, for example, has no row and is stored under its own code.
  return v4l2_fourcc;
}

}  // namespace lumora

namespace lumora {
namespace {

// One row serves both lookups, so a format can have a name although its v4l2 is 0.
struct GenicamRow {
  std::uint32_t code;
  std::string_view name;
  std::uint32_t v4l2;  // 0: not taken
};

// The formats the tool takes, then common ones it names but cannot take.
constexpr GenicamRow kGenicamRows[] = {
    {genicam_format::kMono8, "Mono8", FourCc('G', 'R', 'E', 'Y')},
    {genicam_format::kMono10, "Mono10", FourCc('Y', '1', '0', ' ')},
    {genicam_format::kMono12, "Mono12", FourCc('Y', '1', '2', ' ')},
    {genicam_format::kMono16, "Mono16", FourCc('Y', '1', '6', ' ')},
    {genicam_format::kBayerGR8, "BayerGR8", FourCc('G', 'R', 'B', 'G')},
    {genicam_format::kBayerRG8, "BayerRG8", FourCc('R', 'G', 'G', 'B')},
    {genicam_format::kBayerGB8, "BayerGB8", FourCc('G', 'B', 'R', 'G')},
    {genicam_format::kBayerBG8, "BayerBG8", FourCc('B', 'A', '8', '1')},
    {genicam_format::kRgb8, "RGB8", FourCc('R', 'G', 'B', '3')},
    {genicam_format::kBgr8, "BGR8", FourCc('B', 'G', 'R', '3')},
    {genicam_format::kYuv422Packed, "YUV422Packed", FourCc('U', 'Y', 'V', 'Y')},
    {genicam_format::kYuv422YuyvPacked, "YUV422_8", FourCc('Y', 'U', 'Y', 'V')},
    {0x01080002, "Mono8Signed", 0},
    {0x010C0004, "Mono10Packed", 0},
    {0x010C0006, "Mono12Packed", 0},
    {0x01100025, "Mono14", 0},
    {0x0110000C, "BayerGR10", 0},
    {0x0110000D, "BayerRG10", 0},
    {0x0110000E, "BayerGB10", 0},
    {0x0110000F, "BayerBG10", 0},
    {0x01100010, "BayerGR12", 0},
    {0x01100011, "BayerRG12", 0},
    {0x01100012, "BayerGB12", 0},
    {0x01100013, "BayerBG12", 0},
    {0x010C002A, "BayerGR12Packed", 0},
    {0x010C002B, "BayerRG12Packed", 0},
    {0x010C002C, "BayerGB12Packed", 0},
    {0x010C002D, "BayerBG12Packed", 0},
    {0x0110002E, "BayerGR16", 0},
    {0x0110002F, "BayerRG16", 0},
    {0x01100030, "BayerGB16", 0},
    {0x01100031, "BayerBG16", 0},
    {0x02200016, "RGBa8", 0},
    {0x02200017, "BGRa8", 0},
    {0x020C001E, "YUV411Packed", 0},
    {0x02180020, "YUV444Packed", 0},
    {0x02180021, "RGB8Planar", 0},
};

// The result points into the constant table and stays valid for the whole run; nullptr means the
// code is not listed.
const GenicamRow* FindGenicamRow(std::uint32_t code) {
  for (const GenicamRow& row : kGenicamRows) {
    if (row.code == code)
      return &row;
  }
  return nullptr;
}

}  // namespace

// A listed format that is not taken and an unlisted one both give 0. 0x010C0006 gives 0 here, yet
// GenicamFormatName still calls it Mono12Packed.
std::uint32_t PixelFormatFromGenicam(std::uint32_t genicam_code) {
  const GenicamRow* row = FindGenicamRow(genicam_code);
  return row != nullptr ? row->v4l2 : 0;
}

std::string_view GenicamFormatName(std::uint32_t genicam_code) {
  const GenicamRow* row = FindGenicamRow(genicam_code);
  return row != nullptr ? row->name : std::string_view();
}

std::string_view CameraFormatName(std::uint32_t code) {
  const std::string_view listed = FindSubtypeName(code);
  // This text is how a miss in the subtype table shows. It is also returned when the GenICam table
  // has no name either, and CameraFormatLabel tests for it, so the spelling must stay the same in
  // all these places.
  if (listed != "unknown")
    return listed;
  const std::string_view genicam = GenicamFormatName(code);
  return genicam.empty() ? listed : genicam;
}

std::string CameraFormatLabel(std::uint32_t code) {
  const std::string_view name = CameraFormatName(code);
  if (name != "unknown")
    return std::string(name);
  // The prefix, eight digits and the terminator take 11 bytes. A code of 0x1234 is shown as
  // 0x00001234.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// The match is exact, including case, and `code` is left untouched when no row has the name.
bool CameraFormatFromName(std::string_view name, std::uint32_t& code) {
  for (const SubtypeName& row : SubtypeNameTable) {
    if (row.name == name) {
      code = row.code;
      return true;
    }
  }
  for (const GenicamRow& row : kGenicamRows) {
    if (row.name == name) {
      code = row.code;
      return true;
    }
  }
  return false;
}

}  // namespace lumora
