/*
 * Turns a message box into one escaped line, writes it out and returns the default answer for its
 * buttons without reading any input. The same code decides, from the first argument or the
 * environment, whether this mode is on.
 */
#include "shell/noninteractive_message_port.h"

#include <cstdlib>
#include <cstring>

namespace lumora {
namespace {

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kNone:
      return "none";
    case MessageIcon::kError:
      return "error";
    case MessageIcon::kWarning:
      return "warning";
    case MessageIcon::kInformation:
      return "information";
    case MessageIcon::kQuestion:
      return "question";
  }
  return "none";
}

// Escaping the backslash too keeps the line unambiguous: a backslash followed by n in the text
// gets two backslashes, a line feed one.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

bool TakeNonInteractiveSwitch(std::vector<std::u16string>& arguments) {
  bool on = false;
  const std::u16string flag(kNonInteractiveSwitch.begin(), kNonInteractiveSwitch.end());
  if (!arguments.empty() && arguments.front() == flag) {
    arguments.erase(arguments.begin());
    on = true;
  }
  // Only the exact text 1 counts; an unset variable or "true" leaves the switch's result as it is.
  const char* env = std::getenv(kNonInteractiveVariable);
  if (env != nullptr && std::strcmp(env, "1") == 0)
    on = true;
  return on;
}

std::string NonInteractiveLine(const MessageBox& box) {
  std::string line = "[";
  AppendEscaped(line, box.caption);
  line += "] ";
  line += IconName(box.icon);
  line += ": ";
  AppendEscaped(line, box.text);
  return line;
}

MessageAnswer NonInteractiveMessagePort::Show(const MessageBox& box) {
  const std::string line = NonInteractiveLine(box) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  // Flushed so that a reader on a pipe sees the line at once.
  std::fflush(out_);
  return DefaultAnswer(box.buttons);
}

}  // namespace lumora
