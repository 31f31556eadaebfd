// The font face block GDI's font queries answer from: one allocation per device font, built from
// its font record at enable.
//
//   0    u32  version 0x10000
//   4    u32  total size            8    u32  IFIMETRICS offset (676)
//   12   u32  kerning pair count    16   u32  kerning offset (1060 with pairs, else 0)
//   20   u32  raw record size       24   u32  raw record offset
//   28   u32  the symbol-set number of the record (0xFFFF: none)
//   32   52 bytes: the record's metrics block
//   84   128 x u32 widths, each a 16-bit width in both halves, indexed by glyph (character code)
//   596  zero up to the IFIMETRICS
//   676  IFIMETRICS; at +184 the face name, at +248 the family name (32 wide characters each,
//        terminated inside), at +312 FONTSIM {12, 32, 52} and the bold, italic and bold italic
//        FONTDIFF records
//   1060 kerning pairs (FD_KERNINGPAIR, ended by a zero pair), then the raw record
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/device_font_info.h"

inline constexpr DWORD kFaceVersion = 0x10000;
inline constexpr DWORD kFaceTotalSize = 4;
inline constexpr DWORD kFaceIfiOffsetField = 8;
inline constexpr DWORD kFaceKernCount = 12;
inline constexpr DWORD kFaceKernOffsetField = 16;
inline constexpr DWORD kFaceRecordSize = 20;
inline constexpr DWORD kFaceRecordOffset = 24;
inline constexpr DWORD kFaceSymbolSet = 28;
inline constexpr DWORD kFaceMetrics = 32;
inline constexpr DWORD kFaceWidths = 84;
inline constexpr DWORD kFaceWidthCount = 128;
inline constexpr DWORD kFaceNamedEnd = 596;
inline constexpr DWORD kFaceIfi = 676;
inline constexpr DWORD kFaceNameSlot = 64;  // bytes of each name
inline constexpr DWORD kFaceFontSim = 312;  // from the IFIMETRICS
inline constexpr DWORD kFaceKerning = 1060;
static_assert(kFaceWidths + 4 * kFaceWidthCount == kFaceNamedEnd);
static_assert(kFaceIfi + sizeof(IFIMETRICS) + 2 * kFaceNameSlot == kFaceIfi + kFaceFontSim);
static_assert(kFaceIfi + kFaceFontSim + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF) == kFaceKerning);

// The code page of a font's character set (the single-byte sets 1 and 2: the ANSI code page).
UINT CodePageOfCharSet(BYTE charSet);

// A new face block on `heap`; null for a font that is not valid or when the heap refuses.
BYTE* BuildFontFaceBlock(HANDLE heap, const DeviceFontInfo& font, DWORD* size = nullptr);

// Readers of a built block.
const IFIMETRICS* FaceMetrics(const BYTE* block);
// Entry `glyph` of the width table (its low half); the default width beyond the table.
WORD FaceGlyphWidth(const BYTE* block, HGLYPH glyph);
// The width of the record's default slot, or its pitch width (halved for double-byte sets).
WORD FaceDefaultWidth(const BYTE* block);
// The pairs (ended by a zero pair), or null without any.
const FD_KERNINGPAIR* FaceKerningPairs(const BYTE* block);
DWORD FaceField(const BYTE* block, DWORD offset);
