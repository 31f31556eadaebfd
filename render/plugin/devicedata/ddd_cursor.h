// The device-data files, one at a time: a file copied whole into a global-memory image and read
// through its byte cursor, each read bounded by the image, and the positions inside its global block.
// Whatever points outside the image is malformed (status 1). Operations answer the 16-bit status
// codes of ddd_format.h and leave out-parameters null or zero on failure. A DddFile is
// single-threaded (one cursor). The pair, its header and its type index are ddd_file.h, above the
// encodings and the object bodies that read through this cursor.
#pragma once

#include "platform/base/win_types.h"
#include "render/plugin/devicedata/ddd_format.h"

// One scratch buffer of the string-library cache.
struct DddScratch {
  DWORD size;
  BYTE* data;
  BOOL inUse;
};

// Owned by the main file, shared by its companion: four scratch buffers, the resource-reference
// switch (on until the default string library fails to load) and the default string library.
struct DddStringCache {
  DddScratch scratch[4];
  BOOL resourceSwitch;
  HMODULE defaultLibrary;
  DWORD companions;  // open files that share this cache without owning it
};

struct DddFile {
  BOOL open;
  BYTE* image;  // global block holding the whole file
  DWORD size;
  DWORD cursor;
  WORD role;      // ddd::kRoleMain for the main file
  DWORD version;  // major << 24 | minor << 16 | build
  DWORD format;
  DddFile* parent;  // the companion's main file
  DddStringCache* cache;
  LPWSTR companionName;  // the companion's file name without folder (a copy per file)
};

inline bool DddIsOpen(const DddFile* file) { return file && file->open && file->image; }

// ---- Mapping one file ----------------------------------------------------------------------

// Opens one file read-only and copies it into a new zero-filled global block; the cursor is 0. A
// file with a parent shares the parent's string-library cache; without one a new cache is made
// with the resource switch on. 1 for a missing or unreadable file, 4 when memory runs out.
WORD DddMapFile(LPCWSTR path, DddFile* file, DddFile* parent);
// Frees the image, the file name and, for a file without parent, the string-library cache with
// its default library; clears the record. 1 when the file was not open, and 1 for a main file
// whose companion is still open (the companion points at its cache): unmap the companion first.
WORD DddUnmapFile(DddFile* file);

// Parses a version text: the digits after the first ':' give major, one separator, minor, one
// separator, build. 1 for a missing ':' or digits, 8 for major or minor above 255 or build above
// 65535.
WORD DddParseVersion(const char* text, DWORD length, DWORD* version);

// ---- Cursor primitives (each fails with 1 when the file is not open or the read leaves the image)

WORD DddSeek(DddFile* file, DWORD offset);
WORD DddSeekRelative(DddFile* file, LONG delta);
WORD DddStepBack(DddFile* file, DWORD count);              // 1 when the cursor is below count
WORD DddReadBytes(DddFile* file, void* out, DWORD count);  // count 0 fails with 1
WORD DddReadByte(DddFile* file, BYTE* value);
WORD DddReadWord(DddFile* file, WORD* value);
WORD DddReadDword(DddFile* file, DWORD* value);
// Points at `count` bytes at the cursor inside the image and steps over them.
WORD DddReadInPlace(DddFile* file, DWORD count, const BYTE** data);

// ---- The global block ---------------------------------------------------------------------

// Positions at global field `field` (0 to 41) plus `extra` bytes: the cursor at its count (for a
// stored count) or at its first element. 1 for an id outside the table, or when the walk or the
// target passes the end of the global block (228 + its length) or of the image.
WORD DddSeekGlobal(DddFile* file, WORD field, DWORD extra = 0);
// Positions at the first entry of the type directory (right after the global block and the six
// bytes that follow it). 1 when that lies outside the image.
WORD DddSeekDirectory(DddFile* file);
// Positions at the first element of global field `field`: its count (stored or fixed) and the end
// of the global block. 1 as DddSeekGlobal, and for a stored count that lies past the block.
WORD DddSeekGlobalElements(DddFile* file, WORD field, WORD* count, DWORD* end);
// Element `index` of a global field as a number of `elementSize` bytes (1, 2 or 4): an index at or
// past the count reads element 0; a stored count of 0 has no element and gives 2. An element that
// reaches past the global block gives 1. On failure 0 and a non-zero status.
WORD DddReadGlobalNumber(DddFile* file, WORD field, WORD elementSize, WORD index, DWORD* value);
