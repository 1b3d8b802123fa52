/*
 * Carries out the requests that reach the running instance and answers status queries. A new
 * record goes into the run context first, then Restart brings up stand-by with it, and for fetched
 * records the host's event is replaced last, after a successful restart. MessageNotes sits in the
 * path of the message boxes, so the status answer can attach the last error or warning to a failed
 * source.
 */
#include "shell/control_channel.h"

#include <unistd.h>

#include <array>
#include <nlohmann/json.hpp>

#include "platform/shared_block.h"
#include "resources/resource_module.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

// The messages with which opening a source fails.
constexpr std::uint32_t kSourceMessages[] = {
    string_id::kListOpenError,       string_id::kListDamaged,       string_id::kBadFolder,
    string_id::kReadFailed,          string_id::kBitmapOpenFailed,  string_id::kCannotPlayFile,
    string_id::kNoVideoSize,         string_id::kNoStopFrame,       string_id::kNoCameraConnected,
    string_id::kCameraConnectFailed, string_id::kCameraSizeRefused, string_id::kCaptureFailed,
    string_id::kFileOpenError,       string_id::kOutOfMemory,
};

// The English form of `shown`, made with `id`'s format; the one "%s" of a format is filled
// with what stood there in `shown`.
std::string EnglishOf(std::uint32_t id, const std::string& shown) {
  const std::string english = EnglishText(id);
  const std::string format = LoadString(id);
  const std::size_t at = format.find("%s");
  // Text can be cut out of `shown` when "%s" is the format's sole placeholder. Otherwise the
  // English text is usable just when it has no placeholder itself; else the result is empty.
  if (at == std::string::npos || format.find('%', at + 2) != std::string::npos ||
      format.find('%') != at)
    return english.find('%') == std::string::npos ? english : std::string();
  // Whatever lies between the format's fixed head and tail is the argument. With format "Cannot
  // open %s." and shown "Cannot open a.avi.", `at` is 12, `tail` is 1 and the argument is the 5
  // characters "a.avi". `shown` must have matched the format, or the subtraction could wrap.
  const std::size_t tail = format.size() - at - 2;
  const std::string argument = shown.substr(at, shown.size() - at - tail);
  const std::size_t english_at = english.find("%s");
  if (english_at == std::string::npos || english.find('%') != english_at)
    return std::string();
  return english.substr(0, english_at) + argument + english.substr(english_at + 2);
}

}  // namespace

MessageAnswer MessageNotes::Show(const MessageBox& box) {
  // Noted before it is shown: a status request may be served while the box is up.
  if (box.icon == MessageIcon::kError || box.icon == MessageIcon::kWarning)
    last_ = box;
  return inner_.Show(box);
}

SourceMessage DescribeSourceMessage(const std::string& shown) {
  SourceMessage message;
  message.text = shown;
  // The first matching format wins, so the order of kSourceMessages decides between formats that
  // both fit. With no match the id stays 0 and the English text empty.
  for (const std::uint32_t id : kSourceMessages) {
    if (TextMatchesFormat(shown, LoadString(id))) {
      message.id = id;
      message.english = EnglishOf(id, shown);
      break;
    }
  }
  return message;
}

int ControlChannel::Restart() {
  EnterHostStandby(context_.settings());
  // Cleared before the restart, so a message shown during it survives and an older one is not
  // reported for the new source.
  if (hooks_.notes != nullptr)
    hooks_.notes->Clear();
  return hooks_.restart_standby ? hooks_.restart_standby() : -1;
}

std::int32_t ControlChannel::OnCopyData(
    std::uint32_t /*tag*/, std::span<const std::uint8_t, platform::kRecordBytes> record) {
  context_.ReplaceRecord(ParamInfo::FromBytes(record));
  // The result is not passed on: the sender gets 0 even if the restart failed, and the host's
  // event is not touched here.
  Restart();
  return 0;
}

void ControlChannel::Serve(const std::array<std::uint8_t, platform::kRecordBytes>* record) {
  if (record != nullptr)
    context_.ReplaceRecord(ParamInfo::FromBytes(*record));
  // A failed restart leaves the event as it was. With a null `record` the current record stays and
  // also supplies the event name.
  if (Restart() != 0)
    return;
  context_.host_event().Replace(FieldText(context_.record().event_name));
}

void ControlChannel::OnFetchRecord() {
  std::array<std::uint8_t, platform::kRecordBytes> record{};
  const bool taken =
      platform::TakeRecordFromSharedBlock(record, block_name_) == platform::BlockResult::kTaken;
  // A block that could not be taken still restarts stand-by, with the record already held;
  // OnFetchBlock returns instead.
  Serve(taken ? &record : nullptr);
}

void ControlChannel::OnFetchBlock(const platform::BlockIdentity& block) {
  std::array<std::uint8_t, platform::kRecordBytes> record{};
  if (platform::TakeRecordFromSharedBlock(record, block_name_, ::geteuid(), &block) !=
      platform::BlockResult::kTaken)
    return;
  Serve(&record);
}

void ControlChannel::OnBringToFront() {
  if (hooks_.bring_to_front)
    hooks_.bring_to_front();
}

std::optional<std::string> ControlChannel::OnQueryStatus() {
  std::string text = hooks_.describe_status ? hooks_.describe_status() : std::string();
  if (text.empty())
    return std::nullopt;
  // The last argument turns off exceptions: malformed text yields a discarded value, which is no
  // object, so the text goes out unchanged and without a pid.
  nlohmann::ordered_json status = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!status.is_object())
    return text;
  status["pid"] = static_cast<std::int64_t>(::getpid());
  auto source = status.find("source");
  if (source != status.end() && source->is_object() && source->value("failed", false)) {
    // Stays null when no message was noted, so a failed source still gets its "error" key.
    nlohmann::ordered_json error = nullptr;
    if (hooks_.notes != nullptr && hooks_.notes->last()) {
      const SourceMessage message = DescribeSourceMessage(hooks_.notes->last()->text);
      error = {{"message", message.id}, {"text", message.text}, {"text_en", message.english}};
    }
    (*source)["error"] = std::move(error);
  }
  // The replace handler substitutes invalid UTF-8 bytes, where the default handler would throw.
  return status.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lumora
