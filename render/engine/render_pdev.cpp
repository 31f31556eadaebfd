#include "render/engine/render_pdev.h"

#include "platform/base/memory.h"

bool IsValidRenderPdev(const RenderPdev* record) {
  return record && record->tag == kRenderPdevTag && record->tailTag == kRenderPdevTag;
}

void FreeRenderPdev(RenderPdev* record) {
  if (!record) return;
  // The record, its work buffer and everything else it holds live in its heap.
  HANDLE heap = record->heap;
  record->tag = record->tailTag = 0;
  if (heap) HeapDestroy(heap);
}

RenderPdev* GetRenderPdevOfDevobj(const DEVOBJ* devobj) {
  if (!devobj || !devobj->pdevOEM) return nullptr;
  return static_cast<RenderPdevOwner*>(devobj->pdevOEM)->renderPdev;
}

RenderPdev* GetRenderPdev(DHPDEV pdev) {
  // The core PDEV's first member is its DEVOBJ.
  return pdev ? GetRenderPdevOfDevobj(static_cast<const DEVOBJ*>(pdev)) : nullptr;
}

RenderPdev* GetRenderPdev(SURFOBJ* surface) { return surface ? GetRenderPdev(surface->dhpdev) : nullptr; }
