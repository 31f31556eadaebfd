/*
 * Creates and frees the image spool and the rotation buffer; a null out-pointer or a failed
 * nothrow allocation gives -2.
 */
#include "render/engine/image_spool.h"

#include <new>

int CreateImageSpool(ImageSpool** spool, DWORD kind, HMODULE module) {
  if (!spool) return -2;
  *spool = new (std::nothrow) ImageSpool;
  if (!*spool) return -2;
  (*spool)->depth = kind == 1 ? 8u : kind == 2 ? 4u : 1u;
  InitWorkFile(&(*spool)->workFile, false, module);
  return 0;
}

int CreateRotationBuffer(ImageRotationBuffer** buffer) {
  if (!buffer) return -2;
  *buffer = new (std::nothrow) ImageRotationBuffer;
  return *buffer ? 0 : -2;
}

void DestroyRotationBuffer(ImageRotationBuffer* buffer) { delete buffer; }

void DestroyImageSpool(ImageSpool* spool) {
  if (!spool) return;
  DiscardImageQueue(&spool->queue);
  // The work file may not be open at this point, so it is closed and deleted only if it is.
  if (IsWorkFileOpen(&spool->workFile)) CloseAndDeleteWorkFile(&spool->workFile);
  delete spool;
}
