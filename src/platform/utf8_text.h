#pragma once
// UTF-16 to UTF-8 without a toolkit, for the names the platform objects are made from and for the
// host library. Unlike the lenient conversion of the settings, an unpaired surrogate is refused.

#include <string>
#include <string_view>

namespace lumora::platform {

// Appends `text` as UTF-8 to `out`. False, with `out` partly written, when `text` holds an
// unpaired surrogate.
bool AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace lumora::platform
