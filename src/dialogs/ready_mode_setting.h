#pragma once
// The stand-by settings dialog's decisions, without widgets: the source radios and their
// handlers, the browse button, the camera lists, the rectangle check and what OK takes.
//
// The view owns one object for its whole life, so the members keep their values between
// openings except those the view loads before each (LoadFromParamInfo and the three format
// settings). controls() is what the dialog draws; it changes only through the calls below.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "core/camera_choice.h"
#include "core/param_info.h"
#include "dialogs/camera_survey_port.h"
#include "dialogs/file_chooser_port.h"
#include "sources/camera/camera_format_table.h"

namespace lumora {

// A drop-down list: its entries in the tool's order and the selected one (-1: none).
struct ChoiceList {
  std::vector<std::string> entries;
  int selection = -1;
  bool enabled = true;
};

enum class RectField { kSx, kSy, kXlng, kYlng };

// The controls as the dialog shows them.
struct ReadyModeControls {
  int checked_radio = 0;          // control number of the checked source radio; 0 none
  bool path_visible = true;       // 1018 and 1019 shown; else the device list 1031
  std::string path_text;          // 1018
  ChoiceList devices;             // 1031
  ChoiceList video_subtypes;      // 1044
  ChoiceList formats;             // 1046
  ChoiceList sizes;               // 1047
  bool compress_checked = false;  // 1045
  bool compress_enabled = false;
  bool rect_enabled = true;               // 1021, 1022, 1025, 1026
  std::array<std::string, 4> rect_texts;  // in RectField order
  bool loop_enabled = true;               // 1023, 1028
  bool no_loop = false;                   // 1028 checked (else 1023)
  std::string limit_text;                 // 1027: string 165, or 166 while out of range
  bool red_texts = false;                 // static texts drawn in red
  bool ok_enabled = false;
};

class ReadyModeSetting {
 public:
  static constexpr std::uint8_t kRectOutOfRange = 1;
  static constexpr std::uint8_t kNoSource = 2;
  static constexpr std::int64_t kRectLimit = 2048;
  static constexpr int kRectTextChars = 4;
  // Control numbers of the source radios.
  static constexpr int kMovieRadio = 1014;
  static constexpr int kListRadio = 1015;
  static constexpr int kCameraRadio = 1016;
  static constexpr int kFolderRadio = 1017;
  // The dialog's number and the device list's, by which the texts are found.
  static constexpr std::uint32_t kTemplate = 141;
  static constexpr int kDevices = 1031;

  ReadyModeSetting(FileChooserPort& files, CameraSurveyPort& cameras);

  // The chosen source (SourceType values); 0 while a radio handler is forced to run.
  std::int32_t type = 0;
  std::string movie_path;
  std::string list_path;  // image list file or folder
  std::string camera_number;
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  std::int32_t xlng = 0;
  std::int32_t ylng = 0;
  std::int32_t loop_mode = 0;  // 0 loop, 1 no loop
  std::uint8_t error_flags = kNoSource;
  std::uint32_t camera_subtype = 0;                    // "SubType"
  CameraChoice camera_choice;                          // "CameraId", "CameraIdNumber"
  std::int32_t video_subtype = 0;                      // "VideoSubType"
  CompressRange compress_range = CompressRange::kOff;  // "CompressRange"

  void LoadFromParamInfo(const ParamInfo& record);
  // -1 (record unchanged) while error_flags is not 0; else 0. Never touches board or event_name.
  int StoreToParamInfo(ParamInfo& record) const;

  // Opening the dialog. `folders` keeps the remembered directories and must outlive the run.
  void Open(bool yuy2_supported, AppSettings& folders);

  void ChooseMovie();
  void ChooseList();
  void ChooseCamera();
  void ChooseFolder();
  void Browse();
  void DeviceChanged(int index);
  void VideoSubtypeChanged(int index);
  void FormatChanged(int index);
  void SizeChanged(int index);
  void CompressChanged(bool checked);
  void LoopChanged(bool no_loop);
  void RectTextChanged(RectField field, std::string text);
  // The OK button: takes the lists' and radios' values into the members.
  void Accept();

  const ReadyModeControls& controls() const { return controls_; }

 private:
  void ChooseFileSource(std::int32_t handler_type, int radio);
  void CheckRectangle();
  void FillSizes(const std::string& keep);
  // The device a survey of `device` should show: the stored choice's camera while the dialog
  // opens on the number it was made with, else `device`.
  int FollowChoice(int device, const std::vector<std::string>& ids) const;
  void UpdateOk();
  void SourceAvailable();
  std::int32_t& RectValue(RectField field);

  FileChooserPort& files_;
  CameraSurveyPort& cameras_;
  AppSettings* folders_ = nullptr;
  CameraFormatTable camera_formats_;
  std::vector<std::string> camera_ids_;        // of the last survey
  std::optional<CameraSizeRange> size_range_;  // of the surveyed device, when it has one
  bool opening_ = false;                       // Open is choosing the source
  ReadyModeControls controls_;
};

}  // namespace lumora
