#include "platform/control_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/runtime_dir.h"

namespace lumora::platform {
namespace {

// A stalled client must not hold the serving thread for long.
constexpr int kServerReceiveTimeoutMs = 2000;

bool SafeTitleByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '_' || c == '#' || c == '[' || c == ']' || c == '-';
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

bool PeerIsUser(int fd, uid_t uid) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == uid;
}

bool ReadAll(int fd, void* buffer, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = ::recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    ssize_t n = ::send(fd, in, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    in += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void PutWord(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

bool ReadWord(int fd, std::uint32_t& value) {
  std::array<std::uint8_t, 4> bytes{};
  if (!ReadAll(fd, bytes.data(), bytes.size()))
    return false;
  value = GetWord(bytes.data());
  return true;
}

bool Answer(int fd, ControlStatus status, std::int32_t result) {
  std::array<std::uint8_t, 8> bytes{};
  PutWord(bytes.data(), static_cast<std::uint32_t>(status));
  PutWord(bytes.data() + 4, static_cast<std::uint32_t>(result));
  return WriteAll(fd, bytes.data(), bytes.size());
}

// Connects to the window's socket; an invalid descriptor when no window listens there.
UniqueFd Connect(std::string_view title, bool& no_window) {
  no_window = true;
  std::optional<std::string> dir = RuntimeDirectory();
  if (!dir)
    return UniqueFd();
  sockaddr_un address{};
  if (!MakeAddress(ControlSocketPath(*dir, title), address))
    return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return UniqueFd();
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0)
    return UniqueFd();
  no_window = false;
  if (!PeerIsUser(fd.get(), ::geteuid()))
    return UniqueFd();
  return fd;
}

ControlResult Request(std::string_view title, const std::vector<std::uint8_t>& request,
                      std::int32_t* result) {
  bool no_window = false;
  UniqueFd fd = Connect(title, no_window);
  if (!fd.valid())
    return no_window ? ControlResult::kNoWindow : ControlResult::kRefused;
  // A window that drops the connection unanswered (a refused peer) may do so before all of the
  // request was written.
  if (!WriteAll(fd.get(), request.data(), request.size()))
    return ControlResult::kRefused;
  std::array<std::uint8_t, 8> answer{};
  if (!ReadAll(fd.get(), answer.data(), answer.size()))
    return ControlResult::kRefused;
  if (result != nullptr)
    *result = static_cast<std::int32_t>(GetWord(answer.data() + 4));
  switch (static_cast<ControlStatus>(GetWord(answer.data()))) {
    case ControlStatus::kHandled:
      return ControlResult::kDone;
    case ControlStatus::kIgnored:
      return ControlResult::kIgnored;
    case ControlStatus::kRefused:
      return ControlResult::kRefused;
  }
  return ControlResult::kFailed;
}

std::vector<std::uint8_t> MessageOnly(ControlMessage message) {
  std::vector<std::uint8_t> request(4);
  PutWord(request.data(), static_cast<std::uint32_t>(message));
  return request;
}

}  // namespace

std::string ControlSocketPath(const std::string& directory, std::string_view title) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path = directory + "/";
  for (char ch : title) {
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
      path_(std::move(other.path_)),
      inode_(std::exchange(other.inode_, 0)),
      allowed_uid_(other.allowed_uid_) {
  other.path_.clear();
}

ControlServer& ControlServer::operator=(ControlServer&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::move(other.fd_);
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
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_)
      ::unlink(path_.c_str());
  }
  fd_.Reset();
  path_.clear();
}

bool ControlServer::Listen(std::string_view title, ControlServer& out) {
  std::optional<std::string> dir = RuntimeDirectory();
  if (!dir)
    return false;
  const std::string path = ControlSocketPath(*dir, title);
  sockaddr_un address{};
  if (!MakeAddress(path, address))
    return false;
  if (ControlWindowExists(title))
    return false;
  ::unlink(path.c_str());  // left by a process that is gone
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid())
    return false;
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return false;
  struct stat st {};
  if (::listen(fd.get(), 16) != 0 || ::lstat(path.c_str(), &st) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  out.Close();
  out.fd_ = std::move(fd);
  out.path_ = path;
  out.inode_ = st.st_ino;
  out.allowed_uid_ = ::geteuid();
  return true;
}

int ControlServer::ServePending(ControlHandler& handler) {
  int served = 0;
  while (fd_.valid()) {
    UniqueFd connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      break;  // EAGAIN: nothing more is waiting
    }
    // The connection inherits nothing from the non-blocking listener; bound its reads.
    timeval timeout{kServerReceiveTimeoutMs / 1000, (kServerReceiveTimeoutMs % 1000) * 1000};
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ServeConnection(connection.get(), handler);
    ++served;
  }
  return served;
}

void ControlServer::ServeConnection(int connection, ControlHandler& handler) {
  if (!PeerIsUser(connection, allowed_uid_))
    return;
  std::uint32_t message = 0;
  if (!ReadWord(connection, message))
    return;
  switch (static_cast<ControlMessage>(message)) {
    case ControlMessage::kBringToFront:
      handler.OnBringToFront();
      Answer(connection, ControlStatus::kHandled, 0);
      return;
    case ControlMessage::kFetchRecord:
      // Posted: the sender does not wait for it to be handled.
      Answer(connection, ControlStatus::kHandled, 0);
      handler.OnFetchRecord();
      return;
    case ControlMessage::kCopyData: {
      std::uint32_t tag = 0;
      std::uint32_t count = 0;
      if (!ReadWord(connection, tag) || !ReadWord(connection, count))
        return;
      if (count == 0) {
        Answer(connection, ControlStatus::kIgnored, 0);
        return;
      }
      if (count > kMaxCopyDataBytes) {
        Answer(connection, ControlStatus::kRefused, 0);
        return;
      }
      // Read exactly the bytes sent; a payload shorter than a record is refused, and one that
      // ends before its count is never handed on.
      std::vector<std::uint8_t> payload(count);
      if (!ReadAll(connection, payload.data(), payload.size())) {
        Answer(connection, ControlStatus::kRefused, 0);
        return;
      }
      if (count < kRecordBytes) {
        Answer(connection, ControlStatus::kRefused, 0);
        return;
      }
      const std::int32_t result = handler.OnCopyData(
          tag, std::span<const std::uint8_t, kRecordBytes>(payload.data(), kRecordBytes));
      Answer(connection, ControlStatus::kHandled, result);
      return;
    }
  }
  Answer(connection, ControlStatus::kRefused, 0);
}

bool ControlWindowExists(std::string_view title) {
  bool no_window = false;
  UniqueFd fd = Connect(title, no_window);
  return !no_window;
}

ControlResult SendCopyData(std::string_view title, std::uint32_t tag,
                           std::span<const std::uint8_t> data, std::int32_t* result) {
  if (data.size() > kMaxCopyDataBytes)
    return ControlResult::kRefused;
  std::vector<std::uint8_t> request(12 + data.size());
  PutWord(request.data(), static_cast<std::uint32_t>(ControlMessage::kCopyData));
  PutWord(request.data() + 4, tag);
  PutWord(request.data() + 8, static_cast<std::uint32_t>(data.size()));
  if (!data.empty())
    std::memcpy(request.data() + 12, data.data(), data.size());
  return Request(title, request, result);
}

ControlResult PostFetchRecord(std::string_view title) {
  return Request(title, MessageOnly(ControlMessage::kFetchRecord), nullptr);
}

ControlResult BringWindowToFront(std::string_view title) {
  return Request(title, MessageOnly(ControlMessage::kBringToFront), nullptr);
}

}  // namespace lumora::platform
