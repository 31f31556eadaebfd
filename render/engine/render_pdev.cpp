/*
 * Makes, checks and releases the engine's per-device record, and finds it again from the handles
 * GDI passes in. NewRenderPdev gives each record a private heap and tags it last;
 * IsValidRenderPdev tests those tags. FreeRenderPdev first releases what lives outside that heap,
 * then destroys the heap with the record inside it. The attribute readers go through the record's
 * owner to its device.
 */
#include "render/engine/render_pdev.h"

#include "platform/base/memory.h"
#include "render/engine/render_pdev_cache.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"

bool IsValidRenderPdev(const RenderPdev* record) {
  // Reads the record's memory, so it cannot test a pointer whose heap is already destroyed.
  return record && record->tag == kRenderPdevTag && record->tailTag == kRenderPdevTag;
}

RenderPdev* NewRenderPdev(RenderPdevOwner* owner) {
  // Maximum size 0 lets the heap grow, which it must: the 6148-byte work buffer and the record's
  // 5880-byte devmode copy alone exceed the initial 8192.
  HANDLE heap = HeapCreate(0, kRenderHeapInitialSize, 0);
  if (!heap) return nullptr;
  auto* record = static_cast<RenderPdev*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(RenderPdev)));
  BYTE* workBuffer = record ? static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kRenderWorkBufferSize)) : nullptr;
  // Covers both allocations, since a failed record leaves the work buffer null too.
  if (!workBuffer) {
    HeapDestroy(heap);
    return nullptr;
  }
  record->heap = heap;
  record->owner = owner;
  ClearEscapeOverrides(record->privateEscapes);
  record->workBuffer = workBuffer;
  record->tag = record->tailTag = kRenderPdevTag;
  return record;
}

void FreeRenderPdev(RenderPdev* record) {
  if (!record) return;
  if (record->fontSubstitution) GlobalFree(record->fontSubstitution);
  record->fontSubstitution = nullptr;
  // The field is a void pointer; the cast is what makes the destructor run.
  delete static_cast<RenderPdevCache*>(record->substitutionFonts);
  record->substitutionFonts = nullptr;
  if (record->deviceData) DddCloseDeviceData(static_cast<DeviceDataRecord*>(record->deviceData));
  record->deviceData = nullptr;
  record->deviceDataFiles[0] = record->deviceDataFiles[1] = nullptr;
  for (RenderPaperRecord* paper : {&record->outputPaper, &record->pagePaper}) {
    auto* object = static_cast<DddObject*>(paper->paperObject);
    // The page and the output may share one object: it is freed once.
    if (paper == &record->pagePaper && object == record->outputPaper.paperObject) object = nullptr;
    if (object) DddFreeObject(&object, kDddOwnType);
  }
  // Cleared only after the loop, because the second pass compares the page's object with the
  // output's pointer to avoid freeing a shared one twice.
  record->outputPaper.paperObject = record->pagePaper.paperObject = nullptr;
  FreeUserInfoRecord(record);
  if (record->directFax.destinations) GlobalFree(record->directFax.destinations);
  record->directFax.destinations = nullptr;
  FreeDocumentDataBlocks(record->privateEscapes);
  // The record, its work buffer and everything else it holds live in its heap.
  HANDLE heap = record->heap;
  record->tag = record->tailTag = 0;
  if (heap) HeapDestroy(heap);
}

void FreeUserInfoRecord(RenderPdev* record) {
  RenderUserInfo* info = record ? record->userInfo : nullptr;
  if (!info) return;
  // Parts are allocated on first use, so some may still be null.
  for (BYTE*& part : info->parts)
    if (part) GlobalFree(part);
  GlobalFree(info);
  record->userInfo = nullptr;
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

int32_t EngineAttribute(const RenderPdev* record, uint16_t id, uint16_t type, uint16_t size) {
  qv::render::IRenderDevice* device = record && record->owner ? record->owner->device : nullptr;
  return device ? device->GetEffectiveDeviceAttribute(id, type, size) : -1;
}

std::u16string EngineAttributeText(const RenderPdev* record, uint16_t id) {
  qv::render::IRenderDevice* device = record && record->owner ? record->owner->device : nullptr;
  // A missing device gives the same empty text as an empty attribute.
  return device ? device->GetDeviceAttributeText(id) : std::u16string();
}
