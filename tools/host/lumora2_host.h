/* lumora2_host: the host side of Lumora2's launch and hand-over, for programs that drive the
 * tool. Link with -llumora2_host (C or C++).
 *
 * A host either launches lumora2 with a parameter record (lumora2_launch) and waits on its
 * event until the tool is ready, or hands a running lumora2 a new record through the shared
 * block "Lumora Object" (lumora2_send). Both return 0 when the event was signalled, 1 on a
 * timeout and -1 on an error. Event names map to POSIX semaphores as lumora2 maps them:
 * "/lumora2-event-<uid>-<name>" (see src/platform/host_event.h). */
#ifndef LUMORA2_HOST_H
#define LUMORA2_HOST_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LUMORA2_HOST_API __attribute__((visibility("default")))
#else
#define LUMORA2_HOST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LUMORA2_PARAM_INFO_SIZE 1068
#define LUMORA2_TEXT_UNITS 260

/* The parameter record, byte for byte as lumora2 reads it (little-endian, no gaps). Text
 * fields are UTF-16 with a terminating zero: at most 259 characters. */
typedef struct Lumora2ParamInfo {
  int32_t board; /* offset 0: board 0..15 */
  int32_t type;  /* offset 4: 1 camera, 2 movie file, 3 image list file, 4 folder */
  uint16_t param_name[LUMORA2_TEXT_UNITS]; /* offset 8: camera digit 0..9 or a path */
  int32_t loop_mode;                       /* offset 528: 0 loop, 1 stop at the end */
  int32_t sx;                              /* offset 532: target rectangle in board image memory */
  int32_t sy;                              /* offset 536 */
  int32_t xlng;                            /* offset 540 */
  int32_t ylng;                            /* offset 544 */
  uint16_t event_name[LUMORA2_TEXT_UNITS]; /* offset 548: the host's event */
} Lumora2ParamInfo;

/* Every field zero, board -1. */
LUMORA2_HOST_API void lumora2_param_init(Lumora2ParamInfo* record);
/* Copies UTF-8 text into a text field; -1 (field unchanged) for invalid UTF-8 or more than
 * 259 UTF-16 units. */
LUMORA2_HOST_API int lumora2_param_set_text(uint16_t field[LUMORA2_TEXT_UNITS], const char* utf8);
/* The field as UTF-8 into out (size bytes, terminated); -1 when it does not fit. */
LUMORA2_HOST_API int lumora2_param_get_text(const uint16_t field[LUMORA2_TEXT_UNITS], char* out,
                                            size_t size);

/* The host's event. */
typedef struct Lumora2Event Lumora2Event;
/* Creates the event (or opens it) and resets it. NULL when the name cannot be mapped. */
LUMORA2_HOST_API Lumora2Event* lumora2_event_create(const char* name_utf8);
/* 0 signalled (the signal is taken), 1 timeout, -1 error; timeout_ms < 0 waits without limit. */
LUMORA2_HOST_API int lumora2_event_wait(Lumora2Event* event, int timeout_ms);
/* Closes the event and removes its name. */
LUMORA2_HOST_API void lumora2_event_close(Lumora2Event* event);

#define LUMORA2_LAUNCH_NON_INTERACTIVE 1 /* lumora2 writes its message boxes to stderr */

typedef struct Lumora2LaunchResult {
  int32_t pid;         /* the started lumora2 (the caller's child: reap it with waitpid) */
  int32_t ended;       /* it had ended within half a second after the event (failure, or a
                          hand-over to a running instance) */
  int32_t exit_status; /* its exit status when ended: 0 handed over, 1 failed */
} Lumora2LaunchResult;

/* Starts `program` (a path, or a name looked up in PATH; NULL: "lumora2") with the nine
 * host-form arguments given as text, exactly as lumora2 will read them; arguments[8] is the
 * event name. Creates the event first, waits for it up to timeout_ms, closes it. The child's
 * standard input is /dev/null. */
LUMORA2_HOST_API int lumora2_launch_arguments(const char* program, const char* const arguments[9],
                                              int timeout_ms, int flags,
                                              Lumora2LaunchResult* result);
/* The same with a record (its event_name must not be empty). */
LUMORA2_HOST_API int lumora2_launch(const char* program, const Lumora2ParamInfo* record,
                                    int timeout_ms, int flags, Lumora2LaunchResult* result);

typedef struct Lumora2SendResult {
  int32_t posted; /* a window took the fetch request */
  int32_t taken;  /* lumora2 copied the record (done_flag became 1) */
} Lumora2SendResult;

/* The shared-memory channel: creates the event named in record->event_name, creates the block
 * "Lumora Object", writes the record and clears done_flag, posts the fetch request to the
 * window `window_title` (NULL: "Lumora2 [BOARD#<board>]", then "Lumora2 [Unit<board>]", then
 * "Lumora2", whichever exists) and waits up to timeout_ms for the event. The block is removed
 * once lumora2 took it, and left for lumora2 when it has not yet. */
LUMORA2_HOST_API int lumora2_send(const char* window_title, const Lumora2ParamInfo* record,
                                  int timeout_ms, Lumora2SendResult* result);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA2_HOST_H */
