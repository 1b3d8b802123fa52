/* KT410DRV: remote commands to the board. Every value is a 32-bit word. */
#ifndef KT410DRV_H
#define KT410DRV_H

#include <stdint.h>

#include "qm720mul.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REMCMD_IMAGE_WRITTEN_BEGIN 0x200AD
#define REMCMD_IMAGE_WRITTEN_END 0x200AE

/* 32 bytes; offsets 4 (first companion plane exists), 8 (B plane exists), 12 (kind). */
typedef struct KTImageInfoRecord {
  int32_t width;            /* offset 0 */
  int32_t first_companion;  /* offset 4: non-zero, G (kind 4) or UV (kind 1) exists */
  int32_t second_companion; /* offset 8: non-zero, B exists */
  uint16_t kind;            /* offset 12: 1 luminance + UV, 4 colour with G and B */
  uint16_t reserved14;
  int32_t height; /* offset 16 */
  int32_t reserved[3];
} KTImageInfoRecord;

int32_t remcmd_CheckError(void);
void remcmd_SetLastError(int32_t code);
int32_t remcmd_AllocParamBuffer(QMHANDLE device, int32_t size, int32_t* shared_word,
                                int32_t* state);
int32_t remcmd_Execute(QMHANDLE device, const int32_t* block, int32_t length_words, int32_t zero,
                       int32_t* result, int32_t* state);
int32_t remcmd_iReturnCode(int32_t result, int32_t minus_one, int32_t state, int32_t zero);
/* Returns 0 with the record filled. */
int32_t remcmd_GetIMInfoEX(QMHANDLE device, KTImageInfoRecord* record, int32_t image_id,
                           int32_t two, int32_t* zero_word);
int32_t remcmd_GetGImgID(QMHANDLE device, int32_t image_id, int32_t zero);
int32_t remcmd_GetBImgID(QMHANDLE device, int32_t image_id, int32_t zero);
int32_t remcmd_GetUVImgID(QMHANDLE device, int32_t image_id, int32_t zero);
/* The driver's product version text, e.g. "1, 4, 0, 12" (what a version resource would hold). */
const char* remcmd_ProductVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* KT410DRV_H */
