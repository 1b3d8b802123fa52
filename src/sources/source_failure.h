#pragma once
// One failure, one box: the operating system's own wording when it recorded a reason, else the
// tool's text from the string table.

#include <cstdint>
#include <string>

#include "app/message_port.h"

namespace lumora {

// The system's text for an errno value; empty for 0 (no reason recorded).
std::string SystemErrorText(int error_number);

// Shows `system_text` in a box titled "Lumora2 Error" when it is not empty, else the string
// `fallback_string_id` in a box titled "Lumora2". Both boxes carry `icon`.
void ReportSourceFailure(MessagePort& messages, MessageIcon icon, const std::string& system_text,
                         std::uint32_t fallback_string_id);

}  // namespace lumora
