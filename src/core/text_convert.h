#pragma once
// UTF-8 (the tool's internal and file-system text) to and from UTF-16 (the record's fields).

#include <string>
#include <string_view>

namespace lumora {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

}  // namespace lumora
