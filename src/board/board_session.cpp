/*
 * Keeps the board device open, runs a thread that waits for task signals on a second handle, and
 * sends remote commands once a picture is written. Begin clears the block, opens the device and
 * starts the listener, which posts events to the sink until it is cancelled or fails. The block is
 * shared with that thread without a lock, so its fields may change only while no listener runs.
 * Failures in Begin and EnsureListener end in a message box and a posted close request.
 */
#include "board/board_session.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "board/board_errors.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

// The last element is the number StartListener also stores in the block, so the wait, the reset
// and the cancel all name the same signal.
constexpr std::int32_t kWaitDescriptor[5] = {0, 1, 0, 0, BoardSession::kSignalNumber};

}  // namespace

BoardSession::BoardSession(BoardSessionHost& host, MessagePort& messages,
                           ReconnectWait& reconnect_wait)
    : host_(host), messages_(messages), reconnect_wait_(reconnect_wait) {}

// The listener must be joined first: it holds a pointer to block_, and destroying a joinable
// std::thread terminates the process.
BoardSession::~BoardSession() {
  StopListener();
  CloseDevice();
}

// A handle of 0 means closed. Only a reconnect gets a second attempt, after its wait has run out;
// a cancelled wait returns -1 without the error box.
std::int32_t BoardSession::Open(bool reconnect) {
  if (device_ != 0)
    return 0;
  const ParamInfo& param = host_.CurrentParamInfo();
  device_ = OpenIPDev(param.board, QM_OPEN_DEVICE);
  if (device_ == 0 && reconnect) {
    if (!reconnect_wait_.Run())
      return -1;
    device_ = OpenIPDev(param.board, QM_OPEN_DEVICE);
  }
  if (device_ == 0) {
    MessageBox box;
    box.caption = LoadString(string_id::kAppTitle);
    box.text = OpenFailureText(GetIPLastError());
    box.icon = MessageIcon::kError;
    messages_.Show(box);
    // With an event name set, the host is released even though the open failed.
    if (!FieldEmpty(host_.CurrentParamInfo().event_name))
      host_.SignalHostEvent();
    return -1;
  }
  return 0;
}

// The target is remembered because Reconnect needs it to start a new listener.
void BoardSession::Begin(TaskSignalSink& target) {
  target_ = &target;
  ResetBlock();
  if (Open(false) != 0) {
    SessionFailure();
    return;
  }
  if (!block_.thread.joinable() && StartListener(host_.CurrentParamInfo().board, target) != 0) {
    SessionFailure();
    return;
  }
  // Only in kUser mode is the board given the configured type; End sets it back to 0 in the same
  // mode.
  if (host_.CurrentWakeupMode() == WakeupMode::kUser) {
    std::int32_t scratch = 0;
    SetConfigType(device_, 0, static_cast<std::int32_t>(host_.CurrentParamInfo().type), 0, 0,
                  &scratch);
  }
}

// While a listener is running, the target passed in is ignored and events keep going to the
// earlier one.
void BoardSession::EnsureListener(TaskSignalSink& target) {
  if (block_.thread.joinable())
    return;
  target_ = &target;
  if (Open(false) != 0 || StartListener(host_.CurrentParamInfo().board, target) != 0)
    SessionFailure();
}

void BoardSession::SessionFailure() {
  MessageBox box;
  box.caption = "Lumora2 Error";
  box.text = LoadString(string_id::kBoardInterfaceErrorQuit);
  box.icon = MessageIcon::kError;
  messages_.Show(box);
  host_.PostCloseRequest();
}

std::int32_t BoardSession::StartListener(std::int32_t board, TaskSignalSink& target) {
  const QMHANDLE handle = OpenIPDev(board, QM_OPEN_LISTENER);
  if (handle <= 0)
    return -1;
  // The block must be complete before the thread starts, because the thread copies these fields
  // once without locking.
  block_.board = board;
  block_.target = &target;
  block_.message = kTaskSignalMessage;
  block_.listener = handle;
  block_.signal_number = kSignalNumber;
  try {
    block_.thread = std::thread(&BoardSession::ListenerMain, &block_);
  } catch (const std::system_error&) {
    // Without a thread StopListener returns early, so the handle has to be closed here or it would
    // leak.
    CloseIPDev(handle);
    block_.listener = 0;
    return -1;
  }
  return 0;
}

void BoardSession::ListenerMain(ListenerBlock* block) {
  TaskSignalSink* const target = block->target;
  const std::uint32_t message = block->message;
  const QMHANDLE handle = block->listener;
  const std::int32_t signal_number = block->signal_number;
  std::int32_t scratch = 0;
  ResetTaskSignal(handle, signal_number, 0, &scratch);
  for (;;) {
    // A nonzero result ends the thread without posting anything. The thread stays joinable and its
    // handle open until StopListener runs.
    if (ReciveTaskSignal(handle, kWaitDescriptor, &block->record) != 0)
      return;
    switch (DecideListenerStep(block->record)) {
      case ListenerStep::kStop:
        return;
      case ListenerStep::kPostFailureAndStop:
        target->Post(TaskSignalEvent{message, TaskSignalKind::kFailed, block->record});
        return;
      case ListenerStep::kPostSignal:
        // The record is posted together with the time at which the wait returned.
        target->Post(TaskSignalEvent{message, TaskSignalKind::kArrived, block->record,
                                     std::chrono::steady_clock::now()});
        break;
      case ListenerStep::kWaitAgain:
        break;
    }
  }
}

void BoardSession::StopListener() {
  if (!block_.thread.joinable())
    return;
  // The order matters: the cancel ends a pending wait, the join waits for the thread to leave, and
  // only then is the handle it was using closed.
  CancelTaskSignal(block_.listener, block_.signal_number, 0);
  block_.thread.join();
  CloseIPDev(block_.listener);
  block_.listener = 0;
}

void BoardSession::ResetBlock() {
  // A listener that ended on its own still holds its thread and handle; release them rather
  // than forget them.
  StopListener();
  block_.board = 0;
  block_.target = nullptr;
  block_.message = 0;
  block_.listener = 0;
  block_.signal_number = 0;
  block_.record = TaskSignalRecord{};
}

// In modes other than kUser and kHost the listener keeps running, and the destructor stops it
// later. Once system_down_ is set, the board is not sent the type reset.
void BoardSession::End() {
  const WakeupMode mode = host_.CurrentWakeupMode();
  if (mode == WakeupMode::kUser && !system_down_) {
    std::int32_t scratch = 0;
    SetConfigType(device_, 0, 0, 0, 0, &scratch);
  }
  if (mode == WakeupMode::kUser || mode == WakeupMode::kHost)
    StopListener();
}

void BoardSession::CloseDevice() {
  if (device_ != 0) {
    CloseIPDev(device_);
    // Clearing the handle makes a second call harmless and lets Open open the device again.
    device_ = 0;
  }
}

void BoardSession::SendRemoteCommand(std::int32_t command, std::int32_t image_id) {
  // The error state is read before it is cleared, then passed through the calls below to
  // remcmd_iReturnCode.
  std::int32_t state = remcmd_CheckError();
  remcmd_SetLastError(0);
  std::int32_t references[3] = {};
  if (command == REMCMD_IMAGE_WRITTEN_BEGIN) {
    std::int32_t shared_offset = 0;
    for (std::int32_t& reference : references)
      reference = remcmd_AllocParamBuffer(device_, 4, &shared_offset, &state);
  }
  std::int32_t result = 0;
  if (command == REMCMD_IMAGE_WRITTEN_BEGIN) {
    // In both layouts the second element counts the values after the first four: 4 in the block of
    // eight, 1 in the block of five.
    const std::int32_t block[8] = {command,      4, 0, 0, image_id, references[0], references[1],
                                   references[2]};
    remcmd_Execute(device_, block, 8, 0, &result, &state);
  } else {
    const std::int32_t block[5] = {command, 1, 0, 0, image_id};
    remcmd_Execute(device_, block, 5, 0, &result, &state);
  }
  remcmd_iReturnCode(result, -1, state, 0);
}

// Sends a BEGIN and END pair for the image and then for each companion image it has. Kind 4 with
// both companions set and positive ids gives three pairs, six commands in all. If the image
// information cannot be read, nothing is sent.
std::int32_t BoardSession::NotifyImageWritten(std::int32_t image_id) {
  KTImageInfoRecord info{};
  std::int32_t zero = 0;
  if (remcmd_GetIMInfoEX(device_, &info, image_id, 2, &zero) != 0)
    return -1;
  auto notify = [this](std::int32_t id) {
    SendRemoteCommand(REMCMD_IMAGE_WRITTEN_BEGIN, id);
    SendRemoteCommand(REMCMD_IMAGE_WRITTEN_END, id);
  };
  notify(image_id);
  if (info.kind == 1 && info.first_companion != 0) {
    // The companion field only tells whether to ask; the id comes from the library, and one of 0
    // or below is skipped.
    if (const std::int32_t uv = remcmd_GetUVImgID(device_, image_id, 0); uv > 0)
      notify(uv);
  }
  if (info.kind == 4) {
    if (info.first_companion != 0) {
      if (const std::int32_t g = remcmd_GetGImgID(device_, image_id, 0); g > 0)
        notify(g);
    }
    if (info.second_companion != 0) {
      if (const std::int32_t b = remcmd_GetBImgID(device_, image_id, 0); b > 0)
        notify(b);
    }
  }
  return 0;
}

}  // namespace lumora
