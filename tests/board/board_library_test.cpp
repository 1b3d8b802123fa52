// The board libraries against the real emulator process.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <thread>

#include "bitmap_fixture.h"
#include "kt410drv.h"
#include "protocol.h"
#include "qm720mul.h"
#include "support/emulator.h"

namespace {

using lumora::testing::Emulator;

TEST(BoardLibrary, EnumeratesTheConfiguredBoards) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start({"--boards", "0,2"}));
  int32_t boards[16] = {};
  ASSERT_EQ(EnumAttachIPDev(boards), 2);
  // The board numbers are packed at the front of the array. Since 0 is also a valid board number,
  // the zero in boards[2] does not by itself mark the end; the returned count does.
  EXPECT_EQ(boards[0], 0);
  EXPECT_EQ(boards[1], 2);
  EXPECT_EQ(boards[2], 0);
}

TEST(BoardLibrary, WithoutTheServiceNothingIsAttached) {
  Emulator emulator;  // never started
  int32_t boards[16] = {};
  // Clears what an earlier call on this thread may have left, so that the code read next comes
  // from the enumeration.
  ClearIPError();
  EXPECT_EQ(EnumAttachIPDev(boards), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_NOT_RUNNING);
  EXPECT_EQ(OpenIPDev(0, QM_OPEN_DEVICE), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_NOT_RUNNING);
}

TEST(BoardLibrary, VersionsAreConfigurable) {
  {
    // The block destroys this emulator before the second one is built, so the two settings never
    // exist side by side.
    Emulator emulator;
    ASSERT_TRUE(emulator.Start());
    // Both version numbers lie above 2^24, where a float holds only even whole numbers. They are
    // even, so the comparisons are exact.
    EXPECT_GE(IPLibVersion(0), 16974592.0f);
    EXPECT_STRNE(remcmd_ProductVersion(), "1, 4, 0, 12");
  }
  Emulator old;
  ASSERT_TRUE(old.Start({"--library-version", "16908288", "--product-version", "1, 4, 0, 12"}));
  EXPECT_LT(IPLibVersion(0), 16974592.0f);
  EXPECT_STREQ(remcmd_ProductVersion(), "1, 4, 0, 12");
}

TEST(BoardLibrary, BadHandlesGiveAnErrorNeverACrash) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE listener = OpenIPDev(0, QM_OPEN_LISTENER);
  ASSERT_GT(listener, 0);
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  // Closed at once on purpose: the number stays in `device` as a handle that was once valid, and
  // the loop below uses it as its last case.
  CloseIPDev(device);
  auto picture = lumora::testing::MakeBitmap(2, 2, 24);
  QMTaskSignalRecord record{};
  int32_t scratch = 0;
  KTImageInfoRecord info{};
  // Four ways to be bad: zero, negative, never given out, and already closed.
  for (QMHANDLE bad : {0, -1, 12345, device}) {
    ClearIPError();
    EXPECT_NE(WriteBMPImg(bad, 1, nullptr, picture.bits.data(), picture.header.data(), 0), 0);
    EXPECT_EQ(GetIPLastError(), QM_ERR_INVALID_HANDLE);
    EXPECT_NE(ReciveTaskSignal(bad, nullptr, &record), 0);
    // Calls that return an image id report failure with zero or a negative number, while the calls
    // around them report it with any non-zero result.
    EXPECT_LE(GetElementImgID(bad, 4, 1), 0);
    EXPECT_NE(remcmd_GetIMInfoEX(bad, &info, 1, 2, &scratch), 0);
    EXPECT_LE(remcmd_GetUVImgID(bad, 1, 0), 0);
    SetConfigType(bad, 0, 3, 0, 0, &scratch);
    SignalRespons(bad, 1, 0, &scratch, 1);
    CancelTaskSignal(bad, 8, 0);
    CloseIPDev(bad);
    // The results of the four calls above are not looked at; this reads the error state left after
    // them.
    EXPECT_EQ(GetIPLastError(), QM_ERR_INVALID_HANDLE);
  }
  // A listener handle is not a device handle.
  ClearIPError();
  // The listener handle is still open here, so it is refused for its kind and not for being
  // closed.
  EXPECT_NE(WriteBMPImg(listener, 1, nullptr, picture.bits.data(), picture.header.data(), 0), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_INVALID_HANDLE);
  CloseIPDev(listener);
}

TEST(BoardLibrary, LastErrorBelongsToTheCallingThread) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  ClearIPError();
  CloseIPDev(4242);
  EXPECT_EQ(GetIPLastError(), QM_ERR_INVALID_HANDLE);
  // Starts at -1 so that the 0 expected below must have been written by the other thread.
  int32_t other_thread_error = -1;
  // The join ends the thread within this statement, so the variable captured by reference is
  // written before it is read.
  std::thread([&] { other_thread_error = GetIPLastError(); }).join();
  EXPECT_EQ(other_thread_error, 0);
  // The other thread's read must not have cleared this thread's code.
  EXPECT_EQ(GetIPLastError(), QM_ERR_INVALID_HANDLE);
}

TEST(BoardLibrary, CancelFromAnotherThreadWakesAPendingWait) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE listener = OpenIPDev(0, QM_OPEN_LISTENER);
  ASSERT_GT(listener, 0);
  QMTaskSignalRecord record{};
  // The last word is the same 8 that CancelTaskSignal passes below.
  const int32_t descriptor[5] = {0, 1, 0, 0, 8};
  int32_t result = -1;
  std::thread waiter([&] { result = ReciveTaskSignal(listener, descriptor, &record); });
  // Whether the cancel comes before or during the wait, the wait returns cancelled.
  CancelTaskSignal(listener, 8, 0);
  // The waiter writes `result` and `record` through references, so they may be read only after the
  // join.
  waiter.join();
  // A cancelled wait counts as a successful call: the result and the error are both 0, and only
  // `cancelled` tells it from a wait that brought a signal.
  EXPECT_EQ(result, 0);
  EXPECT_NE(record.cancelled, 0);
  EXPECT_EQ(record.error, 0);
  EXPECT_EQ(record.signal_count, 0);
  CloseIPDev(listener);
}

TEST(BoardLibrary, OpenFailuresCarryTheChosenCode) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start({"--boards", "0,2"}));
  // Arms a failure for a single open of board 2. The chosen code must come back unchanged, and the
  // next open must succeed.
  ASSERT_EQ(emulator.Tool("fail-open --board 2 --code 131337 --times 1").status, 0);
  EXPECT_EQ(OpenIPDev(2, QM_OPEN_DEVICE), 0);
  EXPECT_EQ(GetIPLastError(), 131337);
  const QMHANDLE second = OpenIPDev(2, QM_OPEN_DEVICE);  // only once
  EXPECT_GT(second, 0);
  CloseIPDev(second);
  // Board 5 is not among the configured boards 0 and 2, which gives a different code from a board
  // that exists but is down.
  EXPECT_EQ(OpenIPDev(5, QM_OPEN_DEVICE), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_NO_BOARD);
  // Unlike the armed failure above, this state is not used up by one open; the test lifts it with
  // `up` before it opens the board again.
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  EXPECT_EQ(OpenIPDev(0, QM_OPEN_DEVICE), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_BOARD_DOWN);
  ASSERT_EQ(emulator.Tool("up --board 0").status, 0);
  const QMHANDLE again = OpenIPDev(0, QM_OPEN_DEVICE);
  EXPECT_GT(again, 0);
  CloseIPDev(again);
}

TEST(BoardLibrary, ServiceSurvivesMalformedMessagesAndVanishingClients) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  // No bytes at all, a message far shorter than a header, a long run of 0xff, and a block of
  // exactly the header's size that holds only zeros.
  const std::string garbage[] = {"", "x", std::string(200, '\xff'),
                                 std::string(sizeof(kt410sim::Header), '\0')};
  for (const std::string& bytes : garbage) {
    const int fd = kt410sim::Connect(emulator.socket());
    ASSERT_GE(fd, 0);
    // The service may close its end before the bytes are out. Without MSG_NOSIGNAL such a send
    // would raise SIGPIPE and end the test process. The result is ignored because either outcome
    // is acceptable.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    close(fd);
  }
  {  // a valid header with an unknown operation and out-of-range words
    const int fd = kt410sim::Connect(emulator.socket());
    kt410sim::Header header;
    header.op = 999;
    auto reply = kt410sim::Call(fd, header);
    // A reply must come even for an operation the service does not know. The same connection then
    // carries the next two requests, so a refusal must not close it.
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->header.status, 0);
    kt410sim::Header open = kt410sim::Request(kt410sim::Op::kOpen);
    // A negative board number has to be refused in the same way as a board that is not configured.
    open.words[0] = -7;
    reply = kt410sim::Call(fd, open);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->header.error, QM_ERR_NO_BOARD);
    kt410sim::Header execute = kt410sim::Request(kt410sim::Op::kRemExecute);
    reply = kt410sim::Call(fd, execute, "abc", 3);
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->header.status, 0);
    close(fd);
  }
  {  // a listener that vanishes in the middle of its wait, and a requester that vanishes too
    const int fd = kt410sim::Connect(emulator.socket());
    kt410sim::Header open = kt410sim::Request(kt410sim::Op::kOpen);
    open.words[1] = static_cast<int32_t>(QM_OPEN_LISTENER);
    ASSERT_TRUE(kt410sim::Call(fd, open).has_value());
    // Send does not wait for a reply as Call does, so the close below leaves the service with a
    // wait whose client is gone.
    ASSERT_TRUE(kt410sim::Send(fd, kt410sim::Request(kt410sim::Op::kWait)));
    close(fd);
    const int requester = kt410sim::Connect(emulator.socket());
    kt410sim::Header signal = kt410sim::Request(kt410sim::Op::kAdminSignal);
    signal.words[1] = 1;
    signal.words[3] = 1;
    // Sent without reading a reply, so the requester is gone while its task may still be
    // unanswered.
    ASSERT_TRUE(kt410sim::Send(requester, signal));
    close(requester);
  }
  // The service must still answer after all of the above.
  EXPECT_EQ(emulator.Tool("ping").status, 0);
  // The task of the vanished requester is still served to the next listener.
  const QMHANDLE listener = OpenIPDev(0, QM_OPEN_LISTENER);
  ASSERT_GT(listener, 0);
  QMTaskSignalRecord record{};
  const int32_t descriptor[5] = {0, 1, 0, 0, 8};
  // The task comes from the closed connection above. It must not have been handed to the vanished
  // listener or dropped with its requester.
  ASSERT_EQ(ReciveTaskSignal(listener, descriptor, &record), 0);
  EXPECT_EQ(record.signal_count, 1);
  EXPECT_EQ(record.image_id, 1);
  CloseIPDev(listener);
}

// Reads a dump of board memory back through kt410-board.
QImage Dump(const Emulator& emulator, const std::string& arguments, const std::string& name) {
  const std::string path = emulator.directory() + "/" + name;
  // A failed dump gives a null image, whose size is 0 x 0, so the size checks of the callers stop
  // the test before a pixel is read.
  if (emulator.Tool("dump " + arguments + " " + path).status != 0)
    return {};
  return QImage(QString::fromStdString(path));
}

TEST(BoardLibrary, TwentyFourBitPictureLandsInTheRectanglePixelExact) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  auto picture = lumora::testing::ColourPattern(40, 25);
  // Clipping keeps the picture's top left part: board pixel (100, 50) must hold picture pixel (0,
  // 0), and the picture's last 8 columns and 5 rows are not written.
  const int32_t rect[4] = {100, 50, 32, 20};  // smaller than the picture: clipped to 32 x 20
  ASSERT_EQ(WriteBMPImg(device, 2, rect, picture.bits.data(), picture.header.data(), 0), 0);
  // The same board image is read back in two file formats, and both must give the same pixels.
  for (const char* name : {"colour.png", "colour.bmp"}) {
    const QImage dump = Dump(emulator, "--board 0 --image 2 --rgb", name);
    ASSERT_EQ(dump.size(), QSize(640, 480)) << name;
    int mismatches = 0;
    // The window of 60 x 40 pixels surrounds the rectangle, with 10 columns to the left, 18 to the
    // right and 10 rows above and below, so a write outside the rectangle shows as a pixel that is
    // not black.
    for (int y = 40; y < 80; ++y)
      for (int x = 90; x < 150; ++x) {
        const bool inside = x >= 100 && x < 132 && y >= 50 && y < 70;
        const QRgb expected = inside ? qRgb(lumora::testing::PatternR(x - 100, y - 50),
                                            lumora::testing::PatternG(x - 100, y - 50),
                                            lumora::testing::PatternB(x - 100, y - 50))
                                     : qRgb(0, 0, 0);
        // The mask drops the alpha byte, so only red, green and blue are compared. Counting the
        // differences gives one failure at the end instead of one for each pixel.
        mismatches += (dump.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF);
      }
    EXPECT_EQ(mismatches, 0) << name;
  }
  // The log must hold a single write, with the clipped size of 32 x 20 and not the picture's 40 x
  // 25.
  EXPECT_EQ(emulator.LogLines("write board=0"),
            std::vector<std::string>{"write board=0 image=2 at=100,50 size=32x20 bits=24"});
  CloseIPDev(device);
}

TEST(BoardLibrary, EightBitPictureIsClippedAtTheImageEdgePixelExact) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  auto picture = lumora::testing::GreyPatternBitmap(33, 17);
  // Of the 33 x 17 pixels, 2048 - 2030 = 18 columns and 2048 - 2040 = 8 rows fit. The call must
  // still succeed.
  const int32_t rect[4] = {2030, 2040, 33, 17};  // runs over the right and bottom edge of 2048
  ASSERT_EQ(WriteBMPImg(device, 3, rect, picture.bits.data(), picture.header.data(), 0), 0);
  // A null rectangle writes at the origin.
  ASSERT_EQ(WriteBMPImg(device, 3, nullptr, picture.bits.data(), picture.header.data(), 0), 0);
  const QImage dump = Dump(emulator, "--board 0 --image 3", "grey.png");
  ASSERT_EQ(dump.size(), QSize(2048, 2048));
  // The loop below reads the scan lines as one byte for each pixel, which holds only for this
  // format.
  ASSERT_EQ(dump.format(), QImage::Format_Grayscale8);
  int mismatches = 0;
  // Compares the area from (x0, y0) up to but not including (x1, y1) with the picture placed at
  // (ox, oy), and expects zero around it.
  auto check = [&](int x0, int y0, int x1, int y1, int ox, int oy) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const bool inside = x >= ox && x < ox + 33 && y >= oy && y < oy + 17;
        const int expected = inside ? lumora::testing::GreyPattern(x - ox, y - oy) : 0;
        mismatches += dump.constScanLine(y)[x] != expected;
      }
  };
  // Both writes went into the same image and their areas do not meet, so one dump serves for both
  // checks.
  check(2000, 2020, 2048, 2048, 2030, 2040);
  check(0, 0, 50, 30, 0, 0);
  EXPECT_EQ(mismatches, 0);
  CloseIPDev(device);
}

TEST(BoardLibrary, Yuy2PictureKeepsItsLuminanceAndChromaOnAKindOneImage) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  // This compression value makes MakeBitmap compute the stride from pixel pairs: ((20 + 1) / 2) *
  // 4 = 40 bytes a row.
  auto picture = lumora::testing::MakeBitmap(20, 6, 16, 0x32595559);
  for (int y = 0; y < 6; ++y)
    for (int pair = 0; pair < 10; ++pair) {
      // Two pixels share one group of four bytes, so the address is taken at the even column 2 *
      // pair.
      std::uint8_t* p = lumora::testing::PixelAt(picture, 2 * pair, y, 2);
      p[0] = static_cast<std::uint8_t>(16 + 2 * pair + y);  // Y0
      p[1] = static_cast<std::uint8_t>(100 + pair);         // U
      p[2] = static_cast<std::uint8_t>(17 + 2 * pair + y);  // Y1
      p[3] = static_cast<std::uint8_t>(200 - y);            // V
    }
  const int32_t rect[4] = {8, 4, 20, 6};  // even x: the U, V order of the plane is kept
  ASSERT_EQ(WriteBMPImg(device, 1, rect, picture.bits.data(), picture.header.data(), 0), 0);
  const QImage luma = Dump(emulator, "--board 0 --image 1", "y.png");
  // 1001 is the id of the plane that goes with image 1, the same one remcmd_GetUVImgID gives in a
  // later test.
  const QImage chroma = Dump(emulator, "--board 0 --image 1001", "uv.png");
  ASSERT_EQ(luma.size(), QSize(640, 480));
  ASSERT_EQ(chroma.size(), QSize(640, 480));
  int mismatches = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 20; ++x) {
      // Pair 3 was stored as Y0 = 22 + y and Y1 = 23 + y, which are columns 6 and 7 of 16 + x + y.
      mismatches += luma.constScanLine(4 + y)[8 + x] != 16 + x + y;
      // The plane has one byte for each column, U on even and V on odd ones: pair 3 puts 103 in
      // column 6 and 200 - y in column 7.
      mismatches += chroma.constScanLine(4 + y)[8 + x] != (x % 2 == 0 ? 100 + x / 2 : 200 - y);
    }
  // The column just left of the rectangle must be untouched.
  EXPECT_EQ(luma.constScanLine(4)[7], 0);
  EXPECT_EQ(mismatches, 0);
  CloseIPDev(device);
}

TEST(BoardLibrary, WritesFailWhileTheBoardIsDownAndForUnknownImages) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  auto picture = lumora::testing::MakeBitmap(4, 4, 24);
  EXPECT_NE(WriteBMPImg(device, 77, nullptr, picture.bits.data(), picture.header.data(), 0), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_NO_IMAGE);
  // The device handle was opened before the board went down and stays known, so the write fails
  // with the board's state and not with an invalid handle.
  ASSERT_EQ(emulator.Tool("down --board 0").status, 0);
  EXPECT_NE(WriteBMPImg(device, 1, nullptr, picture.bits.data(), picture.header.data(), 0), 0);
  EXPECT_EQ(GetIPLastError(), QM_ERR_BOARD_DOWN);
  CloseIPDev(device);
}

TEST(BoardLibrary, ElementImagesAndPlanes) {
  Emulator emulator;
  ASSERT_TRUE(emulator.Start());
  const QMHANDLE device = OpenIPDev(0, QM_OPEN_DEVICE);
  ASSERT_GT(device, 0);
  // Image 4 has element images numbered 100 times the element plus the image: 1 gives 104 and 3
  // gives 304. Image 1 has none.
  EXPECT_EQ(GetElementImgID(device, 4, 1), 104);
  EXPECT_EQ(GetElementImgID(device, 4, 3), 304);
  EXPECT_LE(GetElementImgID(device, 1, 1), 0);
  // The companion planes add 1000 or 2000 to the image's own id. Image 1 has a UV plane but no G
  // plane, so the G query on it must fail.
  EXPECT_EQ(remcmd_GetUVImgID(device, 1, 0), 1001);
  EXPECT_EQ(remcmd_GetGImgID(device, 2, 0), 1002);
  EXPECT_EQ(remcmd_GetBImgID(device, 2, 0), 2002);
  EXPECT_LE(remcmd_GetGImgID(device, 1, 0), 0);
  KTImageInfoRecord info{};
  int32_t zero = 0;
  ASSERT_EQ(remcmd_GetIMInfoEX(device, &info, 2, 2, &zero), 0);
  EXPECT_EQ(info.kind, 4);
  EXPECT_NE(info.first_companion, 0);
  EXPECT_NE(info.second_companion, 0);
  CloseIPDev(device);
}

}  // namespace
