#pragma once
// The image list editor's decisions, without widgets: the numbered lines, the selection and the
// ↑ / ↓ rule, Add, Delete, Clear, the moves, the preview choice and Save. The dialog draws what
// this holds and forwards the user's actions; boxes and file dialogs go through the ports.
//
// Two modes, fixed at start. New: nothing is open until Save names a file. Edit: the list file
// is held open under an exclusive lock from OpenForEditing until the model goes, so the viewer
// reports the list as in use meanwhile; a cancelled edit leaves the file as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "dialogs/file_chooser_port.h"
#include "platform/unique_fd.h"
#include "sources/common/frame_bitmap.h"
#include "sources/pictures/code_page.h"

namespace lumora {

enum class PreviewPicture {
  kNoImage,        // picture 137
  kCannotPreview,  // picture 139
  kDecoded,        // the decoded picture of the previewed line
};

class ListEditModel {
 public:
  static constexpr std::int32_t kMinSpeed = 50;
  static constexpr std::int32_t kMaxSpeed = 100000;
  static constexpr std::size_t kMaxSpeedChars = 32;

  ListEditModel(FileChooserPort& files, MessagePort& messages, TextLocale locale);

  // Edit mode: opens (creating it empty when missing) and locks `path`. 0, or -1 after box 136.
  int OpenForEditing(const std::filesystem::path& path);

  // Run when the dialog opens. 0; -1 when the edited file is damaged (box 137 shown), after
  // which the dialog closes as if cancelled.
  int Start();

  bool new_list() const { return new_list_; }
  const std::string& title() const { return title_; }
  const std::string& caption() const { return caption_; }

  // The list box lines "[%05d] <path>", in order.
  const std::vector<std::string>& lines() const { return lines_; }
  // The path of line `index`: everything after its first blank.
  std::string PathOf(std::size_t index) const;
  std::vector<std::string> Paths() const;

  const std::vector<bool>& selected() const { return selected_; }
  // The line the last selection started from; -1 when none.
  int anchor() const { return anchor_; }
  // The user changed the selection: `rows` are the selected lines, `anchor` the line the
  // selection started from. Runs the selection change.
  void Select(const std::vector<int>& rows, int anchor);

  bool up_enabled() const { return up_enabled_; }
  bool down_enabled() const { return down_enabled_; }

  const std::string& speed_text() const { return speed_text_; }
  void set_speed_text(std::string text) { speed_text_ = std::move(text); }

  PreviewPicture preview() const { return preview_; }
  // The decoded picture while preview() is kDecoded.
  const std::optional<FrameBitmap>& preview_bitmap() const { return preview_bitmap_; }

  void Add();
  void Delete();
  void Clear();
  void MoveUp();
  void MoveDown();
  // 0 when the list was written and the dialog closes with OK; -1 when it stays open.
  int Save();

 private:
  struct Block {
    int first = -1;  // -1: nothing selected
    int last = -1;
    bool unbroken = false;
  };
  Block SelectedBlock() const;
  void Append(const std::string& path);
  void Renumber(std::size_t from, std::size_t to);  // lines [from, to], clipped to the list
  void SelectionChanged();
  void ShowPicture(PreviewPicture picture);
  void UpdateMoveButtons();
  void SetOnlySelected(int first, int last);
  void Inform(std::uint32_t text_id);
  int SaveAsNewFile(const std::vector<std::string>& paths);

  FileChooserPort& files_;
  MessagePort& messages_;
  TextLocale locale_;
  std::string caption_;

  bool new_list_ = true;
  platform::UniqueFd file_;  // edit mode: the locked list file
  std::filesystem::path file_path_;
  std::string title_;
  std::vector<std::string> lines_;
  std::vector<bool> selected_;
  int anchor_ = -1;
  bool up_enabled_ = false;
  bool down_enabled_ = false;
  std::string speed_text_;
  PreviewPicture preview_ = PreviewPicture::kNoImage;
  std::optional<FrameBitmap> preview_bitmap_;
};

}  // namespace lumora
