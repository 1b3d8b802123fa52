#pragma once
// Platform failures as the user sees them: the system's own wording for the reason the failing
// call recorded, in a box titled "Lumora2 Error", else the tool's text. Each failure gives one box.

#include <cstdint>
#include <string>

#include "core/message_port.h"

namespace lumora {

// The error code of a failure for which the system recorded no reason.
inline constexpr int kNoSystemReason = -1;

// The system's text for an errno value; empty when `error` carries no reason (0 or negative).
std::string SystemErrorText(int error);

// Shows the system's text for `error` in a box titled "Lumora2 Error" with `icon` and returns 0;
// returns -1 and shows nothing when `error` carries no reason. A caller that gets -1 shows its
// own string-table text instead.
int ShowSystemError(MessagePort& messages, MessageIcon icon, int error);

// A box of the tool's own text titled "Lumora2".
void ShowToolMessage(MessagePort& messages, MessageIcon icon, const std::string& text);

// ShowSystemError for `error`, and when it showed nothing, string `fallback_id` titled "Lumora2".
void ReportFailure(MessagePort& messages, MessageIcon icon, int error, std::uint32_t fallback_id);

}  // namespace lumora
