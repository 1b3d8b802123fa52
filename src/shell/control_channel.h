#pragma once
// The running instance's side of the control socket: a record handed over by copy-data or
// fetched from the shared block becomes the current record, and stand-by is restarted with it.
// Restarting stand-by is the view's work; until it answers 0 the host's event is not signalled.

#include <functional>
#include <string>

#include "core/run_context.h"
#include "platform/control_socket.h"

namespace lumora {

class ControlChannel final : public platform::ControlHandler {
 public:
  struct Hooks {
    // Stops the current source, starts stand-by with the current record and begins the board
    // session: 0 serving, -1 failed (already reported).
    std::function<int()> restart_standby;
    std::function<void()> bring_to_front;
    // The live status (JSON) for a status request; empty or unset: none.
    std::function<std::string()> describe_status;
  };

  ControlChannel(RunContext& context, Hooks hooks,
                 std::string block_name = std::string(platform::kSharedBlockName))
      : context_(context), hooks_(std::move(hooks)), block_name_(std::move(block_name)) {}

  std::int32_t OnCopyData(std::uint32_t tag,
                          std::span<const std::uint8_t, platform::kRecordBytes> record) override;
  void OnFetchRecord() override;
  void OnBringToFront() override;
  std::optional<std::string> OnQueryStatus() override;

 private:
  int Restart();

  RunContext& context_;
  Hooks hooks_;
  std::string block_name_;
};

}  // namespace lumora
