#include "shell/platform_named_objects.h"

#include "platform/control_socket.h"

namespace lumora {

bool PlatformNamedObjects::OpenHostEvent(std::u16string_view event_name) {
  platform::HostEvent event;
  if (!platform::HostEvent::Open(event_name, event))
    return false;
  event_ = std::move(event);
  return true;
}

LockOutcome PlatformNamedObjects::AcquireInstanceLock(const std::string& name) {
  switch (platform::InstanceLock::Acquire(name, lock_)) {
    case platform::LockResult::kAcquired:
      return LockOutcome::kAcquired;
    case platform::LockResult::kHeldElsewhere:
      return LockOutcome::kHeldElsewhere;
    case platform::LockResult::kFailed:
      break;
  }
  return LockOutcome::kFailed;
}

bool PlatformNamedObjects::FindWindow(const std::string& title) {
  return platform::ControlWindowExists(title);
}

void PlatformNamedObjects::SendCopyData(const std::string& title, const ParamInfo::Bytes& record) {
  platform::SendCopyData(title, 0, record);
}

void PlatformNamedObjects::BringToFront(const std::string& title) {
  platform::BringWindowToFront(title);
}

}  // namespace lumora
