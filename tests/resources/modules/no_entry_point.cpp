// A library that is no language module: it exports something, but not the set's entry point.

extern "C" __attribute__((visibility("default"))) int lumora_not_a_resource_set(void) {
  return 1;
}
