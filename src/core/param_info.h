#pragma once
// The parameter record a host hands the tool: which board, which source, the loop rule, the
// target rectangle in board image memory and the host's event. It crosses process boundaries,
// so its byte image is a fixed little-endian layout, independent of this compiler's structs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// Values of `type`. Any 32-bit value can be held (a store or a host may carry others).
enum class SourceType : std::int32_t {
  kNone = 0,  // only in a record that was never filled
  kCamera = 1,
  kMovie = 2,
  kImageList = 3,
  kFolder = 4,
};

// Stand-by start mode. 2 is never stored.
enum class WakeupMode : std::int32_t {
  kNone = 0,
  kUser = 1,  // chosen by the user, resumed at the next start
  kHost = 2,  // requested by a host
};

// The stored source of data play and camera modes (setting "mode").
enum class SourceKind : std::int32_t {
  kMovie = 0,
  kImageListOrFolder = 1,
  kCamera = 2,
};

// A 260-unit UTF-16 text field: at most 259 characters and a terminating zero.
inline constexpr std::size_t kTextFieldUnits = 260;
using TextField = std::array<char16_t, kTextFieldUnits>;

// The text up to the first zero unit (the whole field when it holds no zero).
std::u16string_view FieldText(const TextField& field);
// Copies `text` with its terminator and clears the rest. Refuses (returns false, field unchanged)
// a text of 260 units or more, which would not leave room for the terminator.
bool SetFieldText(TextField& field, std::u16string_view text);
bool FieldEmpty(const TextField& field);

struct ParamInfo {
  static constexpr std::size_t kSize = 1068;
  using Bytes = std::array<std::uint8_t, kSize>;

  // Byte offsets of the wire format.
  struct Offset {
    static constexpr std::size_t kBoard = 0;
    static constexpr std::size_t kType = 4;
    static constexpr std::size_t kParamName = 8;
    static constexpr std::size_t kLoopMode = 528;
    static constexpr std::size_t kSx = 532;
    static constexpr std::size_t kSy = 536;
    static constexpr std::size_t kXlng = 540;
    static constexpr std::size_t kYlng = 544;
    static constexpr std::size_t kEventName = 548;
  };

  std::int32_t board = -1;  // -1: no board given
  SourceType type = SourceType::kNone;
  TextField param_name{};
  std::int32_t loop_mode = 0;  // 0 loop, 1 stop at the end
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  std::int32_t xlng = 0;
  std::int32_t ylng = 0;
  TextField event_name{};

  // The initial value: all bytes zero, then `board` -1.
  static ParamInfo Initial() { return ParamInfo{}; }

  Bytes ToBytes() const;
  static ParamInfo FromBytes(std::span<const std::uint8_t, kSize> bytes);

  bool operator==(const ParamInfo&) const = default;
};

}  // namespace lumora
