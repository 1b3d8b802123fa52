#pragma once
// Board failures turned into the texts the user sees, and platform failures shown with the
// system's own wording.

#include <cstdint>
#include <string>

#include "core/message_port.h"

namespace lumora {

// String number for a failed OpenIPDev (and every board operation but the enumeration).
std::uint32_t OpenFailureStringId(std::int32_t code);
// String number for a failed enumeration at start-up, which has its own shorter table.
std::uint32_t EnumerationFailureStringId(std::int32_t code);

// "[ OpenIPDev ]\n" followed by the table text for `code`.
std::string OpenFailureText(std::int32_t code);
// "[ EnumAttachIPDev ]\n" followed by the enumeration table text for `code`.
std::string EnumerationFailureText(std::int32_t code);

// Shows the system's text for the calling thread's errno in a box titled "Lumora2 Error" with
// `icon` and returns 0; returns -1 and shows nothing when errno is 0. A caller that gets -1
// shows its own string-table text instead, so each failure gives exactly one box. The form that
// takes the error code recorded at the failing call is in app/system_error.h.
int ShowSystemError(MessagePort& messages, MessageIcon icon);

}  // namespace lumora
