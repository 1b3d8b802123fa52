#pragma once
// The control socket: how one process reaches the tool's main window by its title. It stands
// for "find the window by title", the synchronous copy-data message, the posted fetch request
// (WM_APP + 101) and bringing the window to the front.
//
// The socket lives in the runtime directory (mode 0700) under the window title, with every
// byte outside [A-Za-z0-9 ._#[]-] written as %XX, and the suffix ".ctl": the window
// "Lumora2 [BOARD#2]" listens on "<runtime dir>/Lumora2 [BOARD#2].ctl". Only a peer of the
// same user is served, on both ends.
//
// One request per connection; every word is a little-endian 32-bit value.
//   request:  message, then for kCopyData: tag, byte count, the bytes
//   answer:   status (ControlStatus), result
// A copy-data request is answered after its handler returned; a fetch request is answered
// as soon as it was read (it is posted) and handled right after.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shared_block.h"
#include "platform/unique_fd.h"

namespace lumora::platform {

enum class ControlMessage : std::uint32_t {
  kBringToFront = 0x0001,
  kCopyData = 0x004A,     // the number of WM_COPYDATA
  kFetchRecord = 0x8065,  // WM_APP + 101
};

enum class ControlStatus : std::uint32_t {
  kHandled = 0,  // the handler ran; result is its answer
  kIgnored = 1,  // copy-data without data: nothing happens
  kRefused = 2,  // payload shorter than a record, cut short, or too large; nothing happens
};

// Copy-data payloads larger than this are refused unread.
inline constexpr std::uint32_t kMaxCopyDataBytes = 64 * 1024;

class ControlHandler {
 public:
  virtual ~ControlHandler() = default;
  // The first 1068 bytes of a copy-data payload (the rest is not looked at).
  virtual std::int32_t OnCopyData(std::uint32_t tag,
                                  std::span<const std::uint8_t, kRecordBytes> record) = 0;
  virtual void OnFetchRecord() = 0;
  virtual void OnBringToFront() = 0;
};

// The path of the socket for `title` in `directory`; empty when it would not fit an address.
std::string ControlSocketPath(const std::string& directory, std::string_view title);

class ControlServer {
 public:
  ControlServer() = default;
  ControlServer(ControlServer&& other) noexcept;
  ControlServer& operator=(ControlServer&& other) noexcept;
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;
  ~ControlServer();

  // Listens for the window `title`. Fails when another live window already listens there
  // (a socket file left by a dead process is replaced).
  static bool Listen(std::string_view title, ControlServer& out);

  bool is_listening() const { return fd_.valid(); }
  // Wait for this descriptor to become readable, then call ServePending.
  int fd() const { return fd_.get(); }
  // Serves every connection waiting now, one request each; returns how many were served.
  int ServePending(ControlHandler& handler);
  // Peers of this user are served; tests change it to see a peer refused.
  void set_allowed_uid(uid_t uid) { allowed_uid_ = uid; }

 private:
  void ServeConnection(int connection, ControlHandler& handler);
  void Close();

  UniqueFd fd_;
  std::string path_;
  ino_t inode_ = 0;
  uid_t allowed_uid_ = 0;
};

enum class ControlResult {
  kDone,      // the window answered kHandled
  kIgnored,   // the window answered kIgnored
  kNoWindow,  // no window with that title
  kRefused,   // the window refused or dropped the request (or the peer was not of this user)
  kFailed,    // the answer made no sense
};

bool ControlWindowExists(std::string_view title);
// Sends a copy-data request and waits until the window has handled it.
ControlResult SendCopyData(std::string_view title, std::uint32_t tag,
                           std::span<const std::uint8_t> data, std::int32_t* result = nullptr);
ControlResult PostFetchRecord(std::string_view title);
ControlResult BringWindowToFront(std::string_view title);

}  // namespace lumora::platform
