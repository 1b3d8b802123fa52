#pragma once
// The named objects start-up and the control channel use, on the Linux forms of
// src/platform.
//
// The hand-over to a running instance (FindWindow, SendCopyData, BringToFront) waits at most
// kHandOverLimitMs in all for that instance: a stopped or stalled one makes the rest of the
// hand-over give up, and start-up then ends as after any hand-over.
//
// When the instance lock cannot be made because the runtime folder is unusable (wrong mode, or
// made first by another user), a warning box names the folder and what is wrong with it; start-
// up then goes on as without a lock (the single-instance rule and the control socket are off).

#include <chrono>
#include <optional>

#include "core/message_port.h"
#include "platform/host_event.h"
#include "platform/instance_lock.h"
#include "shell/startup_ports.h"

namespace lumora {

inline constexpr int kHandOverLimitMs = 5000;

class PlatformNamedObjects final : public NamedObjects {
 public:
  // `messages` shows the runtime-folder warning; it must outlive this object.
  explicit PlatformNamedObjects(MessagePort* messages = nullptr) : messages_(messages) {}

  bool OpenHostEvent(std::u16string_view event_name) override;
  void ResetHostEvent() override { event_.Reset(); }
  void SignalHostEvent() override { event_.Signal(); }
  void CloseHostEvent() override { event_.Close(); }

  LockOutcome AcquireInstanceLock(const std::string& name) override;
  void ReleaseInstanceLock() override { lock_.Release(); }

  bool FindWindow(const std::string& title) override;
  void SendCopyData(const std::string& title, const ParamInfo::Bytes& record) override;
  void BringToFront(const std::string& title) override;

 private:
  // What is left of the hand-over's time; the clock starts at the first call.
  int HandOverTimeLeftMs();

  MessagePort* messages_;
  platform::HostEvent event_;
  platform::InstanceLock lock_;
  std::optional<std::chrono::steady_clock::time_point> hand_over_deadline_;
};

}  // namespace lumora
