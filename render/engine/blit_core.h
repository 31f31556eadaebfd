// The blit core all blits share: it classifies the raster operation, turns pattern-only operations
// into one clip, brush and filled rectangle, and everything that involves a source into an image;
// what it cannot express (masked operations of an external-filter job) goes back to the engine.
// The blit entries, transparency included, are built on it (blit_core.cpp).
#pragma once

#include <vector>

#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// Entry kinds of a blit.
inline constexpr int kBlitCopyBits = 0;
inline constexpr int kBlitStretch = 1;
inline constexpr int kBlitBitBlt = 2;
inline constexpr int kBlitStretchRop = 3;  // StretchBltROP and the constant-alpha AlphaBlend
inline constexpr int kBlitMasked = 4;      // TransparentBlt and the per-pixel AlphaBlend

struct BlitRequest {
  SURFOBJ* destination = nullptr;
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL* destinationRect = nullptr;
  RECTL sourceRect{};
  POINTL* sourceOrigin = nullptr;
  POINTL* maskOrigin = nullptr;
  BRUSHOBJ* brush = nullptr;
  POINTL* brushOrigin = nullptr;
  ROP4 rop = 0;  // background code in bits 8-15, foreground in 0-7
  int kind = kBlitBitBlt;
  COLORADJUSTMENT* adjust = nullptr;
  ULONG stretchMode = 0;
};

// Before any drawing: 1 to draw, 0 to succeed without output (drawing suppressed), -1 to fail (a
// record that is not valid, with error 87; a job in error; a page that cannot start).
int BeginDrawing(RenderPdev* record);

// TRUE or FALSE.
BOOL BlitCore(const BlitRequest& request);
// The core with the mask of a transparency entry: source and mask origin at the source rectangle,
// operation 0xAACC (the source where the mask is set), kind 4.
BOOL BlitWithMask(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* destinationRect, const RECTL& sourceRect);

// An image reduction of a source-copy BitBlt of a deep source on a device that asks for one: the
// reduced size, or false when the image goes at its own size.
bool ChooseImageReduction(RenderPdev* record, int kind, ULONG rop, ULONG bits, LONG sourceWidth, LONG sourceHeight,
                          LONG destinationWidth, LONG destinationHeight, LONG* width, LONG* height);

// A surface that owns its pixels. The mask of a w x h source is one bit deep, (w + 7) / 8 bytes a
// row, every pixel set (opaque), with the palette black and white.
struct OwnedSurface {
  SURFOBJ surface{};
  std::vector<BYTE> bits;
  ULONG palette[2] = {0x000000, 0xFFFFFF};
  // False without memory.
  bool MakeMask(LONG width, LONG height);
  void ClearBit(LONG x, LONG y);
  // The mask of a whole 1- to 32-bit source with the pixels whose raw value is `colour` cleared
  // (24-bit pixels as blue | green << 8 | red << 16); false for a source it cannot read.
  bool MaskOutColour(const SURFOBJ* source, ULONG colour);
  // The mask of a 32-bit source with the pixels of alpha below 0x80 cleared.
  bool MaskOutAlpha(const SURFOBJ* source);
};
