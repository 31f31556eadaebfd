// The job's image spool, made when the job's output begins and freed with the job's resources: the
// preferred compression method, the work file the compressors use, the page's image queue, the last
// colour detection's result, whether an indexed black-and-white image turned grey conversion on for
// the rest of the job, and the last image the own coder coded.
#pragma once

#include <cstdint>
#include <vector>

#include "render/engine/image_code_memo.h"
#include "render/engine/image_queue.h"
#include "render/engine/render_pdev.h"
#include "render/engine/sink/work_file.h"

struct ImageSpool {
  DWORD depth = 1;  // the preferred compression method: 8, 4 or 1
  WorkFile workFile;
  PageImageQueue queue;
  DWORD colourResult = 0;
  BOOL greyConversion = FALSE;
  ImageCodeMemo lastCoded;
};
// Kind 1 (device attribute 330) prefers the own coder (8), 2 JPEG (4), anything else none (1);
// `module` holds the texts of the work file's retry box. 0, or -2 without memory.
int CreateImageSpool(ImageSpool** spool, DWORD kind, HMODULE module);
// Frees the queue and deletes the work file with the spool. Null is ignored.
void DestroyImageSpool(ImageSpool* spool);

// The scratch block images are turned in: one per job whose images may be turned, grown to the
// largest image turned, so that a page of turned images does not ask for a block each.
struct ImageRotationBuffer {
  std::vector<uint8_t> bytes;
};
// 0, or -2 without memory.
int CreateRotationBuffer(ImageRotationBuffer** buffer);
// Null is ignored.
void DestroyRotationBuffer(ImageRotationBuffer* buffer);
