// Stream data of the fax cover page built in memory: the text block of annotation lines in device
// fonts, the overlay reference of the cover form, and the cover file of the device data that is
// copied raw. Numbers big-endian, floats as 32-bit IEEE values, as in every QNT operation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/device_font_info.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/support/fax_cover_layout.h"

// An annotation line: the cover layout's text item (AnnotationTextItem, the one definition of the
// 266-byte record: x, y in 1/254 inch from the page origin, size in 1/720 inch, font selector 1 or
// 2, a text of 129 UTF-16 units, terminated unless it fills them), with its text taken out.
inline constexpr std::size_t kAnnotationLineSize = sizeof(AnnotationTextItem);
inline constexpr std::size_t kAnnotationTextUnits = sizeof(AnnotationTextItem::text) / sizeof(WCHAR);
struct AnnotationLine {
  SHORT x = 0, y = 0;
  WORD size = 0;
  WORD selector = 1;
  std::u16string text;
};
AnnotationLine AnnotationLineOf(const AnnotationTextItem& item);
// Record `n` of `records` (as the layout's items lie in memory, little-endian); false when it lies
// outside them.
bool ReadAnnotationLine(std::span<const BYTE> records, std::size_t n, AnnotationLine* line);

// What the text block needs besides its lines: the resolution, the ANSI code page of the texts and
// the device fonts of font selectors 1 and 2 (number and parsed record).
struct AnnotationContext {
  LONG xResolution = 600;
  LONG yResolution = 600;
  UINT codePage = 1252;
  struct Font {
    WORD number = 0;
    const DeviceFontInfo* info = nullptr;
  } fonts[2];
};

// The most bytes a line's text becomes.
inline constexpr std::size_t kAnnotationTextBytes = 258;

// The block's size as announced beforehand: 19 bytes, and per line 4 when the font changes, 26
// when the size changes and 15 + 5 per text byte. -1 when a line cannot be converted or has a bad
// font selector (only 1 and 2 exist; the last error is then ERROR_INVALID_PARAMETER).
int32_t AnnotationBlockSize(std::span<const AnnotationLine> lines, const AnnotationContext& context);
// The block itself into `out` (replacing its contents); its size, or -1 with `out` emptied when a
// line fails (a bad selector, with the last error ERROR_INVALID_PARAMETER; a font without its
// record; a character the font has no glyph or width for).
int32_t WriteAnnotationBlock(std::span<const AnnotationLine> lines, const AnnotationContext& context,
                             std::vector<BYTE>* out);

// A line's text in the code page, cut to 258 bytes at a character boundary. nullopt when the code
// page is unknown.
std::optional<std::string> AnnotationLineBytes(const AnnotationLine& line, UINT codePage);

// The overlay reference of a cover form path: 'Eg' with the file name (no folder, no extension) in
// the code page, at most 256 bytes, the identity matrix and a final 0. Size 29 + name bytes; 0 for
// an empty name (and no block).
int32_t OverlayNameBlockSize(std::u16string_view path, UINT codePage);
int32_t WriteOverlayNameBlock(std::u16string_view path, UINT codePage, std::vector<BYTE>* out);

// The device data's raw cover file: `name` (device-data text 28) must be a plain file name; it is
// opened in `folder` (the driver's folder, ending in '\') for reading without sharing. A name
// holding a separator, a drive, "..", or nothing is refused (INVALID_HANDLE_VALUE, the last error
// ERROR_INVALID_NAME), so the name never reaches outside that folder.
HANDLE OpenDeviceDataFile(std::u16string_view folder, std::u16string_view name);
// Up to `count` bytes into `buffer`, read in pieces of at most 512 bytes; the bytes read. The file
// is closed (and `*file` becomes INVALID_HANDLE_VALUE) when a call reads nothing or a read fails.
// `*readFailed` tells a failed read (the last error says why; the bytes before it are returned)
// from the end of the file.
DWORD ReadDeviceDataFile(HANDLE* file, DWORD count, BYTE* buffer, bool* readFailed = nullptr);

// ---- into the job stream (raw, once the output has started; -1 otherwise) -------------------------

// The overlay reference of device attribute 1830: nothing (0) without a name, -1 on failure.
int WriteOverlayNameData(RenderPdev* record);
// The device data's cover file name (text 28); empty when it names none.
std::u16string DeviceDataFileName(RenderPdev* record);
// The device data's cover file (text 28) from `folder`, copied in pieces of 16384 bytes; a failed
// write is remembered while the rest is still read. 0, or -1 (also for a refused, missing or empty
// file, and for a read that fails part way: what was copied before it stays in the stream).
int WriteDeviceDataFile(RenderPdev* record, std::u16string_view folder);
// The same from the driver's own folder (the plug-in's), where the device data names it.
int WriteDeviceDataFile(RenderPdev* record);
// The text block of `lines` at the given resolution in the fonts that device-data record 27 names
// (its first number for selector 1, its second for selector 2). 0, or -1 with nothing written.
int WriteAnnotationData(RenderPdev* record, std::span<const AnnotationLine> lines, LONG xResolution,
                        LONG yResolution);
