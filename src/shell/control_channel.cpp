#include "shell/control_channel.h"

#include <array>

#include "platform/shared_block.h"

namespace lumora {

int ControlChannel::Restart() {
  context_.settings().wakeup_mode = WakeupMode::kHost;
  return hooks_.restart_standby ? hooks_.restart_standby() : -1;
}

std::int32_t ControlChannel::OnCopyData(
    std::uint32_t /*tag*/, std::span<const std::uint8_t, platform::kRecordBytes> record) {
  context_.ReplaceRecord(ParamInfo::FromBytes(record));
  Restart();
  return 0;
}

void ControlChannel::OnFetchRecord() {
  std::array<std::uint8_t, platform::kRecordBytes> record{};
  if (platform::TakeRecordFromSharedBlock(record, block_name_) == platform::BlockResult::kTaken)
    context_.ReplaceRecord(ParamInfo::FromBytes(record));
  if (Restart() != 0)
    return;
  context_.host_event().Replace(FieldText(context_.record().event_name));
}

void ControlChannel::OnBringToFront() {
  if (hooks_.bring_to_front)
    hooks_.bring_to_front();
}

std::optional<std::string> ControlChannel::OnQueryStatus() {
  std::string text = hooks_.describe_status ? hooks_.describe_status() : std::string();
  if (text.empty())
    return std::nullopt;
  return text;
}

}  // namespace lumora
