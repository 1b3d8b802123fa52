// The view's widgets on the offscreen platform: what the child view paints, its cursor and
// task-signal event, the slider, the data play window and the camera list.

#include "view/qt/child_view.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "serving/serving_core.h"
#include "support/qt_application.h"
#include "support/test_run_context.h"
#include "view/qt/frame_image.h"
#include "view/qt/qt_file_dialog.h"
#include "view/qt/serving_application.h"
#include "view_fakes.h"

namespace lumora {
namespace {

using testing::EventLog;

QRgb Rgb(int r, int g, int b) {
  return qRgb(r, g, b);
}

class ChildViewTest : public ::testing::Test {
 protected:
  ChildViewTest() { ::setenv("LUMORA2_VIRTUAL_CAMERAS", "2", 1); }
  ~ChildViewTest() override {
    view_.reset();
    ::unsetenv("LUMORA2_VIRTUAL_CAMERAS");
  }

  CChildView& MakeView(SourceKind mode, QSize size, std::int32_t lang = 0) {
    if (lang != 0)
      context_ = std::make_unique<testing::TestRunContext>(lang);
    (*context_)->settings().mode = mode;
    ChildViewEnvironment environment{status_, close_, messages_, board_, nullptr, &files_};
    environment.seams.standby = [this](const ServingParts&) {
      auto standby = std::make_unique<testing::FakeStandby>(log_);
      standby_ = standby.get();
      return standby;
    };
    view_ = std::make_unique<CChildView>(**context_, environment);
    view_->resize(size);
    view_->StartView();
    return *view_;
  }
  QImage Grab() { return view_->grab().toImage(); }
  // A view in data play that the serving core `core` serves through, to the stand-by service
  // `standby` makes.
  std::unique_ptr<CChildView> MakeServedView(
      ServingCore& core,
      std::function<std::unique_ptr<StandbyService>(const ServingParts&)> standby) {
    (*context_)->settings().mode = SourceKind::kMovie;
    ChildViewEnvironment environment{status_, close_, messages_, board_, nullptr, &files_};
    environment.core = &core;
    environment.seams.standby = std::move(standby);
    return std::make_unique<CChildView>(**context_, environment);
  }

  std::unique_ptr<testing::TestRunContext> context_ = std::make_unique<testing::TestRunContext>();
  EventLog log_;
  testing::FakeStatus status_;
  testing::FakeClose close_;
  testing::RecordingMessagePort messages_;
  testing::FakeBoardLink board_{log_};
  testing::FakeFiles files_;
  testing::FakeStandby* standby_ = nullptr;
  std::unique_ptr<CChildView> view_;
};

TEST_F(ChildViewTest, DataPlayWithNothingChosenIsGreyWithTheWhitePromptAtBottomMinus15) {
  CChildView& view = MakeView(SourceKind::kMovie, {500, 400});
  const QImage shot = Grab();
  EXPECT_EQ(shot.pixel(10, 10), Rgb(50, 50, 50));
  EXPECT_EQ(shot.pixel(499, 399), Rgb(50, 50, 50));
  // The prompt is white, centred, in the rows from bottom - 15 down.
  const QFontMetrics metrics(view.text_font());
  const int width = metrics.horizontalAdvance(QStringLiteral("再生するファイルを開いてください"));
  int white = 0;
  int left = 500;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 500; ++x) {
      if (shot.pixel(x, y) == Rgb(255, 255, 255)) {
        ++white;
        left = std::min(left, x);
        EXPECT_GE(y, 385) << x << "," << y;
      }
    }
  }
  EXPECT_GT(white, 50);
  EXPECT_NEAR(left, (500 - width) / 2, 3);
}

TEST_F(ChildViewTest, JapaneseTextRendersWithGlyphsOfTheFont) {
  CChildView& view = MakeView(SourceKind::kMovie, {500, 400});
  const QFontMetrics metrics(view.text_font());
  for (QChar c : QStringLiteral("再生するファイルを開いてください"))
    EXPECT_TRUE(metrics.inFont(c)) << static_cast<int>(c.unicode());
  EXPECT_EQ(view.text_font().pixelSize(), 12);
  EXPECT_EQ(view.text_font().weight(), QFont::Bold);
}

TEST_F(ChildViewTest, AnEnglishRunUsesTheLargerMediumFont) {
  CChildView& view = MakeView(SourceKind::kMovie, {500, 400}, 1);
  EXPECT_EQ(view.text_font().pixelSize(), 15);
  EXPECT_EQ(view.text_font().weight(), QFont::Medium);
}

TEST_F(ChildViewTest, AListPictureOf100x100In400x343IsStretchedTo400x300) {
  CChildView& view = MakeView(SourceKind::kImageListOrFolder, {400, 343});
  auto frame = std::make_shared<FrameBitmap>(*FrameBitmap::Create(100, 100, 24));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      std::uint8_t* p = frame->RowFromTop(y).data() + x * 3;
      const bool left = x < 50;
      p[0] = left ? 0 : 255;  // blue
      p[1] = 0;
      p[2] = left ? 255 : 0;  // red
    }
  }
  ServedState& state = view.assembly().state();
  (*context_)->settings().mode = SourceKind::kImageListOrFolder;
  state.list_shown = true;
  state.frame_bitmap = frame;
  state.source_text = "/l/a.lst";
  state.source_suffix = " [a.bmp]";
  const QImage shot = Grab();
  EXPECT_EQ(shot.pixel(0, 0), Rgb(255, 0, 0));
  // Grown four times: the two halves meet at x = 200, interpolated over a source pixel's width.
  EXPECT_EQ(shot.pixel(195, 150), Rgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(204, 150), Rgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(399, 299), Rgb(0, 0, 255));
  // The strip is opaque purple with the list's yellowish text in it.
  EXPECT_EQ(shot.pixel(1, 342), Rgb(70, 20, 100));
  bool text = false;
  for (int x = 0; x < 400; ++x)
    text = text || shot.pixel(x, 335) == Rgb(200, 200, 125);
  EXPECT_TRUE(text);
}

TEST_F(ChildViewTest, ATextWiderThanTheClientStartsLeftOfIt) {
  CChildView& view = MakeView(SourceKind::kMovie, {480, 300});
  view.assembly().state().source_text = std::string(200, 'W');
  const QImage shot = Grab();
  // Clipped at both edges: white pixels reach the first and the last column.
  bool first = false;
  bool last = false;
  for (int y = 285; y < 300; ++y) {
    first = first || shot.pixel(0, y) == Rgb(255, 255, 255);
    last = last || shot.pixel(479, y) == Rgb(255, 255, 255);
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(last);
}

TEST_F(ChildViewTest, HandCursorOnlyOverTheStripInDataPlay) {
  CChildView& view = MakeView(SourceKind::kMovie, {500, 400});
  QMouseEvent over(QEvent::MouseMove, QPointF(100, 390), QPointF(100, 390), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &over);
  EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
  QMouseEvent above(QEvent::MouseMove, QPointF(100, 382), QPointF(100, 382), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &above);
  EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);

  QApplication::sendEvent(&view, &over);
  files_.answers.push_back("/m/clip.avi");
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 390));
  EXPECT_EQ(files_.requests.size(), 1u);
  EXPECT_EQ(view.core().state().source_text, "/m/clip.avi");
}

// Served on the core's thread in its turn: the window's events and the serve never overlap.
TEST_F(ChildViewTest, ASignalTheServingCoreTakesReachesTheStandbyService) {
  ServingTurn* turn = ServingApplication::Turn();
  ASSERT_NE(turn, nullptr);
  ServingCore core(*turn);
  testing::FakeStandby* served = nullptr;
  const std::unique_ptr<CChildView> view = MakeServedView(core, [&](const ServingParts&) {
    auto standby = std::make_unique<testing::FakeStandby>(log_);
    served = standby.get();
    return standby;
  });
  TaskSignalEvent signal;
  signal.record.task_id = 3;
  signal.record.image_id = 4;
  core.Post(signal);
  while (core.taken() < 1)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  const ServingTurn::WindowHold hold(turn);
  ASSERT_EQ(served->served.size(), 1u);
  EXPECT_EQ(std::memcmp(&served->served[0].record, &signal.record, sizeof signal.record), 0);
}

// A service that writes the picture pane as a served list does, and counts what it served.
class CountingStandby final : public StandbyService {
 public:
  explicit CountingStandby(StatusPanes& panes, std::atomic<int>* served = nullptr)
      : panes_(panes), served_(served) {}
  int StartStandby() override { return 0; }
  void ServeTaskSignal(const TaskSignalEvent& event) override {
    panes_.SetStatusText(status_pane::kPicture, "task " + std::to_string(event.record.task_id));
    if (served_ != nullptr)
      ++*served_;
  }

 private:
  StatusPanes& panes_;
  std::atomic<int>* served_;
};

// The window shows what a serve changed without the serving turn: while it sets the panes, the
// core serves the next signal.
TEST_F(ChildViewTest, TheCoreServesOnWhileTheWindowShowsWhatASignalChanged) {
  ServingTurn* turn = ServingApplication::Turn();
  ASSERT_NE(turn, nullptr);
  ServingCore core(*turn);
  std::atomic<int> served{0};
  const std::unique_ptr<CChildView> view =
      MakeServedView(core, [&served](const ServingParts& parts) {
        return std::make_unique<CountingStandby>(parts.ports.status, &served);
      });
  bool served_during_show = false;
  status_.on_set = [&](int pane, const std::string& text) {
    if (pane != status_pane::kPicture || text != "task 1")
      return;
    TaskSignalEvent next;
    next.record.task_id = 2;
    core.Post(next);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (served < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    served_during_show = served >= 2;
  };
  TaskSignalEvent first;
  first.record.task_id = 1;
  core.Post(first);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status_.panes[status_pane::kPicture] != "task 2" &&
         std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  status_.on_set = nullptr;
  EXPECT_TRUE(served_during_show);
  EXPECT_EQ(status_.panes[status_pane::kPicture], "task 2");  // and the second is shown after
}

// Signals served faster than the screen shows frames: the window's thread is asked to show what
// they changed about once a frame, not once a signal, and what the last one changed is shown.
TEST_F(ChildViewTest, FastSignalsAskTheWindowToShowAboutOnceAFrameAndTheLastIsShown) {
  ServingTurn* turn = ServingApplication::Turn();
  ASSERT_NE(turn, nullptr);
  ServingCore core(*turn);
  const std::unique_ptr<CChildView> view = MakeServedView(core, [](const ServingParts& parts) {
    return std::make_unique<CountingStandby>(parts.ports.status);
  });
  constexpr int kSignals = 40;
  const auto start = std::chrono::steady_clock::now();
  for (int task = 1; task <= kSignals; ++task) {
    TaskSignalEvent signal;
    signal.record.task_id = task;
    core.Post(signal);
    while (core.taken() < static_cast<std::uint64_t>(task))
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    QApplication::processEvents();  // the window gets to every ask in between
  }
  const auto took = std::chrono::steady_clock::now() - start;
  const auto frames = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 16;
  EXPECT_LE(view->shows_asked(), static_cast<std::uint64_t>(frames + 3))
      << kSignals << " signals in " << frames << " frames";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (status_.panes[status_pane::kPicture] != "task 40" &&
         std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(status_.panes[status_pane::kPicture], "task 40");
}

TEST_F(ChildViewTest, CameraModeListsTheVirtualCamerasInControl201) {
  CChildView& view = MakeView(SourceKind::kCamera, {640, 480});
  auto* list = view.findChild<QComboBox*>(QStringLiteral("201"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->geometry(), QRect(0, 455, 640, 25));
  EXPECT_FALSE(list->isEditable());
  view.show();
  view.resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(list->geometry(), QRect(0, 475, 700, 25));
  EXPECT_EQ(Grab().pixel(10, 10), Rgb(50, 50, 50));
}

TEST_F(ChildViewTest, TheSliderFollowsTheMovieEvery10MsAndWritesPane3) {
  QWidget parent;
  parent.resize(400, 300);
  std::int64_t position = 120;
  int moves = 0;
  SliderHolder holder(
      parent,
      [&] {
        return MoviePosition{true, position, 250};
      },
      status_, [&] { ++moves; });
  ASSERT_TRUE(holder.CreateForMovie({0, 257, 400, 282}, 250, 1));
  ASSERT_NE(holder.widget(), nullptr);
  EXPECT_EQ(holder.widget()->objectName(), QStringLiteral("200"));
  EXPECT_EQ(holder.widget()->maximum(), 250);
  EXPECT_EQ(holder.widget()->geometry(), QRect(0, 257, 400, 25));
  QTest::qWait(60);
  EXPECT_EQ(holder.position(), 120);
  EXPECT_EQ(status_.panes[3], "120/250");
  EXPECT_EQ(moves, 0);  // the timer's moves are not the user's

  holder.SetDragging(true);
  position = 200;
  QTest::qWait(60);
  EXPECT_EQ(holder.position(), 120);
  CDataplaySlider* slider = holder.widget();
  ASSERT_NE(slider, nullptr);
  emit slider->sliderReleased();  // the released-capture notification
  EXPECT_FALSE(slider->model().dragging());
  QTest::qWait(60);
  EXPECT_EQ(holder.position(), 200);

  slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GE(moves, 1);

  ASSERT_TRUE(holder.CreateForList({0, 0, 100, 25}, 9));
  EXPECT_EQ(parent.findChildren<CDataplaySlider*>().size(), 1);  // the old one went first
  EXPECT_EQ(holder.widget()->maximum(), 9);
  status_.panes.clear();
  QTest::qWait(30);
  EXPECT_TRUE(status_.panes.empty());  // no timer for a list
  holder.Destroy();
  EXPECT_FALSE(holder.exists());
}

TEST_F(ChildViewTest, TheDataPlayWindowIsAnEmptyDisabledChildHoldingAVideoWindow) {
  QWidget parent;
  DataPlayWindowHolder holder(parent);
  EXPECT_EQ(holder.video_window(), nullptr);
  ASSERT_TRUE(holder.Create());
  CDataPlayView* window = holder.widget();
  EXPECT_EQ(window->objectName(), QStringLiteral("300"));
  EXPECT_FALSE(window->isEnabled());
  EXPECT_TRUE(window->geometry().isEmpty());
  holder.Place({10, 20, 330, 260});
  EXPECT_EQ(window->geometry(), QRect(10, 20, 320, 240));
  ASSERT_NE(holder.video_window(), nullptr);
  EXPECT_EQ(holder.video_window()->OwnerClientArea().width, 320);
  holder.Destroy();
  EXPECT_FALSE(holder.exists());
}

TEST(NameFiltersTest, TheStringTableFormBecomesQtFilters) {
  EXPECT_EQ(NameFiltersFromTable("動画ファイル(*avi,*.wmv,*.mpg)|*.avi;*.wmv;*.mpg|"),
            QStringList{QStringLiteral("動画ファイル(*.avi *.wmv *.mpg)")});
  EXPECT_EQ(NameFiltersFromTable("A|*.a|B|*.b;*.c|"),
            (QStringList{QStringLiteral("A (*.a)"), QStringLiteral("B (*.b *.c)")}));
}

TEST(FrameImageTest, StretchingAveragesTheCoveredPixels) {
  // Black and white columns (a colour table of two), shrunk by two and grown by two.
  FrameBitmap frame = *FrameBitmap::Create(4, 2, 8);
  frame.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      frame.Row(y)[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x % 2);
  const QImage half = StretchFrame(frame, {2, 1});
  EXPECT_NEAR(qRed(half.pixel(0, 0)), 128, 1);
  EXPECT_NEAR(qGreen(half.pixel(1, 0)), 128, 1);
  const QImage twice = StretchFrame(frame, {8, 4});
  EXPECT_EQ(twice.pixel(0, 1), qRgb(0, 0, 0));
  EXPECT_EQ(twice.pixel(7, 2), qRgb(255, 255, 255));
  FrameBitmap mono = *FrameBitmap::Create(8, 1, 1);
  mono.pixels[0] = 0x80;
  const QImage bits = FrameToImage(mono);
  EXPECT_EQ(bits.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(bits.pixel(1, 0), qRgb(0, 0, 0));
}

// A 24-bit picture (the common one) is scaled from its rows as stored, bottom row first: the
// result stands upright, keeps its colours and averages what each target pixel covers.
TEST(FrameImageTest, A24BitPictureShrinksUprightWithItsColoursAveraged) {
  FrameBitmap frame = *FrameBitmap::Create(60, 40, 24);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      std::uint8_t* p = frame.RowFromTop(y).data() + x * 3;
      // Top half red, bottom half blue; in the right third every other column is white.
      const bool top = y < 20;
      const bool white = x >= 40 && x % 2 == 0;
      p[0] = white ? 255 : top ? 0 : 255;  // blue
      p[1] = white ? 255 : 0;              // green
      p[2] = white ? 255 : top ? 255 : 0;  // red
    }
  }
  const QImage small = StretchFrame(frame, {30, 20});
  ASSERT_EQ(small.size(), QSize(30, 20));
  EXPECT_EQ(small.pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(small.pixel(2, 17), qRgb(0, 0, 255));
  // Half white, half red: about (255, 128, 128).
  const QRgb mixed = small.pixel(25, 2);
  EXPECT_EQ(qRed(mixed), 255);
  EXPECT_NEAR(qGreen(mixed), 128, 2);
  EXPECT_NEAR(qBlue(mixed), 128, 2);
  EXPECT_TRUE(StretchFrame(frame, {0, 5}).isNull());
  EXPECT_TRUE(StretchFrame(FrameBitmap{}, {5, 5}).isNull());
}

// Every depth a picture can have: a white top half over a black bottom half (colour table
// entries 1 and 0, or the pixel values), shrunk by two, stands upright in white and black.
TEST(FrameImageTest, EveryDepthShrinksUprightInItsColours) {
  for (const int depth : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    FrameBitmap frame = *FrameBitmap::Create(8, 8, depth);
    if (depth <= 8)
      frame.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    for (int y = 0; y < 4; ++y) {  // the top half (rows from the top)
      std::span<std::uint8_t> row = frame.RowFromTop(y);
      switch (depth) {
        case 1:
          row[0] = 0xFF;
          break;
        case 4:
          std::fill_n(row.begin(), 4, std::uint8_t{0x11});
          break;
        case 8:
          std::fill_n(row.begin(), 8, std::uint8_t{1});
          break;
        case 16:
          std::fill_n(row.begin(), 16, std::uint8_t{0xFF});
          row[1] = row[3] = row[5] = row[7] = row[9] = row[11] = row[13] = row[15] = 0x7F;
          break;
        default:
          std::fill_n(row.begin(), 8 * depth / 8, std::uint8_t{0xFF});
          break;
      }
    }
    const QImage small = StretchFrame(frame, {4, 4});
    ASSERT_EQ(small.size(), QSize(4, 4));
    EXPECT_EQ(small.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(small.pixel(2, 1), qRgb(255, 255, 255));
    EXPECT_EQ(small.pixel(1, 2), qRgb(0, 0, 0));
    EXPECT_EQ(small.pixel(2, 3), qRgb(0, 0, 0));
  }
}

}  // namespace
}  // namespace lumora
