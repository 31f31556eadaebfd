// What the drawing asks of the colour pipeline (colour_pipeline.h) and of the raster-image writer
// (raster_image.h). Without a pipeline for the job colours pass unchanged as RGB.
#pragma once

#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// Converts `count` colours of three bytes (blue, green, red) per line over `lines` lines; kind 0
// text, 1 graphics; `detect` counts them for the page's colour detection. 1: the results are
// colours (three bytes each); 2: they are grey (one darkness byte each, `count` per line);
// negative on failure.
int ConvertColours(RenderPdev* record, const BYTE* source, BYTE* destination, DWORD count, DWORD lines, int kind,
                   BOOL detect);
// Before a blit with a source: the image steps of the colour pipeline for it. 0, or -1.
int PrepareImageColour(RenderPdev* record, LONG width, LONG height, ULONG bits, int ropKind, int ropValue);

// One image of a blit as the blit core hands it over.
struct ImageBlit {
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  LONG width = 0, height = 0;  // of the source part
  POINTL sourceOrigin{};
  POINTL maskOrigin{};
  RECTL destination{};
  XLATEOBJ* xlate = nullptr;
  float matrix[6] = {};
  CLIPOBJ* clip = nullptr;
  BOOL scaled = FALSE;  // an image reduction is in use
  LONG outputWidth = 0, outputHeight = 0;  // the reduced size when scaled
  ULONG ropValue = 0;   // for the one-bit stencil image
};
// Writes out the page's queued images (before other drawing, at page end); with none queued there is
// nothing to write. -1 when an image could not be written: what was left in the queue is discarded.
int FlushPendingImages(RenderPdev* record, DWORD flag);
// Writes or queues one image: 1, or 0 on failure.
int WriteImage(RenderPdev* record, const ImageBlit& image);
// Writes the source as a one-bit stencil image ('Cp'): 1, or 0 on failure.
int WriteMaskImage(RenderPdev* record, const ImageBlit& image);
// 1 when the blit may go out as a stencil image (operations 0xB8 and 0xE2 of kind 2 with a solid
// brush over a black-and-white source), else 0.
int IsBlackWhiteSource(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlate, ULONG brushColour,
                       int ropKind, ULONG rop);
// Sets up the image scaler for a source of `sourceWidth` x `sourceHeight` drawn over the
// destination size on the device's resolutions and target resolution: the reduced size, or false
// when it accepts no reduction.
bool SetupImageScaler(RenderPdev* record, LONG sourceWidth, LONG sourceHeight, LONG destinationWidth,
                      LONG destinationHeight, LONG targetResolution, LONG* width, LONG* height);

// The colour pipeline and the raster-image writer as the drawing reaches them: the functions above,
// unless a test has put its own in place to see what a drawing hands over.
struct ColourAndImageOps {
  int (*convertColours)(RenderPdev*, const BYTE*, BYTE*, DWORD, DWORD, int, BOOL);
  int (*prepareImageColour)(RenderPdev*, LONG, LONG, ULONG, int, int);
  int (*writeImage)(RenderPdev*, const ImageBlit&);
  int (*writeMaskImage)(RenderPdev*, const ImageBlit&);
  int (*isBlackWhiteSource)(SURFOBJ*, LONG, LONG, POINTL, XLATEOBJ*, ULONG, int, ULONG);
  bool (*setupImageScaler)(RenderPdev*, LONG, LONG, LONG, LONG, LONG, LONG*, LONG*);
};
// The operations in use; never null.
const ColourAndImageOps& DrawingColourAndImages();
// Puts other operations in place (null restores the built ones); answers the earlier ones.
const ColourAndImageOps* SetDrawingColourAndImages(const ColourAndImageOps* ops);
