/*
 * Drives DSFunctionCam from listing cameras to saved files, board writes and the video window,
 * with virtual cameras in place of hardware. A test hands the camera an enumerator and then goes
 * through Init, Connect and Run. Frames arrive on a capture thread, so the tests wait for sequence
 * numbers. Messages collect in the fixture's recording port, and calls to the board and the window
 * in two fakes. As the stream goes on during a save or write, those tests take the current frame
 * before and after and accept either.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/camera/v4l2_camera.h"
#include "sources/camera/virtual_camera.h"
#include "sources/common/compress_range.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr auto kFrameWait = 5s;  // a generous bound on the wait for a frame, never a measure

// The enumerator keeps its own copy of the specs, so it stays valid after the caller's vector is
// gone. The unplugged flag inside a spec is a shared pointer and still reaches the caller's
// original.
CameraEnumerator VirtualOnly(std::vector<VirtualCameraSpec> specs) {
  return [specs = std::move(specs)](CameraEntries& entries) {
    AppendVirtualCameras(specs, entries);
    return 0;
  };
}

// Cameras are numbered from 1 in their names but from 0 as devices. Tests that compare a written
// frame pass a low rate, so that at most one new frame comes in between.
std::vector<VirtualCameraSpec> Standard(int count, int frames_per_second = 30) {
  std::vector<VirtualCameraSpec> specs;
  for (int i = 1; i <= count; ++i) {
    specs.push_back(StandardVirtualCamera(i));
    specs.back().frames_per_second = frames_per_second;
  }
  return specs;
}

// Stands in for the board and keeps a copy of the last write. The pixels are copied because a span
// does not own them, and the tests look at them after the call has returned.
class FakeBoard final : public BoardImageWriter {
 public:
  std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> rect,
                           const BitmapInfoHeader& header,
                           std::span<const std::uint8_t> /*colours*/,
                           std::span<const std::uint8_t> bits) override {
    ++writes;
    last_image_id = image_id;
    last_rect_was_null = !rect.has_value();
    last_header = header.ToBytes();
    last_bits.assign(bits.begin(), bits.end());
    return result;
  }

  int writes = 0;
  std::int32_t last_image_id = 0;
  bool last_rect_was_null = false;
  BitmapInfoHeader::Bytes last_header{};
  std::vector<std::uint8_t> last_bits;
  // Handed back from WriteBMPImg, so a test can check that the board's own result reaches the
  // caller.
  std::int32_t result = 0;
};

// Stands in for the window that shows the video. ShowAt and MoveTo record into separate fields, so
// a test can tell attaching from resizing, and the owner's size feeds the fitting when the window
// is attached.
class FakeSurface final : public CameraVideoSurface {
 public:
  std::int32_t OwnerClientWidth() const override { return owner_width; }
  std::int32_t OwnerClientHeight() const override { return owner_height; }
  bool ShowAt(const VideoRect& rect) override {
    shown = rect;
    return accept;
  }
  bool MoveTo(const VideoRect& rect) override {
    moved = rect;
    return true;
  }
  std::int32_t owner_width = 1000;
  std::int32_t owner_height = 518;
  // Set to false to play a window that refuses the video.
  bool accept = true;
  VideoRect shown;
  VideoRect moved;
};

std::vector<std::uint8_t> Bytes(const CameraSample& sample) {
  const std::span<const std::uint8_t> bytes = sample.bytes();
  return {bytes.begin(), bytes.end()};
}

// A file that cannot be opened gives an empty vector, which the size check in the test then
// reports.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a 32-bit little-endian value: the bytes 36 10 0E 00 (hex) give 921654. The top byte is
// cast first because a shift by 24 could otherwise run into the sign bit of int.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Gives each test its own message record and temporary folder. Cameras are locals of the tests, so
// they are destroyed before the message port they report to.
class CameraSourceTest : public ::testing::Test {
 protected:
  // Connects camera `device` of `specs` at width x height and starts its frames.
  void Start(DSFunctionCam& camera, std::int32_t width, std::int32_t height) {
    // Connects device 0 and returns once a frame is there, so callers can use CurrentFrame at
    // once. Sequence numbers start at 1, which is why waiting for a frame after 0 means the first
    // one. It may be called again on a running camera to connect in another format.
    ASSERT_EQ(camera.Init(), 0);
    camera.EnumerateDevices();
    ASSERT_EQ(camera.Connect(0, width, height), 0);
    ASSERT_EQ(camera.Run(), 0);
    ASSERT_TRUE(camera.WaitForFrameAfter(0, kFrameWait));
  }

  std::filesystem::path TempPath(const std::string& name) const { return temp_.path() / name; }

  testing::RecordingMessagePort messages;
  testing::TempDir temp_{"lumora2-camera"};
};

TEST_F(CameraSourceTest, InitFindsNoCameraWithoutDevicesOrVirtualCameras) {
  const std::filesystem::path empty_dev = TempPath("dev");
  std::filesystem::create_directories(empty_dev);
  DSFunctionCam camera(messages, [&](CameraEntries& entries) {
    AppendV4l2Cameras(entries, empty_dev);
    AppendVirtualCameras(VirtualCamerasFromSetting(""), entries);
    return 0;
  });
  EXPECT_EQ(camera.Init(), 1);
  EXPECT_FALSE(camera.initialized());
  EXPECT_TRUE(messages.shown.empty());
  std::filesystem::remove_all(empty_dev);

  // An enumerator that fails with an errno value is treated like an empty list: Init returns 1 and
  // shows nothing.
  DSFunctionCam unreadable(messages, [](CameraEntries&) { return EACCES; });
  EXPECT_EQ(unreadable.Init(), 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CameraSourceTest, InitWithoutAnEnumeratorFailsWithTheInterfaceError) {
  // An empty enumerator leaves Init nothing to call. Unlike an empty list, this gives -1 and an
  // error message.
  DSFunctionCam camera(messages, CameraEnumerator());
  EXPECT_EQ(camera.Init(), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Lumora2");
  EXPECT_EQ(messages.shown[0].text, "DirectShowインターフェースエラー\nLumora2を終了します");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
}

TEST_F(CameraSourceTest, NamesTheDevicesInOrderAndKeepsTen) {
  std::vector<VirtualCameraSpec> specs = Standard(12);
  specs[1].name = std::string(300, 'x');
  DSFunctionCam camera(messages, VirtualOnly(specs));
  ASSERT_EQ(camera.Init(), 0);
  const std::vector<std::string>& names = camera.EnumerateDevices();
  ASSERT_EQ(camera.device_count(), 10);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], "デバイス0 : Lumora2 Virtual Camera 1");
  EXPECT_EQ(names[9], "デバイス9 : Lumora2 Virtual Camera 10");
  // The prefix is 8 units long: four kana, the digit and three characters of " : ". That leaves
  // 251 of the 300 letters. A kana counts as one unit here, though it takes three bytes in UTF-8.
  EXPECT_EQ(names[1], "デバイス1 : " + std::string(259 - 8, 'x'));  // cut to 259 units
  EXPECT_TRUE(messages.shown.empty());

  camera.Release();
  EXPECT_EQ(camera.device_count(), 0);
  EXPECT_FALSE(camera.initialized());
}

TEST_F(CameraSourceTest, ListsFormatsGroupedInOrderOfFirstAppearance) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  ASSERT_EQ(camera.Init(), 0);
  CameraFormatTable table;
  table.group_count = 5;  // stale contents are replaced
  ASSERT_EQ(camera.EnumerateFormats(0, table), 0);
  ASSERT_EQ(table.group_count, 3);
  EXPECT_EQ(FindSubtypeName(table.groups[0].subtype), "YUY2");
  EXPECT_EQ(FindSubtypeName(table.groups[1].subtype), "MJPG");
  EXPECT_EQ(FindSubtypeName(table.groups[2].subtype), "RGB24");
  // These counts come from the standard virtual camera, so a change to its format list has to be
  // made here too.
  EXPECT_EQ(table.groups[0].size_count, 6);
  EXPECT_EQ(table.groups[0].sizes[3].width, 1920);
  EXPECT_EQ(table.groups[0].sizes[3].height, 1080);
  EXPECT_EQ(table.groups[1].size_count, 3);
  EXPECT_EQ(table.groups[1].sizes[0].width, 1280);
}

TEST_F(CameraSourceTest, FormatTableDropsThe101stSizeAndThe17thCode) {
  DSFunctionCam camera(messages, VirtualOnly({LimitsVirtualCamera()}));
  ASSERT_EQ(camera.Init(), 0);
  CameraFormatTable table;
  ASSERT_EQ(camera.EnumerateFormats(0, table), 0);
  EXPECT_EQ(table.group_count, 16);
  EXPECT_EQ(table.groups[0].size_count, 100);
  // Widths grow by 16 from 160, so the hundredth and last size kept is 1744 wide.
  EXPECT_EQ(table.groups[0].sizes[99].width, 160 + 16 * 99);
  EXPECT_EQ(FindSubtypeName(table.groups[0].subtype), "YUY2");
  EXPECT_EQ(FindSubtypeName(table.groups[3].subtype), "UYVY");
  EXPECT_EQ(table.groups[10].subtype, FourCc('N', 'V', '1', '2'));
  EXPECT_EQ(FindSubtypeName(table.groups[10].subtype), "unknown");
  EXPECT_EQ(FindSubtypeName(table.groups[14].subtype), "Y41P");  // its own code is a row
  // NV16 is the code that finds the table full, so it may not appear in any group.
  for (std::int32_t i = 0; i < table.group_count; ++i)
    EXPECT_NE(table.groups[static_cast<std::size_t>(i)].subtype, FourCc('N', 'V', '1', '6'));
}

TEST_F(CameraSourceTest, AnUnknownDeviceNumberIsReported) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(2)));
  ASSERT_EQ(camera.Init(), 0);
  CameraFormatTable table;
  // With two cameras the valid numbers are 0 and 1. The cases are one below, the first past the
  // end, and one beyond the ten that a list can hold. Both calls show a message, hence two a
  // round.
  for (std::int32_t device : {-1, 2, 10}) {
    messages.shown.clear();
    EXPECT_EQ(camera.EnumerateFormats(device, table), -1);
    EXPECT_EQ(camera.Connect(device, 640, 480), -1);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "DirectShowインターフェースエラー\nLumora2を終了します");
    EXPECT_EQ(messages.shown[1].icon, MessageIcon::kError);
  }
}

// The stored choice follows its camera through a changed list while the record names the number
// it was made with; every other number, and a choice whose camera is gone, is served as it stands.
TEST_F(CameraSourceTest, TheStoredChoiceFollowsItsCameraWhenTheListOrderChanges) {
  struct Case {
    CameraChoice choice;
    std::string order;  // camera ids, one letter each, in list order
    std::int32_t number;
    std::int32_t expected;
  };
  // With camera b stored as number 1 and the list now "bac", asking for 1 gives 0, where b has
  // moved. Asking for 2 gives 2, because the record was not made with that number. In "ac" b is
  // gone, so 1 stays 1. An empty id or a stored number of -1 changes nothing either.
  const Case cases[] = {
      {{1, "b"}, "abc", 1, 1}, {{1, "b"}, "bac", 1, 0},  {{1, "b"}, "acb", 1, 2},
      {{1, "b"}, "bac", 2, 2}, {{1, "b"}, "bac", 0, 0},  {{1, "b"}, "ac", 1, 1},
      {{}, "bac", 1, 1},       {{-1, "b"}, "bac", 1, 1}, {{1, ""}, "bac", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order + " " + c.choice.id + " " + std::to_string(c.number));
    DSFunctionCam camera(messages, [&c](CameraEntries& entries) {
      for (char id : c.order) {
        VirtualCameraSpec spec = StandardVirtualCamera(1);
        spec.name = std::string("camera ") + id;
        // The entries differ in name and id but open the same kind of camera, so the id alone
        // decides which one is found.
        entries.push_back(CameraEntry{spec.name,
                                      [spec](int& error) {
                                        error = 0;
                                        return OpenVirtualCamera(spec);
                                      },
                                      std::string(1, id)});
      }
      return 0;
    });
    CameraSettings settings;
    settings.camera_choice = c.choice;
    camera.SetSettings(settings);
    ASSERT_EQ(camera.Init(), 0);
    // ChosenDevice tells the device number in advance, and Connect has to arrive at the same one
    // by itself.
    EXPECT_EQ(camera.ChosenDevice(c.number), c.expected);
    ASSERT_EQ(camera.Connect(c.number, 320, 240), 0);
    EXPECT_EQ(camera.connected_device(), c.expected);
    EXPECT_EQ(camera.DeviceIds()[static_cast<std::size_t>(c.expected)],
              std::string(1, c.order[static_cast<std::size_t>(c.expected)]));
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CameraSourceTest, ConnectsAtAnOfferedSizeAndDeliversChangingFrames) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(2)));
  Start(camera, 320, 240);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(camera.connected());
  EXPECT_EQ(camera.video_width(), 320);
  EXPECT_EQ(camera.video_height(), 240);
  EXPECT_EQ(camera.video_info().bit_count, 24);
  // A row of 320 * 3 = 960 bytes is already a multiple of four, so the size holds no padding.
  EXPECT_EQ(camera.video_info().size_image, 320u * 240u * 3u);

  const std::shared_ptr<const CameraSample> first = camera.CurrentFrame();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(camera.WaitForFrameAfter(first->sequence, kFrameWait));
  const std::shared_ptr<const CameraSample> later = camera.CurrentFrame();
  // More than one frame may have passed since the first, so the test asks for a later number and
  // not for the next.
  EXPECT_GT(later->sequence, first->sequence);
  EXPECT_NE(Bytes(*later), Bytes(*first));
}

TEST_F(CameraSourceTest, ASizeNotOfferedWarnsAndUsesTheCurrentFormat) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  // Connect still succeeds here: a size that is not offered leads to one warning, and the camera
  // keeps its current 640 x 480.
  Start(camera, 333, 222);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "幅:333, 高さ:222 には設定できません！");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(messages.shown[0].caption, "Lumora2");
  EXPECT_EQ(camera.video_width(), 640);
  EXPECT_EQ(camera.video_height(), 480);
  EXPECT_EQ(camera.CurrentFrame()->header.width, 640);
}

TEST_F(CameraSourceTest, TheSubTypeSettingChoosesTheCameraFormat) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  // 320 x 240 exists as YUY2 and RGB24 but not as MJPG.
  camera.SetSettings({camera_subtype::kMjpg, 0, CompressRange::kOff, {}});
  Start(camera, 320, 240);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(camera.video_width(), 640);  // the current format stayed

  messages.shown.clear();
  // The first value chooses what the camera sends, the second what is delivered: 0 gives RGB24 and
  // 1 gives YUY2.
  camera.SetSettings({camera_subtype::kMjpg, 1, CompressRange::kOff, {}});
  Start(camera, 1280, 720);  // decoded from MJPG, delivered as YUY2
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(camera.video_info().compression, kFourCcYuy2);
  EXPECT_EQ(camera.CurrentFrame()->bytes().size(), 1280u * 720u * 2u);
}

TEST_F(CameraSourceTest, SavesA640x480Rgb24FrameAsTheGrabberForm) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1, 2)));
  Start(camera, 640, 480);
  const std::filesystem::path path = TempPath("frame.bmp");
  const std::shared_ptr<const CameraSample> before = camera.CurrentFrame();
  ASSERT_EQ(camera.SaveFrame(path), 0);
  const std::shared_ptr<const CameraSample> after = camera.CurrentFrame();
  const std::vector<std::uint8_t> file = ReadFile(path);
  std::filesystem::remove(path);

  // 640 * 480 * 3 = 921600 bytes of pixels follow a 14-byte file header and a 40-byte info header.
  // Hence the 54 as pixel offset and the info header at byte 14 below.
  ASSERT_EQ(file.size(), 921600u + 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Word(file, 2), 921654u);
  EXPECT_EQ(Word(file, 10), 54u);
  const BitmapInfoHeader::Bytes written_header = camera.video_info().ToBytes();
  EXPECT_TRUE(std::equal(written_header.begin(), written_header.end(), file.begin() + 14));
  const std::vector<std::uint8_t> pixels(file.begin() + 54, file.end());
  EXPECT_TRUE(pixels == Bytes(*before) || pixels == Bytes(*after));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CameraSourceTest, AFileThatCannotBeCreatedIsReportedWithTheSystemsText) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  Start(camera, 160, 120);
  // The parent folder does not exist and SaveFrame does not create it, so opening the file fails
  // with ENOENT.
  EXPECT_EQ(camera.SaveFrame(TempPath("missing") / "frame.bmp"), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Lumora2 Error");
  EXPECT_EQ(messages.shown[0].text, std::strerror(ENOENT));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
}

TEST_F(CameraSourceTest, WritesYuy2FramesWithAndWithoutRangeExpansion) {
  for (const CompressRange compress_range : {CompressRange::kOff, CompressRange::kOn}) {
    SCOPED_TRACE(static_cast<int>(compress_range));
    DSFunctionCam camera(messages, VirtualOnly(Standard(1, 2)));
    camera.SetSettings({camera_subtype::kYuy2, 1, compress_range, {}});
    Start(camera, 160, 120);
    FakeBoard board;
    // A value other than 0 or -1 shows that the result is passed on unchanged. It also leads to no
    // message from the camera.
    board.result = 7;
    const std::shared_ptr<const CameraSample> before = camera.CurrentFrame();
    EXPECT_EQ(camera.WriteFrameToBoard(board, 42), 7);
    const std::shared_ptr<const CameraSample> after = camera.CurrentFrame();

    ASSERT_EQ(board.writes, 1);
    EXPECT_EQ(board.last_image_id, 42);
    EXPECT_TRUE(board.last_rect_was_null);
    const BitmapInfoHeader header = BitmapInfoHeader::FromBytes(board.last_header);
    EXPECT_EQ(header.bit_count, 16);
    EXPECT_EQ(header.compression, kFourCcYuy2);
    EXPECT_EQ(header.width, 160);
    // The samples are const, so the expected bytes are expanded in copies.
    std::vector<std::uint8_t> expected_before = Bytes(*before);
    std::vector<std::uint8_t> expected_after = Bytes(*after);
    if (compress_range == CompressRange::kOn) {
      ExpandCompressedRange(expected_before);
      ExpandCompressedRange(expected_after);
      EXPECT_NE(expected_before, Bytes(*before));  // the pattern holds studio-range values
    }
    EXPECT_TRUE(board.last_bits == expected_before || board.last_bits == expected_after);
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(CameraSourceTest, RangeExpansionLeavesRgb24Alone) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1, 2)));
  // Subtype 0 delivers RGB24, and the range setting must then have no effect although it is on.
  camera.SetSettings({camera_subtype::kYuy2, 0, CompressRange::kOn, {}});
  Start(camera, 160, 120);
  FakeBoard board;
  const std::shared_ptr<const CameraSample> before = camera.CurrentFrame();
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), 0);
  const std::shared_ptr<const CameraSample> after = camera.CurrentFrame();
  EXPECT_TRUE(board.last_bits == Bytes(*before) || board.last_bits == Bytes(*after));
}

TEST_F(CameraSourceTest, NothingIsWrittenOrSavedBeforeConnecting) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  FakeBoard board;
  // Without a connection, writing and saving do nothing and return 0 without a message, while Run
  // returns -1 both before and after Init.
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), 0);
  EXPECT_EQ(camera.SaveFrame(TempPath("never.bmp")), 0);
  EXPECT_EQ(camera.Run(), -1);
  ASSERT_EQ(camera.Init(), 0);
  EXPECT_EQ(camera.Run(), -1);
  EXPECT_EQ(board.writes, 0);
  EXPECT_FALSE(std::filesystem::exists(TempPath("never.bmp")));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CameraSourceTest, AConnectedCameraThatNeverRanHasNoFrame) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 160, 120), 0);
  FakeBoard board;
  // Once connected, having no frame is a failure: the write gives -1 and a warning, and the board
  // is not called.
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "キャプチャに失敗しました");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(board.writes, 0);
}

TEST_F(CameraSourceTest, AnUnpluggedCameraGivesFailureMessagesNotACrash) {
  std::vector<VirtualCameraSpec> specs = Standard(1);
  // Taken before the specs are copied into the camera; the copies share this flag, so setting it
  // later ends the running stream.
  const std::shared_ptr<std::atomic<bool>> unplugged = specs[0].unplugged;
  DSFunctionCam camera(messages, VirtualOnly(specs));
  Start(camera, 160, 120);
  unplugged->store(true);
  // The capture thread notices and ends; the wait returns once the stream has ended.
  const std::uint64_t last = camera.CurrentFrame()->sequence;
  // At 30 frames a second about 150 frames fit into the five seconds, so number last + 1000 is out
  // of reach. The wait therefore ends with the stream, and its result does not matter.
  camera.WaitForFrameAfter(last + 1000, kFrameWait);

  FakeBoard board;
  // The last frame is not reused after the stream has failed. Writing and saving each show the
  // device's error text as a warning.
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), -1);
  EXPECT_EQ(camera.SaveFrame(TempPath("gone.bmp")), -1);
  EXPECT_EQ(board.writes, 0);
  ASSERT_EQ(messages.shown.size(), 2u);
  for (const MessageBox& box : messages.shown) {
    EXPECT_EQ(box.caption, "Lumora2 Error");
    EXPECT_EQ(box.text, std::strerror(ENODEV));
    EXPECT_EQ(box.icon, MessageIcon::kWarning);
  }

  messages.shown.clear();
  camera.Release();
  // The camera is still listed, so Init succeeds and the loss shows up in Connect, this time as an
  // error and not a warning.
  ASSERT_EQ(camera.Init(), 0);
  EXPECT_EQ(camera.Connect(0, 160, 120), -1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::strerror(ENODEV));
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
}

TEST_F(CameraSourceTest, TheVideoWindowIsFittedAboveTheTextStrip) {
  DSFunctionCam camera(messages, VirtualOnly(Standard(1)));
  FakeSurface surface;
  EXPECT_EQ(camera.AttachVideoWindow(surface), -1);  // nothing connected yet
  Start(camera, 320, 240);
  ASSERT_EQ(camera.AttachVideoWindow(surface), 0);
  // A strip of 18 is kept free at the bottom, which leaves 1000 x 500. The 320 x 240 video fits at
  // its own size and is centred: left (1000 - 320) / 2 = 340, top (500 - 240) / 2 = 130.
  EXPECT_EQ(surface.shown, (VideoRect{340, 130, 660, 370}));
  EXPECT_EQ(camera.fit_mode(), FitMode::kNativeCentred);

  camera.ResizeVideo(320, 118);
  // Height 118 less the strip leaves 100, less than the video's 240. At 4:3 the width becomes 133,
  // and (320 - 133) / 2 puts the left edge at 93.
  EXPECT_EQ(surface.moved, (VideoRect{93, 0, 226, 100}));
  EXPECT_EQ(camera.fit_mode(), FitMode::kHeightLimited);
  camera.set_stretch(Stretch::kFillArea);
  camera.ResizeVideo(500, 418);
  // The video would fit at its own size here, but filling the area takes the full 500 x 400 and
  // gives up the proportions.
  EXPECT_EQ(surface.moved, (VideoRect{0, 0, 500, 400}));

  surface.accept = false;
  EXPECT_EQ(camera.AttachVideoWindow(surface), -1);
}

}  // namespace
}  // namespace lumora
