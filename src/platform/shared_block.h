#pragma once
// The shared block "Lumora Object" as a POSIX shared memory object: a 1068-byte parameter
// record at offset 0 and the 32-bit `done_flag` at offset 1068. The host creates and fills it;
// the tool takes the record once and sets `done_flag` to 1.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace lumora::platform {

inline constexpr std::size_t kRecordBytes = 1068;
inline constexpr std::size_t kDoneFlagOffset = 1068;
inline constexpr std::size_t kSharedBlockSize = 1072;
inline constexpr std::string_view kSharedBlockName = "/Lumora Object";

enum class BlockResult {
  kTaken,         // record copied, done_flag set to 1
  kMissing,       // no such block
  kTooSmall,      // smaller than 1072 bytes: refused, nothing read
  kForeignOwner,  // owned by another user: refused, nothing read
  kFailed,        // could not be opened or mapped
};

// The tool's side: copies the record out of the block named `name` and sets its done_flag.
// A block not owned by `owner` (this process's user unless a test says otherwise) is refused.
BlockResult TakeRecordFromSharedBlock(std::span<std::uint8_t, kRecordBytes> record,
                                      std::string_view name = kSharedBlockName,
                                      uid_t owner = ::geteuid());

// The host's side: creates (or reuses) the block and writes records into it.
class SharedBlockWriter {
 public:
  SharedBlockWriter() = default;
  SharedBlockWriter(SharedBlockWriter&& other) noexcept;
  SharedBlockWriter& operator=(SharedBlockWriter&& other) noexcept;
  SharedBlockWriter(const SharedBlockWriter&) = delete;
  SharedBlockWriter& operator=(const SharedBlockWriter&) = delete;
  ~SharedBlockWriter();

  // Opens or creates the block (mode 0600) with at least 1072 bytes. Refuses a block of another
  // user.
  static BlockResult Create(SharedBlockWriter& out, std::string_view name = kSharedBlockName,
                            uid_t owner = ::geteuid());
  static bool Unlink(std::string_view name = kSharedBlockName);

  bool is_open() const { return base_ != nullptr; }
  // Writes the record, then clears done_flag.
  void Write(std::span<const std::uint8_t, kRecordBytes> record);
  bool Done() const;

 private:
  void Unmap();
  std::uint8_t* base_ = nullptr;
};

}  // namespace lumora::platform
