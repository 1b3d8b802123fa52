// Plays a movie in the video window of a small window, for looking at (and screenshots):
//   movie_window_demo MOVIE [SECONDS [WIDTH HEIGHT]]
// The strip under the video shows the position as the view's status does ("%lld/%lld").

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "sources/movie/ds_function.h"
#include "view/qt/video_window.h"

namespace {

// Answers each message without a dialog: the text goes to stderr and the caller gets the default
// answer for the box's buttons, so a failure never waits for a click.
class StderrMessagePort final : public lumora::MessagePort {
 public:
  lumora::MessageAnswer Show(const lumora::MessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return lumora::DefaultAnswer(box.buttons);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: movie_window_demo MOVIE [SECONDS [WIDTH HEIGHT]]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  // Width and height count only as a pair: with MOVIE, SECONDS and WIDTH alone argc is 4, and the
  // size stays 800 x 543.
  const int width = argc > 4 ? std::atoi(argv[3]) : 800;
  const int height = argc > 4 ? std::atoi(argv[4]) : 543;

  QWidget view;
  view.setWindowTitle("Lumora2");
  view.resize(width, height);
  view.setStyleSheet("background-color: #303030;");
  lumora::VideoWindow video(&view);
  QLabel status(&view);
  status.setStyleSheet("color: white;");
  // Sits 8 pixels below the top of the strip kept free under the video, with 8 pixels left at each
  // side: a width of 800 gives a label of 784.
  status.setGeometry(8, height - lumora::DSFunction::kReservedBottom + 8, width - 16, 27);
  view.show();

  StderrMessagePort messages;
  lumora::DSFunction movie(messages, nullptr);
  movie.Init();
  if (movie.OpenFile(argv[1], {}) != 0)
    return 1;
  movie.AttachVideoWindow(video);
  movie.Run();

  QTimer position_timer;
  // The references stay valid because the timer fires only inside exec(), while these locals are
  // alive.
  QObject::connect(&position_timer, &QTimer::timeout, [&] {
    status.setText(QString::asprintf("%lld/%lld  %d x %d  %.3g fps",
                                     static_cast<long long>(movie.GetPosition()),
                                     static_cast<long long>(movie.stop_position()),
                                     movie.video_width(), movie.video_height(), movie.fps()));
  });
  position_timer.start(10);
  QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
  const int result = QApplication::exec();
  // The event loop has ended, so no tick reads the movie any more, and the video window still
  // exists.
  movie.Release();
  return result;
}
