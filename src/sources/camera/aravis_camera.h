#pragma once
// GenICam cameras (GigE Vision over the network, USB3 Vision over USB) through Aravis, behind the
// same device port as V4L2. A camera's formats are its GenICam pixel formats (stored and shown
// under their GenICam codes) at the sizes of its Width and Height ranges; frames arrive in a
// fixed pool of buffers that the device reuses, and the newest complete one is handed on.
//
// A camera that stops answering (its control channel was lost: cable pulled, process of a
// simulated camera ended) fails its streaming and opening with ENODEV, as an unplugged V4L2
// device does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/camera/camera_device.h"

namespace lumora {

// Which Aravis interfaces a listing asks.
enum class AravisInterfaces : unsigned {
  kNone = 0,
  kGigEVision = 1u << 0,
  kUsb3Vision = 1u << 1,
  kFake = 1u << 2,  // the library's in-process fake camera ("Fake_1")
};
constexpr AravisInterfaces operator|(AravisInterfaces a, AravisInterfaces b) {
  return static_cast<AravisInterfaces>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(AravisInterfaces set, AravisInterfaces one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// Switches the in-process fake camera into the system camera list ("1"; unset or "0": off).
inline constexpr const char* kGenicamFakeVariable = "LUMORA2_GENICAM_FAKE";

// The interfaces the system camera list asks: GigE Vision and USB3 Vision, plus the fake
// interface when LUMORA2_GENICAM_FAKE asks for it.
AravisInterfaces SystemAravisInterfaces();

// Appends the cameras of these interfaces, in the interfaces' order (GigE Vision, USB3 Vision,
// fake), each named "vendor model (serial)" with the id "genicam:" + its device id.
void AppendAravisCameras(CameraEntries& entries, AravisInterfaces interfaces);

// Opens the camera with this Aravis device id on one interface; nullptr with `error` set when
// it cannot (ENODEV: not found or not answering).
std::unique_ptr<CameraDevice> OpenAravisCamera(const std::string& device_id,
                                               AravisInterfaces interface, int& error);

// The standard frame sizes offered inside a width/height range, largest first: the range's
// largest size, the common sizes that fit it (on its steps), then its smallest size.
std::vector<CameraSize> SizesInRange(const CameraSizeRange& range);

// For tests: what the camera would see if its control channel were lost now.
void SimulateControlLost(CameraDevice& device);

}  // namespace lumora
