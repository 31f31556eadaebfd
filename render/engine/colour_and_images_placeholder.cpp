// The colour pipeline as the drawing and the image writer see it before it is built: colours pass
// unchanged, images are written at once and keep their colours. The issue that builds the colour
// pipeline replaces this file.
#include <cstring>

#include "render/engine/colour_and_images.h"
#include "render/engine/raster_image.h"

int ConvertColours(RenderPdev* record, const BYTE* source, BYTE* destination, DWORD count, DWORD lines, int, BOOL) {
  if (!record || !source || !destination) return -1;
  std::memmove(destination, source, static_cast<std::size_t>(count) * lines * 3);
  return 1;
}

int PrepareImageColour(RenderPdev* record, LONG, LONG, ULONG, int, int) { return record ? 0 : -1; }

int IsImageQueueing(RenderPdev*) { return 3; }

int ConvertImage(RenderPdev* record, uint8_t*, uint32_t, uint8_t*, uint32_t) { return record ? 1 : -1; }
