// Linked into the widget tests of ThreadSanitizer builds that do not read movies (those link
// tsan_ffmpeg_suppressions.cpp, which covers Qt's core too). Qt's image conversions and its
// file dialog hand work to QThreadPool threads and synchronise inside Qt's own libraries, which
// are not built with ThreadSanitizer, so every hand-over looks racy to it. Races in our own code
// still report.

extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n";
}
