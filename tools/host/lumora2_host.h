/* lumora2_host: the host side of Lumora2's launch and hand-over, for programs that drive the
 * tool. Link with -llumora2_host (C or C++), or `pkg-config --cflags --libs lumora2-host`.
 * The whole interface is described in lumora2_host(3).
 *
 * A host either launches lumora2 with a parameter record (lumora2_launch) and waits on its
 * event until the tool is ready, or hands a running lumora2 a new record through the shared
 * block "Lumora Object" (lumora2_send). Both check the record first (LUMORA2_E_ARGUMENT, and
 * lumora2_param_check names the field), and after the event ask the tool whether it serves
 * the record: LUMORA2_OK (0) means it does. LUMORA2_TIMEOUT (1) means the time limit passed; a
 * negative LUMORA2_E_* code names the failure (LUMORA2_E_SOURCE: the tool took the record but
 * could not open its source, with the tool's message in the result). Every wait, also for a
 * connection to a stopped or stalled lumora2, ends within timeout_ms (launch: see there); a
 * negative timeout_ms is refused (LUMORA2_E_ARGUMENT).
 *
 * Event names map to POSIX named semaphores: the event NAME of user UID is the semaphore
 * "/lumora2-event-UID-NAME" (the name as UTF-8; empty names and names with '/' or a control
 * character cannot be mapped). */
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
#define LUMORA2_E_SOURCE                                          \
  (-7) /* the tool took the record but its source failed (see the \
          result's source_error) */
#define LUMORA2_E_ENDED                                            \
  (-8) /* launch: the started lumora2 ended without serving and no \
          running instance took the record (result's exit_status) */

#define LUMORA2_PARAM_INFO_SIZE 1068
#define LUMORA2_TEXT_UNITS 260

/* The parameter record, byte for byte as lumora2 reads it (little-endian, no gaps). Text
 * fields are UTF-16 with a terminating zero: at most 259 characters. The ranges are what
 * lumora2_param_check accepts. */
typedef struct Lumora2ParamInfo {
  int32_t board; /* offset 0: board 0..15 */
  int32_t type;  /* offset 4: 1 camera, 2 movie file, 3 image list file, 4 folder (send only) */
  uint16_t param_name[LUMORA2_TEXT_UNITS]; /* offset 8: camera: one digit 0..9; else a path
                                              (absolute, or relative to the tool's working
                                              folder); empty only for launch (the board's
                                              stored stand-by serves) */
  int32_t loop_mode;                       /* offset 528: 0 loop, 1 stop at the end */
  int32_t sx;                              /* offset 532: 0..2047, target rectangle in board
                                              image memory */
  int32_t sy;                              /* offset 536: 0..2047 */
  int32_t xlng;                            /* offset 540: 1..2048 */
  int32_t ylng;                            /* offset 544: 1..2048 */
  uint16_t event_name[LUMORA2_TEXT_UNITS]; /* offset 548: the host's event; empty: launch and
                                              send use "lumora2-host-<pid>" */
} Lumora2ParamInfo;

/* Every field zero, board -1. */
LUMORA2_HOST_API void lumora2_param_init(Lumora2ParamInfo* record);
/* Copies UTF-8 text into a text field; -1 (field unchanged) for invalid UTF-8 or more than
 * 259 UTF-16 units. */
LUMORA2_HOST_API int lumora2_param_set_text(uint16_t field[LUMORA2_TEXT_UNITS], const char* utf8);
/* The field as UTF-8 into out (size bytes, terminated); -1 when it does not fit. */
LUMORA2_HOST_API int lumora2_param_get_text(const uint16_t field[LUMORA2_TEXT_UNITS], char* out,
                                            size_t size);
/* NULL when every field is in its range for a send; else the name of the first field that is
 * not ("board", "type", "param_name", "loop_mode", "sx", "sy", "xlng", "ylng", "event_name"),
 * as lumora2_send would refuse it with LUMORA2_E_ARGUMENT. Launch accepts type 1..3 only, and
 * an empty param_name. A null record gives "record". */
LUMORA2_HOST_API const char* lumora2_param_check(const Lumora2ParamInfo* record);

/* The message with which the tool reported a source it could not open. */
#define LUMORA2_MESSAGE_TEXT 512
typedef struct Lumora2SourceError {
  int32_t message;                    /* the tool's message number (136 cannot open the list,
                                         137 damaged list, 151 cannot play, 142 camera, ...);
                                         0 when it showed none the library knows */
  char text[LUMORA2_MESSAGE_TEXT];    /* as the tool showed it, in its language (UTF-8) */
  char text_en[LUMORA2_MESSAGE_TEXT]; /* the same in English; empty when unknown */
} Lumora2SourceError;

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
  int32_t ended;       /* it had ended within half a second after the event */
  int32_t exit_status; /* its exit status when ended (1: it failed and said why on its
                          standard error or in a message box) */
  int32_t handed_over; /* it ended after handing the record to the lumora2 already running
                          for the board, which serves it */
  Lumora2SourceError source_error; /* LUMORA2_E_SOURCE: what the tool reported */
} Lumora2LaunchResult;

/* Starts `program` (a path, or a name looked up in PATH; NULL: "lumora2") with the nine
 * host-form arguments given as text, exactly as lumora2 will read them (lumora2 checks them
 * and names a bad one in its message 167); arguments[8] is the event name (empty: one is made
 * up). Creates the event first, waits for it up to timeout_ms (0 or more), then asks the tool
 * whether it serves the record and watches for half a second whether it ends (this part takes
 * at most two and a half seconds more than timeout_ms). The child's standard input is
 * /dev/null.
 * LUMORA2_OK: the tool (or the running instance it handed over to) serves the record.
 * LUMORA2_E_SOURCE: it runs but could not open the source. LUMORA2_E_ENDED: it ended without
 * serving (exit_status). LUMORA2_TIMEOUT: no event in time; a tool still starting then runs on
 * as launched (its event stays in place for it) and is the caller's to end or to keep.
 * LUMORA2_E_ARGUMENT, _EVENT, _START. */
LUMORA2_HOST_API int lumora2_launch_arguments(const char* program, const char* const arguments[9],
                                              int timeout_ms, int flags,
                                              Lumora2LaunchResult* result);
/* The same with a record, checked first as lumora2_param_check says (type 1..3, param_name
 * may be empty). */
LUMORA2_HOST_API int lumora2_launch(const char* program, const Lumora2ParamInfo* record,
                                    int timeout_ms, int flags, Lumora2LaunchResult* result);

typedef struct Lumora2SendResult {
  int32_t posted;                  /* a window took the fetch request */
  int32_t taken;                   /* lumora2 copied the record (done_flag became 1) */
  Lumora2SourceError source_error; /* LUMORA2_E_SOURCE: what the tool reported */
} Lumora2SendResult;

/* The shared-memory channel: checks the record (lumora2_param_check), finds the lumora2 that
 * serves record->board (window_title when not NULL, else "Lumora2 [BOARD#<board>]", then
 * "Lumora2 [Unit<board>]", then "Lumora2" only when that tool's board is record->board),
 * creates the event named in record->event_name, creates the block "Lumora Object", writes
 * the record and clears done_flag, posts the fetch request and waits for the event; while it
 * waits it asks the tool whether the record's source failed. All of it, the connection and the
 * window's answer included, ends within timeout_ms (0 or more).
 * Returns LUMORA2_OK (the tool serves the record), LUMORA2_E_SOURCE (it took the record but
 * could not open the source: result->source_error), LUMORA2_TIMEOUT (result->taken then tells
 * "lumora2 took the record but did not signal" from "lumora2 did not take it"), or
 * LUMORA2_E_NO_WINDOW (no lumora2 serves that board), _EVENT, _BLOCK, _REFUSED, _ARGUMENT.
 * A record lumora2 has not taken when the send ends is withdrawn and its block removed: the
 * tool drops the request when it reads it later, and nothing changes. */
LUMORA2_HOST_API int lumora2_send(const char* window_title, const Lumora2ParamInfo* record,
                                  int timeout_ms, Lumora2SendResult* result);

/* Waits until the journal of the lumora2 serving `board` holds the line of task `task_id` and
 * copies that line (JSON, without its line feed) into out (size bytes, terminated). The journal
 * is found through the status request. LUMORA2_OK, LUMORA2_TIMEOUT (no such line within
 * timeout_ms), LUMORA2_E_NO_WINDOW, LUMORA2_E_REFUSED (the tool keeps no journal, or it cannot
 * be read), LUMORA2_E_ARGUMENT (also: the line does not fit). A journal moved aside to
 * "<file>.1" is read too. */
LUMORA2_HOST_API int lumora2_journal_wait(int32_t board, int32_t task_id, int timeout_ms, char* out,
                                          size_t size);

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
  int32_t source_failed;             /* stand-by: the source could not be opened; `source`
                                        names what the record asked for */
  Lumora2SourceError source_error;   /* source_failed: the tool's message */
  int32_t has_position;              /* position and last_position are set */
  int64_t position;                  /* what the next task signal is served: list index, movie
                                        frame (or 100-ns time without a frame rate), camera
                                        capture sequence number */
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
  int32_t pid;                       /* the tool's process id */
  uint64_t journal_lost;             /* journal records the tool could not write (a full disk,
                                        a pipe nobody reads) */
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
