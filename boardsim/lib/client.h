#pragma once
// What both board libraries share inside a process: the table of open handles. Each handle is
// its own connection to kt410-boardd; a device handle also maps the board memory.
// Exported by libqm720mul.so for libkt410drv.so only; not part of the public API.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "protocol.h"

namespace kt410sim::client {

class Connection {
 public:
  Connection(int socket, bool listener);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Request/reply; one at a time per connection. nullopt when the service is gone.
  std::optional<Message> Call(const Header& request, const void* payload = nullptr,
                              std::size_t size = 0);

  // Waits for task signals; see ReciveTaskSignal. Fills error, cancelled, signal_count, task_id,
  // request and image_id. Returns false when the service is gone.
  bool Wait(std::int32_t words[6], std::int32_t* error_code);
  // From any thread.
  void Cancel();
  // Sends a message that has no answer.
  bool Notify(const Header& note);
  // Wakes every blocked call with end of stream (used when the handle is closed).
  void Shutdown();

  bool listener() const { return listener_; }
  // Device handles only (set once by OpenIPDev before the handle is published).
  std::uint8_t* memory = nullptr;
  std::size_t memory_size = 0;
  std::vector<ImageEntry> images;

 private:
  const int socket_;
  const bool listener_;
  std::mutex call_mutex_;  // one request/reply (or wait) at a time
  std::mutex wait_mutex_;  // guards the two flags below and orders kWait before kCancel
  bool waiting_ = false;
  bool cancel_requested_ = false;
};

std::shared_ptr<Connection> Lookup(std::int32_t handle);
void SetLastError(std::int32_t code);

}  // namespace kt410sim::client
