/*
 * Feeds board images from an image list file or a scanned folder. A start fills the list, shows
 * the first picture and leaves playback paused; each write then sends the bitmap on show, and an
 * advance moves the index and shows the picture there. List, index and bitmap live in the served
 * state that the other serving parts share.
 */
#include "serving/served_list.h"

#include <filesystem>

#include "core/command_transitions.h"
#include "core/text_convert.h"
#include "serving/advance_rules.h"
#include "serving/list_frame_writer.h"
#include "sources/pictures/code_page.h"
#include "sources/pictures/folder_source.h"

namespace lumora {
namespace {

constexpr std::int32_t kImagesWithElements = 4;  // the image itself and up to three elements

}  // namespace

int ServedList::Start() {
  RunContext& context = parts_.context;
  ServedState& state = parts_.state;
  const ServingPorts& ports = parts_.ports;
  ServeSourceKind(context.settings(), SourceKind::kImageListOrFolder);
  state.source_text = ToUtf8(FieldText(context.record().param_name));
  const int read =
      context.record().type == SourceType::kImageList
          ? ReadImageList(std::filesystem::path(state.source_text),
                          TextLocaleOfLang(context.identity().lang), ports.messages, state.list)
          : ScanImageFolder(state.source_text, ports.messages, state.list);
  if (read != 0) {
    state.source_failed = true;
    return -1;
  }
  // The slider runs over indexes, so five pictures give it an end of 4.
  ports.slider.CreateForList(VideoRect{}, state.list.count - 1);
  // Showing a picture then never moves the index; only a served signal does.
  state.paused = true;
  state.list_index = 0;
  if (parts_.list.ShowListFrame() != 0)
    return -1;
  ServedSourceShown(context.command_states());
  PrepareNext();
  return 0;
}

std::int32_t ServedList::ImagesPerSignal() const {
  return parts_.state.list_shown ? kImagesWithElements : 0;
}

std::int32_t ServedList::Write(std::int32_t image_id) {
  const ServedState& state = parts_.state;
  if (!state.frame_bitmap || writer_ == nullptr)
    return -1;
  return WriteListFrame(*writer_, parts_.ports.board, *state.frame_bitmap, image_id);
}

bool ServedList::Advances() const {
  return !InputFixed(parts_.context) && CaptureModeAdvances(parts_.capture.capture_mode);
}

// Changes nothing, so Advance and PrepareNext can both ask it: the picture prepared is the one the
// next advance reaches, unless index, step or loop mode change in between. Empty means the list
// has ended.
std::optional<std::int32_t> ServedList::NextIndex() const {
  const ServedState& state = parts_.state;
  return AdvancedIndex(state.list_index, state.list.count, parts_.capture.frame_step,
                       parts_.context.record().loop_mode);
}

bool ServedList::Advance(SignalAnswer& answer) {
  ServedState& state = parts_.state;
  if (!Advances())
    return true;
  const std::optional<std::int32_t> next = NextIndex();
  if (!next) {
    answer.status = 1;
    return false;
  }
  state.list_index = *next;
  // A failed show alone does not end the signal: while list_shown holds, the index stays advanced
  // and the next write sends the bitmap still on show.
  if (parts_.list.ShowListFrame() != 0 && !state.list_shown)
    return false;  // the list is gone (the tool is closing): nothing more to write
  return true;
}

void ServedList::PrepareNext() {
  if (!parts_.state.list_shown || !Advances())
    return;
  if (const std::optional<std::int32_t> next = NextIndex())
    parts_.list.PrepareListFrame(*next);
}

std::string ServedList::PicturePath(std::int32_t index) const {
  const BmpList& list = parts_.state.list;
  // Also catches frame_index at -1, its value before a picture was shown, and a count larger than
  // the entries held.
  if (index < 0 || index >= list.count || static_cast<std::size_t>(index) >= list.entries.size())
    return {};
  return MapListPath(list.entries[static_cast<std::size_t>(index)]).string();
}

ServedPicture ServedList::DescribeWrite(std::int32_t image_id, std::int32_t result) const {
  ServedPicture picture;
  picture.image_id = image_id;
  picture.result = result;
  // The picture the write carried: after a picture that could not be read, the one before it.
  picture.list_index = parts_.state.frame_index;
  picture.file = PicturePath(parts_.state.frame_index);
  return picture;
}

// Reports list_index, where DescribeWrite reports frame_index. If picture 3 cannot be read, the
// position says 3 while the journal still names the picture shown before it.
SourcePosition ServedList::Position() const {
  const ServedState& state = parts_.state;
  SourcePosition where;
  if (state.list_shown && state.list.count > 0) {
    where.position = state.list_index;
    where.last_position = state.list.count - 1;
    where.picture = PicturePath(state.list_index);
  }
  return where;
}

}  // namespace lumora
