// The printer-driver DDI as the rendering plug-in and the Unidrv stand-in exchange it.
//
// Two kinds of structure live here:
// - Structures the driver copies by size or addresses by offset (GDIINFO, DEVINFO, IFIMETRICS,
//   FONTSIM, FONTDIFF, FD_KERNINGPAIR, FD_DEVICEMETRICS) have their 32-bit layouts: fixed-width
//   fields, `dp` offsets as 32-bit values, engine handles (palette, surface, device) as 32-bit
//   values; every size and every offset the driver reads is checked below.
// - Objects only ever passed in memory (DEVOBJ, DRVENABLEDATA, DRVFN, SURFOBJ, BRUSHOBJ, CLIPOBJ,
//   XLATEOBJ, STROBJ, FONTOBJ, XFORMOBJ, PATHOBJ, GLYPHDATA, FD_GLYPHSET) keep pointer-sized fields
//   and declare only their public fields.
// The INDEX_Drv numbers are this stand-in's own.
#pragma once

#include <cstddef>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/blit_types.h"
#include "platform/gdi/gdi_objects.h"

// Engine handles: 32-bit values (0 = none).
// The engine's palette handle (HPALETTE in the DDI): a 32-bit value, apart from GDI's palette handles.
using HENGPALETTE = ULONG;
using HSURF = ULONG;
using HDEV = ULONG;
using HGLYPH = ULONG;
using FLONG = ULONG;
using MIX = ULONG;
using ROP4 = ULONG;
using FWORD = SHORT;
using UFWORD = USHORT;
using PTRDIFF = LONG;  // a 32-bit offset inside a stored structure
using FLOATL = FLOAT;
using LDECI4 = LONG;
using FIX = LONG;  // 28.4 fixed point
using DHPDEV = PVOID;
using DHSURF = PVOID;
using PFN = void (*)();

struct POINTFIX {
  FIX x, y;
};
struct POINTE {
  FLOATL x, y;
};
static_assert(sizeof(POINTE) == 8);

// ---------------------------------------------------------------------------------------------
// Constants.

// DriverDMS hook bits: which drawing calls of a device surface reach the driver.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
static_assert((HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
               HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_STRETCHBLTROP | HOOK_TRANSPARENTBLT |
               HOOK_ALPHABLEND | HOOK_GRADIENTFILL) == 0x3A5EF);
static_assert((HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH |
               HOOK_COPYBITS | HOOK_STRETCHBLTROP) == 0x24EB);

// DEVINFO graphics capabilities.
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
static_assert((GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE |
               GCAPS_OPAQUERECT) == 0x11F);

// Surface types and bitmap flags.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT BMF_TOPDOWN = 0x0001;

// CLIPOBJ complexity and enumeration.
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

// PATHOBJ flags and PATHDATA record flags.
inline constexpr FLONG PO_BEZIERS = 0x1;
inline constexpr FLONG PO_ELLIPSE = 0x2;
inline constexpr FLONG PD_BEGINSUBPATH = 0x1;
inline constexpr FLONG PD_ENDSUBPATH = 0x2;
inline constexpr FLONG PD_RESETSTYLE = 0x4;
inline constexpr FLONG PD_CLOSEFIGURE = 0x8;
inline constexpr FLONG PD_BEZIERS = 0x10;
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// LINEATTRS.
inline constexpr FLONG LA_GEOMETRIC = 0x1;
inline constexpr FLONG LA_ALTERNATE = 0x2;
inline constexpr FLONG LA_STARTGAP = 0x4;
inline constexpr FLONG LA_STYLED = 0x8;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// XLATEOBJ.
inline constexpr FLONG XO_TRIVIAL = 0x1;
inline constexpr FLONG XO_TABLE = 0x2;
inline constexpr FLONG XO_TO_MONO = 0x4;

// STROBJ accelerators and FONTOBJ types.
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x1;
inline constexpr FLONG SO_HORIZONTAL = 0x2;
inline constexpr FLONG SO_VERTICAL = 0x4;
inline constexpr FLONG SO_REVERSED = 0x8;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x10;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x20;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x40;
inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_SIM_BOLD = 0x2000;
inline constexpr FLONG FO_SIM_ITALIC = 0x4000;
inline constexpr ULONG FO_PATHOBJ = 2;

// Bitmap formats.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;

// GDIINFO values.
inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr FLONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
// The standard hatch brushes: DrvEnablePDEV gets an array of this many pattern handles.
inline constexpr ULONG HS_DDI_MAX = 6;
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;

// Palettes.
inline constexpr ULONG PAL_INDEXED = 0x1;
inline constexpr ULONG PAL_BITFIELDS = 0x2;
inline constexpr ULONG PAL_RGB = 0x4;
inline constexpr ULONG PAL_BGR = 0x8;

// DrvEndDoc flags.
inline constexpr FLONG ED_ABORTDOC = 1;

// Escapes.
inline constexpr ULONG QUERYESCSUPPORT = 8;
inline constexpr ULONG GETTECHNOLOGY = 20;

// DrvDitherColor answers and font modes.
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_MAXEXTENTS = 3;
// DrvQueryFontData's answer on failure.
inline constexpr LONG FD_ERROR = -1;

// IFIMETRICS pitch bits.
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;

// XFORMOBJ_bApplyXform modes.
inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;
inline constexpr ULONG XF_LTOFX = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;

// ---------------------------------------------------------------------------------------------
// Stored structures (32-bit layouts).

struct CIECHROMA {
  LDECI4 x, y, Y;
};
struct COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LDECI4 RedGamma, GreenGamma, BlueGamma;
  LDECI4 MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  FLONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  FLONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  FLONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  ULONG pHTPatA;  // 32-bit slots: the driver never fills custom halftone patterns
  ULONG pHTPatB;
  ULONG pHTPatC;
  FLONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
static_assert(sizeof(GDIINFO) == 304);
static_assert(offsetof(GDIINFO, ulHorzRes) == 16);
static_assert(offsetof(GDIINFO, cBitsPixel) == 24);
static_assert(offsetof(GDIINFO, ulLogPixelsX) == 40);
static_assert(offsetof(GDIINFO, flTextCaps) == 48);
static_assert(offsetof(GDIINFO, ulAspectX) == 64);
static_assert(offsetof(GDIINFO, xStyleStep) == 76);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, ulHTOutputFormat) == 240);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, flShadeBlend) == 292);

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HENGPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
static_assert(sizeof(DEVINFO) == 300);
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4);
static_assert(offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 292);
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == 296);

struct PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform, bMidline,
      bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// Device-font metrics. The names (and FONTSIM) follow the structure at the `dp` offsets, counted
// from its start; a driver places the first name at 184.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};
static_assert(sizeof(IFIMETRICS) == 184);
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8);
static_assert(offsetof(IFIMETRICS, dpwszFaceName) == 16);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, usWinWeight) == 46);
static_assert(offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fsSelection) == 52);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, ptlCaret) == 136);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144);
static_assert(offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 164);
static_assert(offsetof(IFIMETRICS, panose) == 172);

// Offsets of the simulated faces' FONTDIFF records, from the start of FONTSIM.
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12);

struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  USHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20);
static_assert(offsetof(FONTDIFF, usWinWeight) == 4);
static_assert(offsetof(FONTDIFF, fwdAveCharWidth) == 8);
static_assert(offsetof(FONTDIFF, ptlCaret) == 12);

#pragma pack(push, 2)
struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
#pragma pack(pop)
static_assert(sizeof(FD_KERNINGPAIR) == 6);

struct FD_XFORM {
  FLOATL eXX, eXY, eYX, eYY;
};
static_assert(sizeof(FD_XFORM) == 16);

struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeout;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124);
static_assert(offsetof(FD_DEVICEMETRICS, pteBase) == 4);
static_assert(offsetof(FD_DEVICEMETRICS, pteSide) == 12);
static_assert(offsetof(FD_DEVICEMETRICS, fxMaxAscender) == 24);
static_assert(offsetof(FD_DEVICEMETRICS, cxMax) == 64);
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76);
static_assert(offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92);
static_assert(offsetof(FD_DEVICEMETRICS, lNonLinearIntLeading) == 96);

// ---------------------------------------------------------------------------------------------
// In-memory objects (pointer-sized fields; public fields only).

struct IPrintOemDriverUni;
struct DRVPROCS;

// What Unidrv hands a rendering plug-in for one device context. The core keeps it as the first
// member of its own PDEV, so a surface's dhpdev leads to it.
struct DEVOBJ {
  DWORD dwSize;
  PVOID pdevOEM;    // the plug-in's PDEV from EnablePDEV
  HDEV hEngine;     // the engine's device
  HANDLE hPrinter;  // the spooler handle the DC's job is written through
  HANDLE hOEM;      // the plug-in module
  DEVMODEW* pPublicDM;
  PVOID pOEMDM;  // the plug-in's private DEVMODE part
  DRVPROCS* pDrvProcs;
};
using PDEVOBJ = DEVOBJ*;

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;  // the core PDEV, whose first member is the DEVOBJ
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

struct BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
};

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  struct GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};

struct XFORMOBJ {
  ULONG ulReserved;
};

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};

// A glyph's bitmap: ptlOrigin is its top-left from the character origin; one bit a pixel, high bit
// leftmost, rows padded to whole bytes.
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;  // the glyph's origin on the baseline, device pixels
};
struct GLYPHDATA {
  GLYPHDEF gdf;  // the glyph's bits (FO_GLYPHBITS) or path (FO_PATHOBJ)
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTL ptqD[2];  // the advance vector as two 32.32 values (low, high) per axis
};

struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;  // LA_GEOMETRIC: world units (e); cosmetic: pixels (l)
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;  // dash and gap lengths: style units (cosmetic) or world units (geometric)
  FLOAT_LONG elStyleState;
};
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
struct RECTFX {
  FIX xLeft, yTop, xRight, yBottom;
};
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
struct COLORADJUSTMENT;
struct BLENDOBJ {
  BLENDFUNCTION BlendFunction;
};

// ---------------------------------------------------------------------------------------------
// DDI functions: our index numbers and their signatures.

enum : ULONG {
  INDEX_DrvEnablePDEV = 0,
  INDEX_DrvCompletePDEV = 1,
  INDEX_DrvDisablePDEV = 2,
  INDEX_DrvEnableSurface = 3,
  INDEX_DrvDisableSurface = 4,
  INDEX_DrvResetPDEV = 5,
  INDEX_DrvDisableDriver = 6,
  INDEX_DrvAlphaBlend = 10,
  INDEX_DrvBitBlt = 11,
  INDEX_DrvCopyBits = 12,
  INDEX_DrvDitherColor = 13,
  INDEX_DrvFillPath = 14,
  INDEX_DrvGetGlyphMode = 15,
  INDEX_DrvGradientFill = 16,
  INDEX_DrvLineTo = 17,
  INDEX_DrvPlgBlt = 18,
  INDEX_DrvQueryAdvanceWidths = 19,
  INDEX_DrvQueryFont = 20,
  INDEX_DrvQueryFontData = 21,
  INDEX_DrvQueryFontTree = 22,
  INDEX_DrvRealizeBrush = 23,
  INDEX_DrvStretchBlt = 24,
  INDEX_DrvStretchBltROP = 25,
  INDEX_DrvStrokeAndFillPath = 26,
  INDEX_DrvStrokePath = 27,
  INDEX_DrvTextOut = 28,
  INDEX_DrvTransparentBlt = 29,
  INDEX_DrvStartDoc = 30,
  INDEX_DrvEndDoc = 31,
  INDEX_DrvStartPage = 32,
  INDEX_DrvSendPage = 33,
  INDEX_DrvEscape = 34,
  INDEX_LAST = 35,
};

using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                               POINTL*, ROP4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                     ULONG);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                               RECTL*, POINTL*, ULONG);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                   RECTL*, POINTL*, ULONG);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                      RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                          POINTL*, MIX, FLONG);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                MIX);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ*, FLONG);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ*);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ*);
using PFN_DrvEscape = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
