#include "sources/source_failure.h"

#include <cstring>

#include "resources/string_table.h"

namespace lumora {

std::string SystemErrorText(int error_number) {
  if (error_number == 0)
    return {};
  char buffer[256] = {};
  // The GNU form returns a pointer that may or may not be `buffer`.
  return std::string(strerror_r(error_number, buffer, sizeof buffer));
}

void ReportSourceFailure(MessagePort& messages, MessageIcon icon, const std::string& system_text,
                         std::uint32_t fallback_string_id) {
  MessageBox box;
  box.icon = icon;
  if (!system_text.empty()) {
    box.caption = "Lumora2 Error";
    box.text = system_text;
  } else {
    box.caption = LoadString(string_id::kAppTitle);
    box.text = LoadString(fallback_string_id);
  }
  messages.Show(box);
}

}  // namespace lumora
