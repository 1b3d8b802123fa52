/*
 * Finds and connects to the daemon's Unix socket and carries messages over it. Send gathers
 * header, payload and an optional descriptor into one datagram; Receive takes one in, claims its
 * descriptors and leaves the byte checks to ParseMessage, which needs no socket. Call joins the
 * two for request and reply. The image helpers then turn a reply's payload into records and look
 * them up by id. No state is kept between calls, so the caller owns the socket and any descriptor
 * received.
 */
#include "protocol.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kt410sim {

std::string SocketPath() {
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* path = std::getenv("LUMORA2_BOARD_SOCKET"); path != nullptr && *path != '\0')
    return path;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    return std::string(runtime) + "/lumora2/kt410-boardd.sock";
  return "/tmp/lumora2-" + std::to_string(getuid()) + "/kt410-boardd.sock";
}

int Connect(const std::string& path, int timeout_ms) {
  sockaddr_un address{};
  // Equality is refused too, because the copy below also needs room for the terminating NUL.
  if (path.size() >= sizeof(address.sun_path))
    return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking, so that a full queue fails with EAGAIN at once and the loop below can watch the
  // deadline.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
      break;
    // A service that does not accept (its queue is full) makes a connect wait: retry until the
    // deadline.
    if ((errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < deadline) {
      usleep(10000);
      continue;
    }
    close(fd);
    return -1;
  }
  // Back to blocking mode: the limits set below apply only to calls that block, and a receive
  // would otherwise fail at once when no reply is waiting.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 us.
  const timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return fd;
}

int Connect(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path))
    return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The descriptor stays open and owned by the caller, since SCM_RIGHTS gives the receiver a
// duplicate. With `nonblocking`, a full queue returns false instead of waiting.
bool Send(int socket, const Header& header, const void* payload, std::size_t payload_size, int fd,
          bool nonblocking) {
  if (payload_size > kMaxPayload)
    return false;
  iovec parts[2];
  parts[0].iov_base = const_cast<Header*>(&header);
  parts[0].iov_len = sizeof(Header);
  parts[1].iov_base = const_cast<void*>(payload);
  parts[1].iov_len = payload_size;
  msghdr message{};
  message.msg_iov = parts;
  // Without a payload only the header part is sent, so `payload` may then be null.
  message.msg_iovlen = payload_size > 0 ? 2 : 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(part), &fd, sizeof(int));
  }
  const int flags = MSG_NOSIGNAL | (nonblocking ? MSG_DONTWAIT : 0);
  for (;;) {
    const ssize_t sent = sendmsg(socket, &message, flags);
    if (sent >= 0)
      return static_cast<std::size_t>(sent) == sizeof(Header) + payload_size;
    if (errno != EINTR)
      return false;
  }
}

std::optional<Message> Receive(int socket) {
  Message result;
  // Sized for the largest legal message, so anything longer sets MSG_TRUNC and is refused below.
  std::vector<std::uint8_t> buffer(sizeof(Header) + kMaxPayload);
  iovec part{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // The zeroes matter when recvmsg fails: the loop below still looks at this buffer, finds no
  // SCM_RIGHTS entry and stops at the zero length.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  ssize_t received;
  do {
    received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  // Take ownership of every descriptor that came along, even if the message is then refused.
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
      continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      // The first descriptor is kept and the rest are closed, so extras cannot leak.
      if (result.fd < 0)
        result.fd = fd;
      else
        close(fd);
    }
  }
  auto refuse = [&result]() -> std::optional<Message> {
    if (result.fd >= 0)
      close(result.fd);
    return std::nullopt;
  };
  // Zero bytes means the peer has closed; the flags mean that data or descriptors were cut off.
  if (received <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0)
    return refuse();
  std::optional<Message> parsed = ParseMessage(
      std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received)));
  if (!parsed)
    return refuse();
  // ParseMessage builds a fresh message with fd -1, so ownership of the descriptor is handed over
  // here.
  parsed->fd = result.fd;
  return parsed;
}

std::optional<Message> ParseMessage(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < sizeof(Header) || datagram.size() > sizeof(Header) + kMaxPayload)
    return std::nullopt;
  Message result;
  std::memcpy(&result.header, datagram.data(), sizeof(Header));
  if (result.header.magic != kMagic)
    return std::nullopt;
  result.payload.assign(datagram.begin() + sizeof(Header), datagram.end());
  return result;
}

// The next message to arrive is taken as the reply, without comparing its op. A reply reporting
// failure is still returned, so callers must look at its status.
std::optional<Message> Call(int socket, const Header& request, const void* payload,
                            std::size_t payload_size) {
  if (!Send(socket, request, payload, payload_size))
    return std::nullopt;
  return Receive(socket);
}

std::vector<ImageEntry> ImagesFromPayload(const std::vector<std::uint8_t>& payload) {
  // Division drops an incomplete last record: 130 bytes give two 56-byte entries and the last 18
  // are ignored.
  std::vector<ImageEntry> images(payload.size() / sizeof(ImageEntry));
  if (!images.empty())
    std::memcpy(images.data(), payload.data(), images.size() * sizeof(ImageEntry));
  return images;
}

// The result points into `images` and is valid only while that vector lives and is not
// reallocated. Ids of zero or below mean no image, so an unset plane or element field can be
// passed directly.
const ImageEntry* FindImage(const std::vector<ImageEntry>& images, std::int32_t id) {
  if (id <= 0)
    return nullptr;
  for (const ImageEntry& image : images)
    if (image.id == id)
      return &image;
  return nullptr;
}

}  // namespace kt410sim
