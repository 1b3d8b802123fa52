// Linked into the movie tests of ThreadSanitizer builds. FFmpeg's frame-threaded decoders
// synchronise inside libraries that are not built with ThreadSanitizer, so their buffer pools
// look racy to it; races in our own code still report.

extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n"
         "called_from_lib:libavcodec.so\n";
}
