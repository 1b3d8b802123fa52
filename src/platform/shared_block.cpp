/*
 * Passes a fixed-size record between two processes through shared memory, with one atomic word
 * settling who gets it. The writer maps the block, copies a record in and sets the flag to 0; the
 * reader opens the block by name, vets it, copies the record out and claims it by moving the flag
 * to 1. Withdraw competes for the same 0. A SharedBlockWriter needs a successful Create before
 * Write has any effect.
 */
#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace lumora::platform {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the block's done_flag is a little-endian word");

// One mapping of the block; unmapped on every path.
class Mapping {
 public:
  explicit Mapping(int fd)
      : base_(::mmap(nullptr, kSharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (ok())
      ::munmap(base_, kSharedBlockSize);
  }
  // mmap reports failure as MAP_FAILED, which is not a null pointer.
  bool ok() const { return base_ != MAP_FAILED; }
  std::uint8_t* bytes() const { return static_cast<std::uint8_t*>(base_); }

 private:
  void* base_;
};

// atomic_ref needs an aligned word: a mapping starts on a page boundary and 1068 is 267 * 4, so
// the flag is 4-byte aligned.
std::atomic_ref<std::uint32_t> DoneFlag(std::uint8_t* base) {
  return std::atomic_ref<std::uint32_t>(
      *reinterpret_cast<std::uint32_t*>(static_cast<void*>(base + kDoneFlagOffset)));
}

// Checks owner and size before anything is mapped.
BlockResult CheckBlock(int fd, uid_t owner) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return BlockResult::kFailed;
  if (st.st_uid != owner)
    return BlockResult::kForeignOwner;
  // Access to mapped pages beyond the end of the object raises SIGBUS, hence the size test before
  // mapping.
  if (st.st_size < static_cast<off_t>(kSharedBlockSize))
    return BlockResult::kTooSmall;
  // Here kTaken means only that the checks passed; no record has been touched.
  return BlockResult::kTaken;
}

BlockIdentity IdentityOf(const struct stat& st) {
  return BlockIdentity{static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

BlockResult TakeRecordFromSharedBlock(std::span<std::uint8_t, kRecordBytes> record,
                                      std::string_view name, uid_t owner,
                                      const BlockIdentity* expected) {
  const std::string shm_name(name);
  UniqueFd fd(::shm_open(shm_name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0));
  if (!fd.valid())
    return errno == ENOENT ? BlockResult::kMissing : BlockResult::kFailed;
  if (BlockResult check = CheckBlock(fd.get(), owner); check != BlockResult::kTaken)
    return check;
  // The identity is read from the open descriptor, so it describes the very object mapped below
  // even if the name is given to another one meanwhile.
  if (expected != nullptr) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
      return BlockResult::kFailed;
    if (IdentityOf(st) != *expected)
      return BlockResult::kReplaced;
  }
  Mapping mapping(fd.get());
  if (!mapping.ok())
    return BlockResult::kFailed;
  // The local copy keeps the caller's `record` untouched when the claim fails. It is made before
  // the claim because a host that sees the flag at 1 may go on to write its next record.
  std::array<std::uint8_t, kRecordBytes> copy{};
  std::memcpy(copy.data(), mapping.bytes(), kRecordBytes);
  // The claim decides against a host withdrawing at the same moment. A flag that is 1 already
  // (a block taken before) is taken again, as a block is read whatever its flag says.
  std::uint32_t flag = 0;
  // A failed exchange puts the current value into `flag`: 2 ends the call here, 1 goes on to the
  // store below. After a successful claim `flag` is still 0 and that store is skipped.
  if (!DoneFlag(mapping.bytes()).compare_exchange_strong(flag, 1, std::memory_order_acq_rel) &&
      flag == kWithdrawnFlag)
    return BlockResult::kWithdrawn;
  if (flag != 0)
    DoneFlag(mapping.bytes()).store(1, std::memory_order_release);
  std::memcpy(record.data(), copy.data(), kRecordBytes);
  return BlockResult::kTaken;
}

SharedBlockWriter::SharedBlockWriter(SharedBlockWriter&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), identity_(other.identity_) {}

SharedBlockWriter& SharedBlockWriter::operator=(SharedBlockWriter&& other) noexcept {
  // Without this test a self-assignment would unmap the block it is meant to keep.
  if (this != &other) {
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    identity_ = other.identity_;
  }
  return *this;
}

SharedBlockWriter::~SharedBlockWriter() {
  Unmap();
}

void SharedBlockWriter::Unmap() {
  if (base_ != nullptr)
    ::munmap(base_, kSharedBlockSize);
  base_ = nullptr;
}

BlockResult SharedBlockWriter::Create(SharedBlockWriter& out, std::string_view name, uid_t owner) {
  const std::string shm_name(name);
  UniqueFd fd(::shm_open(shm_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid())
    return BlockResult::kFailed;
  BlockResult check = CheckBlock(fd.get(), owner);
  // A newly created object has size 0 and arrives here as kTooSmall. An existing block that is
  // large enough keeps its size.
  if (check == BlockResult::kTooSmall) {
    if (::ftruncate(fd.get(), static_cast<off_t>(kSharedBlockSize)) != 0)
      return BlockResult::kFailed;
  } else if (check != BlockResult::kTaken) {
    return check;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return BlockResult::kFailed;
  // The mapping stays valid after the descriptor is closed and after the name is unlinked, so the
  // pointer is all the writer has to keep.
  void* base = ::mmap(nullptr, kSharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED)
    return BlockResult::kFailed;
  // `out` is changed only once every step has succeeded, so a failed Create leaves an earlier
  // block open.
  out.Unmap();
  out.base_ = static_cast<std::uint8_t*>(base);
  out.identity_ = IdentityOf(st);
  return BlockResult::kTaken;
}

bool SharedBlockWriter::Unlink(std::string_view name) {
  return ::shm_unlink(std::string(name).c_str()) == 0;
}

void SharedBlockWriter::Write(std::span<const std::uint8_t, kRecordBytes> record) {
  if (base_ == nullptr)
    return;
  std::memcpy(base_, record.data(), kRecordBytes);
  DoneFlag(base_).store(0, std::memory_order_release);
}

bool SharedBlockWriter::Withdraw() {
  // With no block there is nothing the tool could apply, so this counts as withdrawn.
  if (base_ == nullptr)
    return true;
  std::uint32_t flag = 0;
  // A repeated call also gives true: the exchange fails but loads 2 into `flag`. If it loads 1,
  // the tool came first and the result is false.
  return DoneFlag(base_).compare_exchange_strong(flag, kWithdrawnFlag, std::memory_order_acq_rel) ||
         flag == kWithdrawnFlag;
}

bool SharedBlockWriter::Done() const {
  // Only 1 counts, so a withdrawn record (2) is not reported as done.
  return base_ != nullptr && DoneFlag(base_).load(std::memory_order_acquire) == 1;
}

}  // namespace lumora::platform
