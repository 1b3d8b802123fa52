/*
 * Keeps the image list as numbered display lines with a parallel vector of selection flags, and
 * changes both together. For an existing list, OpenForEditing has to succeed before Start, which
 * then fills the lines from the locked file; otherwise Start begins a new list. User actions alter
 * only this state, renumber the lines they shift and refresh the preview and move buttons. Nothing
 * is written until Save has checked the lines and the speed, and it then writes to the locked file
 * or to a newly chosen one.
 */
#include "dialogs/list_edit_model.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <system_error>

#include "core/leading_integer.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/pictures/image_decoder.h"
#include "sources/pictures/image_list_file.h"

namespace lumora {
namespace {

constexpr const char* kInitialSpeed = "50";

std::string NumberedLine(std::size_t position, const std::string& path) {
  // Zero padding keeps blanks out of the prefix, which PathOf relies on: position 7 gives "[00007]
  // " before the path.
  return FormatText("[%05d] ", static_cast<int>(position)) + path;
}

}  // namespace

ListEditModel::ListEditModel(FileChooserPort& files, MessagePort& messages, TextLocale locale)
    : files_(files),
      messages_(messages),
      locale_(locale),
      caption_(LoadString(string_id::kListEditorTitle)) {}

int ListEditModel::OpenForEditing(const std::filesystem::path& path) {
  // Opened for writing too, because Save later writes through this same descriptor. LOCK_NB makes
  // a list in use elsewhere fail at once instead of blocking the dialog.
  platform::UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  // The lock keeps the viewer (and a second editor) off the file while it is being edited.
  if (!file.valid() || flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    messages_.Show({caption_, LoadString(string_id::kListOpenError), MessageIcon::kWarning});
    return -1;
  }
  // Moving the descriptor keeps the lock, which lasts as long as the file stays open. After a
  // failure above, the local descriptor closes and the model stays in its previous mode.
  file_ = std::move(file);
  file_path_ = path;
  new_list_ = false;
  return 0;
}

int ListEditModel::Start() {
  // Everything is reset before reading, so a damaged file leaves an empty list with no preview.
  lines_.clear();
  selected_.clear();
  anchor_ = -1;
  up_enabled_ = down_enabled_ = false;
  ShowPicture(PreviewPicture::kNoImage);
  if (new_list_) {
    speed_text_ = kInitialSpeed;
    title_ = LoadString(string_id::kListEditorTitleNewFile);
    return 0;
  }
  EditedImageList list;
  if (ReadImageListForEditing(file_.get(), locale_, list) != 0) {
    messages_.Show({caption_, LoadString(string_id::kListDamaged), MessageIcon::kWarning});
    return -1;
  }
  speed_text_ = list.speed_text;
  for (const std::string& entry : list.entries)
    Append(entry);
  title_ =
      FormatString(string_id::kListEditorTitleWithFile, file_path_.filename().string().c_str());
  return 0;
}

std::string ListEditModel::PathOf(std::size_t index) const {
  const std::string& line = lines_.at(index);
  // Only the first blank separates number and path: "[00001] /a/my pic.bmp" gives "/a/my pic.bmp".
  // Numbers above 99999 widen the prefix but still work, since no fixed width is assumed.
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

std::vector<std::string> ListEditModel::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i)
    paths.push_back(PathOf(i));
  return paths;
}

void ListEditModel::Append(const std::string& path) {
  // The number is the index plus one, taken before the line is added. The flag pushed next keeps
  // selected_ as long as lines_.
  lines_.push_back(NumberedLine(lines_.size() + 1, path));
  selected_.push_back(false);
}

void ListEditModel::Renumber(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i <= to && i < lines_.size(); ++i)
    lines_[i] = NumberedLine(i + 1, PathOf(i));
}

void ListEditModel::Select(const std::vector<int>& rows, int anchor) {
  std::fill(selected_.begin(), selected_.end(), false);
  for (int row : rows) {
    if (row >= 0 && static_cast<std::size_t>(row) < selected_.size())
      selected_[static_cast<std::size_t>(row)] = true;
  }
  // A row outside the list becomes -1, so later indexing with anchor_ stays in range.
  anchor_ = anchor >= 0 && static_cast<std::size_t>(anchor) < lines_.size() ? anchor : -1;
  SelectionChanged();
}

ListEditModel::Block ListEditModel::SelectedBlock() const {
  Block block;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (!selected_[i])
      continue;
    if (block.first < 0)
      block.first = static_cast<int>(i);
    block.last = static_cast<int>(i);
  }
  if (block.first < 0)
    return block;
  // Rows 1, 2 and 3 are unbroken; rows 1 and 3 alone are not, because row 2 between them is clear.
  block.unbroken = std::all_of(selected_.begin() + block.first, selected_.begin() + block.last + 1,
                               [](bool selected) { return selected; });
  return block;
}

void ListEditModel::SelectionChanged() {
  // When the anchor row is not selected, the previous preview stays. The old bitmap is released
  // before decoding, so two pictures are not held at once.
  if (anchor_ >= 0 && selected_[static_cast<std::size_t>(anchor_)]) {
    preview_bitmap_.reset();
    preview_bitmap_ = DecodeImageFile(MapListPath(PathOf(static_cast<std::size_t>(anchor_))));
    preview_ = preview_bitmap_ ? PreviewPicture::kDecoded : PreviewPicture::kCannotPreview;
  }
  UpdateMoveButtons();
}

void ListEditModel::UpdateMoveButtons() {
  const Block block = SelectedBlock();
  const int last_line = static_cast<int>(lines_.size()) - 1;
  // Of four lines, rows 1..2 enable both buttons, rows 0..1 only down, and rows 1 and 3 neither.
  // An empty selection has unbroken false, so both go off.
  up_enabled_ = block.unbroken && block.first > 0;
  down_enabled_ = block.unbroken && block.last < last_line;
}

void ListEditModel::ShowPicture(PreviewPicture picture) {
  preview_bitmap_.reset();
  preview_ = picture;
}

void ListEditModel::SetOnlySelected(int first, int last) {
  for (std::size_t i = 0; i < selected_.size(); ++i)
    selected_[i] = static_cast<int>(i) >= first && static_cast<int>(i) <= last;
}

void ListEditModel::Inform(std::uint32_t text_id) {
  messages_.Show({caption_, LoadString(text_id), MessageIcon::kInformation});
}

void ListEditModel::Add() {
  FileDialogRequest request;
  request.filter = LoadString(string_id::kPictureFileFilter);
  const std::vector<std::string> chosen = files_.OpenFiles(request);
  if (chosen.empty())
    return;
  std::fill(selected_.begin(), selected_.end(), false);
  // Taken before appending, this is the row of the first new line. Adding two files to three lines
  // selects rows 3..4 with the anchor at 3.
  const int first_added = static_cast<int>(lines_.size());
  for (const std::string& path : chosen) {
    Append(path);
    selected_.back() = true;
  }
  // The first added picture is the one previewed.
  anchor_ = first_added;
  SelectionChanged();
}

void ListEditModel::Delete() {
  const Block block = SelectedBlock();
  if (block.first < 0) {
    Inform(string_id::kChooseListToDeletePrompt);
    return;
  }
  // Going from the back keeps the indexes still to be visited valid after each erase.
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (!selected_[i])
      continue;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    selected_.erase(selected_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Lines before the first deleted one keep their numbers. The end index is one past the last
  // line, which Renumber clips.
  Renumber(static_cast<std::size_t>(block.first), lines_.size());
  anchor_ = -1;
  up_enabled_ = down_enabled_ = false;
  ShowPicture(PreviewPicture::kNoImage);
}

void ListEditModel::Clear() {
  const MessageAnswer answer =
      messages_.Show({caption_, LoadString(string_id::kDeleteAllListsQuestion),
                      MessageIcon::kInformation, MessageButtons::kYesNo});
  if (answer != MessageAnswer::kYes)
    return;
  // Only the model is emptied; an edited file keeps its contents, and Save refuses until a line is
  // added.
  lines_.clear();
  selected_.clear();
  anchor_ = -1;
  speed_text_ = kInitialSpeed;
  ShowPicture(PreviewPicture::kNoImage);
  up_enabled_ = down_enabled_ = false;
}

void ListEditModel::MoveUp() {
  const Block block = SelectedBlock();
  if (!block.unbroken || block.first <= 0)
    return;
  const auto first = lines_.begin() + block.first;
  // Moves the line above the block to below it: A B C D with B C selected becomes B C A D. The
  // numbers are part of the lines and move too, so the whole rotated range is renumbered.
  std::rotate(first - 1, first, lines_.begin() + block.last + 1);
  Renumber(static_cast<std::size_t>(block.first - 1), static_cast<std::size_t>(block.last));
  SetOnlySelected(block.first - 1, block.last - 1);
  // The anchor travels with its line.
  if (anchor_ >= block.first && anchor_ <= block.last)
    --anchor_;
  SelectionChanged();
}

void ListEditModel::MoveDown() {
  const Block block = SelectedBlock();
  if (!block.unbroken || block.last + 1 >= static_cast<int>(lines_.size()))
    return;
  const auto after = lines_.begin() + block.last + 1;
  // The mirror of MoveUp: A B C D with B C selected becomes A D B C.
  std::rotate(lines_.begin() + block.first, after, after + 1);
  Renumber(static_cast<std::size_t>(block.first), static_cast<std::size_t>(block.last + 1));
  SetOnlySelected(block.first + 1, block.last + 1);
  if (anchor_ >= block.first && anchor_ <= block.last)
    ++anchor_;
  SelectionChanged();
}

int ListEditModel::Save() {
  if (lines_.empty()) {
    Inform(string_id::kSetImageListPrompt);
    return -1;
  }
  // Cut before the checks, so the text that is checked is the text that is written.
  const std::string speed = speed_text_.substr(0, kMaxSpeedChars);
  if (speed.empty()) {
    Inform(string_id::kSetDisplaySpeedPrompt);
    return -1;
  }
  const std::int32_t period = ParseLeadingInteger(std::string_view(speed));
  if (period < kMinSpeed || period > kMaxSpeed) {
    Inform(string_id::kDisplaySpeedOutOfRange);
    return -1;
  }
  const std::vector<std::string> paths = Paths();
  // Edit mode writes through the descriptor held since OpenForEditing, so the lock is not given up
  // in between.
  if (!new_list_)
    return WriteImageList(file_.get(), speed, paths, locale_, messages_, caption_);
  return SaveAsNewFile(paths);
}

int ListEditModel::SaveAsNewFile(const std::vector<std::string>& paths) {
  FileDialogRequest request;
  request.filter = LoadString(string_id::kLstFileFilter);
  request.default_suffix = "lst";
  const std::optional<std::string> chosen = files_.SaveFile(request);
  // Cancelling keeps the editor open with its lines intact.
  if (!chosen)
    return -1;
  const std::filesystem::path path(*chosen);
  std::error_code error;
  // Has to be asked before open, since O_CREAT would make the answer true every time.
  const bool existed = std::filesystem::exists(path, error);
  // Not truncated here: the writer empties the file only once the list is known to encode.
  const platform::UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!file.valid()) {
    messages_.Show({caption_, LoadString(string_id::kListOpenError), MessageIcon::kWarning});
    return -1;
  }
  // Repeats the cut made in Save, which passes on only the paths.
  const std::string speed = speed_text_.substr(0, kMaxSpeedChars);
  if (WriteImageList(file.get(), speed, paths, locale_, messages_, caption_) != 0) {
    // A refused list leaves no empty file behind that was not there before.
    if (!existed)
      std::filesystem::remove(path, error);
    return -1;
  }
  return 0;
}

}  // namespace lumora
