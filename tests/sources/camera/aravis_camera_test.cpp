// GenICam cameras on the Aravis in-process fake camera ("Fake_1"): listing, formats, the
// conversion of each pixel format, the newest-frame rule and a camera that goes away.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "sources/camera/aravis_camera.h"
#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/ds_function_cam.h"
#include "sources/camera/virtual_camera.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
namespace gf = genicam_format;

constexpr auto kFrameWait = 5s;  // a generous bound on the wait for a frame, never a measure

// Limits the listing to the in-process fake interface, so a real camera on the test machine cannot
// change the results.
CameraEnumerator FakeOnly() {
  return [](CameraEntries& entries) {
    AppendAravisCameras(entries, AravisInterfaces::kFake);
    return 0;
  };
}

// The fake camera's entries, remembering the device each open made (for SimulateControlLost).
CameraEnumerator FakeKeepingDevice(CameraDevice*& opened) {
  // Holds a reference to the caller's pointer, so that variable must outlive the enumerator and
  // the entries it fills.
  return [&opened](CameraEntries& entries) {
    AppendAravisCameras(entries, AravisInterfaces::kFake);
    for (CameraEntry& entry : entries) {
      // The init-capture copies the original open function before the assignment replaces it; the
      // wrapper then calls that copy.
      entry.open = [open = entry.open, &opened](int& error) {
        std::unique_ptr<CameraDevice> device = open(error);
        // A plain pointer without ownership. It is valid while the camera object keeps the device,
        // and null if the open failed.
        opened = device.get();
        return device;
      };
    }
    return 0;
  };
}

// Stands in for the board: counts the writes and keeps the last bitmap, and reports success each
// time.
class FakeBoard final : public BoardImageWriter {
 public:
  std::int32_t WriteBMPImg(std::int32_t, std::optional<BoardImageRect>,
                           const BitmapInfoHeader& header,
                           std::span<const std::uint8_t> /*colours*/,
                           std::span<const std::uint8_t> bits) override {
    ++writes;
    last_header = header;
    // Copied, because the span refers to the caller's buffer and need not be valid after the call.
    last_bits.assign(bits.begin(), bits.end());
    return 0;
  }
  int writes = 0;
  BitmapInfoHeader last_header;
  std::vector<std::uint8_t> last_bits;
};

std::unique_ptr<CameraDevice> OpenFake() {
  // Starts at -1 so that the check below proves the open call really stored 0.
  int error = -1;
  std::unique_ptr<CameraDevice> device = OpenAravisCamera("Fake_1", AravisInterfaces::kFake, error);
  EXPECT_EQ(error, 0);
  return device;
}

// One frame of the fake camera in `code` at width x height, as the device hands it.
struct RawFrame {
  CameraFormat format;
  std::vector<std::uint8_t> bytes;
  // Row length as the device reports it. Pixels are located with this value and not with width
  // times pixel size.
  std::int32_t bytes_per_line = 0;
};

// Opens a device of its own for one frame and returns false if a step fails or no frame comes in
// time. `raw.bytes` must be empty on entry, since the loop ends as soon as it has data.
bool CaptureRaw(std::uint32_t code, std::int32_t width, std::int32_t height, RawFrame& raw) {
  std::unique_ptr<CameraDevice> device = OpenFake();
  if (!device)
    return false;
  raw.format = {width, height, code, PixelFormatFromGenicam(code)};
  if (device->SetFormat(raw.format) != 0 || device->StartStreaming() != 0)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + kFrameWait;
  while (raw.bytes.empty() && std::chrono::steady_clock::now() < deadline) {
    // The result is not looked at: a timeout simply leads to the next try until the deadline.
    device->NextFrame(100ms, [&](const RawFrameView& frame) {
      // Copied inside the callback, so the frame outlives the stream and the device, which is
      // closed when this function returns.
      raw.bytes.assign(frame.bytes.begin(), frame.bytes.end());
      raw.bytes_per_line = frame.bytes_per_line;
    });
  }
  device->StopStreaming();
  return !raw.bytes.empty();
}

// The grabber's bitmap (bottom-up, rows padded to 4 bytes) of a raw frame.
std::vector<std::uint8_t> Convert(const RawFrame& raw, int video_sub_type) {
  std::unique_ptr<CameraFrameConverter> converter;
  // A failed creation is recorded but does not end the test; the empty result returned below then
  // fails the caller's comparison too.
  EXPECT_EQ(
      CameraFrameConverter::Create(raw.format, GrabberVideoSubtype(video_sub_type), converter), 0);
  if (!converter)
    return {};
  // The scaler may write past the end of the image, so the buffer has spare room, which is cut off
  // again before the result is compared.
  std::vector<std::uint8_t> out(converter->output_size() + kScalerPadding);
  const RawFrameView view{raw.format, raw.bytes, raw.bytes_per_line, 0};
  EXPECT_TRUE(converter->Convert(view, out));
  out.resize(converter->output_size());
  return out;
}

// The reference made by libswscale alone: the raw frame read as `av_format`, written top-down
// in BGR24 or YUYV, then turned bottom-up with padded rows by hand.
std::vector<std::uint8_t> SwscaleReference(const RawFrame& raw, AVPixelFormat av_format,
                                           int video_sub_type) {
  const int width = raw.format.width;
  const int height = raw.format.height;
  // Subtype 0 is the RGB24 board, stored as B, G, R in 3 bytes; the other one is YUY2 with 2 bytes
  // a pixel.
  const AVPixelFormat target = video_sub_type == 0 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUYV422;
  const int bytes_per_pixel = video_sub_type == 0 ? 3 : 2;
  // Input and output have the same size, so the call changes the pixel format and scales nothing.
  SwsContext* context = sws_getContext(width, height, av_format, width, height, target,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (context == nullptr)
    return {};
  std::vector<std::uint8_t> source(raw.bytes);
  // Spare bytes behind source and target, because libswscale's vector code may read or write
  // beyond the last pixel.
  source.resize(source.size() + 64);
  std::vector<std::uint8_t> top_down(static_cast<std::size_t>(width * bytes_per_pixel * height) +
                                     64);
  const std::uint8_t* src[4] = {source.data(), nullptr, nullptr, nullptr};
  const int src_stride[4] = {raw.bytes_per_line, 0, 0, 0};
  std::uint8_t* dst[4] = {top_down.data(), nullptr, nullptr, nullptr};
  const int dst_stride[4] = {width * bytes_per_pixel, 0, 0, 0};
  sws_scale(context, src, src_stride, 0, height, dst, dst_stride);
  sws_freeContext(context);
  // Rounds the row length up to a multiple of 4: 5 pixels of BGR24 are 15 bytes and take 16, while
  // 64 pixels are 192 and stay 192.
  const int stride = (width * bytes_per_pixel + 3) & ~3;
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    // Row y goes to height - 1 - y, so of 48 rows row 0 lands in row 47. Only pixel bytes are
    // copied, and the padding keeps its zeros.
    std::memcpy(bitmap.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * stride,
                top_down.data() + static_cast<std::ptrdiff_t>(y) * width * bytes_per_pixel,
                static_cast<std::size_t>(width * bytes_per_pixel));
  }
  return bitmap;
}

// The RGB24 bitmap made by hand: `pixel` gives B, G, R of (x, y), rows bottom-up.
template <typename Pixel>
std::vector<std::uint8_t> HandReference(int width, int height, Pixel pixel) {
  // Same rounding as in SwscaleReference, so both references have the layout of the converter's
  // output.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> bgr = pixel(x, y);
      // For 8 x 4 pixels the row length is 24, so pixel (1, 0) starts at (4 - 1 - 0) * 24 + 3 =
      // 75, in the last stored row.
      std::memcpy(&bitmap[static_cast<std::size_t>((height - 1 - y) * stride + x * 3)], bgr.data(),
                  3);
    }
  }
  return bitmap;
}

// Returns the largest byte difference, so callers can allow for rounding. Different sizes give
// 256, more than two bytes can differ, and so fail any such bound.
int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size())
    return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
  return largest;
}

// The ramp of the fake camera's Mono8 frames: each pixel one more than its left neighbour.
bool IsRamp(const std::vector<std::uint8_t>& gray, int width, int height, int stride) {
  // Compares neighbours within a row only, starting at x = 1. The first value of a row is free,
  // and the order of the rows does not matter.
  for (int y = 0; y < height; ++y) {
    for (int x = 1; x < width; ++x) {
      const int left = gray[static_cast<std::size_t>(y * stride + x - 1)];
      const int here = gray[static_cast<std::size_t>(y * stride + x)];
      // The ramp runs modulo 255: 253 is followed by 254, and 254 by 0.
      if (here != (left + 1) % 255)
        return false;
    }
  }
  return true;
}

TEST(AravisCamera, ListsTheFakeCameraByVendorModelAndSerial) {
  CameraEntries entries;
  AppendAravisCameras(entries, AravisInterfaces::kFake);
  // Fatal, because the entry is read next.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].card_name, "Aravis Fake (1)");
  EXPECT_EQ(entries[0].id, "genicam:Fake_1");

  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, FakeOnly());
  ASSERT_EQ(camera.Init(), 0);
  // The same single camera seen through the grabber, which puts its index in front of the card
  // name.
  EXPECT_EQ(camera.EnumerateDevices(), std::vector<std::string>{"デバイス0 : Aravis Fake (1)"});
  EXPECT_EQ(camera.DeviceIds(), std::vector<std::string>{"genicam:Fake_1"});
  EXPECT_TRUE(messages.shown.empty());
}

TEST(AravisCamera, TheSystemListHasGenicamCamerasBetweenV4l2AndVirtualOnes) {
  ::setenv(kGenicamFakeVariable, "1", 1);
  ::setenv(kVirtualCamerasVariable, "1", 1);
  CameraEntries entries;
  // Both variables must be set before this call. They are removed right after it, so later tests
  // in the process do not see them.
  ListSystemCameras(entries);
  ::unsetenv(kGenicamFakeVariable);
  ::unsetenv(kVirtualCamerasVariable);
  std::vector<char> kinds;  // 'v' V4L2, 'g' GenICam, 'x' virtual
  for (const CameraEntry& entry : entries)
    kinds.push_back(entry.id.rfind("v4l2:", 0) == 0      ? 'v'
                    : entry.id.rfind("genicam:", 0) == 0 ? 'g'
                                                         : 'x');
  // Orders the kinds by their place in "vgx". The check also holds on a machine without V4L2
  // cameras, as a missing kind does not break the order.
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(), [](char a, char b) {
    return std::string_view("vgx").find(a) < std::string_view("vgx").find(b);
  }));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 'g'), kinds.end());
  // Shows that a virtual camera was listed at all, besides being the last one.
  EXPECT_EQ(kinds.back(), 'x');
}

TEST(AravisCamera, FormatsAreTheCamerasPixelFormatsAtTheSizesOfItsRange) {
  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, FakeOnly());
  ASSERT_EQ(camera.Init(), 0);
  camera.EnumerateDevices();
  CameraFormatTable table;
  ASSERT_EQ(camera.EnumerateFormats(0, table), 0);
  // The order counts: the loop compares group by group, and the name checks at the end rely on
  // index 4 being Mono8 and index 3 BayerRG8.
  const std::vector<std::uint32_t> expected = {gf::kBayerBG8, gf::kBayerGB8, gf::kBayerGR8,
                                               gf::kBayerRG8, gf::kMono8,    gf::kRgb8,
                                               gf::kMono16};
  ASSERT_EQ(table.group_count, static_cast<std::int32_t>(expected.size()));
  for (std::size_t g = 0; g < expected.size(); ++g) {
    const CameraFormatGroup& group = table.groups[g];
    EXPECT_EQ(group.subtype, expected[g]);
    // Fatal, since the last size is read at size_count - 1; at least one size must also lie
    // between the two ends.
    ASSERT_GE(group.size_count, 3);
    // The fake camera takes 1..2048 in steps of 1: its largest size first, its smallest last.
    EXPECT_EQ(group.sizes[0].width, 2048);
    EXPECT_EQ(group.sizes[0].height, 2048);
    EXPECT_EQ(group.sizes[static_cast<std::size_t>(group.size_count - 1)].width, 1);
    EXPECT_EQ(group.sizes[static_cast<std::size_t>(group.size_count - 1)].height, 1);
  }
  EXPECT_EQ(CameraFormatName(table.groups[4].subtype), "Mono8");
  EXPECT_EQ(CameraFormatName(table.groups[3].subtype), "BayerRG8");
  EXPECT_TRUE(messages.shown.empty());
}

TEST(AravisCamera, SizesInARangeFollowItsSteps) {
  // Minimum, maximum and step, first for the width, then for the height. Both maxima lie on the
  // steps: 16 + 120 * 16 = 1936 and 8 + 302 * 4 = 1216.
  const CameraSizeRange range{16, 1936, 16, 8, 1216, 4};
  const std::vector<CameraSize> sizes = SizesInRange(range);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), (CameraSize{1936, 1216}));
  EXPECT_EQ(sizes.back(), (CameraSize{16, 8}));
  for (const CameraSize& size : sizes)
    EXPECT_TRUE(range.Contains(size.width, size.height)) << size.width << "x" << size.height;
  // A common size on the steps must be offered between the ends: 1920 = 16 + 119 * 16 and 1080 = 8
  // + 268 * 4.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), CameraSize{1920, 1080}), sizes.end());
  // 1001 is off the 16-pixel step from 16.
  EXPECT_FALSE(range.Contains(1001, 480));
  // The largest size on the steps when the maxima lie between them.
  EXPECT_EQ(SizesInRange({4, 1023, 8, 2, 99, 4}).front(), (CameraSize{1020, 98}));
}

// Pairs a GenICam code with the libav format that describes the same bytes.
struct FakeFormatCase {
  std::uint32_t code;
  AVPixelFormat av_format;
};

class AravisFakeFormats : public ::testing::TestWithParam<FakeFormatCase> {};

// The fake camera's own frames in each of its formats, converted for RGB24 and YUY2 boards,
// against libswscale alone; Mono8, Mono16 and RGB8 to RGB24 also against a reference by hand.
TEST_P(AravisFakeFormats, ConvertLikeTheReference) {
  const FakeFormatCase& format = GetParam();
  RawFrame raw;
  // Fatal, because the lambdas below index into the captured bytes.
  ASSERT_TRUE(CaptureRaw(format.code, 64, 48, raw)) << CameraFormatLabel(format.code);
  for (int video_sub_type : {0, 1}) {
    // Byte for byte equal, padding and row order included; the references made by hand get a
    // tolerance instead.
    EXPECT_EQ(Convert(raw, video_sub_type), SwscaleReference(raw, format.av_format, video_sub_type))
        << CameraFormatLabel(format.code) << " to " << video_sub_type;
  }
  const auto at = [&](int x, int y, int bytes) {
    return &raw.bytes[static_cast<std::size_t>(y * raw.bytes_per_line + x * bytes)];
  };
  // Stays empty for the Bayer formats, where a pixel depends on its neighbours and has no simple
  // formula; the last check is then skipped.
  std::vector<std::uint8_t> by_hand;
  if (format.code == gf::kMono8) {
    by_hand = HandReference(64, 48, [&](int x, int y) {
      const std::uint8_t v = *at(x, y, 1);
      return std::array<std::uint8_t, 3>{v, v, v};
    });
    // Looks at the raw frame itself, so the conversion is known to have run on the expected
    // pattern and not on a blank image.
    EXPECT_TRUE(IsRamp(raw.bytes, 64, 48, raw.bytes_per_line));
  } else if (format.code == gf::kMono16) {
    by_hand = HandReference(64, 48, [&](int x, int y) {
      const std::uint8_t* p = at(x, y, 2);
      // Joins the little-endian word and keeps its upper byte: the bytes 0x34, 0x12 form 0x1234
      // and give 0x12.
      const auto v = static_cast<std::uint8_t>((p[0] | (p[1] << 8)) >> 8);
      return std::array<std::uint8_t, 3>{v, v, v};
    });
  } else if (format.code == gf::kRgb8) {
    by_hand = HandReference(64, 48, [&](int x, int y) {
      const std::uint8_t* p = at(x, y, 3);
      // Swaps the ends, as the camera sends R, G, B and the bitmap holds B, G, R.
      return std::array<std::uint8_t, 3>{p[2], p[1], p[0]};
    });
  }
  if (!by_hand.empty()) {
    // One step of difference is allowed, because the scaler may round where the hand calculation
    // cuts off.
    EXPECT_LE(LargestDifference(Convert(raw, 0), by_hand), 1) << CameraFormatLabel(format.code);
  }
}

// GenICam names the first two pixels of a Bayer row, libav all four of the 2 x 2 cell: GR is GRBG
// and RG is RGGB. A wrong pairing would swap colours in the reference.
INSTANTIATE_TEST_SUITE_P(EachFormat, AravisFakeFormats,
                         ::testing::Values(FakeFormatCase{gf::kMono8, AV_PIX_FMT_GRAY8},
                                           FakeFormatCase{gf::kMono16, AV_PIX_FMT_GRAY16LE},
                                           FakeFormatCase{gf::kBayerGR8, AV_PIX_FMT_BAYER_GRBG8},
                                           FakeFormatCase{gf::kBayerRG8, AV_PIX_FMT_BAYER_RGGB8},
                                           FakeFormatCase{gf::kBayerGB8, AV_PIX_FMT_BAYER_GBRG8},
                                           FakeFormatCase{gf::kBayerBG8, AV_PIX_FMT_BAYER_BGGR8},
                                           FakeFormatCase{gf::kRgb8, AV_PIX_FMT_RGB24}));

// Formats the fake camera does not send, as small frames made by hand: 8 x 4 pixels.
TEST(GenicamFormats, HandMadeFramesConvertLikeTheReference) {
  constexpr int kWidth = 8;
  constexpr int kHeight = 4;
  // Makes a frame without row padding and calls `fill` with the address of each pixel's first byte
  // and its position.
  const auto frame = [](std::uint32_t code, int bytes_per_pixel, auto fill) {
    RawFrame raw;
    raw.format = {kWidth, kHeight, code, PixelFormatFromGenicam(code)};
    raw.bytes_per_line = kWidth * bytes_per_pixel;
    raw.bytes.resize(static_cast<std::size_t>(raw.bytes_per_line * kHeight));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        fill(&raw.bytes[static_cast<std::size_t>(y * raw.bytes_per_line + x * bytes_per_pixel)], x,
             y);
    return raw;
  };
  // Mono10 and Mono12: 16-bit little-endian words, taken to 8 bits.
  for (const auto& [code, bits] : {std::pair{gf::kMono10, 10}, std::pair{gf::kMono12, 12}}) {
    const RawFrame raw = frame(code, 2, [bits = bits](std::uint8_t* p, int x, int y) {
      // An 8-bit pattern scaled up to the word's range. For 10 bits, (3, 1) gives 212 * 4 = 848,
      // stored as 80 and 3; (7, 0) gives 259 * 4 = 1036, which wraps to 12.
      const int value = ((x * 37 + y * 101) * (1 << (bits - 8))) % (1 << bits);
      p[0] = static_cast<std::uint8_t>(value & 0xFF);
      p[1] = static_cast<std::uint8_t>(value >> 8);
    });
    const auto by_hand = HandReference(kWidth, kHeight, [&](int x, int y) {
      const std::uint8_t* p = &raw.bytes[static_cast<std::size_t>(y * raw.bytes_per_line + x * 2)];
      // Drops the extra low bits, which undoes the scaling above: 848 >> 2 is 212 again.
      const auto v = static_cast<std::uint8_t>((p[0] | (p[1] << 8)) >> (bits - 8));
      return std::array<std::uint8_t, 3>{v, v, v};
    });
    EXPECT_LE(LargestDifference(Convert(raw, 0), by_hand), 1) << CameraFormatLabel(code);
  }
  // BGR8: bytes B, G, R, as the board's RGB24 holds them.
  const RawFrame bgr = frame(gf::kBgr8, 3, [](std::uint8_t* p, int x, int y) {
    p[0] = static_cast<std::uint8_t>(x * 30);
    p[1] = static_cast<std::uint8_t>(y * 60);
    p[2] = static_cast<std::uint8_t>(200 - x * 10);
  });
  EXPECT_EQ(Convert(bgr, 0), HandReference(kWidth, kHeight, [](int x, int y) {
              return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 30),
                                                 static_cast<std::uint8_t>(y * 60),
                                                 static_cast<std::uint8_t>(200 - x * 10)};
            }));
  // The two packed YUV 4:2:2 layouts; YUV422_8 to a YUY2 board is the frame itself, bottom-up.
  const auto yuv_fill = [](int y_at, int u_at, int v_at) {
    // Captures the offsets by copy, because this lambda is used after the outer call has returned.
    return [=](std::uint8_t* p, int x, int y) {
      // Two pixels share one U and one V in a group of 4 bytes. The even pixel fills the whole
      // group, its neighbour's Y included, so odd ones have nothing to do.
      if (x % 2 != 0)
        return;
      p[y_at] = static_cast<std::uint8_t>(16 + x * 20 + y * 5);
      p[y_at + 2] = static_cast<std::uint8_t>(30 + x * 20 + y * 5);
      p[u_at] = static_cast<std::uint8_t>(90 + y * 10);
      p[v_at] = static_cast<std::uint8_t>(160 - x * 5);
    };
  };
  // The offsets are those of Y, U and V in the group: U Y V Y here, Y U Y V in the next frame.
  const RawFrame uyvy = frame(gf::kYuv422Packed, 2, yuv_fill(1, 0, 2));
  const RawFrame yuyv = frame(gf::kYuv422YuyvPacked, 2, yuv_fill(0, 1, 3));
  for (int video_sub_type : {0, 1}) {
    EXPECT_EQ(Convert(uyvy, video_sub_type),
              SwscaleReference(uyvy, AV_PIX_FMT_UYVY422, video_sub_type));
    EXPECT_EQ(Convert(yuyv, video_sub_type),
              SwscaleReference(yuyv, AV_PIX_FMT_YUYV422, video_sub_type));
  }
  std::vector<std::uint8_t> yuyv_bottom_up;
  // Appends the 16-byte rows from last to first. No colour is calculated, so the result must match
  // exactly.
  for (int y = kHeight - 1; y >= 0; --y)
    yuyv_bottom_up.insert(yuyv_bottom_up.end(), yuyv.bytes.begin() + y * kWidth * 2,
                          yuyv.bytes.begin() + (y + 1) * kWidth * 2);
  EXPECT_EQ(Convert(yuyv, 1), yuyv_bottom_up);
}

TEST(GenicamFormats, NamesAndLayouts) {
  EXPECT_EQ(PixelFormatFromGenicam(gf::kMono8), FourCc('G', 'R', 'E', 'Y'));
  EXPECT_EQ(PixelFormatFromGenicam(gf::kBayerRG8), FourCc('R', 'G', 'G', 'B'));
  // Zero is the answer for a format the converter cannot take; the label below is still known, so
  // messages can name it.
  EXPECT_EQ(PixelFormatFromGenicam(0x010C0006), 0u);  // Mono12Packed: not taken
  EXPECT_EQ(CameraFormatLabel(0x010C0006), "Mono12Packed");
  // A code without a known name is shown as eight hex digits.
  EXPECT_EQ(CameraFormatLabel(0x0123ABCD), "0x0123ABCD");
  EXPECT_EQ(CameraFormatName(0x32595559), "YUY2");  // the name table comes first
}

TEST(AravisCamera, ConnectsInTheChosenFormatAndWritesTheFakesPatternToTheBoard) {
  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, FakeOnly());
  CameraSettings settings;
  // The wanted pixel format has to be set before Connect, which picks the size and the format
  // together.
  settings.sub_type = gf::kMono8;
  camera.SetSettings(settings);
  ASSERT_EQ(camera.Init(), 0);
  camera.EnumerateDevices();
  // 500 x 300 is not one of the listed sizes, but inside the camera's range.
  ASSERT_EQ(camera.Connect(0, 500, 300), 0);
  ASSERT_EQ(camera.Run(), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(camera.video_width(), 500);
  EXPECT_EQ(camera.video_height(), 300);

  FakeBoard board;
  ASSERT_EQ(camera.WriteFrameToBoard(board, 7), 0);
  EXPECT_EQ(board.last_header.width, 500);
  EXPECT_EQ(board.last_header.height, 300);
  EXPECT_EQ(board.last_header.bit_count, 24);
  // 500 pixels are 1500 bytes, already a multiple of 4, so the rows have no padding and the loop
  // below can step through the whole buffer by 3.
  ASSERT_EQ(board.last_bits.size(), 1500u * 300u);
  // Grey pixels on the fake camera's diagonal ramp.
  std::vector<std::uint8_t> green;
  // Starts at the middle byte of the first pixel, so i - 1 and i + 1 are its other two channels
  // and stay inside the buffer.
  for (std::size_t i = 1; i < board.last_bits.size(); i += 3) {
    ASSERT_EQ(board.last_bits[i - 1], board.last_bits[i]);
    ASSERT_EQ(board.last_bits[i + 1], board.last_bits[i]);
    green.push_back(board.last_bits[i]);
  }
  // The bitmap is bottom-up, which does no harm because the ramp is compared within rows. One byte
  // per pixel was collected, so the row length is 500.
  EXPECT_TRUE(IsRamp(green, 500, 300, 500));
}

TEST(AravisCamera, ASizeOutsideTheRangeWarnsAndKeepsTheCurrentOne) {
  testing::RecordingMessagePort messages;
  DSFunctionCam camera(messages, FakeOnly());
  CameraSettings settings;
  settings.sub_type = gf::kMono8;
  camera.SetSettings(settings);
  ASSERT_EQ(camera.Init(), 0);
  // The fake camera's width ends at 2048. Connect still succeeds and only warns, leaving the
  // camera at the size it has.
  ASSERT_EQ(camera.Connect(0, 4096, 64), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "幅:4096, 高さ:64 には設定できません！");
  EXPECT_GT(camera.video_width(), 0);
}

// A device whose only format the tool cannot convert.
class PackedOnlyCamera final : public CameraDevice {
 public:
  int ListFormats(std::vector<CameraFormat>& formats) override {
    formats = {kFormat};
    return 0;
  }
  // Accepts nothing but its own format, as a real device would refuse one it does not have.
  int SetFormat(const CameraFormat& format) override { return format == kFormat ? 0 : EINVAL; }
  int CurrentFormat(CameraFormat& format) override {
    format = kFormat;
    return 0;
  }
  int StartStreaming() override { return 0; }
  // Never delivers a frame; it is enough for a test that must fail before streaming.
  int NextFrame(std::chrono::milliseconds,
                const std::function<void(const RawFrameView&)>&) override {
    return ETIMEDOUT;
  }
  void StopStreaming() override {}
  // The last field is 0, the value PixelFormatFromGenicam gives for a code that cannot be
  // converted.
  static constexpr CameraFormat kFormat{640, 480, 0x010C0006, 0};  // Mono12Packed
};

TEST(AravisCamera, AFormatTheToolCannotTakeIsNamedAndTheCameraIsNotOpened) {
  testing::RecordingMessagePort messages;
  int opened = 0;
  DSFunctionCam camera(messages, [&opened](CameraEntries& entries) {
    entries.push_back(CameraEntry{"Packed",
                                  [&opened](int& error) -> std::unique_ptr<CameraDevice> {
                                    // Counts the opens, so the test can tell a refusal after
                                    // looking at the device from one that never opened it.
                                    ++opened;
                                    error = 0;
                                    return std::make_unique<PackedOnlyCamera>();
                                  },
                                  "test:packed"});
    return 0;
  });
  CameraSettings settings;
  settings.sub_type = PackedOnlyCamera::kFormat.subtype;
  camera.SetSettings(settings);
  ASSERT_EQ(camera.Init(), 0);
  EXPECT_EQ(camera.Connect(0, 640, 480), -1);
  // The device was opened once and not tried again; after the refusal the camera counts as not
  // connected.
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(camera.connected());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "カメラの画素形式 Mono12Packed は扱えません");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kError);
  // Without a connected camera Run fails as well.
  EXPECT_EQ(camera.Run(), -1);
}

// Frames that came while nobody read are passed over: the newest complete one is handed on,
// and the ones before it go back to the pool unseen.
TEST(AravisCamera, TheNewestCompleteFrameIsHandedOn) {
  std::unique_ptr<CameraDevice> device = OpenFake();
  ASSERT_TRUE(device);
  ASSERT_EQ(device->SetFormat({64, 48, gf::kMono8, PixelFormatFromGenicam(gf::kMono8)}), 0);
  ASSERT_EQ(device->StartStreaming(), 0);
  // At the fake camera's 25 frames a second, every buffer of the pool is filled meanwhile.
  std::this_thread::sleep_for(600ms);
  int handed = 0;
  int result = 0;
  // A wait of 0 ms takes only what is already there. The first call must use up the whole backlog,
  // so a later one times out; the limit of 10 keeps the loop finite if it does not.
  for (int i = 0; i < 10 && result != ETIMEDOUT; ++i)
    result = device->NextFrame(0ms, [&](const RawFrameView&) { ++handed; });
  device->StopStreaming();
  // Ending on a timeout proves that no old frames were left queued behind the newest one.
  EXPECT_EQ(result, ETIMEDOUT);
  // One frame; two when the next frame of the camera came within these calls.
  EXPECT_GE(handed, 1);
  EXPECT_LE(handed, 2);
}

TEST(AravisCamera, ACameraThatGoesAwayIsHandledAsAnUnpluggedOne) {
  testing::RecordingMessagePort messages;
  CameraDevice* opened = nullptr;
  DSFunctionCam camera(messages, FakeKeepingDevice(opened));
  CameraSettings settings;
  settings.sub_type = gf::kMono8;
  camera.SetSettings(settings);
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 160, 120), 0);
  ASSERT_EQ(camera.Run(), 0);
  // Makes sure that a frame was received before the loss, since its sequence number is read
  // afterwards.
  ASSERT_TRUE(camera.WaitForFrameAfter(0, kFrameWait));
  ASSERT_NE(opened, nullptr);

  SimulateControlLost(*opened);
  // The capture thread notices and ends; the wait returns once the stream has ended.
  const std::uint64_t last = camera.CurrentFrame()->sequence;
  // 1000 frames ahead cannot be reached: at 25 frames a second, 5 seconds bring about 125. The
  // wait can therefore only end with false.
  EXPECT_FALSE(camera.WaitForFrameAfter(last + 1000, kFrameWait));

  FakeBoard board;
  // The last frame received before the loss must not be written or saved as if it were current.
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), -1);
  const testing::TempDir temp("lumora2-aravis");
  EXPECT_EQ(camera.SaveFrame(temp.path() / "gone.bmp"), -1);
  EXPECT_EQ(board.writes, 0);
  // One box for each of the two failed calls; the loss itself shows none.
  ASSERT_EQ(messages.shown.size(), 2u);
  for (const MessageBox& box : messages.shown) {
    EXPECT_EQ(box.caption, "Lumora2 Error");
    EXPECT_EQ(box.text, std::strerror(ENODEV));
    EXPECT_EQ(box.icon, MessageIcon::kWarning);
  }

  // The camera answers again: a new connect takes it and writes to the board.
  messages.shown.clear();
  // Release and Init come before the new Connect, so the camera starts from a fresh state and not
  // from the ended stream.
  camera.Release();
  ASSERT_EQ(camera.Init(), 0);
  ASSERT_EQ(camera.Connect(0, 160, 120), 0);
  ASSERT_EQ(camera.Run(), 0);
  EXPECT_EQ(camera.WriteFrameToBoard(board, 1), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(AravisCamera, DescribesItselfForTheTools) {
  std::unique_ptr<CameraDevice> device = OpenFake();
  ASSERT_TRUE(device);
  std::vector<CameraFact> facts;
  ASSERT_EQ(device->Describe(facts), 0);
  // Collected by name because the order of the facts is not part of the check. A missing fact
  // reads as an empty string and fails its comparison.
  std::map<std::string, std::string> by_name;
  for (const CameraFact& fact : facts)
    by_name[fact.name] = fact.value;
  EXPECT_EQ(by_name["id"], "Fake_1");
  EXPECT_EQ(by_name["model"], "Fake");
  // The values from here on are those of a newly opened fake camera, since the test sets no format
  // before asking.
  EXPECT_EQ(by_name["PixelFormat"], "Mono8");
  EXPECT_EQ(by_name["size"], "512x512");
  EXPECT_EQ(by_name["AcquisitionFrameRate"], "25 Hz");
  EXPECT_EQ(by_name["ExposureTime"], "10000 us");
  EXPECT_EQ(by_name["Gain"], "0");
}

}  // namespace
}  // namespace lumora
