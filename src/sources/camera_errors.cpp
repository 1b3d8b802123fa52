/*
 * Turns a camera failure into one message box, preferring the system's text for a positive errno
 * value and falling back to a string from the table.
 */
#include "sources/camera_errors.h"

#include <cstring>

#include "resources/string_table.h"

namespace lumora {

int ShowCameraSystemError(MessagePort& messages, MessageIcon icon, int error) {
  if (error <= 0)
    return -1;
  MessageBox box;
  box.caption = "Lumora2 Error";
  box.text = std::strerror(error);
  box.icon = icon;
  messages.Show(box);
  return 0;
}

void ReportCameraFailure(MessagePort& messages, MessageIcon icon, int error,
                         std::uint32_t fallback_id) {
  // A nonzero result means no box has appeared yet, so the fallback cannot become a second one.
  if (ShowCameraSystemError(messages, icon, error) != 0)
    ShowCameraMessage(messages, icon, LoadString(fallback_id));
}

void ShowCameraMessage(MessagePort& messages, MessageIcon icon, const std::string& text) {
  MessageBox box;
  box.caption = LoadString(string_id::kAppTitle);
  box.text = text;
  box.icon = icon;
  messages.Show(box);
}

}  // namespace lumora
