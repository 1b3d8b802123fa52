/*
 * Holds the state and rules of the stand-by dialog without touching a widget: the values that go
 * to and from a record, and the controls a form should draw. The calls run in the order
 * LoadFromParamInfo, Open, any number of user actions, Accept, StoreToParamInfo. Paths, the source
 * type and the rectangle numbers change as the user acts, while list selections, the compress tick
 * and the loop choice wait in controls_ until Accept. Two conditions, a missing source and a
 * rectangle out of range, are kept as bits in error_flags; either one disables OK and makes the
 * store fail.
 */
#include "dialogs/ready_mode_setting.h"

#include <algorithm>

#include "core/leading_integer.h"
#include "core/text_convert.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/common/video_subtype_table.h"

namespace lumora {
namespace {

constexpr std::size_t kMaxSubtypeNameChars = 255;

std::string SizeText(const CameraFrameSize& size) {
  return FormatText("%d x %d", static_cast<int>(size.width), static_cast<int>(size.height));
}

// The folder part of a chosen file: up to and including the last separator.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // "/clips/a.avi" gives "/clips/", and a path without a slash gives an empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Searches from the back, so the last of equal entries wins: "a" in {"a", "b", "a"} gives 2. The
// index is tested before it is decremented, so an empty list skips the body and gives -1.
int LastIndexOf(const std::vector<std::string>& entries, const std::string& text) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (entries[i] == text)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

ReadyModeSetting::ReadyModeSetting(FileChooserPort& files, CameraSurveyPort& cameras)
    : files_(files), cameras_(cameras) {}

void ReadyModeSetting::LoadFromParamInfo(const ParamInfo& record) {
  type = static_cast<std::int32_t>(record.type);
  const std::string name = ToUtf8(FieldText(record.param_name));
  // The record has a single name field, which goes to the member for its type; image lists and
  // folders share list_path. An unknown type leaves the names alone but still loads the loop mode
  // and rectangle.
  switch (record.type) {
    case SourceType::kCamera:
      camera_number = name;
      break;
    case SourceType::kMovie:
      movie_path = name;
      break;
    case SourceType::kImageList:
    case SourceType::kFolder:
      list_path = name;
      break;
    default:
      break;
  }
  loop_mode = record.loop_mode;
  sx = record.sx;
  sy = record.sy;
  xlng = record.xlng;
  ylng = record.ylng;
}

int ReadyModeSetting::StoreToParamInfo(ParamInfo& record) const {
  // Refuses before the first write, so a failed store leaves the record as it was.
  if (error_flags != 0)
    return -1;
  const std::string* text = nullptr;
  switch (static_cast<SourceType>(type)) {
    case SourceType::kCamera:
      text = &camera_number;
      break;
    case SourceType::kMovie:
      text = &movie_path;
      break;
    case SourceType::kImageList:
    case SourceType::kFolder:
      text = &list_path;
      break;
    default:
      break;
  }
  if (text != nullptr) {
    std::u16string units = ToUtf16(*text);
    // A longer name is cut to kTextFieldUnits - 1 units; the min keeps resize from padding a
    // shorter one with zero units.
    units.resize(std::min(units.size(), kTextFieldUnits - 1));
    SetFieldText(record.param_name, units);
  }
  record.loop_mode = loop_mode;
  record.sx = sx;
  record.sy = sy;
  record.xlng = xlng;
  record.ylng = ylng;
  record.type = static_cast<SourceType>(type);
  return 0;
}

// Builds fresh controls from the loaded values, so loading comes first. The address of `folders`
// is kept for Browse, so the settings must stay alive as long as browsing is possible.
void ReadyModeSetting::Open(bool yuy2_supported, AppSettings& folders) {
  folders_ = &folders;
  controls_ = ReadyModeControls{};
  // The stored camera comes up selected while it is still listed (the camera handler falls
  // back to the first otherwise), so OK without a change keeps it.
  controls_.devices.selection = std::max(ParseLeadingInteger(std::string_view(camera_number)), 0);
  controls_.rect_texts = {std::to_string(sx), std::to_string(sy), std::to_string(xlng),
                          std::to_string(ylng)};
  // Recomputes the rectangle flag, which could otherwise survive from an earlier opening.
  CheckRectangle();

  // A position in this list is used directly as the subtype value, so the entries have to follow
  // the order of the subtype constants.
  controls_.video_subtypes.entries = {kVideoSubtypeTable[kSubtypeRgb24].name};
  if (yuy2_supported)
    controls_.video_subtypes.entries.push_back(kVideoSubtypeTable[kSubtypeYuy2].name);
  else
    video_subtype = kSubtypeRgb24;
  // A stored value that names no entry selects the first, so OK never stores "no selection".
  const bool known = video_subtype >= 0 &&
                     video_subtype < static_cast<int>(controls_.video_subtypes.entries.size());
  controls_.video_subtypes.selection = known ? video_subtype : 0;
  controls_.compress_checked = compress_range == CompressRange::kOn;
  controls_.no_loop = loop_mode != 0;

  const std::int32_t loaded = type;
  // The Choose functions return early when type already names their source. Clearing it first
  // makes them fill the controls for the loaded one.
  type = 0;
  switch (static_cast<SourceType>(loaded)) {
    case SourceType::kCamera:
      // The flag lets ChooseCamera look for the stored camera by its id. It is off for later
      // calls, where the index the user picked counts.
      opening_ = true;
      ChooseCamera();
      opening_ = false;
      break;
    case SourceType::kMovie:
      ChooseMovie();
      break;
    case SourceType::kImageList:
      ChooseList();
      break;
    case SourceType::kFolder:
      ChooseFolder();
      break;
    default:
      type = loaded;  // no source chosen
      UpdateOk();
      break;
  }
}

void ReadyModeSetting::ChooseMovie() {
  ChooseFileSource(static_cast<std::int32_t>(SourceType::kMovie), kMovieRadio);
}
void ReadyModeSetting::ChooseList() {
  ChooseFileSource(static_cast<std::int32_t>(SourceType::kImageList), kListRadio);
}
void ReadyModeSetting::ChooseFolder() {
  ChooseFileSource(static_cast<std::int32_t>(SourceType::kFolder), kFolderRadio);
}

// Shared by movie, image list and folder. The radio is set even when the source is unchanged; a
// real switch swaps the path and the enabled controls. The camera lists are disabled but keep
// their contents, and the device selection is where a return to the camera starts.
void ReadyModeSetting::ChooseFileSource(std::int32_t handler_type, int radio) {
  controls_.checked_radio = radio;
  if (type == handler_type)
    return;
  controls_.path_visible = true;
  controls_.loop_enabled = true;
  const bool movie = handler_type == static_cast<std::int32_t>(SourceType::kMovie);
  controls_.path_text = movie ? movie_path : list_path;
  // A failed camera survey may have set this flag; for a file source, the path tested in UpdateOk
  // decides instead.
  error_flags &= static_cast<std::uint8_t>(~kNoSource);
  controls_.rect_enabled = true;
  controls_.sizes.enabled = false;
  controls_.formats.enabled = false;
  controls_.video_subtypes.enabled = movie;
  // Needs a movie and YUY2 together. With RGB24 the box is disabled, but its tick is kept.
  controls_.compress_enabled = movie && controls_.video_subtypes.selection == kSubtypeYuy2;
  type = handler_type;
  UpdateOk();
}

void ReadyModeSetting::ChooseCamera() {
  controls_.checked_radio = kCameraRadio;
  if (type == static_cast<std::int32_t>(SourceType::kCamera))
    return;
  // Read before the lists are reset below, which would lose the selection; a negative one becomes
  // device 0.
  int device = std::max(controls_.devices.selection, 0);
  controls_.devices = ChoiceList{};
  controls_.formats = ChoiceList{};
  controls_.sizes = ChoiceList{};

  CameraSurvey survey;
  int surveyed = cameras_.Survey(device, survey);
  // The stored number may now belong to a different camera. If the stored id is found at another
  // place, that device is surveyed instead, and its result replaces the first.
  if (surveyed == 0 && opening_) {
    if (const int chosen = FollowChoice(device, survey.ids); chosen != device) {
      device = chosen;
      surveyed = cameras_.Survey(device, survey);
    }
  }
  // Both outlive this call: Accept pairs the device with its id, and FillSizes tests the record's
  // size against the range.
  camera_ids_ = survey.ids;
  size_range_ = survey.size_range;
  if (surveyed != 0) {
    // A failed survey leaves one disabled entry with the template's text. kNoSource keeps OK off,
    // because UpdateOk by itself counts a camera as a source.
    controls_.devices.entries = {DialogText(kTemplate, kDevices)};
    controls_.devices.selection = 0;
    controls_.devices.enabled = false;
    error_flags |= kNoSource;
    controls_.formats.enabled = false;
    controls_.sizes.enabled = false;
    controls_.video_subtypes.enabled = false;
    camera_formats_.Clear();
  } else {
    controls_.devices.entries = survey.devices;
    error_flags &= static_cast<std::uint8_t>(~kNoSource);
    // A device that went away since the last opening falls back to the first.
    const bool present = device < static_cast<int>(survey.devices.size());
    controls_.devices.selection = present ? device : 0;
    camera_formats_ = survey.formats;
    // Stays 0, the first group, when no group has the stored subtype; without groups the selection
    // becomes -1.
    int group = 0;
    for (int i = 0; i < camera_formats_.group_count; ++i) {
      const std::uint32_t code = camera_formats_.groups[static_cast<std::size_t>(i)].subtype;
      controls_.formats.entries.emplace_back(
          std::string(CameraFormatName(code)).substr(0, kMaxSubtypeNameChars));
      if (code == camera_subtype)
        group = i;
    }
    controls_.formats.selection = camera_formats_.group_count > 0 ? group : -1;
    // The text must be formatted exactly as SizeText does it, since FillSizes finds the entry by
    // comparing strings.
    FillSizes(FormatText("%d x %d", static_cast<int>(xlng), static_cast<int>(ylng)));
    controls_.video_subtypes.enabled = true;
  }
  controls_.path_visible = false;
  controls_.loop_enabled = false;
  controls_.path_text.clear();
  // For a camera the size comes from the size list, which Accept copies into xlng and ylng.
  controls_.rect_enabled = false;
  controls_.compress_enabled = controls_.video_subtypes.selection == kSubtypeYuy2;
  type = static_cast<std::int32_t>(SourceType::kCamera);
  UpdateOk();
}

// Finds the stored camera again after the numbering has changed. With number 0 and id "A" stored
// and ids {"B", "A"} listed, device 0 becomes 1. A device other than the stored number is returned
// unchanged, because the id does not describe it, and so is one whose id is no longer listed.
int ReadyModeSetting::FollowChoice(int device, const std::vector<std::string>& ids) const {
  if (camera_choice.empty() || device != camera_choice.number)
    return device;
  const auto found = std::find(ids.begin(), ids.end(), camera_choice.id);
  return found == ids.end() ? device : static_cast<int>(found - ids.begin());
}

// Lists the sizes of the selected format group and selects the last entry reading `keep`,
// else the first. A device with a size range also lists the record's size when it lies in the
// range, so OK keeps a size the host or an earlier choice set.
void ReadyModeSetting::FillSizes(const std::string& keep) {
  controls_.sizes.entries.clear();
  const int group = controls_.formats.selection;
  if (group >= 0 && group < camera_formats_.group_count) {
    const CameraFormatGroup& sizes = camera_formats_.groups[static_cast<std::size_t>(group)];
    for (int k = 0; k < sizes.size_count; ++k)
      controls_.sizes.entries.push_back(SizeText(sizes.sizes[static_cast<std::size_t>(k)]));
    // If 800 x 600 lies in the range but not in the group, it is appended at index size_count.
    // Accept recognises it by that index and leaves xlng and ylng alone.
    const std::string record_size = SizeText({xlng, ylng});
    if (size_range_ && size_range_->Contains(xlng, ylng) &&
        LastIndexOf(controls_.sizes.entries, record_size) < 0)
      controls_.sizes.entries.push_back(record_size);
  }
  const int kept = LastIndexOf(controls_.sizes.entries, keep);
  controls_.sizes.selection = kept >= 0 ? kept : (controls_.sizes.entries.empty() ? -1 : 0);
  controls_.formats.enabled = true;
  controls_.sizes.enabled = true;
}

void ReadyModeSetting::DeviceChanged(int index) {
  controls_.devices.selection = index;
  // Clearing type gets past the early return in ChooseCamera, so the new device is surveyed
  // although the source stays a camera.
  type = 0;
  ChooseCamera();
}

void ReadyModeSetting::VideoSubtypeChanged(int index) {
  controls_.video_subtypes.selection = index;
  controls_.compress_enabled = index == kSubtypeYuy2;
}

void ReadyModeSetting::FormatChanged(int index) {
  // The size shown is taken as text before the group changes, because its position may differ in
  // the new group. 640 x 480 stays selected wherever the new group lists it; an empty text matches
  // no entry and selects the first.
  const int size = controls_.sizes.selection;
  const std::string shown = size >= 0 && size < static_cast<int>(controls_.sizes.entries.size())
                                ? controls_.sizes.entries[static_cast<std::size_t>(size)]
                                : std::string();
  controls_.formats.selection = index;
  FillSizes(shown);
}

void ReadyModeSetting::SizeChanged(int index) {
  controls_.sizes.selection = index;
}
void ReadyModeSetting::CompressChanged(bool checked) {
  controls_.compress_checked = checked;
}
void ReadyModeSetting::LoopChanged(bool no_loop) {
  controls_.no_loop = no_loop;
}

// Movie and image list only prepare the request and share the file dialog after the switch, while
// the folder case uses the folder browser and finishes on its own. Cancelling either dialog leaves
// the path, the flags and the remembered folder unchanged.
void ReadyModeSetting::Browse() {
  FileDialogRequest request;
  std::string* path = nullptr;
  DirectoryKind kind = DirectoryKind::kMovie;
  switch (controls_.checked_radio) {
    case kMovieRadio:
      request.filter = LoadString(string_id::kMovieFileFilter);
      request.title = LoadString(string_id::kOpenMovieTitle);
      path = &movie_path;
      break;
    case kListRadio:
      request.filter = LoadString(string_id::kImageListFileFilter);
      request.title = LoadString(string_id::kOpenImageListTitle);
      path = &list_path;
      kind = DirectoryKind::kImageList;
      break;
    case kCameraRadio:
      SourceAvailable();
      return;
    case kFolderRadio: {
      const std::optional<std::string> folder = files_.ChooseFolder(
          DialogText(kTemplate, dialog_text::standby_settings::kFolderBrowserTitle), list_path);
      if (!folder)
        return;
      list_path = *folder;
      controls_.path_text = list_path;
      // Folders are remembered under the same kind as image lists, so the next image list dialog
      // starts there.
      if (folders_ != nullptr)
        folders_->RememberDirectory(DirectoryKind::kImageList, ToUtf16(list_path));
      SourceAvailable();
      return;
    }
    default:
      return;
  }
  // folders_ is set by Open; without it the dialog gets no start folder and nothing is remembered.
  if (folders_ != nullptr) {
    if (const std::optional<std::u16string> start = folders_->RememberedDirectory(kind))
      request.directory = ToUtf8(*start);
  }
  const std::optional<std::string> chosen = files_.OpenFile(request);
  if (!chosen)
    return;
  *path = *chosen;
  controls_.path_text = *path;
  if (folders_ != nullptr)
    folders_->RememberDirectory(kind, ToUtf16(FolderOf(*path)));
  SourceAvailable();
}

void ReadyModeSetting::SourceAvailable() {
  error_flags &= static_cast<std::uint8_t>(~kNoSource);
  UpdateOk();
}

// Returns a reference, so the caller can assign through it. kYlng leaves the switch for the last
// return, which gives every path a result.
std::int32_t& ReadyModeSetting::RectValue(RectField field) {
  switch (field) {
    case RectField::kSx:
      return sx;
    case RectField::kSy:
      return sy;
    case RectField::kXlng:
      return xlng;
    case RectField::kYlng:
      break;
  }
  return ylng;
}

void ReadyModeSetting::RectTextChanged(RectField field, std::string text) {
  // Parsed first, because the move below gives the string away. The text is stored as typed, so
  // the form finds its edit already up to date.
  RectValue(field) = ParseLeadingInteger(std::string_view(text));
  controls_.rect_texts[static_cast<std::size_t>(field)] = std::move(text);
  CheckRectangle();
}

void ReadyModeSetting::CheckRectangle() {
  // Wide arithmetic: a host may load values whose sum leaves the 32-bit range. A negative
  // value, which the digits-only edits cannot produce, is refused as well.
  const std::int64_t x = sx, y = sy, w = xlng, h = ylng;
  // The limit itself is allowed: with x = 10, a width of kRectLimit - 10 passes and one more is
  // refused.
  const bool out_of_range = w > kRectLimit || x + w > kRectLimit || h > kRectLimit ||
                            y + h > kRectLimit || x < 0 || y < 0 || w < 0 || h < 0;
  if (out_of_range)
    error_flags |= kRectOutOfRange;
  else
    error_flags &= static_cast<std::uint8_t>(~kRectOutOfRange);
  controls_.red_texts = out_of_range;
  controls_.limit_text =
      LoadString(out_of_range ? string_id::kBadSettingValue : string_id::kMaxSizeNote);
  UpdateOk();
}

// OK needs no error and a source: a camera, or a file or folder that has been named.
void ReadyModeSetting::UpdateOk() {
  // Stays false for an unknown type, so OK remains off until a source is chosen.
  bool source = false;
  switch (static_cast<SourceType>(type)) {
    case SourceType::kCamera:
      source = true;
      break;
    case SourceType::kMovie:
      source = !movie_path.empty();
      break;
    case SourceType::kImageList:
    case SourceType::kFolder:
      source = !list_path.empty();
      break;
    default:
      break;
  }
  controls_.ok_enabled = error_flags == 0 && source;
}

// Moves the pending selections into the values that StoreToParamInfo and the caller read next.
// What the chosen source does not use keeps its former value: a camera leaves loop_mode alone, and
// a file source leaves the camera fields.
void ReadyModeSetting::Accept() {
  const auto source = static_cast<SourceType>(type);
  if (source == SourceType::kCamera) {
    const int device = std::max(controls_.devices.selection, 0);
    camera_number = std::to_string(device);
    // The choice names the camera as well as its place, so that it is found again elsewhere.
    camera_choice = device < static_cast<int>(camera_ids_.size())
                        ? CameraChoice{device, camera_ids_[static_cast<std::size_t>(device)]}
                        : CameraChoice{};
    const int group = controls_.formats.selection;
    const int size = controls_.sizes.selection;
    // A device without a usable format keeps the previous format and size.
    if (group >= 0 && group < camera_formats_.group_count) {
      const CameraFormatGroup& chosen = camera_formats_.groups[static_cast<std::size_t>(group)];
      camera_subtype = chosen.subtype;
      // The record's own size, listed after the group's, is kept as it is.
      if (size >= 0 && size < chosen.size_count) {
        xlng = chosen.sizes[static_cast<std::size_t>(size)].width;
        ylng = chosen.sizes[static_cast<std::size_t>(size)].height;
      }
    }
  } else if (source == SourceType::kMovie || source == SourceType::kImageList ||
             source == SourceType::kFolder) {
    loop_mode = controls_.no_loop ? 1 : 0;
  }
  // Image lists and folders have both of these controls disabled, so the stored subtype and range
  // pass through unchanged.
  if (source == SourceType::kCamera || source == SourceType::kMovie) {
    video_subtype = std::max(controls_.video_subtypes.selection, 0);
    compress_range = controls_.compress_checked ? CompressRange::kOn : CompressRange::kOff;
  }
}

}  // namespace lumora
