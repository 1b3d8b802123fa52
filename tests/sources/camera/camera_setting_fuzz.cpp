// Fuzzes the LUMORA2_VIRTUAL_CAMERAS value: any text gives a list of cameras, never a crash.
#include <cstdint>
#include <string_view>

#include "sources/camera/virtual_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const auto specs = lumora::VirtualCamerasFromSetting(value);
  return specs.size() > 1000 ? 1 : 0;
}
