// Linked into the GenICam camera tests of ThreadSanitizer builds. Aravis hands its stream
// buffers between the caller's thread and its own stream threads through GLib's queues and
// locks, which are not built with ThreadSanitizer, so a buffer allocated on one thread and
// filled on another looks racy to it. Races in our own code still report.

extern "C" const char* __tsan_default_suppressions() {
  return "race:libaravis-0.8.so\n"
         "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libgio-2.0.so\n";
}
