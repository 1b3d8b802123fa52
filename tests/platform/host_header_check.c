/* The host header is C: this translation unit must compile as C11. */
#include <stddef.h>

#include "lumora2_host.h"

_Static_assert(sizeof(Lumora2ParamInfo) == LUMORA2_PARAM_INFO_SIZE, "record size");
_Static_assert(offsetof(Lumora2ParamInfo, event_name) == 548, "event_name offset");

int lumora2_host_header_is_c(void) {
  Lumora2ParamInfo record;
  lumora2_param_init(&record);
  return record.board;
}
