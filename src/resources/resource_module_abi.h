#pragma once
/* What a language module hands the tool: plain C tables behind one versioned entry point, so a
 * module built by another compiler (or written in C) works as long as it keeps this layout.
 *
 * The module exports `lumora_resource_set_v1`; the tool calls it once after loading and copies
 * every table, so nothing the module returns is used after the call. A later, incompatible
 * layout gets a new entry point name (v2), and a module may export several.
 *
 * Texts are UTF-8. Numbers are the built-in set's resource numbers. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of the string table. Command prompts are "status line prompt\ntooltip". */
typedef struct LumoraStringEntry {
  uint32_t id;
  const char* text;
} LumoraStringEntry;

/* One item of a drop-down menu; command 0 with no text is a separator. */
typedef struct LumoraMenuItemEntry {
  int32_t command;
  const char* text; /* "&" marks the mnemonic; "\t" precedes the shown accelerator */
} LumoraMenuItemEntry;

typedef struct LumoraMenuEntry {
  const char* title;
  const LumoraMenuItemEntry* items;
  size_t item_count;
} LumoraMenuEntry;

/* One text of a dialog: control 0 is the caption, a control's own number its text, and the
 * negative numbers of resources/dialog_text_ids.h the controls that have no number. */
typedef struct LumoraDialogTextEntry {
  uint32_t dialog;
  int32_t control;
  const char* text;
} LumoraDialogTextEntry;

/* A picture that shows words in black on white, drawn by the tool at this size in pixels. */
typedef struct LumoraPictureEntry {
  uint32_t id;
  int32_t width;
  int32_t height;
  const char* text;
} LumoraPictureEntry;

/* Cursor shapes a module may name; the tool draws them with the desktop's own cursors. */
enum { LUMORA_CURSOR_ARROW = 0, LUMORA_CURSOR_POINTING_HAND = 1 };

typedef struct LumoraCursorEntry {
  uint32_t id;
  int32_t shape; /* LUMORA_CURSOR_* */
} LumoraCursorEntry;

typedef struct LumoraResourceSet {
  const char* language; /* for people reading a module: "English" */
  const LumoraStringEntry* strings;
  size_t string_count;
  const LumoraMenuEntry* menu128; /* menus left to right */
  size_t menu128_count;
  const LumoraDialogTextEntry* dialog_texts;
  size_t dialog_text_count;
  const LumoraPictureEntry* pictures;
  size_t picture_count;
  const LumoraCursorEntry* cursors;
  size_t cursor_count;
} LumoraResourceSet;

typedef const LumoraResourceSet* (*LumoraResourceSetV1Function)(void);

#define LUMORA_RESOURCE_SET_V1_SYMBOL "lumora_resource_set_v1"

#ifdef __cplusplus
}
#endif
