/*
 * Turns errno values into text and message boxes. ReportFailure tries the system's wording through
 * ShowSystemError first and uses the -1 it returns for an empty text as the signal to show the
 * string-table fallback.
 */
#include "core/system_error.h"

#include <cstring>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {

std::string SystemErrorText(int error) {
  // Zero, negatives and kNoSystemReason all stop here.
  if (error <= 0)
    return {};
  char buffer[256] = {};
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  // The returned string copies the text, which may still point into the local buffer.
  return text != nullptr ? text : buffer;
}

int ShowSystemError(MessagePort& messages, MessageIcon icon, int error) {
  std::string text = SystemErrorText(error);
  if (text.empty())
    return -1;
  MessageBox box;
  box.caption = "Lumora2 Error";
  box.text = std::move(text);
  box.icon = icon;
  messages.Show(box);
  return 0;
}

void ShowToolMessage(MessagePort& messages, MessageIcon icon, const std::string& text) {
  MessageBox box;
  box.caption = LoadString(string_id::kAppTitle);
  box.text = text;
  box.icon = icon;
  messages.Show(box);
}

void ReportFailure(MessagePort& messages, MessageIcon icon, int error, std::uint32_t fallback_id) {
  if (ShowSystemError(messages, icon, error) != 0)
    ShowToolMessage(messages, icon, LoadString(fallback_id));
}

}  // namespace lumora
