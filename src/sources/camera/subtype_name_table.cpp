/*
 * Translates camera format codes into display names by a linear search of one fixed table.
 */
#include "sources/camera/subtype_name_table.h"

namespace lumora {

// Four-character rows hold their first letter in the lowest byte: "YUY2" is 59 55 59 32 in memory
// order, hence 0x32595559. The array size is repeated in the header's declaration, so a new row
// means changing both.
const std::array<SubtypeName, 36> SubtypeNameTable = {{
    {"AYUV", 0x56555941},         {"UYVY", 0x59565955},    {"Y411", 0x31313459},
    {"Y41P", 0x50313459},         {"Y211", 0x31313259},    {"YUY2", 0x32595559},
    {"YVYU", 0x55595659},         {"YUYV", 0x56595559},    {"RGB1", 0xE436EB78},
    {"RGB4", 0xE436EB79},         {"RGB8", 0xE436EB7A},    {"RGB555", 0xE436EB7C},
    {"RGB565", 0xE436EB7B},       {"RGB24", 0xE436EB7D},   {"RGB32", 0xE436EB7E},
    {"ARGB32", 0x773C9AC0},       {"CFCC", 0x43434643},    {"CLJR", 0x524A4C43},
    {"CPLA", 0x414C5043},         {"CLPL", 0x4C504C43},    {"IJPG", 0x47504A49},
    {"MDVF", 0x4656444D},         {"MJPG", 0x47504A4D},    {"MPEG1Packet2", 0xE436EB80},
    {"MPEG1Payload", 0xE436EB81}, {"Overlay", 0xE436EB7F}, {"Plum", 0x6D756C50},
    {"QTJpeg", 0x6765706A},       {"QTMovie", 0xE436EB89}, {"QTRle", 0x20656C72},
    {"QTRpza", 0x617A7072},       {"QTSmc", 0x20636D73},   {"TVMJ", 0x4A4D5654},
    {"VPVBI", 0x5A9B6A41},        {"VPVideo", 0x5A9B6A40}, {"WAKE", 0x454B4157},
}};

// The view points at string literals, so it stays valid for the whole run.
std::string_view FindSubtypeName(std::uint32_t code) {
  for (const SubtypeName& row : SubtypeNameTable) {
    if (row.code == code)
      return row.name;
  }
  return "unknown";
}

}  // namespace lumora
