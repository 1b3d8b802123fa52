/*
 * Drives the ready-mode dialog through its widgets and checks what OK, Cancel and out-of-range
 * input leave behind. Most tests build a ParamInfo record, pass it with the fixture's settings to
 * a modal run, and let a lambda play the user while the dialog is open. The lambda copies what it
 * sees into locals, and the expectations after the run compare these, the record and the settings.
 * Two tests skip the widgets and use ReadyModeSetting directly. File dialogs, messages and cameras
 * come from test doubles or virtual and fake devices, so an answer to a file dialog has to be
 * queued before the run that asks for it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/text_convert.h"
#include "dialog_test_support.h"
#include "dialogs/qt/ready_mode_setting_dlg.h"
#include "dialogs/qt/ready_mode_setting_form.h"
#include "resources/string_table.h"
#include "sources/camera/aravis_camera.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/subtype_name_table.h"
#include "sources/camera/virtual_camera.h"
#include "support/recording_message_port.h"

namespace lumora {
namespace {

using lumora::testing::Control;
using lumora::testing::RunModal;
using Form = ReadyModeSettingForm;

// Returns 0 like the other enumerators here, so a test using it sees an empty list and not a
// different return value.
CameraEnumerator NoCameras() {
  return [](CameraEntries& entries) {
    entries.clear();
    return 0;
  };
}

// The cameras are built with the numbers 1 and 2 but sit at list positions 0 and 1, and the
// position is what the records store as text.
CameraEnumerator TwoVirtualCameras() {
  return [](CameraEntries& entries) {
    entries.clear();
    AppendVirtualCameras({StandardVirtualCamera(1), StandardVirtualCamera(2)}, entries);
    return 0;
  };
}

// Copies the texts in list order, so a test can still compare them after the dialog has closed.
QStringList Entries(QComboBox& combo) {
  QStringList entries;
  for (int i = 0; i < combo.count(); ++i)
    entries << combo.itemText(i);
  return entries;
}

// Baseline record for the tests. Board 3 and "HostEvent" are values that no test enters in the
// dialog, so finding them after OK shows they were carried through. The 640 x 480 rectangle at 0,0
// is in range, so OK is not blocked by it unless a test changes the numbers.
ParamInfo Record(SourceType type, const std::string& name) {
  ParamInfo record = ParamInfo::Initial();
  record.board = 3;
  record.type = type;
  SetFieldText(record.param_name, ToUtf16(name));
  SetFieldText(record.event_name, u"HostEvent");
  record.loop_mode = 0;
  record.sx = 0;
  record.sy = 0;
  record.xlng = 640;
  record.ylng = 480;
  return record;
}

// Each test gets a new fixture, but within one test every Run uses the same dialog_ and settings_.
// What one opening leaves in them is there for the next, which the cancel test relies on for the
// remembered movie path.
class ReadyModeTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the first test, because Qt needs its application object before any widget
  // is created.
  static void SetUpTestSuite() { lumora::testing::App(); }

  // Runs the dialog as the view does; `act` is the user.
  int Run(ParamInfo& record, bool yuy2, std::function<void(QDialog&)> act) {
    return RunModal([&] { return dialog_.Run(record, settings_, yuy2, nullptr); }, std::move(act));
  }

  // The order of these members matters: they are constructed from top to bottom, cameras_ is built
  // from messages_, and dialog_ from files_ and cameras_.
  lumora::testing::ScriptedFileDialogs files_;
  lumora::testing::RecordingMessagePort messages_;
  CameraSourceList cameras_{messages_, TwoVirtualCameras()};
  ReadyModeSettingDlg dialog_{files_, cameras_};
  AppSettings settings_;
};

TEST_F(ReadyModeTest, RectangleCheckTurnsTheTextsRedAndBack) {
  ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
  // 2048 uses up the whole width limit. Typing 1 as the start gives 1 + 2048 = 2049, one too many,
  // and typing 0 makes it fit again.
  record.xlng = 2048;
  struct Seen {
    QString limit;
    QColor text;
    bool ok;
  };
  std::vector<Seen> seen;
  const int result = Run(record, true, [&](QDialog& form) {
    QLabel* limit = Control<QLabel>(form, Form::kLimitText);
    QPushButton* ok = Control<QPushButton>(form, Form::kOk);
    // Takes one snapshot of text, colour and OK state; it is called at the start, after the bad
    // value and after the good one.
    const auto look = [&] {
      seen.push_back(
          {limit->text(), limit->palette().color(QPalette::WindowText), ok->isEnabled()});
    };
    look();
    Control<QLineEdit>(form, Form::kSx)->setText("1");
    look();
    Control<QLineEdit>(form, Form::kSx)->setText("0");
    look();
    // A click on a disabled button does nothing in Qt, so the result of 1 below also shows that OK
    // really came back.
    ok->click();
  });
  // Has to stop the test on a wrong count, since the lines below index seen[0] to seen[2].
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].limit.toStdString(), LoadString(165));
  EXPECT_TRUE(seen[0].ok);
  EXPECT_EQ(seen[1].limit.toStdString(), LoadString(166));
  EXPECT_EQ(seen[1].text, QColor(Qt::red));
  EXPECT_FALSE(seen[1].ok);
  EXPECT_EQ(seen[2].limit.toStdString(), LoadString(165));
  EXPECT_EQ(seen[2].text, QColor(Qt::black));
  EXPECT_TRUE(seen[2].ok);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(record.sx, 0);
  EXPECT_EQ(record.xlng, 2048);
}

// The red of an out-of-range rectangle is for the enabled controls; a disabled one (the
// "Compress Range" box of a list, the loop radios of a camera) still looks disabled.
TEST_F(ReadyModeTest, DisabledControlsKeepTheDisabledColourWhileTheTextsAreRed) {
  const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  // If the disabled colour were itself red, the comparison in the loop could not tell the two
  // apart.
  ASSERT_NE(disabled, QColor(Qt::red));
  struct Case {
    SourceType type;
    const char* name;
    std::vector<int> disabled_controls;
  };
  const std::vector<Case> cases = {
      {SourceType::kImageList, "/lists/a.lst", {Form::kCompressRange}},
      {SourceType::kCamera, "0", {Form::kLoopOn, Form::kLoopOff}},
  };
  for (const Case& c : cases) {
    ParamInfo record = Record(c.type, c.name);
    record.sx = 1;
    record.xlng = 2048;  // out of range from the start
    Run(record, true, [&](QDialog& form) {
      QLabel* limit = Control<QLabel>(form, Form::kLimitText);
      EXPECT_EQ(limit->text().toStdString(), LoadString(166));
      // The colour group is named here and below, so the answer does not depend on which state the
      // widget is in when asked.
      EXPECT_EQ(limit->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
      for (const int id : c.disabled_controls) {
        QAbstractButton* control = Control<QAbstractButton>(form, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->isEnabled()) << id;
        EXPECT_EQ(control->palette().color(QPalette::Disabled, QPalette::WindowText), disabled)
            << id;
      }
      // Leaves without OK; only the look of the open dialog matters in this test.
      form.reject();
    });
  }
}

// Checks the range rule on the setting object alone, without widgets. On each axis the start may
// not be negative and start plus length may not exceed 2048; a length of 0 is accepted.
TEST_F(ReadyModeTest, RectangleRule) {
  struct Case {
    std::int32_t sx, sy, xlng, ylng;
    bool in_range;
  };
  // The values sit on both sides of the limit: 2000 + 48 = 2048 passes, 1 + 2048 = 2049 fails.
  // 0x7FFFFFFF twice adds up to 0xFFFFFFFE, which is -2 as a signed 32-bit number and would slip
  // under the limit, so the sum needs a wider type. The last row ends at -1 + 10 = 9 and fails
  // only for its negative start.
  const Case cases[] = {
      {0, 0, 2048, 2048, true},
      {1, 0, 2048, 10, false},
      {0, 2048, 0, 0, true},
      {0, 1, 0, 2048, false},
      {0, 0, 2049, 0, false},
      {2000, 2000, 48, 48, true},
      {0x7FFFFFFF, 0, 0x7FFFFFFF, 0, false},  // would wrap in 32 bits
      {-1, 0, 10, 10, false},
  };
  for (const Case& c : cases) {
    ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
    record.sx = c.sx;
    record.sy = c.sy;
    record.xlng = c.xlng;
    record.ylng = c.ylng;
    // A new object for each row, so an error flag from the row before cannot carry over.
    ReadyModeSetting setting(files_, cameras_);
    setting.LoadFromParamInfo(record);
    setting.Open(true, settings_);
    EXPECT_EQ(setting.error_flags == 0, c.in_range) << c.sx << " " << c.sy << " " << c.xlng;
    // The flags and the OK state have to agree, because the dialog shows the user only the second.
    EXPECT_EQ(setting.controls().ok_enabled, c.in_range);
  }
}

TEST_F(ReadyModeTest, FolderWithoutAPathKeepsOkDisabledUntilOneIsBrowsed) {
  ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
  // The scripted answer to the folder request that the Browse click makes further down.
  files_.folders.push_back("/pictures/shots");
  // ok_before and ok_after start as the opposite of what is expected, so the test fails if the
  // lambda never runs.
  bool ok_before = true, ok_after = false;
  QString shown;
  const int result = Run(record, true, [&](QDialog& form) {
    // The record was loaded with a movie path, and that path does not count for the folder source:
    // OK goes off until a folder is picked.
    Control<QRadioButton>(form, ReadyModeSetting::kFolderRadio)->click();
    ok_before = Control<QPushButton>(form, Form::kOk)->isEnabled();
    EXPECT_FALSE(Control<QComboBox>(form, Form::kVideoSubtypes)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(form, Form::kCompressRange)->isEnabled());
    Control<QPushButton>(form, Form::kBrowse)->click();
    ok_after = Control<QPushButton>(form, Form::kOk)->isEnabled();
    shown = Control<QLineEdit>(form, Form::kPath)->text();
    Control<QPushButton>(form, Form::kOk)->click();
  });
  EXPECT_FALSE(ok_before);
  EXPECT_TRUE(ok_after);
  EXPECT_EQ(shown, "/pictures/shots");
  ASSERT_EQ(files_.folder_requests.size(), 1u);
  EXPECT_EQ(files_.folder_requests[0].first, "フォルダの選択");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(record.type, SourceType::kFolder);
  EXPECT_EQ(FieldText(record.param_name), u"/pictures/shots");
  // Folders and image lists share one remembered directory. A browsed folder is remembered whole,
  // whereas for a picked list file it is the directory part, "/lists/" in the list test.
  EXPECT_EQ(settings_.RememberedDirectory(DirectoryKind::kImageList), u"/pictures/shots");
}

TEST_F(ReadyModeTest, CameraRadioWithoutACamera) {
  // Local list and dialog in place of the fixture's, whose list has two cameras. The list is
  // declared first because the dialog is built from it.
  CameraSourceList none(messages_, NoCameras());
  ReadyModeSettingDlg dialog(files_, none);
  ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
  QStringList devices;
  bool list_enabled = true, ok_enabled = true, path_visible = true;
  const int result =
      RunModal([&] { return dialog.Run(record, settings_, true, nullptr); },
               [&](QDialog& form) {
                 // The lambda ends without pressing OK or Cancel, and the run is still expected to
                 // give 0.
                 Control<QRadioButton>(form, ReadyModeSetting::kCameraRadio)->click();
                 QComboBox* list = Control<QComboBox>(form, Form::kDevices);
                 devices = Entries(*list);
                 list_enabled = list->isEnabled();
                 ok_enabled = Control<QPushButton>(form, Form::kOk)->isEnabled();
                 path_visible = Control<QLineEdit>(form, Form::kPath)->isVisible();
               });
  // An empty camera list shows as one placeholder entry in a disabled box, and OK stays off so
  // that the placeholder cannot be stored as a device.
  EXPECT_EQ(devices, QStringList{"no device"});
  EXPECT_FALSE(list_enabled);
  EXPECT_FALSE(ok_enabled);
  EXPECT_FALSE(path_visible);
  EXPECT_EQ(result, 0);
  // Having no camera is shown in the dialog only; no message is sent through the port.
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ReadyModeTest, VirtualCamerasListGroupsAndSizesAndKeepTheSizeAcrossGroups) {
  ParamInfo record = Record(SourceType::kCamera, "0");
  record.xlng = 640;
  record.ylng = 480;
  // Makes YUY2 the group shown on opening, so the first size list read is that group's.
  settings_.sub_type = camera_subtype::kYuy2;
  QStringList devices, groups, sizes, mjpg_sizes;
  QString size_before, size_after, size_800_in_mjpg;
  const int result = Run(record, true, [&](QDialog& form) {
    QComboBox* device_list = Control<QComboBox>(form, Form::kDevices);
    QComboBox* format_list = Control<QComboBox>(form, Form::kFormats);
    QComboBox* size_list = Control<QComboBox>(form, Form::kSizes);
    devices = Entries(*device_list);
    groups = Entries(*format_list);
    sizes = Entries(*size_list);
    size_before = size_list->currentText();
    // 640 x 480 is entry 0 under YUY2 but entry 1 under MJPG. Keeping it therefore means matching
    // by size; keeping the index would land on 1280 x 720.
    format_list->setCurrentIndex(groups.indexOf("MJPG"));
    size_after = size_list->currentText();
    mjpg_sizes = Entries(*size_list);
    // 800 x 600 exists only in YUY2: going to MJPG falls back to its first size.
    format_list->setCurrentIndex(groups.indexOf("YUY2"));
    size_list->setCurrentIndex(Entries(*size_list).indexOf("800 x 600"));
    format_list->setCurrentIndex(groups.indexOf("MJPG"));
    size_800_in_mjpg = size_list->currentText();
    // Picks a size that differs from both the record's 640 x 480 and the fallback, so the stored
    // 1920 x 1080 can only come from this choice.
    size_list->setCurrentIndex(Entries(*size_list).indexOf("1920 x 1080"));
    Control<QPushButton>(form, Form::kOk)->click();
  });
  ASSERT_EQ(devices.size(), 2);
  EXPECT_TRUE(devices[0].startsWith("デバイス0 : ")) << devices[0].toStdString();
  EXPECT_EQ(groups, (QStringList{"YUY2", "MJPG", "RGB24"}));
  EXPECT_EQ(sizes, (QStringList{"640 x 480", "320 x 240", "1280 x 720", "1920 x 1080", "160 x 120",
                                "800 x 600"}));
  EXPECT_EQ(size_before, "640 x 480");
  EXPECT_EQ(size_after, "640 x 480");
  EXPECT_EQ(mjpg_sizes, (QStringList{"1280 x 720", "640 x 480", "1920 x 1080"}));
  EXPECT_EQ(size_800_in_mjpg, "1280 x 720");
  ASSERT_EQ(result, 1);
  EXPECT_EQ(record.type, SourceType::kCamera);
  EXPECT_EQ(FieldText(record.param_name), u"0");
  EXPECT_EQ(record.xlng, 1920);
  EXPECT_EQ(record.ylng, 1080);
  // The pixel format goes into the settings, while device and size go into the record.
  EXPECT_EQ(settings_.sub_type, camera_subtype::kMjpg);
}

TEST_F(ReadyModeTest, SecondDeviceListsItsOwnFormatsAndIsStored) {
  ParamInfo record = Record(SourceType::kCamera, "0");
  const int result = Run(record, true, [&](QDialog& form) {
    Control<QComboBox>(form, Form::kDevices)->setCurrentIndex(1);
    EXPECT_EQ(Control<QComboBox>(form, Form::kDevices)->currentIndex(), 1);
    EXPECT_GT(Control<QComboBox>(form, Form::kFormats)->count(), 0);
    Control<QPushButton>(form, Form::kOk)->click();
  });
  ASSERT_EQ(result, 1);
  // The device is stored as its list position in text form, so entry 1 becomes "1".
  EXPECT_EQ(FieldText(record.param_name), u"1");
}

// Reopening with camera 1 stored shows camera 1, and OK keeps it; a stored camera that is
// no longer listed falls back to the first.
TEST_F(ReadyModeTest, TheStoredCameraIsPreselectedWhileItIsListed) {
  // The third pair is the fallback: only positions 0 and 1 exist, so "7" selects 0. The record is
  // new in each pass, but settings_ and dialog_ carry over from the pass before.
  for (const auto& [stored, shown] : {std::pair{"1", 1}, std::pair{"0", 0}, std::pair{"7", 0}}) {
    ParamInfo record = Record(SourceType::kCamera, stored);
    int selected = -1;
    const int result = Run(record, true, [&](QDialog& form) {
      selected = Control<QComboBox>(form, Form::kDevices)->currentIndex();
      Control<QPushButton>(form, Form::kOk)->click();
    });
    EXPECT_EQ(selected, shown) << stored;
    ASSERT_EQ(result, 1);
    // OK writes the position shown and not the one loaded, so the stored "7" is replaced by "0".
    EXPECT_EQ(FieldText(record.param_name), ToUtf16(std::to_string(shown))) << stored;
  }
}

// A virtual camera, then the Aravis in-process fake GenICam camera, then another virtual one.
CameraEnumerator VirtualAndGenicamCameras(bool genicam_first) {
  // Captures the flag by value because the returned enumerator outlives this call.
  return [genicam_first](CameraEntries& entries) {
    entries.clear();
    CameraEntries virtuals;
    AppendVirtualCameras({StandardVirtualCamera(1), StandardVirtualCamera(2)}, virtuals);
    CameraEntries genicam;
    AppendAravisCameras(genicam, AravisInterfaces::kFake);
    if (genicam_first)
      entries.insert(entries.end(), genicam.begin(), genicam.end());
    // The virtual cameras go in before the other branch runs, since begin() + 1 needs an entry to
    // stand behind. With false the order is virtual, fake, virtual and the fake camera is at 1;
    // with true it is at 0.
    entries.insert(entries.end(), virtuals.begin(), virtuals.end());
    if (!genicam_first)
      entries.insert(entries.begin() + 1, genicam.begin(), genicam.end());
    return 0;
  };
}

TEST_F(ReadyModeTest, AGenicamCameraListsItsPixelFormatsAndSizeRange) {
  CameraSourceList cameras(messages_, VirtualAndGenicamCameras(false));
  ReadyModeSettingDlg dialog(files_, cameras);
  ParamInfo record = Record(SourceType::kCamera, "1");
  record.xlng = 500;  // inside the fake camera's range, but not one of its listed sizes
  record.ylng = 300;
  // Mono8 is the fifth format listed, so seeing it selected shows that the stored format is looked
  // up and not just the first entry taken.
  settings_.sub_type = genicam_format::kMono8;
  QStringList devices, formats, sizes;
  QString format_shown, size_shown;
  const int result = RunModal([&] { return dialog.Run(record, settings_, true, nullptr); },
                              [&](QDialog& form) {
                                devices = Entries(*Control<QComboBox>(form, Form::kDevices));
                                QComboBox* format_list = Control<QComboBox>(form, Form::kFormats);
                                QComboBox* size_list = Control<QComboBox>(form, Form::kSizes);
                                formats = Entries(*format_list);
                                format_shown = format_list->currentText();
                                sizes = Entries(*size_list);
                                size_shown = size_list->currentText();
                                // Changes the format only. The record's 500 x 300 has to survive
                                // the switch, as the checks at the end confirm.
                                format_list->setCurrentIndex(formats.indexOf("BayerRG8"));
                                Control<QPushButton>(form, Form::kOk)->click();
                              });
  ASSERT_EQ(devices.size(), 3);
  EXPECT_EQ(devices[1], "デバイス1 : Aravis Fake (1)");
  EXPECT_EQ(formats, (QStringList{"BayerBG8", "BayerGB8", "BayerGR8", "BayerRG8", "Mono8", "RGB8",
                                  "Mono16"}));
  EXPECT_EQ(format_shown, "Mono8");
  // The range's largest size, common sizes inside it, its smallest, then the record's own.
  ASSERT_GE(sizes.size(), 4);
  EXPECT_EQ(sizes.front(), "2048 x 2048");
  EXPECT_TRUE(sizes.contains("1920 x 1080"));
  EXPECT_EQ(sizes[sizes.size() - 2], "1 x 1");
  EXPECT_EQ(sizes.back(), "500 x 300");
  EXPECT_EQ(size_shown, "500 x 300");
  ASSERT_EQ(result, 1);
  // The format chosen is the one the camera is opened with; the size stays the record's.
  EXPECT_EQ(settings_.sub_type, genicam_format::kBayerRG8);
  EXPECT_EQ(record.xlng, 500);
  EXPECT_EQ(record.ylng, 300);
  EXPECT_EQ(FieldText(record.param_name), u"1");
  // The choice keeps the camera's identifier next to its position, which lets a later opening find
  // the camera after the order has changed.
  EXPECT_EQ(settings_.camera_choice, (CameraChoice{1, "genicam:Fake_1"}));
  EXPECT_TRUE(messages_.shown.empty());
}

// The stored choice comes up selected where its camera now stands; OK stores the new number.
TEST_F(ReadyModeTest, TheStoredCameraIsFoundAgainWhenTheListOrderChanged) {
  // True puts the fake camera at 0, so the stored position 1 now belongs to a virtual camera.
  CameraSourceList cameras(messages_, VirtualAndGenicamCameras(true));
  ReadyModeSettingDlg dialog(files_, cameras);
  ParamInfo record = Record(SourceType::kCamera, "1");
  // Position and identifier now point to different cameras. The identifier has to win: 0 is
  // selected, and OK updates both the record and the choice to 0.
  settings_.camera_choice = {1, "genicam:Fake_1"};
  int selected = -1;
  const int result = RunModal([&] { return dialog.Run(record, settings_, true, nullptr); },
                              [&](QDialog& form) {
                                selected = Control<QComboBox>(form, Form::kDevices)->currentIndex();
                                Control<QPushButton>(form, Form::kOk)->click();
                              });
  EXPECT_EQ(selected, 0);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(FieldText(record.param_name), u"0");
  EXPECT_EQ(settings_.camera_choice, (CameraChoice{0, "genicam:Fake_1"}));
}

TEST_F(ReadyModeTest, Yuy2IsOfferedOnlyWhenTheBoardTakesIt) {
  for (const bool supported : {true, false}) {
    ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
    // Set again in each pass, because OK writes the settings back. The value is a position in the
    // offered list: 1 is YUY2 when both are offered, and it has to drop to 0 when RGB24 stands
    // alone.
    settings_.video_sub_type = 1;
    settings_.compress_range = CompressRange::kOn;
    QStringList offered;
    const int result = Run(record, supported, [&](QDialog& form) {
      offered = Entries(*Control<QComboBox>(form, Form::kVideoSubtypes));
      // Without YUY2 the box is disabled even though the setting was just switched on.
      EXPECT_EQ(Control<QCheckBox>(form, Form::kCompressRange)->isEnabled(), supported);
      Control<QPushButton>(form, Form::kOk)->click();
    });
    ASSERT_EQ(result, 1);
    if (supported) {
      EXPECT_EQ(offered, (QStringList{"RGB24", "YUY2"}));
      EXPECT_EQ(settings_.video_sub_type, 1);
    } else {
      EXPECT_EQ(offered, QStringList{"RGB24"});
      EXPECT_EQ(settings_.video_sub_type, 0);
    }
  }
}

TEST_F(ReadyModeTest, OkWithTheListRadioKeepsBoardAndEventName) {
  ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
  // A name with non-ASCII letters, so the path also has to survive the conversion between the
  // dialog's text and the record's UTF-16 field.
  files_.open_file.push_back("/lists/シーン.lst");
  const int result = Run(record, true, [&](QDialog& form) {
    // The radio comes before Browse because the chosen source decides what Browse asks for: here a
    // list file, with its own title and filter.
    Control<QRadioButton>(form, ReadyModeSetting::kListRadio)->click();
    Control<QPushButton>(form, Form::kBrowse)->click();
    Control<QRadioButton>(form, Form::kLoopOff)->click();
    Control<QPushButton>(form, Form::kOk)->click();
  });
  ASSERT_EQ(result, 1);
  EXPECT_EQ(record.board, 3);
  EXPECT_EQ(FieldText(record.event_name), u"HostEvent");
  EXPECT_EQ(record.type, SourceType::kImageList);
  EXPECT_EQ(FieldText(record.param_name), u"/lists/シーン.lst");
  // Loop off is stored as 1. The record started with 0, so the click is what changed it.
  EXPECT_EQ(record.loop_mode, 1);
  ASSERT_EQ(files_.requests.size(), 1u);
  EXPECT_EQ(files_.requests[0].title, LoadString(200));
  EXPECT_EQ(files_.requests[0].filter, LoadString(199));
  EXPECT_EQ(settings_.RememberedDirectory(DirectoryKind::kImageList), u"/lists/");
}

TEST_F(ReadyModeTest, CancelChangesNothingAndTheObjectKeepsTheOtherPath) {
  ParamInfo record = Record(SourceType::kImageList, "/lists/a.lst");
  // Copies taken before the run, so the whole record and all settings can be compared and not just
  // the fields edited here.
  const ParamInfo loaded = record;
  const AppSettings settings_before = settings_;
  EXPECT_EQ(Run(record, true,
                [&](QDialog& form) {
                  Control<QRadioButton>(form, ReadyModeSetting::kMovieRadio)->click();
                  Control<QLineEdit>(form, Form::kSx)->setText("12");
                  Control<QPushButton>(form, Form::kCancel)->click();
                }),
            0);
  EXPECT_EQ(record, loaded);
  EXPECT_EQ(settings_, settings_before);

  // The movie path of an earlier opening is still there when the movie radio is chosen.
  ParamInfo movie = Record(SourceType::kMovie, "/movies/earlier.avi");
  // Even a cancelled opening leaves its movie path in the dialog object, though nothing is written
  // to the record.
  Run(movie, true, [](QDialog& form) { Control<QPushButton>(form, Form::kCancel)->click(); });
  QString shown;
  // The record loaded here is the image list again, so the movie path shown can only come from the
  // dialog's own memory.
  Run(record, true, [&](QDialog& form) {
    Control<QRadioButton>(form, ReadyModeSetting::kMovieRadio)->click();
    shown = Control<QLineEdit>(form, Form::kPath)->text();
    Control<QPushButton>(form, Form::kCancel)->click();
  });
  EXPECT_EQ(shown, "/movies/earlier.avi");
}

TEST_F(ReadyModeTest, StoreRefusesWhileAnErrorIsSet) {
  ReadyModeSetting setting(files_, cameras_);  // a new object has no source yet
  ParamInfo record = Record(SourceType::kMovie, "/movies/a.avi");
  const ParamInfo before = record;
  EXPECT_EQ(setting.StoreToParamInfo(record), -1);
  // A refused store writes no field at all, so the caller's record is still whole after the -1.
  EXPECT_EQ(record, before);
}

}  // namespace
}  // namespace lumora
