// Linked into the movie tests of ThreadSanitizer builds. FFmpeg's frame-threaded decoders and
// Qt's event queue synchronise inside libraries that are not built with ThreadSanitizer, so
// FFmpeg's buffer pools and the call object a queued invocation carries from the playback
// thread to the main thread look racy to it (and its slice-thread pool's locking looks wrong).
// Qt's image conversions hand work to QThreadPool threads the same way (the tests compare
// frames as QImages).
// Races in our own code still report.

extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n"
         "called_from_lib:libavcodec.so\n"
         "deadlock:libavutil.so\n"
         "mutex:libavutil.so\n"
         "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n"
         "race:QtPrivate::QSlotObject\n";
}
