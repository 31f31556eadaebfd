// Device fonts for GDI: at enable every font object of the device data becomes a face block
// (font_face_block.h); GDI's four font queries answer from them.
// - The face table lists the available fonts first, by id, then the others. A font is available
//   when its name is new against the installed TrueType faces (IsFontNameNew); damaged records are
//   left out. The device-font count (DEVINFO's cFonts before the attribute rules) is the available
//   count; a face index from 1 to it is valid, any other fails with error 87.
// - Widths are in 28.4: the font transform applied to (4096, 0) gives the scale s (1/4096), and a
//   width w becomes ((s x w) >> 12 + 8) rounded down to 16. A transform that fails or has scale 0
//   fails the query (FD_ERROR from DrvQueryFontData, FALSE with error 87 from
//   DrvQueryAdvanceWidths).
// - Glyph sets: faces of character set 128 share the runs of resource 6 of type 260 of the
//   resource-string library; every other face shares EngComputeGlyphSet(0, 0, 256). Each is built
//   once per process under the glyph-set lock and freed by FreeDeviceFontGlyphSets (DLL detach).
#pragma once

#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "platform/gdi/gdi_objects.h"
#include "render/engine/device_font_info.h"
#include "render/engine/render_pdev.h"

// What the record's deviceFontFaces points at (on the record's heap).
struct DeviceFontTable {
  DWORD total;
  DWORD available;
  WORD* ids;                 // device-data index of each face, in table order
  BYTE** faces;              // face blocks
  FontFaceEntry** entries;  // face entries
};

// Builds the face table at enable and names "Arial" the record's default face; 1, or 0 (with no
// faces) when a font cannot be loaded or the heap refuses. `installed` are the TrueType face names
// to test against; null: enumerate them (EnumFontFamiliesExW on the screen DC).
int BuildDeviceFontTables(RenderPdev* record, const std::vector<std::u16string>* installed = nullptr);
const DeviceFontTable* GetDeviceFontTable(const RenderPdev* record);
// The face block of a 1-based index among the available faces; null otherwise.
const BYTE* DeviceFontFace(const RenderPdev* record, ULONG face);

// DEVINFO's fonts: lfDefaultFont is the face whose id is attribute 384 (height -(attribute 385 x
// resolution / 720), weight 400), lfAnsiVarFont the same as "Helvetica" with pitch-and-family 34,
// lfAnsiFixFont as "Courier" with 49. FALSE when device fonts exist but none has that id. Without
// device fonts the three stay zero.
BOOL FillDevInfoFonts(RenderPdev* record, DEVINFO* info);

// The value paired with a font name in the substitution table (a double-NUL list of UTF-16 name and
// value texts, `size` bytes); the narrow name is read as code page 932 when it converts, else as
// UTF-8. Null when absent or the table is malformed.
LPCWSTR FindFontSubstitute(const BYTE* table, DWORD size, const char* name);

// The two process-wide glyph sets, freed under the glyph-set lock.
void FreeDeviceFontGlyphSets();
