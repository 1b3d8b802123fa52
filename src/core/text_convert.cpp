/*
 * Converts text through a temporary QString, passing explicit lengths so the views need no
 * terminating zero.
 */
#include "core/text_convert.h"

#include <QString>

namespace lumora {

std::string ToUtf8(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::u16string ToUtf16(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

}  // namespace lumora
