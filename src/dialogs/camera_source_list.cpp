#include "dialogs/camera_survey_port.h"

#include "sources/camera/ds_function_cam.h"

namespace lumora {

CameraSourceList::CameraSourceList(MessagePort& messages, CameraEnumerator enumerator)
    : messages_(messages), enumerator_(std::move(enumerator)) {}

int CameraSourceList::Survey(std::int32_t device, CameraSurvey& survey) {
  survey = CameraSurvey{};
  DSFunctionCam camera(messages_, enumerator_);
  const int result = camera.Init();
  if (result != 0)
    return result;
  survey.devices = camera.EnumerateDevices();
  survey.ids = camera.DeviceIds();
  // A device that cannot be opened was reported by the source; its lists stay empty.
  camera.EnumerateFormats(device, survey.formats, &survey.size_range);
  camera.Release();
  return 0;
}

}  // namespace lumora
