/* QM720MUL: board access, task signals, answers, image writes and error codes.
 * Every value is a 32-bit word. A failed call leaves a code for GetIPLastError on the calling
 * thread. Handles are opaque words returned by OpenIPDev; 0 is no handle. */
#ifndef QM720MUL_H
#define QM720MUL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t QMHANDLE;

/* Error codes left for GetIPLastError. Codes 0x20101..0x2010F and 0x20203 are the ones the
 * tool turns into texts; the others are this library's own. */
#define QM_ERR_PARAMETER 0x20101       /* a bad argument */
#define QM_ERR_NOT_RUNNING 0x20102     /* the board service cannot be reached */
#define QM_ERR_BOARD_DOWN 0x2010E      /* the board's on-board system is down */
#define QM_ERR_LIBRARY 0x20203         /* the library itself failed */
#define QM_ERR_INVALID_HANDLE 0x20301  /* not a handle of this process, or closed */
#define QM_ERR_CONNECTION_LOST 0x20302 /* the board service went away */
#define QM_ERR_NO_IMAGE 0x20303        /* no such image on the board */
#define QM_ERR_UNKNOWN_TASK 0x20304    /* an answer for a task that is not pending */
#define QM_ERR_BITMAP 0x20305          /* a bitmap header this library cannot write */
#define QM_ERR_NO_BOARD 0x20306        /* no such board attached */
#define QM_ERR_QUEUE_FULL 0x20307      /* emulator: too many task signals raised and undelivered */

/* Open flags. */
#define QM_OPEN_DEVICE 0x100
#define QM_OPEN_LISTENER 0x20000888

/* The task-signal record filled by ReciveTaskSignal: 528 bytes, read as 32-bit words. */
#define QM_TASK_RECORD_SIZE 528
typedef struct QMTaskSignalRecord {
  int32_t error;        /* offset 0: non-zero, the wait failed (board down) */
  int32_t cancelled;    /* offset 4: non-zero, ended by CancelTaskSignal */
  int32_t reserved8;    /* offset 8 */
  int32_t signal_count; /* offset 12: > 0, a picture is to be served */
  int32_t task_id;      /* offset 16: handed back in SignalRespons */
  int32_t reserved20;
  int32_t reserved24;
  int32_t request;  /* offset 28: 1 = the board asks the tool to close */
  int32_t image_id; /* offset 32: board image that receives the picture */
  int32_t reserved[123];
} QMTaskSignalRecord;

void DisableIPErrorMessage(void);
void DisableIPErrorSkip(void);
/* Fills up to 16 words with the attached board numbers; returns their count, 0 on failure. */
int32_t EnumAttachIPDev(int32_t* board_numbers);
int32_t GetIPLastError(void);
void ClearIPError(void);
float IPLibVersion(QMHANDLE handle);
/* Returns a handle, 0 on failure. */
QMHANDLE OpenIPDev(int32_t board, uint32_t flags);
void CloseIPDev(QMHANDLE handle);
/* Announces the served source type (0 withdraws it). */
void SetConfigType(QMHANDLE device, int32_t zero1, int32_t source_type, int32_t zero2,
                   int32_t zero3, int32_t* scratch);
void ResetTaskSignal(QMHANDLE listener, int32_t signal_number, int32_t zero, int32_t* scratch);
/* Waits for task signals. wait_descriptor is five words {0, 1, 0, 0, 8}. Returns 0 with the
 * record filled; non-zero ends the listener. */
int32_t ReciveTaskSignal(QMHANDLE listener, const int32_t* wait_descriptor,
                         QMTaskSignalRecord* record);
/* From any thread: a pending ReciveTaskSignal returns with `cancelled` set. */
void CancelTaskSignal(QMHANDLE listener, int32_t signal_number, int32_t zero);
/* status: 0 served, 1 source ended without loop, other failed; error_words[0..count). */
void SignalRespons(QMHANDLE device, int32_t task_id, int32_t status, const int32_t* error_words,
                   int32_t count);
/* Id (> 0) of element 1, 2 or 3 of an image; 0 or less when there is none. */
int32_t GetElementImgID(QMHANDLE device, int32_t image_id, int32_t element);
/* rect: four words sx, sy, xlng, ylng, or NULL (written at the origin). header: the 40-byte
 * device-independent bitmap header followed by its colour table. bits: rows bottom-up.
 * Returns 0 when written. */
int32_t WriteBMPImg(QMHANDLE device, int32_t image_id, const int32_t* rect, const void* bits,
                    const void* header, int32_t zero);

#ifdef __cplusplus
}
#endif

#endif /* QM720MUL_H */
