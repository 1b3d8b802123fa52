/*
 * Checks the path of a camera frame from its source to converted pixels. Synthetic YUYV pictures
 * go through CameraFrameConverter to pin down row order, padding and refusals, and virtual cameras
 * then feed the same converter through NextFrame's callback. A converter is created for one input
 * format and one output subtype, and its output buffer must be kScalerPadding bytes longer than
 * output_size(). The remaining tests cover the setting that lists virtual cameras, the errno
 * values devices return, and the folder scan for V4L2 devices.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/subtype_name_table.h"
#include "sources/camera/test_pattern.h"
#include "sources/camera/v4l2_camera.h"
#include "sources/camera/virtual_camera.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

constexpr std::uint32_t kYuyv = FourCc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMjpg = FourCc('M', 'J', 'P', 'G');

// A YUYV picture whose top half is white and bottom half black.
std::vector<std::uint8_t> HalfWhiteYuyv(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 2);
  for (int row = 0; row < height; ++row) {
    // 235 and 16 are white and black in video-range luma, so a conversion to RGB has to stretch
    // them to about 255 and 0.
    const std::uint8_t luma = row < height / 2 ? 235 : 16;
    for (int col = 0; col < width * 2; col += 2) {
      bytes[static_cast<std::size_t>(row * width * 2 + col)] = luma;
      // 128 is neutral chroma, which leaves the picture grey and makes luma the one thing that
      // varies.
      bytes[static_cast<std::size_t>(row * width * 2 + col + 1)] = 128;
    }
  }
  return bytes;
}

TEST(CameraFrameConverter, MakesBottomUpRgb24WithPaddedRows) {
  // Width 6 is chosen because 6 * 3 = 18 is not a multiple of four, so the RGB24 rows need
  // padding.
  const CameraFormat input{6, 4, SubtypeFromPixelFormat(kYuyv), kYuyv};
  std::unique_ptr<CameraFrameConverter> converter;
  ASSERT_EQ(CameraFrameConverter::Create(input, GrabberVideoSubtype(0), converter), 0);
  const BitmapInfoHeader& header = converter->output_header();
  EXPECT_EQ(header.bit_count, 24);
  EXPECT_EQ(header.compression, kCompressionRgb);
  EXPECT_EQ(header.height, 4);
  EXPECT_EQ(header.size_image, 20u * 4u);  // 18 bytes a row, padded to 20

  const std::vector<std::uint8_t> raw = HalfWhiteYuyv(6, 4);
  std::vector<std::uint8_t> out(converter->output_size() + kScalerPadding, 0x55);
  ASSERT_TRUE(converter->Convert(RawFrameView{input, raw, 12}, out));
  // The first stored row is the bottom (black) one, the last the top (white) one.
  EXPECT_LT(out[0], 10);
  // Byte 60 starts the fourth stored row, counting 20 padded bytes a row. With an unpadded step of
  // 18 the check would land inside the row.
  EXPECT_GT(out[3 * 20], 245);
}

TEST(CameraFrameConverter, MakesBottomUpYuy2AndRefusesShortFrames) {
  const CameraFormat input{8, 2, SubtypeFromPixelFormat(kYuyv), kYuyv};
  std::unique_ptr<CameraFrameConverter> converter;
  ASSERT_EQ(CameraFrameConverter::Create(input, GrabberVideoSubtype(1), converter), 0);
  EXPECT_EQ(converter->output_header().compression, kFourCcYuy2);
  EXPECT_EQ(converter->output_header().bit_count, 16);
  const std::vector<std::uint8_t> raw = HalfWhiteYuyv(8, 2);
  std::vector<std::uint8_t> out(converter->output_size() + kScalerPadding);
  ASSERT_TRUE(converter->Convert(RawFrameView{input, raw, 16}, out));
  // The device's rows in reverse order.
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 16, out.begin() + 16));
  // YUY2 output takes over the YUYV bytes unchanged and reverses just the rows, so black keeps its
  // luma of 16 where RGB24 gives almost 0.
  EXPECT_TRUE(std::equal(raw.begin() + 16, raw.end(), out.begin()));
  EXPECT_EQ(out[0], 16);
  // The output span here is 32 bytes, enough for the picture but without the scaler padding, and
  // that alone makes Convert refuse.
  EXPECT_FALSE(converter->Convert(RawFrameView{input, raw, 16}, {out.data(), raw.size()}));

  // 31 bytes where two rows of 16 are needed: a frame one byte short is refused, not converted in
  // part.
  const std::vector<std::uint8_t> short_frame(raw.begin(), raw.end() - 1);
  EXPECT_FALSE(converter->Convert(RawFrameView{input, short_frame, 16}, out));
  const std::vector<std::uint8_t> not_jpeg(100, 7);
  const CameraFormat jpeg{8, 2, SubtypeFromPixelFormat(kMjpg), kMjpg};
  // Creating a JPEG converter works, as the format itself is readable; the bad bytes are found
  // when a frame is converted.
  ASSERT_EQ(CameraFrameConverter::Create(jpeg, GrabberVideoSubtype(1), converter), 0);
  EXPECT_FALSE(converter->Convert(RawFrameView{jpeg, not_jpeg, 0}, out));
}

TEST(CameraFrameConverter, RefusesFormatsItCannotRead) {
  std::unique_ptr<CameraFrameConverter> converter;
  const CameraFormat y41p{320, 240, FourCc('Y', '4', '1', 'P'), FourCc('Y', '4', '1', 'P')};
  EXPECT_EQ(CameraFrameConverter::Create(y41p, GrabberVideoSubtype(0), converter), -1);
  const CameraFormat empty{0, 240, camera_subtype::kYuy2, kYuyv};
  EXPECT_EQ(CameraFrameConverter::Create(empty, GrabberVideoSubtype(0), converter), -1);
}

TEST(TestPattern, ChangesFromFrameToFrame) {
  std::vector<std::uint8_t> first(64 * 48 * 3);
  std::vector<std::uint8_t> second(first.size());
  std::vector<std::uint8_t> again(first.size());
  // The pattern depends on the frame number and not on earlier calls: frame 1 drawn again after
  // frame 2 gives the same bytes. Other tests rely on this to tell frames apart.
  DrawTestPattern(64, 48, 1, first);
  DrawTestPattern(64, 48, 2, second);
  DrawTestPattern(64, 48, 1, again);
  EXPECT_NE(first, second);
  EXPECT_EQ(first, again);
}

TEST(VirtualCamera, SettingChoosesTheCameras) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
  };
  // Entries that are neither a positive count nor a known word add no camera. A count of 2 gives
  // cameras numbered from 1, and "limits" adds its camera after them.
  const Case cases[] = {
      {"", {}},
      {"0", {}},
      {"x, -3", {}},
      {"1", {"Lumora2 Virtual Camera 1"}},
      {"2, limits",
       {"Lumora2 Virtual Camera 1", "Lumora2 Virtual Camera 2", "Lumora2 Virtual Camera (limits)"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const VirtualCameraSpec& spec : VirtualCamerasFromSetting(c.value))
      names.push_back(spec.name);
    EXPECT_EQ(names, c.names) << c.value;
  }
}

TEST(VirtualCamera, StreamsEveryFormatItCanConvert) {
  const VirtualCameraSpec spec = StandardVirtualCamera(1);
  // The formats are picked by position, so a change to the order of the standard camera's list
  // changes what is covered here.
  for (const CameraFormat& format : {spec.formats[4], spec.formats[7], spec.formats[10]}) {
    std::unique_ptr<CameraDevice> device = OpenVirtualCamera(spec);
    ASSERT_EQ(device->SetFormat(format), 0);
    std::unique_ptr<CameraFrameConverter> converter;
    ASSERT_EQ(CameraFrameConverter::Create(format, GrabberVideoSubtype(0), converter), 0);
    ASSERT_EQ(device->StartStreaming(), 0);
    std::vector<std::uint8_t> out(converter->output_size() + kScalerPadding);
    bool converted = false;
    int result = ETIMEDOUT;
    // A timeout means that no frame came within 100 ms, so the test asks again. Another result
    // ends the loop, and 0 says the callback has had its frame.
    while (result == ETIMEDOUT) {
      result = device->NextFrame(std::chrono::milliseconds(100), [&](const RawFrameView& frame) {
        converted = converter->Convert(frame, out);
      });
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(converted) << std::hex << format.pixel_format;
    device->StopStreaming();
  }
}

TEST(VirtualCamera, RefusesFormatsItDoesNotOfferAndFailsWhenUnplugged) {
  VirtualCameraSpec spec = StandardVirtualCamera(1);
  std::unique_ptr<CameraDevice> device = OpenVirtualCamera(spec);
  EXPECT_EQ(device->SetFormat(CameraFormat{333, 222, camera_subtype::kYuy2, kYuyv}), EINVAL);
  ASSERT_EQ(device->StartStreaming(), 0);
  // The flag is held through a shared pointer, so setting it on this spec also reaches the device
  // that was opened from it earlier.
  spec.unplugged->store(true);
  EXPECT_EQ(device->NextFrame(std::chrono::milliseconds(10), [](const RawFrameView&) {}), ENODEV);
  std::vector<CameraFormat> formats;
  EXPECT_EQ(device->ListFormats(formats), ENODEV);
}

TEST(V4l2Camera, LeavesOutWhatIsNotACaptureDevice) {
  const testing::TempDir temp("lumora2-v4l2");
  const std::filesystem::path& folder = temp.path();
  // The name fits a video device but the file is a plain one, while videoX has no number. Neither
  // may become an entry, and a missing folder must leave the list as it is.
  std::ofstream(folder / "video0") << "not a device";
  std::ofstream(folder / "videoX") << "not a name";
  CameraEntries entries;
  AppendV4l2Cameras(entries, folder);
  EXPECT_TRUE(entries.empty());
  AppendV4l2Cameras(entries, folder / "missing");
  EXPECT_TRUE(entries.empty());

  // Starts at 0 so that ENOENT can have come from the call alone.
  int error = 0;
  EXPECT_EQ(OpenV4l2Camera(folder / "missing", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace lumora
