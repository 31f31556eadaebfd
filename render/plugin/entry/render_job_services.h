// The job services of the rendering plug-in: the job-control block the render engine asks for
// through its record's back pointer (JobBlockServices), and the job record's print type, passcode
// and document blocks. Each takes the per-PDEV object first, as the settings bridge does.
#pragma once

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

// The job-control block: the QPIF ticket (while "pfsst_QPIF_SpecialPages" is "ON") followed by the
// job-control header (`header` set) or trailer, with `bookletNumber` as its booklet face count. 1
// with a new buffer of exactly the text's bytes (no terminator) that FreeJobHeaderBlock frees; 0
// without document information or when the text is empty. Without a job information blob the
// job's type fields are filled from the settings first; unless "PDLKind" is "PS", a system mailbox
// bin for the record's output method resolves the constraints again, and a mailbox output method
// turns offset stacking off.
BOOL BuildJobHeaderBlock(RenderPdevOwner* owner, BYTE** buffer, DWORD* size, BOOL header, LONG bookletNumber);
// 1, or 0 for null.
BOOL FreeJobHeaderBlock(BYTE* buffer);
// The two above, for the engine to call through a per-PDEV object.
const RenderOwnerServices* JobBlockServices();
// The job record's print type ("NormalPrint", "SecurePrint", ...); 0 without document information.
BOOL GetJobPrintTypeText(RenderPdevOwner* owner, DWORD size, LPSTR buffer);
// A passcode in the form the device expects (scrambled, then Base64): a passcode of 12 characters
// needs 17 bytes. 0 for an empty or unscramblable text, or a buffer too small.
BOOL ScrambleJobSecretText(LPCSTR text, LPSTR buffer, DWORD size);
// The sizes of the document's blocks C and D; a missing block leaves its output alone. 0 only
// without a per-PDEV object or model.
BOOL GetDocumentBlockSizes(RenderPdevOwner* owner, DWORD* sizeC, DWORD* sizeD);
// The caller's buffers for blocks C and D, each `size` bytes large on the way in.
struct DocumentBlocksRequest {
  DWORD sizeC;
  BYTE* bufferC;
  DWORD sizeD;
  BYTE* bufferD;
};
// Copies each present block that fits its buffer and stores its size; when either buffer is given,
// `pair` receives the two values of block 0x2007. Always 1; without document information nothing
// is written.
BOOL CopyDocumentBlocks(RenderPdevOwner* owner, DocumentBlocksRequest* request, DWORD pair[2]);
