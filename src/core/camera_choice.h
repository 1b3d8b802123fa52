#pragma once
// The camera the user chose in the stand-by settings, kept beside the camera number of the
// stand-by record ("CameraId" and "CameraIdNumber" under the record's key). The number is what
// the record and a host name; the id names the same physical camera in every listing. While the
// record names the number the choice was made with, the camera with that id is served wherever
// it now stands in the list; any other number is served as it stands.

#include <cstdint>
#include <string>

namespace lumora {

struct CameraChoice {
  std::int32_t number = -1;  // the camera number the choice was made with; -1: no choice
  std::string id;            // the camera's id (CameraEntry::id); empty: no choice

  bool empty() const { return number < 0 || id.empty(); }
  bool operator==(const CameraChoice&) const = default;
};

}  // namespace lumora
