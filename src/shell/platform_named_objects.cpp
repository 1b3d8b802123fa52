/*
 * Passes start-up's requests to the platform layer and translates its results. The event and the
 * lock are kept as members, so they outlast the calls that open them. The three hand-over calls
 * share one deadline, so time spent in one is taken from the next.
 */
#include "shell/platform_named_objects.h"

#include <algorithm>

#include "platform/control_socket.h"
#include "platform/runtime_dir.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

// The warning for an unusable runtime folder; the string table has no text for it.
constexpr const char* kRuntimeFolderText =
    "実行時フォルダ %s を使用できません (%s)。\n"
    "二重起動の防止とホストからの制御は働きません。";

}  // namespace

bool PlatformNamedObjects::OpenHostEvent(std::u16string_view event_name) {
  platform::HostEvent event;
  // Opened into a local first, so a failed open leaves event_ as it was.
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
  // The folder is examined only after a failure; when it is usable, the lock fails without a box.
  const platform::RuntimeDirectoryStatus folder = platform::CheckRuntimeDirectory();
  if (!folder.usable() && messages_ != nullptr) {
    MessageBox box;
    box.caption = "Lumora2";
    box.text = FormatText(kRuntimeFolderText, folder.path.c_str(), folder.problem.c_str());
    box.icon = MessageIcon::kWarning;
    messages_->Show(box);
  }
  return LockOutcome::kFailed;
}

// The deadline is set once and not renewed: the first call gives 5000, one 1200 ms later 3800, and
// one after 6000 ms gives 0, not a negative wait.
int PlatformNamedObjects::HandOverTimeLeftMs() {
  const auto now = std::chrono::steady_clock::now();
  if (!hand_over_deadline_)
    hand_over_deadline_ = now + std::chrono::milliseconds(kHandOverLimitMs);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*hand_over_deadline_ - now).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

bool PlatformNamedObjects::FindWindow(const std::string& title) {
  return platform::ControlWindowExists(title, HandOverTimeLeftMs());
}

void PlatformNamedObjects::SendCopyData(const std::string& title, const ParamInfo::Bytes& record) {
  platform::SendCopyData(title, 0, record, nullptr, HandOverTimeLeftMs());
}

void PlatformNamedObjects::BringToFront(const std::string& title) {
  platform::BringWindowToFront(title, HandOverTimeLeftMs());
}

}  // namespace lumora
