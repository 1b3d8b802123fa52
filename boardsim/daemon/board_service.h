#pragma once
// kt410-boardd's state and its single-threaded loop. One Unix socket; every client connection is
// a library handle (device or listener) or a kt410-board request. Nothing a client sends can stop
// the loop: malformed messages drop that client, vanished clients are forgotten.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"

namespace kt410sim {

// Task signals raised on a board and not yet delivered to its listener: more are refused
// (QM_ERR_QUEUE_FULL), so a flood of `kt410-board signal --no-wait` cannot grow without bound.
inline constexpr std::size_t kMaxQueuedSignals = 1024;
// After a failing accept (no descriptor left), the listener rests this long before it is tried
// again, or until a client goes away; the loop never spins on it.
inline constexpr int kAcceptPauseMs = 100;

struct ServiceConfig {
  std::string socket_path;
  std::vector<std::int32_t> boards;
  std::vector<ImageEntry> images;
  std::int64_t memory_size = 0;
  std::uint32_t library_version_bits = 0;  // float bits
  std::string product_version;
  std::size_t log_limit = 100000;
};

class BoardService {
 public:
  explicit BoardService(ServiceConfig config);
  ~BoardService();
  BoardService(const BoardService&) = delete;
  BoardService& operator=(const BoardService&) = delete;

  // Creates the socket (directory mode 0700). False, with a reason on stderr, when it cannot.
  bool Listen();
  // Serves until `stop` becomes non-zero (set from a signal handler).
  void Run(const volatile int& stop);

 private:
  struct Task {
    std::int32_t task_id = 0;
    std::int32_t image_id = 0;
    std::int32_t request = 0;
    std::uint64_t requester = 0;  // client waiting for the answer; 0 = none
  };
  struct Board {
    std::int32_t number = 0;
    int memory_fd = -1;
    std::int32_t* status = nullptr;  // the status page, mapped
    bool down = false;
    std::int32_t open_failure = 0;
    std::int32_t open_failure_times = 0;  // 0 = until cleared
    bool open_failure_listener_only = false;
    std::int32_t next_task_id = 1;
    std::int32_t config_type = 0;
    std::deque<Task> queued;
    std::map<std::int32_t, Task> delivered;
  };
  struct Client {
    std::uint64_t id = 0;
    int fd = -1;
    std::int32_t board = -1;
    bool device = false;
    bool listener = false;
    bool waiting = false;
    bool closing = false;
  };

  // False when accepting must pause (no descriptor left).
  bool Accept();
  void Handle(Client& client, const Message& message);
  void Reply(Client& client, const Header& header, const void* payload = nullptr,
             std::size_t size = 0, int fd = -1);
  void ReplyTo(std::uint64_t client_id, const Header& header);
  Board* FindBoard(std::int32_t number);
  Client* FindClient(std::uint64_t id);
  void Dispatch(Board& board);
  void Deliver(Client& listener, Board& board);
  void FailTasks(Board& board);
  void Log(std::string line);

  void Open(Client& client, const Header& request);
  void Wait(Client& client);
  void Answer(Client& client, const Header& request);
  void Execute(Client& client, const Message& message);
  void AdminSignal(Client& client, const Header& request);
  void AdminList(Client& client);
  // Up to a few chunks of the log from line `skip` on (or its front, taken out of it).
  void AdminLog(Client& client, bool take, std::size_t skip);
  // Removes the lines up to `sequence`, which a client confirmed it took.
  void AdminLogTaken(std::uint64_t sequence);
  void AdminMap(Client& client, const Header& request);

  ServiceConfig config_;
  int listen_fd_ = -1;
  std::int64_t accept_paused_until_ms_ = 0;  // monotonic; 0 = accepting
  std::vector<Board> boards_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::uint64_t next_client_id_ = 1;
  std::deque<std::string> log_;
  std::uint64_t log_sequence_ = 0;
};

}  // namespace kt410sim
