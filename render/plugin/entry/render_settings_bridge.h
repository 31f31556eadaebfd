// The settings services the render engine reaches through its record's back pointer: every one
// takes the per-PDEV object (the RenderPdevOwner the record points at) first and answers 0 when it
// or its device model is missing. Texts go into the caller's buffer whole: a buffer too small for
// the text and its terminator fails with 0 and is left empty, never cut or overrun.
#pragma once

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

namespace Qvpf {
class CDeviceModelMgrDdm;
class COemPDEVUni;
}  // namespace Qvpf

// The per-PDEV object behind a back pointer, and its model; null when missing.
Qvpf::COemPDEVUni* BridgePdev(RenderPdevOwner* owner);
Qvpf::CDeviceModelMgrDdm* BridgeModel(RenderPdevOwner* owner);
// The same through the render engine's record.
RenderPdevOwner* RecordOwner(const RenderPdev* record);

// The feature's current option keyword.
BOOL GetFeatureValueText(RenderPdevOwner* owner, LPCSTR feature, DWORD size, LPSTR buffer);
// The description's device-attribute text of a keyword (e.g. "*CapSupport_JBA:").
BOOL GetDescriptionKeywordText(RenderPdevOwner* owner, LPCSTR keyword, DWORD size, LPSTR buffer);
// The feature's display name without accelerator marks; `chars` in characters.
BOOL GetFeatureDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer);
// The display name of the feature's current option.
BOOL GetCurrentOptionDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer);
// The first value of a feature keyword (e.g. "*MinValue:").
BOOL GetFeatureKeywordText(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, DWORD size, LPSTR buffer);
// The option's "*MaxLength:" as a decimal number.
BOOL GetFeatureMaxLength(RenderPdevOwner* owner, LPCSTR feature, LPCSTR option, DWORD* length);
// 1 when the feature keyword's value list holds `word` exactly.
BOOL HasFeatureKeywordValue(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, LPCSTR word);
// A numbered attribute through the model's DEVMODE adapter for its id: set, read as a number, read
// as a text the model keeps. 1 on success; a read whose adapter succeeds without giving a value
// is 0 (the model has none).
BOOL SetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG value);
BOOL GetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG* value);
BOOL GetDeviceModelAttributeText(RenderPdevOwner* owner, DWORD id, LPCWSTR* text);
// The printer's per-user registry base path ("Software\" + "*RegSubKey:", or the driver's default
// key without it) followed by '\'; `chars` in characters. 0 when the printer's description cannot
// be read.
BOOL GetUserRegistryPath(RenderPdevOwner* owner, HANDLE printer, DWORD chars, LPWSTR buffer);

// The first values of the feature's "*MinValue:" and "*MaxValue:" as decimal numbers; 1, or 0 (the
// outputs untouched) when either is missing.
BOOL GetFeatureMinMax(RenderPdevOwner* owner, LPCSTR feature, LONG* minimum, LONG* maximum);
// ---- job services ----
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

// The description's "*RMDeviceMode:" as 1 "PRINTER", 2 "DIRECTFAX", 3 "PRINTER_MN", 4 "MF_MN";
// 0 when missing or another word.
int GetDeviceModeClass(const RenderPdev* record);
