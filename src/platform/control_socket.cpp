/*
 * Carries small requests between processes over a Unix stream socket whose file name is built from
 * a window title. On the client side each public call builds a byte request and gives it to
 * Request, which connects, writes, reads an 8-byte answer and turns it into a ControlResult under
 * a single deadline. On the server side Listen binds the socket; ServePending then accepts peers,
 * gathers their bytes until ParseControlRequest reaches a verdict, and lets Dispatch call the
 * handler and answer. One epoll descriptor joins listener, connections and timer, so the owner
 * waits on that alone and calls ServePending whenever it is readable, which also re-arms the
 * timer.
 */
#include "platform/control_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/runtime_dir.h"

namespace lumora::platform {
namespace {

// Steady time, so setting the system clock neither shortens nor stretches a deadline. The values
// make sense as differences within this process.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// '/' is outside the set, so a title cannot name another directory; '%' is outside it too, so an
// escaped title cannot collide with one that contains the escape literally.
bool SafeTitleByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '_' || c == '#' || c == '[' || c == ']' || c == '-';
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  // The copy below brings no terminator: the zeroed bytes supply it, and the >= check keeps one
  // byte free for it.
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The kernel supplies these credentials, not the peer's own bytes. A failed query counts as a
// foreign user.
bool PeerIsUser(int fd, uid_t uid) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == uid;
}

// Waits until `fd` is ready for `events` or the deadline passes; false on the deadline.
bool WaitReady(int fd, short events, std::int64_t deadline_ms) {
  for (;;) {
    // Computed anew each round, so a wait interrupted by signals still ends at the original
    // deadline.
    const std::int64_t left = deadline_ms - NowMs();
    if (left <= 0)
      return false;
    pollfd p{fd, events, 0};
    // The cap keeps the 64-bit remainder within poll's int; a longer wait simply takes another
    // round.
    const int rc = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    // A hang-up or socket error also counts as ready: the caller's next recv or send finds out
    // which it was.
    if (rc > 0)
      return true;
    if (rc < 0 && errno != EINTR)
      return false;
  }
}

enum class Io { kDone, kClosed, kTimedOut };

// On a non-blocking socket, with a deadline.
Io ReadAll(int fd, void* buffer, std::size_t size, std::int64_t deadline_ms) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  // A size of 0 returns kDone without touching the socket, which is what an empty text needs.
  while (size > 0) {
    ssize_t n = ::recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    // Reading comes first and waiting second, so bytes that have already arrived are taken even
    // when the deadline has passed.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(fd, POLLIN, deadline_ms))
        return Io::kTimedOut;
      continue;
    }
    // 0 is the peer's orderly close, a negative value any other error. Either way the buffer may
    // be partly filled.
    if (n <= 0)
      return Io::kClosed;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return Io::kDone;
}

Io WriteAll(int fd, const void* buffer, std::size_t size, std::int64_t deadline_ms) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
    // default ends the process.
    ssize_t n = ::send(fd, in, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(fd, POLLOUT, deadline_ms))
        return Io::kTimedOut;
      continue;
    }
    if (n <= 0)
      return Io::kClosed;
    in += n;
    size -= static_cast<std::size_t>(n);
  }
  return Io::kDone;
}

// Shifting fixes the byte order whatever the host's own: 0x8065 becomes 65 80 00 00.
void PutWord(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t* in) {
  // Each byte is widened before its shift; otherwise it would be promoted to a signed int, and a
  // top byte of 0x80 or more would not fit after the shift by 24.
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

std::uint64_t GetLong(const std::uint8_t* in) {
  return static_cast<std::uint64_t>(GetWord(in)) |
         (static_cast<std::uint64_t>(GetWord(in + 4)) << 32);
}

void PutLong(std::uint8_t* out, std::uint64_t value) {
  PutWord(out, static_cast<std::uint32_t>(value));
  PutWord(out + 4, static_cast<std::uint32_t>(value >> 32));
}

// The server's answer: 8 bytes into a connection that has sent its request; never waits (a
// peer that does not read them loses them).
void Answer(int fd, ControlStatus status, std::int32_t result) {
  std::array<std::uint8_t, 8> bytes{};
  PutWord(bytes.data(), static_cast<std::uint32_t>(status));
  // A negative result travels as its two's complement bits, and Request casts it back: -1 is sent
  // as FF FF FF FF.
  PutWord(bytes.data() + 4, static_cast<std::uint32_t>(result));
  ssize_t n;
  do {
    n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
}

// The text after a status answer, `count` bytes.
ControlResult ReadText(int fd, std::uint32_t count, std::int64_t deadline_ms, std::string& text) {
  // The count comes from the other process, so it is checked before it decides the size of the
  // allocation.
  if (count > kMaxCopyDataBytes)
    return ControlResult::kFailed;
  // The text is resized before the bytes arrive; on a failure it holds a partial or zero-filled
  // string, so use it after kDone alone.
  text.assign(count, '\0');
  switch (ReadAll(fd, text.data(), count, deadline_ms)) {
    case Io::kDone:
      return ControlResult::kDone;
    case Io::kClosed:
      return ControlResult::kFailed;
    case Io::kTimedOut:
      return ControlResult::kTimedOut;
  }
  return ControlResult::kFailed;
}

// A status answer: 8 bytes and the text, into a connection that has sent its request; never
// waits (the text fits a socket's buffer).
void AnswerText(int fd, const std::string& text) {
  // Header and text share one buffer and go out in one send. The caller has already checked the
  // text against kMaxCopyDataBytes.
  std::vector<std::uint8_t> bytes(8 + text.size());
  PutWord(bytes.data(), static_cast<std::uint32_t>(ControlStatus::kHandled));
  PutWord(bytes.data() + 4, static_cast<std::uint32_t>(text.size()));
  std::memcpy(bytes.data() + 8, text.data(), text.size());
  ssize_t n;
  do {
    n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
}

enum class ConnectOutcome { kConnected, kNoWindow, kRefused, kTimedOut };

// Connects to the window's socket; an invalid descriptor when no window listens there.
UniqueFd Connect(std::string_view title, std::int64_t deadline_ms, ConnectOutcome& outcome) {
  // The early returns below rely on this value: no runtime directory, a path that does not fit and
  // a failed socket call all report kNoWindow.
  outcome = ConnectOutcome::kNoWindow;
  std::optional<std::string> dir = RuntimeDirectory();
  if (!dir)
    return UniqueFd();
  sockaddr_un address{};
  // ControlSocketPath gives an empty string for a path that is too long, and MakeAddress rejects
  // that.
  if (!MakeAddress(ControlSocketPath(*dir, title), address))
    return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid())
    return UniqueFd();
  for (;;) {
    const int rc =
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (rc == 0)
      break;
    if (errno == EINTR)
      continue;
    // A listener whose queue is full (a stopped tool) makes the connect wait: try again until
    // the deadline.
    if (errno == EAGAIN || errno == EINPROGRESS) {
      // Tested after an attempt, so even a timeout of 0 tries to connect once.
      if (NowMs() >= deadline_ms) {
        outcome = ConnectOutcome::kTimedOut;
        return UniqueFd();
      }
      ::poll(nullptr, 0, 10);
      continue;
    }
    return UniqueFd();  // no such socket, or nobody listens on it
  }
  // Set before the check, so a listener run by another user is reported as kRefused and not as a
  // missing window.
  outcome = ConnectOutcome::kRefused;
  if (!PeerIsUser(fd.get(), ::geteuid()))
    return UniqueFd();
  outcome = ConnectOutcome::kConnected;
  return fd;
}

// A negative timeout counts as 0.
std::int64_t DeadlineAfter(int timeout_ms) {
  return NowMs() + std::max(timeout_ms, 0);
}

// `text` (when given) receives the bytes that follow a kHandled answer, `result` of them.
ControlResult Request(std::string_view title, const std::vector<std::uint8_t>& request,
                      std::int32_t* result, int timeout_ms, std::string* text = nullptr) {
  // One deadline covers connecting, writing, the answer and any text, so the steps cannot add up
  // to more than the caller's limit.
  const std::int64_t deadline = DeadlineAfter(timeout_ms);
  ConnectOutcome outcome = ConnectOutcome::kNoWindow;
  UniqueFd fd = Connect(title, deadline, outcome);
  switch (outcome) {
    case ConnectOutcome::kConnected:
      break;
    case ConnectOutcome::kNoWindow:
      return ControlResult::kNoWindow;
    case ConnectOutcome::kRefused:
      return ControlResult::kRefused;
    case ConnectOutcome::kTimedOut:
      return ControlResult::kTimedOut;
  }
  // A window that drops the connection unanswered (a refused peer) may do so before all of the
  // request was written.
  switch (WriteAll(fd.get(), request.data(), request.size(), deadline)) {
    case Io::kDone:
      break;
    case Io::kClosed:
      return ControlResult::kRefused;
    case Io::kTimedOut:
      return ControlResult::kTimedOut;
  }
  std::array<std::uint8_t, 8> answer{};
  switch (ReadAll(fd.get(), answer.data(), answer.size(), deadline)) {
    case Io::kDone:
      break;
    case Io::kClosed:
      return ControlResult::kRefused;
    case Io::kTimedOut:
      return ControlResult::kTimedOut;
  }
  // Stored before the status is looked at, so an ignored or refused request also sets it; a
  // time-out or dropped connection before the answer leaves it untouched.
  if (result != nullptr)
    *result = static_cast<std::int32_t>(GetWord(answer.data() + 4));
  switch (static_cast<ControlStatus>(GetWord(answer.data()))) {
    case ControlStatus::kHandled:
      if (text != nullptr)
        return ReadText(fd.get(), GetWord(answer.data() + 4), deadline, *text);
      return ControlResult::kDone;
    case ControlStatus::kIgnored:
      return ControlResult::kIgnored;
    case ControlStatus::kRefused:
      return ControlResult::kRefused;
  }
  // Reached when the status word is none of the known values.
  return ControlResult::kFailed;
}

std::vector<std::uint8_t> MessageOnly(ControlMessage message) {
  std::vector<std::uint8_t> request(4);
  PutWord(request.data(), static_cast<std::uint32_t>(message));
  return request;
}

}  // namespace

// Called again from the first byte each time the buffer has grown, so it keeps no state between
// calls. The payload points into `bytes`: that buffer must stay alive and unchanged while the
// result is in use.
ParsedRequest ParseControlRequest(std::span<const std::uint8_t> bytes) {
  ParsedRequest parsed;
  if (bytes.size() < 4)
    return parsed;
  // Filled in even when the request stays incomplete; Dispatch uses it to tell a cut-off copy-data
  // request from the others.
  parsed.message = GetWord(bytes.data());
  switch (static_cast<ControlMessage>(parsed.message)) {
    case ControlMessage::kBringToFront:
    case ControlMessage::kFetchRecord:
    case ControlMessage::kQueryStatus:
      parsed.state = ParsedRequest::State::kComplete;
      return parsed;
    case ControlMessage::kFetchBlock:
      // 4 bytes of message and 16 of device and inode.
      if (bytes.size() >= 20) {
        parsed.payload = bytes.subspan(4, 16);
        parsed.state = ParsedRequest::State::kComplete;
      }
      return parsed;
    case ControlMessage::kCopyData:
      break;
    // An unknown message is settled by its first word, without waiting for more bytes.
    default:
      parsed.state = ParsedRequest::State::kInvalid;
      return parsed;
  }
  if (bytes.size() < 12)
    return parsed;
  parsed.tag = GetWord(bytes.data() + 4);
  const std::uint32_t count = GetWord(bytes.data() + 8);
  if (count == 0) {
    parsed.state = ParsedRequest::State::kEmptyData;
    return parsed;
  }
  // Judged from the 12-byte header, so an oversized request is refused before its payload arrives.
  if (count > kMaxCopyDataBytes) {
    parsed.state = ParsedRequest::State::kInvalid;
    return parsed;
  }
  // The size is known to be at least 12 here, so the subtraction cannot wrap. With a count of
  // 1068, 1079 bytes are still incomplete and 1080 are enough.
  if (bytes.size() - 12 < count)
    return parsed;
  parsed.payload = bytes.subspan(12, count);
  parsed.state = ParsedRequest::State::kComplete;
  return parsed;
}

// Example: the title "A/B" in directory "/d" gives "/d/A%2FB.ctl".
std::string ControlSocketPath(const std::string& directory, std::string_view title) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path = directory + "/";
  for (char ch : title) {
    // With a signed char, a byte above 0x7F would be negative and index outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (SafeTitleByte(c)) {
      path.push_back(ch);
    } else {
      path.push_back('%');
      path.push_back(kHex[c >> 4]);
      path.push_back(kHex[c & 0xF]);
    }
  }
  path += ".ctl";
  sockaddr_un address{};
  return MakeAddress(path, address) ? path : std::string();
}

ControlServer::ControlServer(ControlServer&& other) noexcept
    : fd_(std::move(other.fd_)),
      events_(std::move(other.events_)),
      timer_(std::move(other.timer_)),
      connections_(std::move(other.connections_)),
      path_(std::move(other.path_)),
      inode_(std::exchange(other.inode_, 0)),
      allowed_uid_(other.allowed_uid_) {
  // A moved-from string has no guaranteed content. The empty path keeps the other object's Close
  // from removing the socket file that now belongs to this one.
  other.path_.clear();
  other.connections_.clear();
}

ControlServer& ControlServer::operator=(ControlServer&& other) noexcept {
  if (this != &other) {
    // Removes this server's own socket file while its path and inode are still known; after the
    // moves below they would be lost. The self-check above keeps an object from closing itself.
    Close();
    fd_ = std::move(other.fd_);
    events_ = std::move(other.events_);
    timer_ = std::move(other.timer_);
    connections_ = std::exchange(other.connections_, {});
    path_ = std::exchange(other.path_, std::string());
    inode_ = std::exchange(other.inode_, 0);
    allowed_uid_ = other.allowed_uid_;
  }
  return *this;
}

ControlServer::~ControlServer() {
  Close();
}

void ControlServer::Close() {
  if (fd_.valid() && !path_.empty()) {
    // Remove the socket file only while it is still ours.
    struct stat st {};
    // Another server may have put its own file at this path since; the inode recorded by Listen
    // tells them apart.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_)
      ::unlink(path_.c_str());
  }
  // Peers still waiting here see their connection close without an answer.
  connections_.clear();
  timer_.Reset();
  events_.Reset();
  fd_.Reset();
  // With the path empty, a second Close does not look at the file system.
  path_.clear();
}

// Everything is built in locals, and `out` is replaced once nothing can fail any more, so a failed
// call leaves it as it was.
bool ControlServer::Listen(std::string_view title, ControlServer& out) {
  std::optional<std::string> dir = RuntimeDirectory();
  if (!dir)
    return false;
  const std::string path = ControlSocketPath(*dir, title);
  sockaddr_un address{};
  if (!MakeAddress(path, address))
    return false;
  // Must come before the unlink, which would otherwise take the name from a running window. Any
  // outcome but kNoWindow counts as taken, a time-out included. That also holds when `out` itself
  // already listens under this title.
  if (ControlWindowExists(title))
    return false;
  ::unlink(path.c_str());  // left by a process that is gone
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  UniqueFd events(::epoll_create1(EPOLL_CLOEXEC));
  UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!fd.valid() || !events.valid() || !timer.valid())
    return false;
  // bind creates the socket file, so each failure after this point has to remove it again.
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return false;
  struct stat st {};
  // The inode is taken here so that Close can later recognise the file.
  if (::listen(fd.get(), 16) != 0 || ::lstat(path.c_str(), &st) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  // Both are watched level-triggered: the epoll descriptor stays readable until the waiting peers
  // are accepted and the timer is read.
  for (const int watched : {fd.get(), timer.get()}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watched;
    if (::epoll_ctl(events.get(), EPOLL_CTL_ADD, watched, &event) != 0) {
      ::unlink(path.c_str());
      return false;
    }
  }
  out.Close();
  out.fd_ = std::move(fd);
  out.events_ = std::move(events);
  out.timer_ = std::move(timer);
  out.path_ = path;
  out.inode_ = st.st_ino;
  out.allowed_uid_ = ::geteuid();
  return true;
}

void ControlServer::AcceptWaiting() {
  for (;;) {
    UniqueFd connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) {
      // An interrupted call, or a peer that gave up while queued, says nothing about the next one
      // in the queue.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return;  // EAGAIN: nothing more is waiting (or no descriptor is left: try next time)
    }
    // A peer of another user, or one too many, is closed unread.
    if (!PeerIsUser(connection.get(), allowed_uid_) || connections_.size() >= kMaxOpenConnections)
      continue;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = connection.get();
    // On failure the connection is closed as it goes out of scope; kept unwatched, its bytes would
    // not wake the owner.
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, connection.get(), &event) != 0)
      continue;
    Connection added;
    added.fd = std::move(connection);
    // Counted from acceptance and not extended by later bytes, so sending slowly gains a peer no
    // time.
    added.deadline_ms = NowMs() + kRequestDeadlineMs;
    connections_.push_back(std::move(added));
  }
}

// True means the connection is to leave the list: its bytes have a verdict, its peer has ended, or
// its time is up.
bool ControlServer::ReadArrived(Connection& connection, std::int64_t now_ms) {
  while (!connection.ended) {
    // Never more than one request's worth: the rest is not looked at.
    if (connection.bytes.size() >= 12 + std::size_t{kMaxCopyDataBytes})
      break;
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(connection.fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    // The bytes gathered so far are kept, so a peer that sends a whole request and then closes its
    // sending side is still served.
    if (n <= 0) {
      connection.ended = true;
      break;
    }
    // A last chunk may carry the buffer past the cap by less than 4096 bytes; the parser ignores
    // the excess.
    connection.bytes.insert(connection.bytes.end(), buffer, buffer + n);
  }
  return ParseControlRequest(connection.bytes).state != ParsedRequest::State::kIncomplete ||
         connection.ended || now_ms >= connection.deadline_ms;
}

void ControlServer::Dispatch(const Connection& connection, ControlHandler& handler, int& served) {
  const int fd = connection.fd.get();
  // Parsed again because ReadArrived keeps just the verdict. The payload points into
  // connection.bytes, so the connection must outlive the handler call.
  const ParsedRequest request = ParseControlRequest(connection.bytes);
  switch (request.state) {
    case ParsedRequest::State::kIncomplete:
      // A copy-data request whose payload ends early or comes too late is refused; any other
      // incomplete request is dropped.
      if (request.message == static_cast<std::uint32_t>(ControlMessage::kCopyData) &&
          connection.bytes.size() >= 12)
        Answer(fd, ControlStatus::kRefused, 0);
      // Nothing is sent; the caller's copy of the connection closes when its round ends.
      return;
    case ParsedRequest::State::kInvalid:
      Answer(fd, ControlStatus::kRefused, 0);
      return;
    case ParsedRequest::State::kEmptyData:
      Answer(fd, ControlStatus::kIgnored, 0);
      return;
    case ParsedRequest::State::kComplete:
      break;
  }
  // Counts whole requests, including those refused below for a short record or a missing status.
  ++served;
  switch (static_cast<ControlMessage>(request.message)) {
    case ControlMessage::kBringToFront:
      // Runs before the answer, so the sender hears back once the handler is done.
      handler.OnBringToFront();
      Answer(fd, ControlStatus::kHandled, 0);
      return;
    case ControlMessage::kFetchRecord:
      // Posted: the sender does not wait for it to be handled.
      Answer(fd, ControlStatus::kHandled, 0);
      handler.OnFetchRecord();
      return;
    case ControlMessage::kFetchBlock: {
      // The device is in payload bytes 0 to 7, the inode in 8 to 15.
      const BlockIdentity block{GetLong(request.payload.data()),
                                GetLong(request.payload.data() + 8)};
      Answer(fd, ControlStatus::kHandled, 0);
      handler.OnFetchBlock(block);
      return;
    }
    // A text over the limit is refused as well, since ReadText on the other end would not accept
    // it.
    case ControlMessage::kQueryStatus:
      if (const std::optional<std::string> text = handler.OnQueryStatus();
          text && text->size() <= kMaxCopyDataBytes)
        AnswerText(fd, *text);
      else
        Answer(fd, ControlStatus::kRefused, 0);
      return;
    case ControlMessage::kCopyData:
      // A payload shorter than a record is refused.
      if (request.payload.size() < kRecordBytes) {
        Answer(fd, ControlStatus::kRefused, 0);
        return;
      }
      // The handler call is an argument, so it finishes before Answer sends anything, and its
      // return value becomes the result.
      Answer(fd, ControlStatus::kHandled,
             handler.OnCopyData(request.tag, std::span<const std::uint8_t, kRecordBytes>(
                                                 request.payload.data(), kRecordBytes)));
      return;
  }
}

void ControlServer::ArmTimer() {
  // Left all zero when no connection is open, which disarms the timer. The interval stays zero in
  // either case, so it fires once per arming.
  itimerspec when{};
  if (!connections_.empty()) {
    std::int64_t first = connections_.front().deadline_ms;
    for (const Connection& c : connections_)
      first = std::min(first, c.deadline_ms);
    // At least 1 ms: a value of zero would disarm the timer, and a deadline that has just passed
    // would wake nobody.
    const std::int64_t left = std::max<std::int64_t>(first - NowMs(), 1);
    // 1500 ms left become 1 s and 500000000 ns.
    when.it_value.tv_sec = static_cast<time_t>(left / 1000);
    when.it_value.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
  }
  ::timerfd_settime(timer_.get(), 0, &when, nullptr);
}

int ControlServer::ServePending(ControlHandler& handler) {
  if (!fd_.valid())
    return 0;
  // Reading clears an expiry; unread, it would keep the epoll descriptor readable and wake the
  // owner again and again. The descriptor is non-blocking, so this returns at once when nothing
  // expired.
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t cleared = ::read(timer_.get(), &expirations, sizeof expirations);
  AcceptWaiting();
  int served = 0;
  // A handler may show a box and so run the event loop, and this function, again: each
  // connection leaves the list before its request is handled.
  for (;;) {
    // Taken anew each round, because the handler of the previous round may have run for a long
    // time.
    const std::int64_t now = NowMs();
    std::optional<Connection> finished;
    // The scan starts over after each handled request: a nested call may have added or erased
    // entries, so no index or reference is carried across Dispatch.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      if (ReadArrived(connections_[i], now)) {
        finished = std::move(connections_[i]);
        connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, finished->fd.get(), nullptr);
        break;
      }
    }
    if (!finished)
      break;
    // `finished` is destroyed at the end of the round, which closes the connection after its
    // answer.
    Dispatch(*finished, handler, served);
  }
  // Comes last, when the list has settled, so the timer follows the earliest deadline among the
  // connections that remain.
  ArmTimer();
  return served;
}

// Connects and sends nothing; the server sees the connection end and drops it. A stalled listener
// or one of another user also gives true, since the name is in use.
bool ControlWindowExists(std::string_view title, int timeout_ms) {
  ConnectOutcome outcome = ConnectOutcome::kNoWindow;
  UniqueFd fd = Connect(title, DeadlineAfter(timeout_ms), outcome);
  return outcome != ConnectOutcome::kNoWindow;
}

ControlResult SendCopyData(std::string_view title, std::uint32_t tag,
                           std::span<const std::uint8_t> data, std::int32_t* result,
                           int timeout_ms) {
  // Refused here without connecting. Empty data does go out, with a count of 0, and comes back as
  // kIgnored.
  if (data.size() > kMaxCopyDataBytes)
    return ControlResult::kRefused;
  std::vector<std::uint8_t> request(12 + data.size());
  PutWord(request.data(), static_cast<std::uint32_t>(ControlMessage::kCopyData));
  PutWord(request.data() + 4, tag);
  PutWord(request.data() + 8, static_cast<std::uint32_t>(data.size()));
  // An empty span may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (!data.empty())
    std::memcpy(request.data() + 12, data.data(), data.size());
  return Request(title, request, result, timeout_ms);
}

// kDone means that the window took the request; it tells nothing about what the handler then did.
ControlResult PostFetchRecord(std::string_view title, int timeout_ms) {
  return Request(title, MessageOnly(ControlMessage::kFetchRecord), nullptr, timeout_ms);
}

ControlResult PostFetchBlock(std::string_view title, const BlockIdentity& block, int timeout_ms) {
  // 4 bytes of message, then device at offset 4 and inode at 12, the layout ParseControlRequest
  // expects.
  std::vector<std::uint8_t> request(20);
  PutWord(request.data(), static_cast<std::uint32_t>(ControlMessage::kFetchBlock));
  PutLong(request.data() + 4, block.device);
  PutLong(request.data() + 12, block.inode);
  return Request(title, request, nullptr, timeout_ms);
}

ControlResult BringWindowToFront(std::string_view title, int timeout_ms) {
  return Request(title, MessageOnly(ControlMessage::kBringToFront), nullptr, timeout_ms);
}

// Passing `text` makes Request read on after the answer. It may have been changed even when the
// result is not kDone.
ControlResult QueryStatus(std::string_view title, std::string& text, int timeout_ms) {
  return Request(title, MessageOnly(ControlMessage::kQueryStatus), nullptr, timeout_ms, &text);
}

}  // namespace lumora::platform
