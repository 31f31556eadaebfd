// The driver's own fonts on a printer DC. A DC whose device offers fonts (DEVINFO's cFonts) asks
// DrvQueryFont for each face, 1 to cFonts, the first time it draws text; a font whose selected face
// name equals one of them (its face or family name, any case) is that device font:
// - its glyph handles come from DrvQueryFontTree(QFT_GLYPHSET) (a run without handles maps each
//   character to itself; a character outside the set takes the face's default character);
// - its advances from DrvQueryAdvanceWidths (28.4 device units), with a FONTOBJ of DEVICE_FONTTYPE
//   whose iFace is the face's index and whose transform maps the face's units to device pixels;
// - DrvTextOut gets that FONTOBJ; FONTOBJ_pifi answers the driver's IFIMETRICS.
// A face whose IFIMETRICS is damaged (too short, names outside it or unterminated, no units per em,
// a negative ascender or descender) or whose glyph set is missing or damaged is not offered: the
// name is drawn with the TrueType face of that name, as on a device without fonts.
#pragma once

#include "platform/gdi/ddi.h"
#include "platform/gdi/device_face.h"
#include "platform/gdi/printer_drawing.h"

namespace qv::gdi {

namespace printer {

// The device font a LOGFONT's face name selects, with its glyph set; null when there is none.
DeviceFace* DeviceFaceOf(Target& t, const LOGFONTW& logFont);

// Whether bytes from a driver hold a sound IFIMETRICS (its names inside it and terminated).
bool SoundMetrics(const IFIMETRICS* ifi);

}  // namespace printer
}  // namespace qv::gdi
