// Any 1068 bytes as a parameter record: the byte form reads and writes back unchanged, and its
// text fields read as text without running past their 260 units.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/param_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < lumora::ParamInfo::kSize)
    return 0;
  const std::span<const std::uint8_t, lumora::ParamInfo::kSize> bytes(data,
                                                                      lumora::ParamInfo::kSize);
  const lumora::ParamInfo record = lumora::ParamInfo::FromBytes(bytes);
  const lumora::ParamInfo::Bytes again = record.ToBytes();
  if (std::memcmp(again.data(), data, again.size()) != 0)
    std::abort();
  const std::u16string_view event = lumora::FieldText(record.event_name);
  if (lumora::FieldText(record.param_name).size() > 260 || event.size() > 260)
    std::abort();
  // A terminated text sets back the same; an unterminated one (260 units) is refused.
  lumora::ParamInfo copy = record;
  if (lumora::SetFieldText(copy.event_name, event) != (event.size() < 260))
    std::abort();
  if (event.size() < 260 && lumora::FieldText(copy.event_name) != event)
    std::abort();
  (void)lumora::FieldEmpty(record.param_name);
  return 0;
}
