#include "render/engine/private_escapes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <nettle/sha2.h>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/user/debug_output.h"
#include "render/engine/colour_set.h"
#include "render/engine/escape_image.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/render_engine.h"

namespace {

constexpr ULONG Result(int value) { return static_cast<ULONG>(value); }
constexpr ULONG kDone = 1, kNotEnabled = 0;
const ULONG kBadArgument = Result(-1), kUnknownCode = Result(-2), kUnsupported = Result(-3), kBadSize = Result(-4),
            kRefusedValue = Result(-5), kWrongMoment = Result(-6);

constexpr DWORD kIdentification = 0x51565045;  // 'QVPE', 'E' in the lowest byte
constexpr WORD kLastImageId = 0x3FFF;
constexpr DWORD kDataBlockLimit = 65536;

qv::render::IRenderDevice* DeviceOf(const RenderPdev* record) {
  return record && record->owner ? record->owner->device : nullptr;
}

const BYTE* Bytes(PVOID p) { return static_cast<const BYTE*>(p); }

// QUERYESCSUPPORT of the handlers other than 0x1071.
ULONG QueryAnswer(const RenderPdev* record) {
  if (!IsValidRenderPdev(record)) return kBadArgument;
  return record->privateEscapes.enabled ? 1 : 0;
}

// The interface is on and this device and job offer the function.
bool Offered(const RenderPdev* record, WORD function) {
  return record->privateEscapes.enabled && GetPrivateEscapeInfo(record, function, nullptr) == 0;
}

bool InsideDocument(const RenderPdev* record) { return (record->flags & kRecordInsideDocument) != 0; }

// ---- job-information texts ----------------------------------------------------------------------

// Where a text escape stores its text, with the longest text it takes.
struct TextSlot {
  char* field;
  std::size_t fieldSize;
  WORD bit;
  std::size_t limit;
  bool secret;
};

std::size_t ItemLength(const RenderPdev* record, std::string_view item, uint32_t highest, std::size_t otherwise) {
  qv::render::IRenderDevice* device = DeviceOf(record);
  const auto length = device ? device->GetItemMaxLength("PJLInfo", item) : std::nullopt;
  return length && *length >= 1 && *length <= highest ? *length : otherwise;
}

bool IsPrinterOnly(const RenderPdev* record) {
  qv::render::IRenderDevice* device = DeviceOf(record);
  return device && device->GetFeatureValue("pfsst_DeviceType") == "Printer";
}

TextSlot SlotOf(RenderPdev* record, WORD escape) {
  JobInfoStrings& s = record->jobInfoStrings;
  switch (escape) {
    case 0x1080: return {s.owner, sizeof s.owner, kJobInfoOwner, ItemLength(record, "JOAU", 64, 32), false};
    case 0x1081: return {s.daid, sizeof s.daid, kJobInfoDaid, ItemLength(record, "DAID", 64, 32), false};
    case 0x1082: return {s.ownerSecret, sizeof s.ownerSecret, kJobInfoOwnerSecret, 12, true};
    case 0x1083:
      return {s.accountId, sizeof s.accountId, kJobInfoAccountId,
              ItemLength(record, "ACID", 64, IsPrinterOnly(record) ? 8 : 24), false};
    case 0x1084: return {s.accountSecret, sizeof s.accountSecret, kJobInfoAccountSecret, 12, true};
    case 0x1085: return {s.loginUser, sizeof s.loginUser, kJobInfoLoginUser, ItemLength(record, "LUNA", 260, 255), false};
    default:
      return {s.accountName, sizeof s.accountName, kJobInfoAccountName,
              ItemLength(record, "ACNA", 260, IsPrinterOnly(record) ? 12 : 64), false};
  }
}

ULONG StoreJobText(RenderPdev* record, WORD escape, ULONG inSize, PVOID in, BOOL query) {
  if (query) return QueryAnswer(record);
  if (!IsValidRenderPdev(record)) return kBadArgument;
  if (!Offered(record, static_cast<WORD>(0x1110 + (escape - 0x1080)))) return kNotEnabled;
  if (!in || inSize == 0) return kBadArgument;
  // The application's text may lack its terminator: it ends with the input at the latest.
  const char* chars = static_cast<const char*>(in);
  const std::string_view text(chars, strnlen(chars, inSize));
  if (text.empty()) return kBadArgument;
  const TextSlot slot = SlotOf(record, escape);
  const std::string_view kept = text.substr(0, CutTextLength(text, slot.limit));
  // A lone lead byte of a double-byte character is no text either.
  if (kept.empty()) return kBadArgument;
  std::memset(slot.field, 0, slot.fieldSize);
  if (slot.secret) DigestJobInfoSecret(kept, slot.field);
  else std::memcpy(slot.field, kept.data(), std::min(kept.size(), slot.fieldSize - 1));
  record->jobInfoStrings.present |= slot.bit;
  return kDone;
}

}  // namespace

// ---- shared helpers -------------------------------------------------------------------------------

std::size_t CutTextLength(std::string_view text, std::size_t limit) {
  const UINT codePage = GetACP();
  std::size_t kept = 0;
  while (kept < text.size()) {
    const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[kept])) != FALSE;
    // A lead byte without its second byte is not a character.
    if (lead && kept + 1 >= text.size()) break;
    const std::size_t step = lead ? 2 : 1;
    if (kept + step > limit) break;
    kept += step;
  }
  return kept;
}

void DigestJobInfoSecret(std::string_view secret, char out[kJobInfoSecretDigestSize]) {
  // The digest goes into every spool file in place of the passcode: SHA-256 (from nettle, the
  // system's library), its first eight bytes as sixteen hexadecimal digits. The device compares it
  // with the digest of the passcode it knows, so it can carry no salt: a short or all-digit passcode
  // is found again by trying every candidate. It keeps the passcode out of plain sight, no more.
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  for (std::size_t i = 0; i < 8; ++i) std::snprintf(out + 2 * i, 3, "%02X", digest[i]);
  out[kJobInfoSecretDigestSize - 1] = 0;
}

bool IsFeatureChangeable(const RenderPdev* record, WORD attribute) {
  if (!record || !record->privateEscapes.enabled) return true;
  const char* feature = attribute == 264 ? "ImageOrder" : attribute == 294 ? "NupOrientation" : "MultipleUp";
  qv::render::IRenderDevice* device = DeviceOf(record);
  return !device || device->GetFeatureKeyword(feature, "*CustomizeFlag:") != "NotChange";
}

WORD TrackImagePart(PrivateEscapeState* s, DWORD totalSize, DWORD partOffset, DWORD partSize, WORD imageId) {
  if (!s) return 0;
  if (s->runningImageId == 0) {
    if (partOffset != 0 || imageId != 0) return 0;
    s->imageIdCounter = s->imageIdCounter >= kLastImageId ? 1 : static_cast<WORD>(s->imageIdCounter + 1);
    s->runningImageId = s->imageIdCounter;
    s->runningImageTotal = totalSize;
    s->runningImageReceived = s->runningImageWritten = 0;
  } else if (imageId != s->runningImageId) {
    s->runningImageId = 0;
    s->runningImageTotal = s->runningImageReceived = s->runningImageWritten = 0;
    return 0;
  } else if (partOffset != s->runningImageReceived) {
    return 0;
  }
  const WORD id = s->runningImageId;
  const uint64_t received = uint64_t{s->runningImageReceived} + partSize;
  if (received > s->runningImageTotal) {
    // Kept running until a piece of another image drops it.
    s->runningImageReceived = static_cast<DWORD>(std::min<uint64_t>(received, 0xFFFFFFFFu));
    return 0;
  }
  s->runningImageReceived = static_cast<DWORD>(received);
  if (received == s->runningImageTotal) {
    s->runningImageId = 0;
    s->runningImageTotal = s->runningImageReceived = s->runningImageWritten = 0;
  }
  return id;
}

// ---- images cut short ------------------------------------------------------------------------------

namespace {

// The header of an image declared its whole size: bytes no piece brought are written as zeros, so
// that what follows is read as the stream again and not as image data.
int PadImageData(RenderPdev* record, DWORD owed) {
  static constexpr BYTE kZeros[4096] = {};
  qv::render::QntWriter* writer = record->output.writer;
  if (owed != 0) {
    // The page still reads, but the device gets a broken image: leave a trace of it.
    const std::string count = std::to_string(owed);
    const std::u16string line = u"qv: an inserted image was cut short; its last " +
                                std::u16string(count.begin(), count.end()) + u" bytes were written as zeros\n";
    OutputDebugStringW(line.c_str());
  }
  if (owed != 0 && !writer) return -1;
  while (owed != 0) {
    const DWORD n = std::min<DWORD>(owed, sizeof kZeros);
    if (qv::render::QntWriteRaw(writer, kZeros, n) != 0) {
      record->flags |= kDdiJobError;
      return -1;
    }
    owed -= n;
  }
  return 0;
}

DWORD OwedBytes(const PrivateEscapeState& s) {
  return s.runningImageTotal > s.runningImageWritten ? s.runningImageTotal - s.runningImageWritten : 0;
}

}  // namespace

void ForgetRunningInsertImage(RenderPdev* record) {
  if (!record) return;
  PrivateEscapeState& s = record->privateEscapes;
  s.runningImageId = 0;
  s.runningImageTotal = s.runningImageReceived = s.runningImageWritten = 0;
}

int EndRunningInsertImage(RenderPdev* record) {
  if (!record || record->privateEscapes.runningImageId == 0) return 0;
  const DWORD owed = OwedBytes(record->privateEscapes);
  ForgetRunningInsertImage(record);
  return PadImageData(record, owed);
}

// ---- record life cycle -----------------------------------------------------------------------------

void FreeDocumentDataBlocks(PrivateEscapeState& s) {
  if (s.dataBlock) GlobalFree(s.dataBlock);
  if (s.firstDataBlock) GlobalFree(s.firstDataBlock);
  s.dataBlock = s.firstDataBlock = nullptr;
  s.dataBlockSize = s.firstDataBlockSize = 0;
  s.dataBlockFromApplication = 0;
}

int InitPrivateEscapeState(RenderPdev* record) {
  if (!record) return -1;
  PrivateEscapeState& s = record->privateEscapes;
  FreeDocumentDataBlocks(s);
  s = PrivateEscapeState{};
  ClearEscapeOverrides(s);
  const bool levelSet = EngineAttribute(record, 1332, qv::render::kAttrFlags, 4) != 0;
  s.qntVersion = levelSet ? static_cast<DWORD>(EngineAttribute(record, 8205, qv::render::kAttrNumber, 4)) : 0x01010501;
  s.attribute4103 = static_cast<DWORD>(EngineAttribute(record, 4103, qv::render::kAttrFlags, 4));
  qv::render::IRenderDevice* device = DeviceOf(record);
  s.colourDevice = device && device->GetDeviceKeywordNumber("*RMColorDevice:") == 2u ? 1 : 0;
  record->jobInfoStrings = JobInfoStrings{};
  return 0;
}

namespace {

// Lays this job's overrides over the device's attributes; false when one was refused.
bool LayEscapeOverrides(RenderPdev* record, qv::render::IRenderDevice* device) {
  const PrivateEscapeState& s = record->privateEscapes;
  bool failed = false;
  auto set = [&](WORD id, SHORT value, bool allowed) {
    if (value != -1 && allowed) failed |= !device->SetDeviceAttribute(id, value);
  };
  set(16, s.duplex, true);
  set(295, s.pagesPerSheet, IsFeatureChangeable(record, 295));
  set(264, s.pageOrder, IsFeatureChangeable(record, 264));
  set(294, s.nupOrientation, IsFeatureChangeable(record, 294));
  set(321, s.layoutKind, true);
  set(296, s.posterGrid, true);
  set(270, 0, s.pageColourOn && Offered(record, 0x1103));
  return !failed;
}

void DropEscapeOverrides(qv::render::IRenderDevice* device) {
  for (WORD id : kEscapeSavedAttributes) device->ClearDeviceAttribute(id);
}

}  // namespace

int ApplyEscapeOverrides(RenderPdev* record) {
  if (!record) return -1;
  PrivateEscapeState& s = record->privateEscapes;
  qv::render::IRenderDevice* device = DeviceOf(record);
  if (!device) return -1;
  // What an earlier job laid is dropped, never written back: written back, the values would stay
  // as overrides and hide the settings a later job brings.
  if (s.applied) {
    DropEscapeOverrides(device);
    s.applied = 0;
  }
  for (std::size_t i = 0; i < kEscapeSavedCount; ++i) {
    const WORD id = kEscapeSavedAttributes[i];
    s.saved[i] = static_cast<SHORT>(device->GetDeviceAttributeByType(id, id == 270 ? 8 : 3));
  }
  if (!LayEscapeOverrides(record, device)) {
    DropEscapeOverrides(device);
    return -1;
  }
  s.applied = 1;
  return 0;
}

int CarryEscapeOverrides(RenderPdev* record) {
  if (!record || !record->privateEscapes.applied) return 0;
  qv::render::IRenderDevice* device = DeviceOf(record);
  if (!device) return -1;
  return LayEscapeOverrides(record, device) ? 0 : -1;
}

void EndEscapeOverrides(RenderPdev* record) {
  if (!record || !record->privateEscapes.applied) return;
  if (qv::render::IRenderDevice* device = DeviceOf(record)) DropEscapeOverrides(device);
  record->privateEscapes.applied = 0;
}

void TakeEscapePageColour(RenderPdev* record) {
  if (!record || !record->privateEscapes.pageColourOn) return;
  const SHORT colour = record->privateEscapes.pageColour;
  if (colour < 0 || colour > 3) return;
  record->state.pageColourMode = colour;
  record->state.escapeColourSet = 1;
}

// ---- the handlers -----------------------------------------------------------------------------

ULONG HandleEscapeCapabilityQuery(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL) {
  if (!IsValidRenderPdev(record) || !in) return kBadArgument;
  if (inSize < 8 || qv::LoadLE<DWORD>(Bytes(in)) != 8) return kBadSize;
  const WORD code = qv::LoadLE<WORD>(Bytes(in) + 4);
  const WORD function = qv::LoadLE<WORD>(Bytes(in) + 6);
  BYTE* o = static_cast<BYTE*>(out);
  switch (code) {
    case 1: record->privateEscapes.enabled = 1; return kDone;
    case 2: record->privateEscapes.enabled = 0; return kDone;
    case 3: {
      // The answer takes 18 bytes, whatever the first word says.
      if (!o || outSize < 18) return kBadSize;
      if (outSize != 18 && qv::LoadLE<DWORD>(o) != 18) return kBadSize;
      PrivateFunctionEntry entry{};
      if (GetPrivateEscapeInfo(record, function, &entry) != 0) return kUnsupported;
      qv::StoreLE<WORD>(o + 4, entry.escape);
      for (int i = 0; i < 3; ++i) qv::StoreLE<DWORD>(o + 6 + 4 * i, entry.capabilities[i]);
      return kDone;
    }
    case 0x6585:
      if (!o || outSize < 4) return kBadSize;
      qv::StoreLE<DWORD>(o, kIdentification);
      return kDone;
    default: return kUnknownCode;
  }
}

ULONG HandleInsertImageEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG, PVOID, BOOL query) {
  if (query) return QueryAnswer(record);
  if (!IsValidRenderPdev(record)) return kBadArgument;
  if (!Offered(record, 0x1102)) return kNotEnabled;
  InsertImageBlock block{};
  // Every offset and size is checked before anything is written or the piece is counted.
  if (const int read = ReadInsertImageBlock(Bytes(in), inSize, &block); read != 0) return Result(read);
  if (block.rasterOperation != kInsertSourceCopy) return kNotEnabled;
  // Outside StartPage and EndPage there is no page to take the image: starting the output there
  // would leave a job whose end is never written. A malformed block is refused (-5) before this.
  if (!(record->flags & kDdiInsidePage) || StartPageForDrawing(record) != 0) return kBadArgument;
  PrivateEscapeState& s = record->privateEscapes;
  const PrivateEscapeState before = s;
  const WORD id = TrackImagePart(&s, block.totalSize, block.partOffset, block.partSize, block.imageId);
  if (id == 0) {
    // A piece of another image dropped the running one: the stream still owes its bytes.
    if (before.runningImageId != 0 && s.runningImageId == 0) PadImageData(record, OwedBytes(before));
    // A first piece larger than its image starts it (so that its later pieces are refused too) but
    // wrote no header: the stream owes it nothing, and zeros made up for it would be read as
    // operators.
    if (before.runningImageId == 0 && s.runningImageId != 0) s.runningImageTotal = s.runningImageWritten = 0;
    return kBadSize;
  }
  // Counted only once written: a piece that failed may come again, and what the header declared
  // is still owed.
  auto undo = [&] {
    s.imageIdCounter = before.imageIdCounter;
    s.runningImageId = before.runningImageId;
    s.runningImageTotal = before.runningImageTotal;
    s.runningImageReceived = before.runningImageReceived;
    s.runningImageWritten = before.runningImageWritten;
  };
  if (FlushImagesForEscape(record) != 1) {
    undo();
    return kBadArgument;
  }
  if (const int drawn = InsertEscapeImage(record, block); drawn != 0) {
    undo();
    if (drawn == kInsertHeaderOnly) {
      // The header declared the image's size: the image stays running with nothing written, so
      // that whatever ends it makes the bytes up and what follows is read as the stream again. No
      // later piece can continue it (none starts at the last offset), so no second header is written.
      s.runningImageId = id;
      s.runningImageTotal = block.totalSize;
      s.runningImageReceived = 0xFFFFFFFFu;
      s.runningImageWritten = 0;
      s.imageIdCounter = id;
    }
    return kBadArgument;
  }
  if (s.runningImageId != 0) s.runningImageWritten = s.runningImageReceived;
  PageJobState& state = record->state;
  if ((state.flags & kSheetOpen) && state.pageColourMode == 0) {
    state.pageColourMode = 2;
    StopColourSet(&state.twoColourState);
  }
  return id;
}

ULONG HandleColourModeEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG, PVOID, BOOL query) {
  if (query) return QueryAnswer(record);
  if (!IsValidRenderPdev(record)) return kBadArgument;
  if (!Offered(record, 0x1103)) return kNotEnabled;
  if (!in) return kBadArgument;
  if (inSize < 2) return kBadSize;
  PrivateEscapeState& s = record->privateEscapes;
  const WORD code = qv::LoadLE<WORD>(Bytes(in));
  switch (code) {
    case 0x1201:
    case 0x1202:
      // The job's colour is laid down when its output starts.
      if (InsideDocument(record)) return kWrongMoment;
      s.pageColourOn = code == 0x1201 ? 1 : 0;
      s.pageColour = code == 0x1201 ? 0 : -1;
      return kDone;
    case 0x1203:
    case 0x1204:
    case 0x1205:
      if (!s.pageColourOn) return kWrongMoment;
      s.pageColour = code == 0x1203 ? 1 : code == 0x1204 ? 2 : 0;
      return kDone;
    default: return kUnsupported;
  }
}

ULONG HandleNupLayoutEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query) {
  if (query) return QueryAnswer(record);
  if (!IsValidRenderPdev(record)) return kBadArgument;
  if (!Offered(record, 0x1104)) return kNotEnabled;
  if (!in) return kBadArgument;
  if (inSize < 8 || qv::LoadLE<DWORD>(Bytes(in)) != 8) return kBadSize;
  const WORD code = qv::LoadLE<WORD>(Bytes(in) + 4);
  const WORD value = qv::LoadLE<WORD>(Bytes(in) + 6);
  PrivateEscapeState& s = record->privateEscapes;
  BYTE* o = static_cast<BYTE*>(out);
  switch (code) {
    case 0x1301: {
      if (!o || outSize < 2) return kBadSize;
      const int32_t duplex = EngineAttribute(record, 16, qv::render::kAttrEnum, 2);
      if (duplex < 1 || duplex > 3) return kBadArgument;
      qv::StoreLE<WORD>(o, static_cast<WORD>(0x1310 + duplex));
      return kDone;
    }
    case 0x1302: {
      if (value < 0x1311 || value > 0x1314) return kRefusedValue;
      const bool twoSided = value == 0x1312 || value == 0x1313;
      if (twoSided && !(EngineAttribute(record, 6, qv::render::kAttrNumber, 4) & 0x1000)) return kWrongMoment;
      s.duplex = value == 0x1314 ? -1 : static_cast<SHORT>(value - 0x1310);
      return kDone;
    }
    case 0x1303: {
      if (!o || outSize < 2) return kBadSize;
      const int32_t layout = EngineAttribute(record, 321, qv::render::kAttrEnum, 2);
      int32_t pages = 0;
      if (layout != 1 && layout != 2) {
        pages = EngineAttribute(record, 295, qv::render::kAttrEnum, 2);
        constexpr int32_t kKnown[] = {1, 2, 4, 8, 9, 16, 32};
        if (std::find(std::begin(kKnown), std::end(kKnown), pages) == std::end(kKnown)) return kBadArgument;
      }
      qv::StoreLE<WORD>(o, static_cast<WORD>(pages));
      return kDone;
    }
    case 0x1304: {
      if (!IsFeatureChangeable(record, 295)) return kRefusedValue;
      if (value == 0) {
        s.pagesPerSheet = s.pageOrder = s.nupOrientation = s.layoutKind = s.posterGrid = -1;
        return kDone;
      }
      static constexpr struct {
        WORD pages;
        SHORT order;
      } kOrders[] = {{1, 0}, {2, 1}, {4, 3}, {8, 3}, {9, 3}, {16, 3}, {32, 3}};
      for (const auto& row : kOrders) {
        if (row.pages != value) continue;
        s.pagesPerSheet = static_cast<SHORT>(value);
        s.pageOrder = row.order;
        s.nupOrientation = 1;
        s.layoutKind = -1;
        s.posterGrid = 0;
        return kDone;
      }
      return kRefusedValue;
    }
    default: return kUnknownCode;
  }
}

ULONG HandleDataBlockEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG, PVOID, BOOL query) {
  if (query) return QueryAnswer(record);
  if (!IsValidRenderPdev(record) || !in) return kBadArgument;
  if (inSize < 4) return kBadSize;
  PrivateEscapeState& s = record->privateEscapes;
  // The size word counts the data after it (size + 4 is the whole input); the block kept is that
  // data, which the job set-up takes over as the marking block.
  const DWORD size = qv::LoadLE<DWORD>(Bytes(in));
  auto clear = [&] {
    if (s.dataBlock) GlobalFree(s.dataBlock);
    s.dataBlock = nullptr;
    s.dataBlockSize = 0;
    s.dataBlockFromApplication = 0;
  };
  // Size 0 withdraws the block; 1 to 3 cannot be one and leave none either.
  if (size < 4) {
    clear();
    return size == 0 ? kDone : kBadArgument;
  }
  const uint64_t whole = uint64_t{size} + 4;
  if (whole > kDataBlockLimit || whole > inSize) return kBadSize;
  if (!s.dataBlock || s.dataBlockSize != size) {
    clear();
    s.dataBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (!s.dataBlock) return kBadArgument;
    s.dataBlockSize = size;
  }
  std::memcpy(s.dataBlock, Bytes(in) + 4, size);
  s.dataBlockFromApplication = 1;
  return kDone;
}

#define QV_TEXT_ESCAPE(name, code)                                                          \
  ULONG name(RenderPdev* record, ULONG inSize, PVOID in, ULONG, PVOID, BOOL query) {          \
    return StoreJobText(record, code, inSize, in, query);                                   \
  }
QV_TEXT_ESCAPE(HandleJobOwnerNameEscape, 0x1080)
QV_TEXT_ESCAPE(HandleDaidEscape, 0x1081)
QV_TEXT_ESCAPE(HandleOwnerSecretEscape, 0x1082)
QV_TEXT_ESCAPE(HandleAccountIdEscape, 0x1083)
QV_TEXT_ESCAPE(HandleAccountSecretEscape, 0x1084)
QV_TEXT_ESCAPE(HandleLoginUserNameEscape, 0x1085)
QV_TEXT_ESCAPE(HandleAccountNameEscape, 0x1086)
#undef QV_TEXT_ESCAPE
