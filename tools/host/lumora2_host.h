/* lumora2_host: the host side of Lumora2's launch and hand-over, for programs that drive the
 * tool. Link with -llumora2_host (C or C++).
 *
 * A host either launches lumora2 with a parameter record (lumora2_launch) and waits on its
 * event until the tool is ready, or hands a running lumora2 a new record through the shared
 * block "Lumora Object" (lumora2_send). Both return LUMORA2_OK (0) when the event was signalled,
 * LUMORA2_TIMEOUT (1) when the time limit passed, and a negative LUMORA2_E_* code that names
 * the failure. Every wait, also for a connection to a stopped or stalled lumora2, ends within
 * timeout_ms; a negative timeout_ms is refused (LUMORA2_E_ARGUMENT). Event names map to POSIX
 * semaphores as lumora2 maps them: "/lumora2-event-<uid>-<name>" (see
 * src/platform/host_event.h). */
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

/* Results of lumora2_launch* and lumora2_send. */
#define LUMORA2_OK 0
#define LUMORA2_TIMEOUT 1
#define LUMORA2_E_ARGUMENT (-1)  /* a null or unmappable argument, or a negative timeout */
#define LUMORA2_E_NO_WINDOW (-2) /* send: no lumora2 window with that title */
#define LUMORA2_E_EVENT (-3)     /* the event could not be created (one of another user exists) */
#define LUMORA2_E_BLOCK (-4)     /* send: the shared block could not be made (another user's) */
#define LUMORA2_E_REFUSED (-5)   /* send: the window refused the request or dropped it */
#define LUMORA2_E_START (-6)     /* launch: the program could not be started */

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
/* Creates the event and resets it. NULL when the name cannot be mapped, or an event of that name
 * exists that is not this user's own (another user could post it). */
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
 * event name. Creates the event first, waits for it up to timeout_ms (0 or more), closes it.
 * The child's standard input is /dev/null. */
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
 * "Lumora2", whichever exists) and waits for the event. All of it, the connection and the
 * window's answer included, ends within timeout_ms (0 or more).
 * Returns LUMORA2_OK, LUMORA2_TIMEOUT (result->taken then tells "lumora2 took the record but
 * did not signal" from "lumora2 did not take it"), or LUMORA2_E_NO_WINDOW, _EVENT, _BLOCK,
 * _REFUSED, _ARGUMENT. The block is removed once lumora2 took it, and when the send failed; it
 * is left for lumora2 after a timeout in which it did not take it yet. */
LUMORA2_HOST_API int lumora2_send(const char* window_title, const Lumora2ParamInfo* record,
                                  int timeout_ms, Lumora2SendResult* result);

/* The live status of a running lumora2 (read-only; only the same user is answered). Text
 * fields are UTF-8, terminated, cut at a character boundary when longer than their field. */
#define LUMORA2_STATUS_TEXT 1024
typedef struct Lumora2Status {
  int32_t board;                     /* the board the tool serves */
  char title[LUMORA2_STATUS_TEXT];   /* its window title */
  char mode[16];                     /* "movie", "list" or "camera": the source kind */
  int32_t wakeup_mode;               /* 0 data play or camera capture, 1 stand-by (user),
                                        2 stand-by (host) */
  char source_type[16];              /* "camera", "movie", "list", "folder" or "none" */
  char source[LUMORA2_STATUS_TEXT];  /* the path, or the camera's name */
  int32_t has_position;              /* position and last_position are set */
  int64_t position;                  /* list index, movie frame (or 100-ns time without a
                                        frame rate), camera capture sequence number */
  int64_t last_position;             /* last list index or last frame; 0 for a camera */
  char picture[LUMORA2_STATUS_TEXT]; /* list or folder: the picture at `position` */
  int32_t capture_mode;              /* 0 step after capture, 1 seek, 2 capture only */
  int32_t frame_step;                /* 1..1000 */
  int32_t input_fixed;               /* 1: video input fixed, nothing advances */
  uint64_t answered;                 /* task signals answered since the tool started */
  double answers_per_second;         /* over the last 10 s */
  int32_t has_last_answer;           /* the three fields below are set */
  int32_t last_task_id;
  int32_t last_status;
  int32_t last_error;
  char journal[LUMORA2_STATUS_TEXT]; /* the journal's path; empty: no journal */
} Lumora2Status;

/* Asks the running lumora2 of `board` for its status: the window `window_title` when not NULL,
 * else "Lumora2 [BOARD#<board>]", "Lumora2 [Unit<board>]", then "Lumora2" when it serves that
 * board; board -1 takes the first lumora2 found ("Lumora2", then boards 0 to 15). Waits at
 * most timeout_ms (0 or more). LUMORA2_OK, LUMORA2_TIMEOUT, LUMORA2_E_NO_WINDOW,
 * LUMORA2_E_REFUSED (a lumora2 that does not answer status requests), LUMORA2_E_ARGUMENT. */
LUMORA2_HOST_API int lumora2_status(const char* window_title, int32_t board, int timeout_ms,
                                    Lumora2Status* status);
/* The same, as the JSON text lumora2 answered, into out (size bytes, terminated); also
 * LUMORA2_E_ARGUMENT when it does not fit. */
LUMORA2_HOST_API int lumora2_status_json(const char* window_title, int32_t board, int timeout_ms,
                                         char* out, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* LUMORA2_HOST_H */
