#pragma once
// The named objects start-up and the control channel use, on the Linux forms of
// src/platform.

#include "platform/host_event.h"
#include "platform/instance_lock.h"
#include "shell/startup_ports.h"

namespace lumora {

class PlatformNamedObjects final : public NamedObjects {
 public:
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
  platform::HostEvent event_;
  platform::InstanceLock lock_;
};

}  // namespace lumora
