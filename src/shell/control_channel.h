#pragma once
// The running instance's side of the control socket: a record handed over by copy-data or
// fetched from the shared block becomes the current record, and stand-by is restarted with it.
// Restarting stand-by is the view's work; until it answers 0 the host's event is not signalled.

#include <functional>
#include <optional>
#include <string>

#include "core/message_port.h"
#include "core/run_context.h"
#include "platform/control_socket.h"

namespace lumora {

// Passes every box on and keeps the last warning or error, so that a status request can name
// the message with which a source failed.
class MessageNotes final : public MessagePort {
 public:
  explicit MessageNotes(MessagePort& inner) : inner_(inner) {}
  MessageAnswer Show(const MessageBox& box) override;
  void Clear() { last_.reset(); }
  const std::optional<MessageBox>& last() const { return last_; }

 private:
  MessagePort& inner_;
  std::optional<MessageBox> last_;
};

// What a status request tells of a failed source: the message shown, by number (0: none of the
// source messages), in the tool's language and in English.
struct SourceMessage {
  std::uint32_t id = 0;
  std::string text;
  std::string english;
};
SourceMessage DescribeSourceMessage(const std::string& shown);

class ControlChannel final : public platform::ControlHandler {
 public:
  struct Hooks {
    // Stops the current source, starts stand-by with the current record and begins the board
    // session: 0 serving, -1 failed (already reported).
    std::function<int()> restart_standby;
    std::function<void()> bring_to_front;
    // The live status (JSON) for a status request; empty or unset: none.
    std::function<std::string()> describe_status;
    // The boxes the view shows; null: a failed source is named without its message.
    MessageNotes* notes = nullptr;
  };

  ControlChannel(RunContext& context, Hooks hooks,
                 std::string block_name = std::string(platform::kSharedBlockName))
      : context_(context), hooks_(std::move(hooks)), block_name_(std::move(block_name)) {}

  std::int32_t OnCopyData(std::uint32_t tag,
                          std::span<const std::uint8_t, platform::kRecordBytes> record) override;
  void OnFetchRecord() override;
  // A host's request for the block it wrote. A request its host gave up on (the block withdrawn,
  // removed or replaced) changes nothing: no restart, no event.
  void OnFetchBlock(const platform::BlockIdentity& block) override;
  void OnBringToFront() override;
  // The view's status, with this process's id and, for a source that failed, its message.
  std::optional<std::string> OnQueryStatus() override;

 private:
  int Restart();
  void Serve(const std::array<std::uint8_t, platform::kRecordBytes>* record);

  RunContext& context_;
  Hooks hooks_;
  std::string block_name_;
};

}  // namespace lumora
