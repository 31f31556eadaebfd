// The colour pipeline and the raster-image writer as the drawing sees them before they are built:
// colours pass unchanged and images are not written. The issues that build them replace this file.
#include <cstring>

#include "render/engine/colour_and_images.h"

int ConvertColours(RenderPdev* record, const BYTE* source, BYTE* destination, DWORD count, DWORD lines, int, BOOL) {
  if (!record || !source || !destination) return -1;
  std::memmove(destination, source, static_cast<std::size_t>(count) * lines * 3);
  return 1;
}

int PrepareImageColour(RenderPdev* record, LONG, LONG, ULONG, int, int) { return record ? 0 : -1; }

int WriteImage(RenderPdev* record, const ImageBlit&) { return record ? 1 : 0; }
int WriteMaskImage(RenderPdev* record, const ImageBlit&) { return record ? 1 : 0; }
int IsBlackWhiteSource(SURFOBJ*, LONG, LONG, POINTL, XLATEOBJ*, ULONG, int, ULONG) { return 0; }

bool SetupImageScaler(RenderPdev*, LONG, LONG, LONG, LONG, LONG, LONG*, LONG*) { return false; }
