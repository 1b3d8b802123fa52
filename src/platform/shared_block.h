#pragma once
// The shared block "Lumora Object" as a POSIX shared memory object: a 1068-byte parameter
// record at offset 0 and the 32-bit `done_flag` at offset 1068. The host creates and fills it;
// the tool takes the record once and sets `done_flag` to 1.
//
// A host that gives up on a record before the tool took it withdraws it: it moves `done_flag`
// from 0 to kWithdrawnFlag in one atomic step, and the tool claims a record by moving it from 0
// to 1 in one step, so exactly one of the two wins. A withdrawn record is never applied.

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
// done_flag of a record its host withdrew; only hosts write it.
inline constexpr std::uint32_t kWithdrawnFlag = 2;

// Which block a host wrote: a fetch request names it, so that a request read after its host
// removed the block (or after another host made a new one) is told apart.
struct BlockIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const BlockIdentity&) const = default;
};

enum class BlockResult {
  kTaken,         // record copied, done_flag set to 1
  kMissing,       // no such block
  kTooSmall,      // smaller than 1072 bytes: refused, nothing read
  kForeignOwner,  // owned by another user: refused, nothing read
  kFailed,        // could not be opened or mapped
  kWithdrawn,     // its host withdrew the record: nothing taken, done_flag left alone
  kReplaced,      // not the block that was asked for: nothing read
};

// The tool's side: copies the record out of the block named `name` and sets its done_flag.
// A block not owned by `owner` (this process's user unless a test says otherwise) is refused.
// With `expected`, only that very block is taken (kMissing when it is gone, kReplaced when the
// name now holds another one).
BlockResult TakeRecordFromSharedBlock(std::span<std::uint8_t, kRecordBytes> record,
                                      std::string_view name = kSharedBlockName,
                                      uid_t owner = ::geteuid(),
                                      const BlockIdentity* expected = nullptr);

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
  const BlockIdentity& identity() const { return identity_; }
  // Writes the record, then clears done_flag.
  void Write(std::span<const std::uint8_t, kRecordBytes> record);
  bool Done() const;
  // Takes the record back unless the tool has claimed it: true when withdrawn (the tool will
  // not apply it), false when the tool took it first.
  bool Withdraw();

 private:
  void Unmap();
  std::uint8_t* base_ = nullptr;
  BlockIdentity identity_;
};

}  // namespace lumora::platform
