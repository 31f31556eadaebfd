/*
 * Holds one shared table of colour and image functions, which callers fetch or swap.
 */
#include "render/engine/colour_and_images.h"

namespace {

const ColourAndImageOps kBuilt = {ConvertColours, PrepareImageColour, WriteImage, WriteMaskImage, IsBlackWhiteSource,
                                  SetupImageScaler};
const ColourAndImageOps* g_ops = &kBuilt;

}  // namespace

const ColourAndImageOps& DrawingColourAndImages() { return *g_ops; }

const ColourAndImageOps* SetDrawingColourAndImages(const ColourAndImageOps* ops) {
  const ColourAndImageOps* earlier = g_ops;
  // Only the pointer is kept, so the table must outlive its use; null restores kBuilt.
  g_ops = ops ? ops : &kBuilt;
  return earlier;
}
