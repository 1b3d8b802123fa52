#pragma once
// The tool's one connection to its board: the device handle through which pictures are written
// and task signals answered, and the listener thread that waits for task signals on a handle of
// its own and hands each one to its sink (the serving core).
//
// Threads: every member function runs in a serving turn (serving/serving_turn.h: the window's
// thread during its events, the serving core's during a serve; the reconnect is lent to the
// window's thread). The listener thread reads the ListenerBlock's board, target, message,
// listener and signal_number once when it starts and afterwards only the record, which the
// library fills; the turn's holder writes those fields before the thread starts and then reads
// only the thread and the listener handle.
// StopListener synchronises by cancel and join.

#include <cstdint>
#include <thread>

#include "board/task_signal.h"
#include "core/message_port.h"
#include "core/param_info.h"
#include "kt410drv.h"
#include "qm720mul.h"

namespace lumora {

// What the session needs from the application; called on the main thread.
class BoardSessionHost {
 public:
  virtual ~BoardSessionHost() = default;
  virtual const ParamInfo& CurrentParamInfo() const = 0;
  virtual WakeupMode CurrentWakeupMode() const = 0;
  // Releases a host that waits on its event (the application knows whether it holds one).
  virtual void SignalHostEvent() = 0;
  // Asks the main window to close through its normal path.
  virtual void PostCloseRequest() = 0;
};

// The reconnect dialog, run modally: true when its wait ran out, false when cancelled.
class ReconnectWait {
 public:
  virtual ~ReconnectWait() = default;
  virtual bool Run() = 0;
};

struct ListenerBlock {
  std::thread thread;                // not joinable = no listener
  std::int32_t board = 0;            // the board the listener waits on
  TaskSignalSink* target = nullptr;  // where events go (the view)
  std::uint32_t message = 0;         // kTaskSignalMessage
  QMHANDLE listener = 0;             // opened with QM_OPEN_LISTENER
  std::int32_t signal_number = 0;    // BoardSession::kSignalNumber
  TaskSignalRecord record{};         // filled by ReciveTaskSignal on the listener thread
};

class BoardSession {
 public:
  static constexpr std::int32_t kSignalNumber = 8;

  BoardSession(BoardSessionHost& host, MessagePort& messages, ReconnectWait& reconnect_wait);
  // Stops a listener that still runs (data play leaves it running) and closes the device.
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // Opens the device unless it is open; 0 or -1 (the failure has been reported).
  std::int32_t Open(bool reconnect);
  // Opens if needed and starts the listener posting to `target`. A failure shows the session
  // failure box and posts a close request.
  void Begin(TaskSignalSink& target);
  std::int32_t StartListener(std::int32_t board, TaskSignalSink& target);
  // As Begin, but keeps a running listener and tells the board nothing: for entering stand-by
  // when an earlier start left no listener.
  void EnsureListener(TaskSignalSink& target);
  // Cancels the wait and joins the thread, without a time limit; nothing when none runs.
  void StopListener();
  // Called when the view goes away.
  void End();
  // Remote commands after an image-list or folder picture was written; 0 or -1.
  std::int32_t NotifyImageWritten(std::int32_t image_id);
  // Run when the listener reported a failure and WakeupMode is not 0: asks, closes and reopens
  // the board and starts a new listener, or posts a close request.
  void Reconnect();
  // At process end: closes the device if it is open.
  void CloseDevice();

  QMHANDLE device() const { return device_; }
  bool system_down() const { return system_down_; }
  bool listener_present() const { return block_.thread.joinable(); }
  const ListenerBlock& listener_block() const { return block_; }

 private:
  void ResetBlock();
  void SendRemoteCommand(std::int32_t command, std::int32_t image_id);
  void SessionFailure();
  static void ListenerMain(ListenerBlock* block);

  BoardSessionHost& host_;
  MessagePort& messages_;
  ReconnectWait& reconnect_wait_;
  TaskSignalSink* target_ = nullptr;  // the view given to Begin, for the reconnect
  QMHANDLE device_ = 0;               // in a serving turn only
  ListenerBlock block_;
  bool system_down_ = false;
};

}  // namespace lumora
