/*
 * Checks the objects by which processes of one user find each other by name: a private runtime
 * directory, lock files in it, an event, a shared memory block and a control socket. The event and
 * block tests put the process id and test name into their names and unlink them before and after,
 * because such objects outlive the process that made them. The directory, lock and socket tests
 * work below the fixture's root_. Socket tests either serve from a second thread, which TearDown
 * stops and joins, or call ServePending themselves where they need to measure or count it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/instance_lock.h"
#include "platform/runtime_dir.h"
#include "platform/shared_block.h"
#include "support/runtime_fixture.h"

namespace lumora::platform {
namespace {

using Record = std::array<std::uint8_t, kRecordBytes>;

// Byte i is seed + 7 * i modulo 256, so seed 3 gives 3, 10, 17 and so on. Two different seeds
// differ at every index, which lets a test tell a taken record from one left alone.
Record PatternRecord(std::uint8_t seed) {
  Record record{};
  for (std::size_t i = 0; i < record.size(); ++i)
    record[i] = static_cast<std::uint8_t>(seed + i * 7);
  return record;
}

// --- runtime directory and instance lock ---------------------------------------------------

using RuntimeDirTest = testing::RuntimeDirFixture;

TEST_F(RuntimeDirTest, CreatedPrivateUnderXdgRuntimeDir) {
  std::optional<std::string> dir = RuntimeDirectory();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, (root_ / "lumora2").string());
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, so only the permissions are
  // compared.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeDirTest, RefusesADirectoryOthersCanReachOrALink) {
  const std::string path = (root_ / "lumora2").string();
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  // The umask may have narrowed the mode given to mkdir; under 077 the directory would come out as
  // 0700 and there would be nothing to refuse. chmod sets 0755 exactly.
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  EXPECT_FALSE(RuntimeDirectory());
  // The directory has to go before the link below can take its name.
  ASSERT_EQ(::rmdir(path.c_str()), 0);

  const std::string elsewhere = (root_ / "elsewhere").string();
  // The link's target is private and ours, so the refusal below can come only from the link
  // itself.
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
  EXPECT_FALSE(RuntimeDirectory());
}

// An unusable folder is not only refused: what is wrong with it is said (issue 17, item 11).
TEST_F(RuntimeDirTest, SaysWhatIsWrongWithAnUnusableFolder) {
  const std::string path = (root_ / "lumora2").string();
  ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
  // With a umask of 022 mkdir would leave 0755, and the search for "0777" in the problem text
  // would fail.
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  RuntimeDirectoryStatus status = CheckRuntimeDirectory();
  EXPECT_EQ(status.path, path);
  EXPECT_FALSE(status.usable());
  EXPECT_NE(status.problem.find("0777"), std::string::npos) << status.problem;
  // Giving a directory to another user takes root's rights, so the owner check runs only for root.
  if (::geteuid() == 0) {
    // The mode is put right first, which leaves the foreign owner as the one thing to complain of.
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    status = CheckRuntimeDirectory();
    EXPECT_FALSE(status.usable());
    EXPECT_NE(status.problem.find("user 65534"), std::string::npos) << status.problem;
  }
  ASSERT_EQ(::rmdir(path.c_str()), 0);
  // With the bad folder gone the same path is usable again: a folder that is not there yet is no
  // problem.
  EXPECT_TRUE(CheckRuntimeDirectory().usable());
}

using InstanceLockTest = testing::RuntimeDirFixture;

TEST_F(InstanceLockTest, SecondTakerSeesItHeldUntilReleased) {
  InstanceLock first;
  ASSERT_EQ(InstanceLock::Acquire("LumoraMutex3", first), LockResult::kAcquired);
  EXPECT_TRUE(std::filesystem::exists(root_ / "lumora2" / "LumoraMutex3.lock"));

  InstanceLock second;
  // Both lock objects live in one process, so the lock must belong to the object that took it. A
  // lock counted per process would be granted a second time here.
  EXPECT_EQ(InstanceLock::Acquire("LumoraMutex3", second), LockResult::kHeldElsewhere);
  EXPECT_FALSE(second.held());
  // Another name is another lock, free while the first is still held.
  InstanceLock other_board;
  EXPECT_EQ(InstanceLock::Acquire("LumoraMutex4", other_board), LockResult::kAcquired);

  first.Release();
  // An object whose first try failed can be used for a later one.
  EXPECT_EQ(InstanceLock::Acquire("LumoraMutex3", second), LockResult::kAcquired);
}

// The child takes the lock and reports over a pipe, then sleeps until it is killed. The parent
// tries the same lock before and after the kill.
TEST_F(InstanceLockTest, KilledHolderLeavesNoLockBehind) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    // The answer is written after Acquire has returned, so once the parent has read it the lock is
    // known to be held or refused.
    const char answer =
        InstanceLock::Acquire("LumoraMutex0", lock) == LockResult::kAcquired ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  // The parent has closed its own writing end, so if the child dies before answering, read returns
  // 0 and the test fails instead of hanging.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');

  InstanceLock mine;
  EXPECT_EQ(InstanceLock::Acquire("LumoraMutex0", mine), LockResult::kHeldElsewhere);
  // SIGKILL cannot be caught, so neither Release nor a destructor runs in the child; the lock must
  // go with the process.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // kill returns before the child is necessarily gone. Waiting for it keeps the next Acquire from
  // racing with its end.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(InstanceLock::Acquire("LumoraMutex0", mine), LockResult::kAcquired);
}

// --- host event ---------------------------------------------------------------------------

TEST(HostEventName, OneMappingAndRefusals) {
  // The effective user id is part of the name, so the same event name gives different semaphores
  // for different users.
  const std::string prefix = "/lumora2-event-" + std::to_string(::geteuid()) + "-";
  EXPECT_EQ(SemaphoreNameForEvent(u"HostReady"), prefix + "HostReady");
  // A backslash and a space stay as they are, and the two Japanese characters become three UTF-8
  // bytes each.
  EXPECT_EQ(SemaphoreNameForEvent(u"Local\\映像 1"), prefix + "Local\\\xE6\x98\xA0\xE5\x83\x8F 1");
  // The two surrogates of this character are joined into one code point, giving four bytes rather
  // than two times three.
  EXPECT_EQ(SemaphoreNameForEvent(u"\U0001F600"), prefix + "\xF0\x9F\x98\x80");

  // A file name may have 255 bytes; 4 go to the "sem." that glibc puts in front, and the leading
  // slash does not count. For user 1000 the prefix has 20 characters, so 255 - 4 - 19 = 232
  // letters still fit and 233 are one too many.
  const std::u16string too_long(255 - 4 - (prefix.size() - 1) + 1, u'a');
  const std::u16string longest(too_long.size() - 1, u'a');
  EXPECT_TRUE(SemaphoreNameForEvent(longest));
  // Refused are an empty name, a slash, the control characters tab and DEL, a high or a low
  // surrogate without its partner, and a name one letter too long.
  const std::u16string refused[] = {u"",        u"a/b",     u"tab\there", std::u16string(1, 0x7F),
                                    u"\xD800x", u"x\xDC00", too_long};
  for (const std::u16string& name : refused)
    EXPECT_FALSE(SemaphoreNameForEvent(name)) << name.size();
}

// Gives each test its own event name, removed on both sides of the test so that neither a leftover
// signal nor a leftover event reaches another run.
class HostEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = Utf16("lumora2-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that crashed earlier may have left an event under this very
    // name.
    HostEvent::Unlink(name_);
  }
  void TearDown() override { HostEvent::Unlink(name_); }
  static std::u16string Utf16(const std::string& ascii) {
    // Widening byte by byte is right for ASCII only, which holds here: the name is made of digits,
    // hyphens and a C++ identifier.
    return std::u16string(ascii.begin(), ascii.end());
  }
  std::u16string name_;
};

// Open does not create what it cannot find, and a name that has no semaphore name fails in the
// same way. The event object stays closed through all three tries.
TEST_F(HostEventTest, OpenFailsForMissingOrUnmappableNames) {
  HostEvent event;
  EXPECT_FALSE(HostEvent::Open(name_, event));
  EXPECT_FALSE(HostEvent::Open(u"", event));
  EXPECT_FALSE(HostEvent::Open(u"a/b", event));
  EXPECT_FALSE(event.is_open());
}

TEST_F(HostEventTest, SignalIsLevelLikeAndWaitTakesIt) {
  HostEvent host;
  ASSERT_TRUE(HostEvent::Create(name_, host));
  HostEvent tool;
  ASSERT_TRUE(HostEvent::Open(name_, tool));
  EXPECT_FALSE(host.IsSignalled());

  EXPECT_TRUE(tool.Signal());
  EXPECT_TRUE(tool.Signal());  // a second signal does not count twice
  // Looking at the event does not use the signal up, since the Wait below still gets it.
  EXPECT_TRUE(host.IsSignalled());
  // A timeout of 0 returns at once. The first Wait takes the signal; the second would succeed too
  // if the two calls of Signal had been counted.
  EXPECT_EQ(host.Wait(0), WaitResult::kSignalled);
  EXPECT_EQ(host.Wait(0), WaitResult::kTimedOut);

  tool.Signal();
  // Reset takes back a signal that nobody has waited for.
  EXPECT_TRUE(tool.Reset());
  EXPECT_EQ(host.Wait(0), WaitResult::kTimedOut);
}

TEST_F(HostEventTest, CreateResetsAnEventLeftSignalled) {
  HostEvent first;
  ASSERT_TRUE(HostEvent::Create(name_, first));
  first.Signal();
  // Close gives up this handle but leaves the name and its signal in place, so the Create below
  // meets an event that is still signalled.
  first.Close();
  HostEvent again;
  ASSERT_TRUE(HostEvent::Create(name_, again));
  EXPECT_FALSE(again.IsSignalled());
}

TEST_F(HostEventTest, WaiterInAnotherThreadWakes) {
  HostEvent host;
  ASSERT_TRUE(HostEvent::Create(name_, host));
  std::thread signaller([this] {
    HostEvent tool;
    if (HostEvent::Open(name_, tool))
      tool.Signal();
  });
  // -1 waits without a limit. The order of the threads does not matter: a signal sent before the
  // wait begins is kept for it.
  EXPECT_EQ(host.Wait(-1), WaitResult::kSignalled);
  signaller.join();
}

// --- shared block -------------------------------------------------------------------------

class SharedBlockTest : public ::testing::Test {
 protected:
  // A block left by a crashed run with the same process id would upset both the missing-block test
  // and the exclusive create in MakeRawBlock.
  void SetUp() override {
    name_ = "/lumora2-test-block-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::shm_unlink(name_.c_str());
  }
  void TearDown() override { ::shm_unlink(name_.c_str()); }

  // A block of `size` bytes filled with 0xAB.
  void MakeRawBlock(off_t size) {
    // O_EXCL makes the call fail if the name exists, so the block is sure to be new and to have
    // the size set below.
    UniqueFd fd(::shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::ftruncate(fd.get(), size), 0);
    std::vector<std::uint8_t> fill(static_cast<std::size_t>(size), 0xAB);
    // Comparing with the full size makes a partial fill fail the test.
    ASSERT_EQ(::pwrite(fd.get(), fill.data(), fill.size(), 0), size);
  }
  std::string name_;
};

TEST_F(SharedBlockTest, RecordTakenOnceAndDoneFlagSet) {
  SharedBlockWriter writer;
  ASSERT_EQ(SharedBlockWriter::Create(writer, name_), BlockResult::kTaken);
  const Record sent = PatternRecord(3);
  writer.Write(sent);
  EXPECT_FALSE(writer.Done());

  Record got{};
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kTaken);
  EXPECT_EQ(got, sent);
  // Done reads what the taker wrote into the shared block, which is how the host learns that its
  // record has arrived.
  EXPECT_TRUE(writer.Done());

  writer.Write(PatternRecord(9));  // the host rewrites it: done_flag is cleared again
  EXPECT_FALSE(writer.Done());
}

TEST_F(SharedBlockTest, MissingBlockLeavesTheRecord) {
  // The record starts with a known pattern, so a write to it by the failed call would show.
  Record got = PatternRecord(1);
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kMissing);
  EXPECT_EQ(got, PatternRecord(1));
}

TEST_F(SharedBlockTest, ShortBlockRefusedUnreadAndUntouched) {
  // One byte less than the smallest block that is accepted.
  MakeRawBlock(static_cast<off_t>(kSharedBlockSize) - 1);
  Record got = PatternRecord(1);
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kTooSmall);
  EXPECT_EQ(got, PatternRecord(1));

  // Opened directly, beside the functions under test, to see that the refused block has not had
  // its done flag or another byte changed.
  UniqueFd fd(::shm_open(name_.c_str(), O_RDONLY, 0));
  ASSERT_TRUE(fd.valid());
  std::array<std::uint8_t, kSharedBlockSize - 1> after{};
  ASSERT_EQ(::pread(fd.get(), after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::uint8_t b) { return b == 0xAB; }));
}

// Every byte is 0xAB, those that hold the block's state included, and the record is taken all the
// same.
TEST_F(SharedBlockTest, BlockOfExactlyTheSizeIsTaken) {
  MakeRawBlock(static_cast<off_t>(kSharedBlockSize));
  Record got{};
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kTaken);
  EXPECT_EQ(got[0], 0xAB);
}

TEST_F(SharedBlockTest, ForeignOwnerRefusedOnBothSides) {
  MakeRawBlock(static_cast<off_t>(kSharedBlockSize));
  // The block is ours; seen from another user it is foreign.
  const uid_t someone_else = ::geteuid() + 1;
  Record got = PatternRecord(1);
  // The last argument is the user the block must belong to. Asking for a different one makes our
  // own block foreign without a second account.
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_, someone_else), BlockResult::kForeignOwner);
  EXPECT_EQ(got, PatternRecord(1));
  SharedBlockWriter writer;
  // Create finds the name in use and checks the owner as well, so it does not write into a block
  // that belongs to someone else.
  EXPECT_EQ(SharedBlockWriter::Create(writer, name_, someone_else), BlockResult::kForeignOwner);
  EXPECT_FALSE(writer.is_open());
}

// A host that gave up withdraws its record; exactly one of the host and the tool wins it.
TEST_F(SharedBlockTest, AWithdrawnRecordIsNeverTakenAndATakenOneCannotBeWithdrawn) {
  SharedBlockWriter writer;
  ASSERT_EQ(SharedBlockWriter::Create(writer, name_), BlockResult::kTaken);
  writer.Write(PatternRecord(4));
  // Withdraw succeeds because nobody has taken the record yet. From here the taker gets kWithdrawn
  // and its own record stays as it was.
  EXPECT_TRUE(writer.Withdraw());
  Record got = PatternRecord(1);
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kWithdrawn);
  EXPECT_EQ(got, PatternRecord(1));
  // A refused take does not set the done flag, so the host cannot mistake a withdrawn record for a
  // delivered one.
  EXPECT_FALSE(writer.Done());

  // A new Write offers a record again, even after a withdrawal.
  writer.Write(PatternRecord(5));
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_), BlockResult::kTaken);
  EXPECT_EQ(got, PatternRecord(5));
  // Too late: the tool has taken the record, so Withdraw says no and Done stays true.
  EXPECT_FALSE(writer.Withdraw());
  EXPECT_TRUE(writer.Done());
}

// A request that names its block takes the record only from that very block.
TEST_F(SharedBlockTest, TheNamedBlockIsTakenAndNoOther) {
  SharedBlockWriter first;
  ASSERT_EQ(SharedBlockWriter::Create(first, name_), BlockResult::kTaken);
  first.Write(PatternRecord(6));
  const BlockIdentity asked = first.identity();
  // The host removed its block; another host made a new one under the same name.
  ASSERT_TRUE(SharedBlockWriter::Unlink(name_));
  Record got = PatternRecord(1);
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_, ::geteuid(), &asked), BlockResult::kMissing);
  SharedBlockWriter second;
  ASSERT_EQ(SharedBlockWriter::Create(second, name_), BlockResult::kTaken);
  second.Write(PatternRecord(7));
  // The checks below prove something only if the two blocks can be told apart.
  ASSERT_NE(second.identity(), asked);
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_, ::geteuid(), &asked), BlockResult::kReplaced);
  EXPECT_EQ(got, PatternRecord(1));
  // The refused take left the second block alone, so its record is still there for a request that
  // names it.
  EXPECT_FALSE(second.Done());
  const BlockIdentity current = second.identity();
  EXPECT_EQ(TakeRecordFromSharedBlock(got, name_, ::geteuid(), &current), BlockResult::kTaken);
  EXPECT_EQ(got, PatternRecord(7));
}

// --- control socket -----------------------------------------------------------------------

class RecordingHandler final : public ControlHandler {
 public:
  // Runs on the thread that calls ServePending. The 0 it returns travels back to the sender as the
  // result of SendCopyData.
  std::int32_t OnCopyData(std::uint32_t tag,
                          std::span<const std::uint8_t, kRecordBytes> record) override {
    std::lock_guard lock(mutex);
    tags.push_back(tag);
    records.emplace_back();
    // The span only views the caller's bytes, so they are copied to be compared after the call.
    std::copy(record.begin(), record.end(), records.back().begin());
    return 0;
  }
  void OnFetchRecord() override {
    std::lock_guard lock(mutex);
    ++fetches;
  }
  void OnBringToFront() override {
    std::lock_guard lock(mutex);
    ++fronts;
  }
  std::mutex mutex;
  std::vector<std::uint32_t> tags;
  std::vector<Record> records;
  int fetches = 0;
  int fronts = 0;
};

// Holds a server, a handler that records its calls and the thread between them. A test that starts
// no thread may use server_ directly.
class ControlSocketTest : public testing::RuntimeDirFixture {
 protected:
  void StartServer(const std::string& title) {
    // Listening starts before the thread does, so a client called right after StartServer finds
    // the socket.
    ASSERT_TRUE(ControlServer::Listen(title, server_));
    serving_ = std::thread([this] {
      while (!stop_) {
        pollfd p{server_.fd(), POLLIN, 0};
        // The short timeout lets the loop look at stop_ about every 20 ms, even when nobody
        // connects.
        if (::poll(&p, 1, 20) > 0)
          server_.ServePending(handler_);
      }
    });
  }
  // The flag is set first, then the thread is joined, and only then is the base fixture torn down.
  // In another order the thread could still be using the server or its directory. A test that has
  // joined the thread itself, or never started one, is not joinable here.
  void TearDown() override {
    stop_ = true;
    if (serving_.joinable())
      serving_.join();
    RuntimeDirFixture::TearDown();
  }
  // A hand-made copy-data request: header claiming `count` bytes, then `sent` bytes.
  std::pair<std::uint32_t, bool> RawCopyData(const std::string& title, std::uint32_t count,
                                             std::size_t sent) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = ControlSocketPath(*RuntimeDirectory(), title);
    // The address was zeroed above, so a path shorter than sun_path is terminated without copying
    // its null.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // 12 bytes for the three header words, then the payload. `count` goes only into the header, so
    // it may differ from what is really sent.
    std::vector<std::uint8_t> request(12 + sent, 0x5A);
    const std::uint32_t header[3] = {0x4A, 0, count};
    std::memcpy(request.data(), header, sizeof(header));
    // MSG_NOSIGNAL turns a connection closed by the server into an error result instead of a
    // SIGPIPE that would end the test program.
    EXPECT_EQ(::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    ::shutdown(fd.get(), SHUT_WR);
    // With the sending side shut, the server sees the end of a request that was cut short, while
    // this side can still read the answer.
    std::uint32_t answer[2] = {};
    // An answer counts only when both words, 8 bytes, have come.
    const bool answered = ::recv(fd.get(), answer, sizeof(answer), MSG_WAITALL) == 8;
    return {answer[0], answered};
  }

  ControlServer server_;
  RecordingHandler handler_;
  // Written by the test's thread and read by the serving one, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

TEST_F(ControlSocketTest, SocketNamedAfterTheTitle) {
  const std::string dir = *RuntimeDirectory();
  EXPECT_EQ(ControlSocketPath(dir, "Lumora2 [BOARD#2]"), dir + "/Lumora2 [BOARD#2].ctl");
  // The percent sign is escaped as well; otherwise the titles "a/b" and "a%2Fb" would share one
  // socket.
  EXPECT_EQ(ControlSocketPath(dir, "a/b%"), dir + "/a%2Fb%25.ctl");
  // A socket address has room for about a hundred characters. A title that does not fit gives an
  // empty path, not a shortened one that could belong to another title.
  EXPECT_EQ(ControlSocketPath(dir, std::string(200, 'x')), "");
}

TEST_F(ControlSocketTest, CopyDataDeliversExactlyTheRecordAfterHandling) {
  StartServer("Lumora2 [BOARD#2]");
  EXPECT_TRUE(ControlWindowExists("Lumora2 [BOARD#2]"));
  // Titles are compared whole: the start of a served title is not enough.
  EXPECT_FALSE(ControlWindowExists("Lumora2"));

  const Record record = PatternRecord(7);
  // Starts at -1 so that the 0 below is known to come from the handler.
  std::int32_t result = -1;
  EXPECT_EQ(SendCopyData("Lumora2 [BOARD#2]", 0, record, &result), ControlResult::kDone);
  EXPECT_EQ(result, 0);
  // Answered only after it was handled: the record is there when the call returns.
  std::lock_guard lock(handler_.mutex);
  ASSERT_EQ(handler_.records.size(), 1u);
  EXPECT_EQ(handler_.records[0], record);
  EXPECT_EQ(handler_.tags[0], 0u);
}

TEST_F(ControlSocketTest, LongerPayloadGivesItsFirstRecordBytes) {
  StartServer("Lumora2");
  std::vector<std::uint8_t> payload(2000);
  // The bytes count 1, 2, up to 255, then 0 and on again, so a record taken from a little further
  // along would not match.
  std::iota(payload.begin(), payload.end(), std::uint8_t{1});
  EXPECT_EQ(SendCopyData("Lumora2", 5, payload), ControlResult::kDone);
  std::lock_guard lock(handler_.mutex);
  ASSERT_EQ(handler_.records.size(), 1u);
  EXPECT_TRUE(std::equal(handler_.records[0].begin(), handler_.records[0].end(), payload.begin()));
  EXPECT_EQ(handler_.tags[0], 5u);
}

TEST_F(ControlSocketTest, ShortEmptyOrCutPayloadsReachNoHandler) {
  StartServer("Lumora2");
  // The size the header claims, the bytes really sent, and the status expected in the answer.
  struct Case {
    std::uint32_t count;
    std::size_t sent;
    std::uint32_t status;
  };
  const Case cases[] = {
      {0, 0, 1},      // no data: nothing happens
      {100, 100, 2},  // shorter than a record
      {kRecordBytes - 1, kRecordBytes - 1, 2},
      {kRecordBytes, 500, 2},          // ends before its count
      {kMaxCopyDataBytes + 1, 16, 2},  // too large to take
  };
  for (const Case& c : cases) {
    auto [status, answered] = RawCopyData("Lumora2", c.count, c.sent);
    EXPECT_TRUE(answered) << c.count;
    EXPECT_EQ(status, c.status) << c.count;
  }
  // An empty payload is ignored and a short one refused; the client keeps the two apart as the
  // server's statuses 1 and 2 do.
  EXPECT_EQ(SendCopyData("Lumora2", 0, std::span<const std::uint8_t>()), ControlResult::kIgnored);
  const std::vector<std::uint8_t> short_record(kRecordBytes - 1, 1);
  EXPECT_EQ(SendCopyData("Lumora2", 0, short_record), ControlResult::kRefused);
  std::lock_guard lock(handler_.mutex);
  EXPECT_TRUE(handler_.records.empty());
}

TEST_F(ControlSocketTest, FetchAndFrontReachTheHandler) {
  StartServer("Lumora2 [Unit7]");
  EXPECT_EQ(BringWindowToFront("Lumora2 [Unit7]"), ControlResult::kDone);
  EXPECT_EQ(PostFetchRecord("Lumora2 [Unit7]"), ControlResult::kDone);
  stop_ = true;
  serving_.join();  // the fetch is handled after its answer; the thread has run it by now
  // The thread has been joined, so the counters can be read without the mutex.
  EXPECT_EQ(handler_.fetches, 1);
  EXPECT_EQ(handler_.fronts, 1);
}

TEST_F(ControlSocketTest, NoWindowAndStaleSocketFile) {
  EXPECT_EQ(PostFetchRecord("Lumora2"), ControlResult::kNoWindow);
  {
    ControlServer gone;
    ASSERT_TRUE(ControlServer::Listen("Lumora2", gone));
    // Leave its file behind as a crashed process would.
    const std::string path = ControlSocketPath(*RuntimeDirectory(), "Lumora2");
    const std::string kept = path + ".kept";
    // The second hard link keeps the socket file in being when the server goes and takes its path
    // with it.
    ASSERT_EQ(::link(path.c_str(), kept.c_str()), 0);
    // The server is emptied here and not at the end of the scope, so that its cleanup is over
    // before the rename puts the file back. What remains is a socket file that nobody listens on.
    gone = ControlServer();
    ASSERT_EQ(::rename(kept.c_str(), path.c_str()), 0);
  }
  EXPECT_FALSE(ControlWindowExists("Lumora2"));
  EXPECT_EQ(SendCopyData("Lumora2", 0, PatternRecord(1)), ControlResult::kNoWindow);
  // Listen has to replace the stale file, since binding to a path that exists fails.
  StartServer("Lumora2");
  EXPECT_EQ(BringWindowToFront("Lumora2"), ControlResult::kDone);
}

TEST_F(ControlSocketTest, SecondListenerForALiveTitleFails) {
  StartServer("Lumora2");
  ControlServer second;
  // A file with a live listener behind it is not stale: the newcomer fails and the first server
  // goes on answering.
  EXPECT_FALSE(ControlServer::Listen("Lumora2", second));
  EXPECT_EQ(BringWindowToFront("Lumora2"), ControlResult::kDone);
}

// A copy-data request of exactly the largest accepted size is handled; one byte more is refused.
TEST_F(ControlSocketTest, RequestOfExactlyTheLargestAcceptedSizeIsHandled) {
  StartServer("Lumora2");
  const auto [status, answered] = RawCopyData("Lumora2", kMaxCopyDataBytes, kMaxCopyDataBytes);
  ASSERT_TRUE(answered);
  EXPECT_EQ(status, static_cast<std::uint32_t>(ControlStatus::kHandled));
  // Here all the claimed bytes are sent, so the refusal is due to the size alone.
  const auto [over, over_answered] =
      RawCopyData("Lumora2", kMaxCopyDataBytes + 1, kMaxCopyDataBytes + 1);
  ASSERT_TRUE(over_answered);
  EXPECT_EQ(over, static_cast<std::uint32_t>(ControlStatus::kRefused));
  std::vector<std::uint8_t> largest(kMaxCopyDataBytes, 0x11);
  EXPECT_EQ(SendCopyData("Lumora2", 9, largest), ControlResult::kDone);
  std::lock_guard lock(handler_.mutex);
  // One record from the raw request and one from SendCopyData; the refused request has added none.
  ASSERT_EQ(handler_.records.size(), 2u);
  EXPECT_EQ(handler_.tags.back(), 9u);
}

// A peer that connects and sends nothing never holds the serving thread (issue 17, item 10).
TEST_F(ControlSocketTest, QuietPeersNeverDelayTheWindowOrOtherHosts) {
  // No thread yet: the test calls ServePending itself, so that a wait inside it would show in the
  // measured time.
  ASSERT_TRUE(ControlServer::Listen("Lumora2", server_));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ControlSocketPath(*RuntimeDirectory(), "Lumora2");
  std::memcpy(address.sun_path, path.c_str(), path.size());
  // Twenty quiet peers and one that sends half a request; the window serves after each
  // arrives (as its notifier would), and no call waits for any of them.
  std::vector<UniqueFd> quiet;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 21; ++i) {
    quiet.emplace_back(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_EQ(::connect(quiet.back().get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)),
              0);
    if (i == 20) {
      // Two of the three header words, 8 bytes of 12, so the server cannot know yet how much is to
      // come.
      const std::uint32_t half[2] = {0x4A, 0};
      ASSERT_EQ(::send(quiet.back().get(), half, sizeof half, 0), 8);
    }
    // The result is the number of requests served, 0 while no peer has sent a whole one.
    EXPECT_EQ(server_.ServePending(handler_), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
      << "ServePending waited for quiet peers";
  // Read before the serving thread starts, so that two threads do not use the server at once.
  EXPECT_EQ(server_.open_connections(), 21u);
  // Another host is served at once meanwhile.
  serving_ = std::thread([this] {
    while (!stop_) {
      pollfd p{server_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0)
        server_.ServePending(handler_);
    }
  });
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(BringWindowToFront("Lumora2"), ControlResult::kDone);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
  // Past their deadline the quiet ones are dropped: each sees its connection closed.
  for (UniqueFd& fd : quiet) {
    pollfd p{fd.get(), POLLIN, 0};
    // Waits up to two seconds beyond the deadline. The recv after it returning 0 means the
    // connection was closed and no answer was sent.
    ASSERT_EQ(::poll(&p, 1, kRequestDeadlineMs + 2000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(fd.get(), &byte, 1, 0), 0);
  }
}

// At most kMaxOpenConnections are open at once: the one after them is closed unread, and once
// one of them is served a newcomer is taken again.
TEST_F(ControlSocketTest, ConnectionsBeyondTheCapAreClosedUnreadUntilOneIsServed) {
  ASSERT_TRUE(ControlServer::Listen("Lumora2", server_));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = ControlSocketPath(*RuntimeDirectory(), "Lumora2");
  std::memcpy(address.sun_path, path.c_str(), path.size());
  // Serving right after the connect means the peer has been either taken or closed when this
  // returns. The connect succeeds even beyond the cap, because the system completes it before the
  // server accepts.
  const auto connect_peer = [&] {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(server_.ServePending(handler_), 0);
    return fd;
  };
  // Closed by the server: its end reads as the end of the stream at once.
  const auto closed = [](const UniqueFd& fd) {
    pollfd p{fd.get(), POLLIN, 0};
    char byte = 0;
    // Neither call waits. An open but silent connection has nothing to report, so poll gives 0 and
    // the peer counts as open.
    return ::poll(&p, 1, 0) == 1 && ::recv(fd.get(), &byte, 1, MSG_DONTWAIT) == 0;
  };
  std::vector<UniqueFd> peers;
  for (std::size_t i = 0; i < kMaxOpenConnections; ++i)
    peers.push_back(connect_peer());
  EXPECT_EQ(server_.open_connections(), kMaxOpenConnections);
  for (const UniqueFd& peer : peers)
    EXPECT_FALSE(closed(peer));

  const UniqueFd one_too_many = connect_peer();
  EXPECT_TRUE(closed(one_too_many));
  EXPECT_EQ(server_.open_connections(), kMaxOpenConnections);

  // One of them asks to bring the window to the front and is answered.
  const auto request = static_cast<std::uint32_t>(ControlMessage::kBringToFront);
  // A request to come to the front is a single word, so these 4 bytes are complete.
  ASSERT_EQ(::send(peers[5].get(), &request, sizeof request, MSG_NOSIGNAL), 4);
  EXPECT_EQ(server_.ServePending(handler_), 1);
  EXPECT_EQ(handler_.fronts, 1);
  // The connection is closed once it is answered, which frees the place the newcomer takes.
  EXPECT_EQ(server_.open_connections(), kMaxOpenConnections - 1);
  const UniqueFd newcomer = connect_peer();
  EXPECT_FALSE(closed(newcomer));
  EXPECT_EQ(server_.open_connections(), kMaxOpenConnections);
}

TEST(ControlRequestParser, ReadsOnlyWhatARequestNeeds) {
  // Writes each word with its lowest byte first, so 0x8165 becomes 65 81 00 00, and then adds
  // `extra` filler bytes as payload.
  const auto words = [](std::initializer_list<std::uint32_t> values, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : values)
      for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    bytes.resize(bytes.size() + extra, 0x33);
    return bytes;
  };
  using State = ParsedRequest::State;
  // Nothing received yet means waiting for more; it is not an error.
  EXPECT_EQ(ParseControlRequest(words({})).state, State::kIncomplete);
  EXPECT_EQ(ParseControlRequest(words({0x0001})).state, State::kComplete);
  EXPECT_EQ(ParseControlRequest(words({0x8065})).state, State::kComplete);
  // This message needs four words after its number. Three are not enough, and with the fourth the
  // payload is 16 bytes.
  EXPECT_EQ(ParseControlRequest(words({0x8165, 1, 0, 2})).state, State::kIncomplete);
  const std::vector<std::uint8_t> fetch_block = words({0x8165, 1, 0, 2, 0});
  EXPECT_EQ(ParseControlRequest(fetch_block).state, State::kComplete);
  EXPECT_EQ(ParseControlRequest(fetch_block).payload.size(), 16u);
  // An unknown message number is invalid at once, with no wait for further bytes.
  EXPECT_EQ(ParseControlRequest(words({0x1234})).state, State::kInvalid);
  EXPECT_EQ(ParseControlRequest(words({0x4A, 7})).state, State::kIncomplete);
  EXPECT_EQ(ParseControlRequest(words({0x4A, 7, 0})).state, State::kEmptyData);
  EXPECT_EQ(ParseControlRequest(words({0x4A, 7, 5}, 4)).state, State::kIncomplete);
  // Nine bytes follow a count of 5, so the payload ends after five and the other four are left
  // out.
  const std::vector<std::uint8_t> complete = words({0x4A, 7, 5}, 9);
  const ParsedRequest parsed = ParseControlRequest(complete);
  EXPECT_EQ(parsed.state, State::kComplete);
  EXPECT_EQ(parsed.tag, 7u);
  EXPECT_EQ(parsed.payload.size(), 5u);
  // The count alone decides: a size over the limit is invalid before a byte of payload has come.
  EXPECT_EQ(ParseControlRequest(words({0x4A, 7, kMaxCopyDataBytes + 1})).state, State::kInvalid);
  EXPECT_EQ(ParseControlRequest(words({0x4A, 7, kMaxCopyDataBytes}, kMaxCopyDataBytes)).state,
            State::kComplete);
}

// A stopped window (it listens but never reads) makes every client call give up in time.
TEST_F(ControlSocketTest, AStoppedWindowMakesClientsTimeOut) {
  // Nobody calls ServePending, but the system still completes connections to a listening socket.
  // The clients get through and then wait for an answer that does not come.
  ASSERT_TRUE(ControlServer::Listen("Lumora2", server_));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendCopyData("Lumora2", 0, PatternRecord(3), nullptr, 300), ControlResult::kTimedOut);
  EXPECT_EQ(PostFetchRecord("Lumora2", 300), ControlResult::kTimedOut);
  EXPECT_EQ(BringWindowToFront("Lumora2", 0), ControlResult::kTimedOut);
  // The three timeouts add up to 300 + 300 + 0 = 600 ms; the rest is slack for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(ControlSocketTest, PeerOfAnotherUserIsRefusedUnread) {
  ASSERT_TRUE(ControlServer::Listen("Lumora2", server_));
  // Our own client becomes the foreign peer when the server expects another user. It is set before
  // the thread starts, so the first connection already meets it.
  server_.set_allowed_uid(::geteuid() + 1);
  serving_ = std::thread([this] {
    while (!stop_) {
      pollfd p{server_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0)
        server_.ServePending(handler_);
    }
  });
  EXPECT_EQ(SendCopyData("Lumora2", 0, PatternRecord(2)), ControlResult::kRefused);
  EXPECT_EQ(BringWindowToFront("Lumora2"), ControlResult::kRefused);
  // Joining first lets the handler be read without its mutex.
  stop_ = true;
  serving_.join();
  EXPECT_TRUE(handler_.records.empty());
  EXPECT_EQ(handler_.fronts, 0);
}

}  // namespace
}  // namespace lumora::platform
