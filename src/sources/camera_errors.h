#pragma once
// The camera source's failure boxes: the system's wording when the failing call recorded a reason
// (an errno value), else the tool's own text. Each failure gives exactly one box.

#include <cstdint>
#include <string>

#include "app/message_port.h"

namespace lumora {

// Shows the system's text for `error` titled "Lumora2 Error" and returns 0; returns -1 and shows
// nothing when `error` carries no reason (0 or negative).
int ShowCameraSystemError(MessagePort& messages, MessageIcon icon, int error);

// ShowCameraSystemError, and when it showed nothing, string `fallback_id` titled "Lumora2".
void ReportCameraFailure(MessagePort& messages, MessageIcon icon, int error,
                         std::uint32_t fallback_id);

// A box of the tool's own text titled "Lumora2".
void ShowCameraMessage(MessagePort& messages, MessageIcon icon, const std::string& text);

}  // namespace lumora
