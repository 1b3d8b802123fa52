#pragma once
// The wire between the board libraries (and kt410-board) and kt410-boardd: one SOCK_SEQPACKET
// Unix socket per handle, each message a fixed header plus an optional payload and at most one
// file descriptor. Pixels never travel here: the board memory is a memfd the daemon hands out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kt410sim {

inline constexpr std::uint32_t kMagic = 0x4B543431;  // "KT41"
inline constexpr std::size_t kMaxPayload = 60 * 1024;

enum class Op : std::uint32_t {
  kOpen = 1,            // words: board, flags. Reply: status, error; fd + image table for devices
  kVersion = 2,         // reply: words[0] = library version as float bits; payload = product text
  kEnumerate = 3,       // reply: words[0] = count, words[1..16] = board numbers
  kSetConfigType = 4,   // words: type
  kResetSignal = 5,     // words: signal number
  kWait = 6,            // reply: words = error, cancelled, signal_count, task_id, request, image_id
  kCancel = 7,          // no reply of its own: completes a pending kWait with cancelled set
  kAnswer = 8,          // words: task_id, status, error word
  kWrite = 9,           // words: image, sx, sy, w, h, bits. Reply: may the write go ahead
  kRemAlloc = 10,       // words: size, reference. Reply: status
  kRemExecute = 11,     // payload: command block words. Reply: status, words[0] = result
  kAdminList = 20,      // reply payload: text
  kAdminSignal = 21,    // words: board, image, request, wait. Reply on answer: task, status, error
  kAdminDown = 22,      // words: board
  kAdminUp = 23,        // words: board
  kAdminFailOpen = 24,  // words: board, code, times (0 = until cleared), listener only
  kAdminLog = 25,       // words: take, lines to skip. Reply: messages, status 1 while more
                        // follow; the last one's words: more lines remain, lines sent, the
                        // sequence number of the last line sent (low, high word). Taking
                        // removes nothing: the client confirms with kAdminLogTaken
                        // once it has the lines, so none is lost with a client that is gone.
  kAdminMap = 26,       // words: board. Reply: read-only fd + image table
  kAdminClearLog = 27,
  kAdminLogTaken = 28,  // words: sequence number (low, high word): lines up to it are removed
};

// The board memory starts with a status page the daemon keeps current; images follow it.
inline constexpr std::int64_t kStatusPageSize = 4096;
inline constexpr std::size_t kStatusDownOffset = 0;  // int32, non-zero while the board is down

struct Header {
  std::uint32_t magic = kMagic;
  std::uint32_t op = 0;
  std::int32_t status = 0;  // replies: 0 success, otherwise failure
  std::int32_t error = 0;   // replies: board error code on failure
  std::int32_t words[20] = {};
};
static_assert(sizeof(Header) == 96);

// One image of board memory: a primary image, one of its element images, or a plane of either.
// Every pixel is one byte; rows top-down, stride = width.
struct ImageEntry {
  std::int32_t id = 0;
  std::int32_t kind = 0;  // 1 luminance + UV, 4 colour (R here, G and B planes), 0 plain mono
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t offset = 0;        // into the board memory
  std::int32_t parent = 0;        // for a plane: the image it belongs to; else 0
  std::int32_t first_plane = 0;   // UV (kind 1) or G (kind 4)
  std::int32_t second_plane = 0;  // B (kind 4)
  std::int32_t elements[3] = {};  // element images 1..3
  std::int32_t reserved = 0;
};
static_assert(sizeof(ImageEntry) == 56);

struct Message {
  Header header;
  std::vector<std::uint8_t> payload;
  int fd = -1;  // owned by the receiver
};

// Socket path: $LUMORA2_BOARD_SOCKET, else $XDG_RUNTIME_DIR/lumora2/kt410-boardd.sock, else
// /tmp/lumora2-<uid>/kt410-boardd.sock.
std::string SocketPath();

// Connects to the daemon; -1 when it is not there.
int Connect(const std::string& path);
// The same, giving up after `timeout_ms`; every later send and receive on the socket also gives
// up after `timeout_ms` (a receive then returns nullopt).
int Connect(const std::string& path, int timeout_ms);

// Sends one message (never raises SIGPIPE). Returns false on any failure.
bool Send(int socket, const Header& header, const void* payload = nullptr,
          std::size_t payload_size = 0, int fd = -1, bool nonblocking = false);

// Receives one message. Returns nullopt on end of stream, error or a malformed message.
std::optional<Message> Receive(int socket);
// One received datagram as a message: nullopt when it is shorter than a header, longer than a
// header and kMaxPayload, or does not start with kMagic. Pure (the fuzz target's entry).
std::optional<Message> ParseMessage(std::span<const std::uint8_t> datagram);

// Request/reply on a socket no other thread reads.
std::optional<Message> Call(int socket, const Header& request, const void* payload = nullptr,
                            std::size_t payload_size = 0);

inline Header Request(Op op) {
  Header h;
  h.op = static_cast<std::uint32_t>(op);
  return h;
}

// The image table travels as a payload of ImageEntry records.
std::vector<ImageEntry> ImagesFromPayload(const std::vector<std::uint8_t>& payload);
const ImageEntry* FindImage(const std::vector<ImageEntry>& images, std::int32_t id);

}  // namespace kt410sim
