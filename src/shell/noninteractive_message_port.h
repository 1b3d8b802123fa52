#pragma once
// Message boxes without a person: each box becomes one line on standard error and is answered
// with its default button. Host programs on servers and the end-to-end tests run the tool so.
//
// Line format:  [<caption>] <icon>: <text>
// with icon one of none, error, warning, information, question, and in the text a line feed
// written as \n, a carriage return as \r, a tab as \t and a backslash as \\.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_port.h"

namespace lumora {

// The switch that turns the mode on; accepted only as the first argument, and removed before
// the launch form is chosen.
inline constexpr std::string_view kNonInteractiveSwitch = "--non-interactive";
// The environment variable that turns the mode on when set to 1.
inline constexpr const char* kNonInteractiveVariable = "LUMORA2_NONINTERACTIVE";

// Removes the switch from `arguments` (program name excluded) and returns whether the mode is
// on, by the switch or by the environment.
bool TakeNonInteractiveSwitch(std::vector<std::u16string>& arguments);

// The one line for `box`, without its line feed.
std::string NonInteractiveLine(const MessageBox& box);

class NonInteractiveMessagePort final : public MessagePort {
 public:
  explicit NonInteractiveMessagePort(std::FILE* out = stderr) : out_(out) {}
  MessageAnswer Show(const MessageBox& box) override;

 private:
  std::FILE* out_;
};

}  // namespace lumora
