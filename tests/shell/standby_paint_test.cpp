// The window while task signals are served: the real frame, view, list playback and stand-by
// service on the offscreen platform, a fake board. Nothing is painted between a signal's arrival
// and its answer; the paints follow on the event loop and show the picture last served.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/text_convert.h"
#include "serving/status_texts.h"
#include "shell/qt/main_frame.h"
#include "support/temp_dir.h"
#include "support/test_run_context.h"
#include "view/qt/child_view.h"
#include "view/view_fakes.h"

namespace lumora {
namespace {

// Counts the paint events of every widget.
class PaintCounter final : public QObject {
 public:
  PaintCounter() { QApplication::instance()->installEventFilter(this); }
  ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
};

QColor PictureColour(int index) {
  return QColor::fromHsv(index * 40 % 360, 255, 255);
}

class StandbyPaintTest : public ::testing::Test {
 protected:
  StandbyPaintTest() {
    // Pictures of one colour each, big enough for the view to scale them.
    for (int i = 0; i < kPictures; ++i) {
      QImage picture(320, 240, QImage::Format_RGB888);
      picture.fill(PictureColour(i));
      picture.save(QString::fromStdString(
          (folder_.path() / ("p" + std::to_string(100 + i) + ".bmp")).string()));
    }
    ParamInfo record = context_->record();
    record.type = SourceType::kFolder;
    record.loop_mode = 0;
    SetFieldText(record.param_name, ToUtf16(folder_.path().string()));
    context_->ReplaceRecord(record);
    context_->settings().wakeup_mode = WakeupMode::kHost;
    context_->settings().mode = SourceKind::kImageListOrFolder;
    context_->settings().frame_step = 1;
    context_->settings().capture_mode = 0;
    CMainFrame::Services services{.messages = messages_, .board = board_};
    services.files = &files_;
    services.board_writer = &board_;
    services.save_settings = [] {};
    frame_ = std::make_unique<CMainFrame>(*context_, std::move(services));
    EXPECT_TRUE(frame_->Create());
    frame_->resize(800, 600);
    frame_->show();
    Settle();
  }
  ~StandbyPaintTest() override { frame_.reset(); }

  // The event loop for a while: long enough for a picture held back to the screen's next frame.
  static void Settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200) {
      QApplication::sendPostedEvents();
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }
  // Served at once, as the serving core serves it in its turn; the window shows it afterwards.
  void Serve(std::int32_t task_id) {
    TaskSignalEvent signal;
    signal.kind = TaskSignalKind::kArrived;
    signal.record.task_id = task_id;
    signal.record.image_id = 1;
    frame_->view()->ServeSignal(signal);
  }

  static constexpr int kPictures = 6;
  testing::TestRunContext context_;
  testing::TempDir folder_{"lumora2-standby-paint"};
  testing::RecordingMessagePort messages_;
  testing::EventLog log_;
  testing::FakeBoardLink board_{log_};
  testing::FakeFiles files_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(StandbyPaintTest, SignalsAreAnsweredWithoutAPaintAndTheNextPaintShowsTheLastPicture) {
  ASSERT_TRUE(frame_->isVisible());
  ASSERT_TRUE(frame_->view()->core().state().list_shown);
  constexpr int kSignals = 4;
  {
    const PaintCounter counter;
    for (int task = 1; task <= kSignals; ++task)
      Serve(task);
    EXPECT_EQ(counter.paints, 0) << "painted while the signals were served";
    ASSERT_EQ(board_.responses.size(), static_cast<std::size_t>(kSignals));
    for (const auto& response : board_.responses)
      EXPECT_EQ(response.status, 0);
    Settle();
    EXPECT_GT(counter.paints, 0) << "what the signals changed was never painted";
  }
  // Picture 0 was written first; each signal moved one on, so picture kSignals is on show and
  // the slider's thumb stands at it.
  const QImage shot = frame_->view()->grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 3), PictureColour(kSignals).rgb());
  const auto* slider = frame_->view()->findChild<QSlider*>(QStringLiteral("200"));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), kSignals);
  EXPECT_EQ(frame_->pane(status_pane::kPicture)->text().toStdString(),
            FrameCounterText(kSignals, kPictures - 1));
}

// Outside a signal's path a redraw stays immediate: leaving stand-by from the menu has the view
// painted before the command returns.
TEST_F(StandbyPaintTest, LeavingStandbyFromTheMenuRedrawsAtOnce) {
  const PaintCounter counter;
  frame_->action(CommandId::kStandby)->trigger();
  EXPECT_EQ(context_->settings().wakeup_mode, WakeupMode::kNone);
  EXPECT_GT(counter.paints, 0);
}

}  // namespace
}  // namespace lumora
