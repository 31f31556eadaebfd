// The device-data file pair: a ".ddd" main file and its ".cdd" companion of the same path, opened,
// checked and closed together, their global texts, and the objects located through the main file's
// type index. It lies above the cursor (ddd_cursor.h), the encodings and the object bodies. Opening
// and closing are serialised by the caller.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_cursor.h"
#include "render/plugin/devicedata/ddd_format.h"

struct DddString;  // ddd_encoding.h

// ---- Opening and closing -------------------------------------------------------------------

// Opens, copies and checks the pair: `path` must end in ".ddd" (any case), the companion is the
// same path with ".cdd". The companion must have the main file's format number. On failure both
// records are cleared and nothing stays open; on success the main file's format number is kept
// process-wide (DddLastMainFormat).
WORD DddOpenFilePair(LPCWSTR path, DddFile* main, DddFile* companion);
// Reads the 160-byte header: sets the version word and the format number. 1 for a malformed
// header (no ':' in the version, a version text that ends early, a format byte of 0x80 or more),
// 8 for a version number out of range.
WORD DddCheckHeader(DddFile* file);
// Both files of a pair, the companion first.
void DddClosePair(DddFile* main, DddFile* companion);

// The format number of the main file of the pair opened last (0 before any).
DWORD DddLastMainFormat();

// ---- Positioning ----------------------------------------------------------------------------

// Element `index` of a global field of stored-length elements as a resolved counted string; an
// index at or past the count, or a text reaching past the global block, gives 1.
WORD DddReadGlobalString(DddFile* file, WORD field, WORD index, DddString* out);
// The index of `type` (2 for a type without a directory entry), plus `extra` bytes.
WORD DddSeekTypeIndex(DddFile* main, WORD type, DWORD extra);
// The number of entries of a type's index.
WORD DddTypeCount(DddFile* main, WORD type, WORD* count);
// Locates an object body through the main file's index: by id (first match) or by 1-based
// position (2 when past the count). The chosen file (the main file for selector 2, else the
// companion, which must then be given) is positioned at the body.
WORD DddLocateById(DddFile* main, DddFile* companion, WORD type, WORD id, DddFile** bodyFile, BYTE* selector);
WORD DddLocateByPosition(DddFile* main, DddFile* companion, WORD type, WORD position, DddFile** bodyFile,
                         BYTE* selector);
// Locates the type-13 (for a type-3 list) or type-14 (type 4) object that item `item` (1-based) of
// the choice list `id` names. 1 for another type or item 0, 2 for an item past the list's count.
WORD DddLocateChoiceItem(DddFile* main, DddFile* companion, WORD type, WORD id, WORD item, DddFile** bodyFile,
                         BYTE* selector);
