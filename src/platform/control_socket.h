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
//   request:  message, then for kCopyData: tag, byte count, the bytes; for kFetchBlock: the
//             block's device and inode, each as two words (low word first)
//   answer:   status (ControlStatus), result (for kQueryStatus: then `result` bytes of text)
// A copy-data request is answered after its handler returned; a fetch request is answered
// as soon as it was read (it is posted) and handled right after.
//
// The server never blocks on a peer: connections are read without blocking as their bytes
// arrive, each must complete its request within kRequestDeadlineMs of being accepted (else it
// is dropped), and at most kMaxOpenConnections are open at once (more are closed unread). A
// quiet or slow peer so never delays the window or another host. The client side waits a
// bounded time for the connection and the answer (kDefaultControlTimeoutMs unless told).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_block.h"
#include "platform/unique_fd.h"

namespace lumora::platform {

enum class ControlMessage : std::uint32_t {
  kBringToFront = 0x0001,
  kCopyData = 0x004A,     // the number of WM_COPYDATA
  kFetchRecord = 0x8065,  // WM_APP + 101
  // The fetch request of a host that names the block it wrote: the tool takes the record only
  // from that very block, and only while its host has not withdrawn it; else nothing happens.
  kFetchBlock = 0x8165,
  // Read-only: the tool's live status. Answered kHandled with result = the byte count of a
  // JSON text that follows the answer; a tool without it answers kRefused, as to any unknown
  // request.
  kQueryStatus = 0x0100,
};

enum class ControlStatus : std::uint32_t {
  kHandled = 0,  // the handler ran; result is its answer
  kIgnored = 1,  // copy-data without data: nothing happens
  kRefused = 2,  // payload shorter than a record, cut short, or too large; nothing happens
};

// Copy-data payloads larger than this are refused unread (exactly this many are accepted).
inline constexpr std::uint32_t kMaxCopyDataBytes = 64 * 1024;
inline constexpr int kRequestDeadlineMs = 2000;
inline constexpr std::size_t kMaxOpenConnections = 32;
inline constexpr int kDefaultControlTimeoutMs = 5000;

// One request as the server reads it, from the bytes received so far.
struct ParsedRequest {
  enum class State {
    kIncomplete,  // more bytes are needed
    kComplete,    // a whole request: message (and for copy-data tag and payload)
    kInvalid,     // answered kRefused at once (an unknown message, a payload over the limit)
    kEmptyData,   // copy-data with a count of 0: answered kIgnored
  };
  State state = State::kIncomplete;
  std::uint32_t message = 0;
  std::uint32_t tag = 0;
  std::span<const std::uint8_t> payload;  // into the bytes given
};
// Pure: looks only at `bytes`. Bytes after a complete request are not looked at.
ParsedRequest ParseControlRequest(std::span<const std::uint8_t> bytes);

class ControlHandler {
 public:
  virtual ~ControlHandler() = default;
  // The first 1068 bytes of a copy-data payload (the rest is not looked at).
  virtual std::int32_t OnCopyData(std::uint32_t tag,
                                  std::span<const std::uint8_t, kRecordBytes> record) = 0;
  virtual void OnFetchRecord() = 0;
  // A fetch request that names its block; a handler that does not tell them apart serves it as
  // a plain fetch request.
  virtual void OnFetchBlock(const BlockIdentity& /*block*/) { OnFetchRecord(); }
  virtual void OnBringToFront() = 0;
  // The live status as JSON (at most kMaxCopyDataBytes); none: refused as unknown.
  virtual std::optional<std::string> OnQueryStatus() { return std::nullopt; }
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
  // Wait for this descriptor to become readable, then call ServePending. It becomes readable
  // when a peer connects, when a connection has bytes, and when a connection's deadline passes.
  int fd() const { return events_.get(); }
  // Accepts what is waiting, reads what has arrived on every open connection and serves each
  // request that is complete; drops connections past their deadline. Never blocks. Returns how
  // many requests were served.
  int ServePending(ControlHandler& handler);
  // Connections accepted whose request is not yet complete.
  std::size_t open_connections() const { return connections_.size(); }
  // Peers of this user are served; tests change it to see a peer refused.
  void set_allowed_uid(uid_t uid) { allowed_uid_ = uid; }

 private:
  struct Connection {
    UniqueFd fd;
    std::vector<std::uint8_t> bytes;
    std::int64_t deadline_ms = 0;  // monotonic
    bool ended = false;            // the peer closed its side
  };
  void AcceptWaiting();
  // Reads what has arrived; true when the connection is ready to be answered or dropped.
  bool ReadArrived(Connection& connection, std::int64_t now_ms);
  void Dispatch(const Connection& connection, ControlHandler& handler, int& served);
  void ArmTimer();
  void Close();

  UniqueFd fd_;
  UniqueFd events_;  // epoll: the listener, the connections and the deadline timer
  UniqueFd timer_;
  std::vector<Connection> connections_;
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
  kTimedOut,  // no connection or no answer within the time limit (a stopped or stalled tool)
};

// Every call waits at most `timeout_ms` (0 or more) for the connection and the answer.
bool ControlWindowExists(std::string_view title, int timeout_ms = kDefaultControlTimeoutMs);
// Sends a copy-data request and waits until the window has handled it.
ControlResult SendCopyData(std::string_view title, std::uint32_t tag,
                           std::span<const std::uint8_t> data, std::int32_t* result = nullptr,
                           int timeout_ms = kDefaultControlTimeoutMs);
ControlResult PostFetchRecord(std::string_view title, int timeout_ms = kDefaultControlTimeoutMs);
ControlResult PostFetchBlock(std::string_view title, const BlockIdentity& block,
                             int timeout_ms = kDefaultControlTimeoutMs);
ControlResult BringWindowToFront(std::string_view title, int timeout_ms = kDefaultControlTimeoutMs);
// The window's live status (JSON) into `text` when kDone; kRefused from a tool that has none.
ControlResult QueryStatus(std::string_view title, std::string& text,
                          int timeout_ms = kDefaultControlTimeoutMs);

}  // namespace lumora::platform
