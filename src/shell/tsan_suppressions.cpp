// Linked into lumora2 and lumora2-inspect, only in ThreadSanitizer builds. Qt (event queue,
// painting thread pool, image conversions, the X11 platform's event reader thread), FFmpeg
// (frame-threaded decoders, buffer pools), libswscale and Aravis with GLib (a GenICam camera's
// stream thread) synchronise inside libraries that are not built with ThreadSanitizer, so their
// hand-overs look racy to it and the reports slow the tool until the end-to-end tests time out.
// Races in our own code still report.

extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n"
         "race:libQt6Widgets.so\n"
         "race:libQt6XcbQpa.so\n"
         "race:QtPrivate::QSlotObject\n"
         "race:libavcodec.so\n"
         "race:libavutil.so\n"
         "race:libswscale.so\n"
         "race:libaravis-0.8.so\n"
         "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libgio-2.0.so\n"
         "called_from_lib:libavcodec.so\n"
         "deadlock:libavutil.so\n"
         "mutex:libavutil.so\n";
}
