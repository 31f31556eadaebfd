/*
 * Answers the escapes an application or the document events send to the render plug-in.
 * DrvEscapeImpl answers support queries first, then checks the record, ends a running inserted
 * image where operators will follow, and hands the code to an application handler or to one of the
 * functions here. Their shared state lives in the RenderPdev: the user-information parts, the
 * sheet-drawing flags, the saved sheet transform and the page number. LoadHeaderFooterSettings
 * fills the item positions that PageArea and ReadUserInfo rely on, and CountStartedPage advances
 * the number ReadUserInfo reports. A stamp runs in order: SheetDraw opens it and saves the
 * transform, SheetPlacement positions it, and EndSheetDraw uses the saved transform again.
 */
#include "render/plugin/entry/engine_escape_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"

namespace {

constexpr ULONG kRefused = kEscapeRefused;
// All three bits must be on together: PageArea answers zeros and SetSheetDrawMode fails when one
// is missing.
constexpr DWORD kSheetStateBits = kJobOpen | kOutputStarted | kSheetOpen;

// ---- small buffer helpers ----------------------------------------------------------------------

BYTE* Bytes(PVOID p) { return static_cast<BYTE*>(p); }
// A larger buffer passes here. Many record escapes below compare the size exactly instead, so the
// two kinds of test are not interchangeable.
bool HasInput(PVOID in, ULONG inSize, ULONG need) { return in && inSize >= need; }
bool HasOutput(PVOID out, ULONG outSize, ULONG need) { return out && outSize >= need; }

// A number attribute's value as the job sees it; not set when it cannot be read.
bool AttributeIsSet(RenderPdev* record, WORD id) {
  if (!IsValidRenderPdev(record)) return false;
  // An id without a definition reads as a 16-bit enumeration, as the attribute lookup does.
  AttributeDefinition definition{0, 3, 0, 0, 2};
  BYTE kind = 0;
  FindAttributeDefinition(id, &definition, &kind);
  const WORD type = definition.alternativeType ? definition.alternativeType : definition.type;
  // The value comes back in a LONG, so no more than four bytes are asked for, whatever size the
  // definition gives.
  const WORD size = static_cast<WORD>(std::min<WORD>(definition.size, 4));
  const LONG value = GetEffectiveDeviceAttribute(record, id, type, size);
  return value != 0 && value != -1;
}

// ---- standard escapes --------------------------------------------------------------------------

ULONG SetCopyCount(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  // The same attribute makes QueryAnswer report 0 for SETCOPYCOUNT, so the query and the call
  // agree.
  if (AttributeIsSet(record, 1333)) return kRefused;
  if (!HasInput(in, inSize, 4)) return kRefused;
  const DWORD requested = qv::LoadLE<DWORD>(Bytes(in));
  DWORD count = record->attribute12;
  WORD maximum = 0;
  // Without a maximum the count stays as it is: nothing says what the device takes.
  if (GetMaxCopies(record, &maximum) == 0 && maximum != 0) count = std::min<DWORD>(requested, maximum);
  // With a maximum of 99, a request for 150 gives 99, and a request for 0 passes the minimum as 0
  // and becomes 1 here.
  if (count == 0) count = 1;
  record->attribute12 = count;
  // The caller gets the count really taken, which can differ from the one requested.
  if (HasOutput(out, outSize, 4)) qv::StoreLE<DWORD>(Bytes(out), count);
  SetDeviceAttribute(record, 12, count);
  return 1;
}

ULONG GetTechnology(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  (void)inSize;
  // The input's content is not used, but a null pointer ends the call with 0. Failures here answer
  // 0 rather than kRefused.
  if (!in) return 0;
  if (!HasOutput(out, outSize, 4)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Four bytes: the three letters and the terminating zero.
  std::memcpy(out, "QNT", 4);
  return 1;
}

// ---- the user-information record ---------------------------------------------------------------

void* DefaultPartAllocator(SIZE_T bytes) { return GlobalAlloc(GPTR, bytes); }
// Serves the whole process, not one record. SetUserInfo takes a null pointer in a new
// RenderUserInfo to mean that the part has no block yet, so a replacement must hand out zeroed
// memory, as GPTR does.
UserInfoPartAllocator g_partAllocator = &DefaultPartAllocator;

struct UserInfoPart {
  ULONG offset;      // in the 768-byte record of the escapes
  std::size_t size;  // bytes kept, a trailing word included
};
// Offsets 16, 144, 208, 732 and 754 are where both SetUserInfo and ReadUserInfo find the parts, so
// a change here alters the layout in both directions.
constexpr UserInfoPart kUserInfoParts[5] = {{16, kUserInfoPart1Size},
                                            {144, kUserInfoPart2Size},
                                            {208, kUserInfoPart3Size},
                                            {732, kUserInfoPart4Size},
                                            {754, kUserInfoPart5Size}};
// Part 3 must end at 730, where the page number's word stands, and part 4 starts right behind that
// word at 732. Without this a part's copy would run into the number.
static_assert(208 + kUserInfoPart3Size == 730 && 732 + kUserInfoPart4Size == 754);
static_assert(754 + kUserInfoPart5Size <= kUserInfoRecordSize);
constexpr ULONG kUserInfoStateOffset = 730;

// The text attribute that replaces part 2, or null to keep the caller's part.
LPCWSTR Part2Replacement(RenderPdev* record) {
  WORD textId = 0;
  // With this capability 5163 selects one of two attribute sets. For 5163 = 1, s is 1: 5165 equal
  // to 1 gives text 5174, otherwise 5178 equal to 7 gives 5150. For 0 the ids are 5164, 5127 and
  // 5121. Any nonzero 5163 counts as 1.
  if (IsCapSupported(record, 0x2000000) && record->deviceData) {
    const int s = GetDeviceAttributeLong(record, 5163) != 0 ? 1 : 0;
    if (GetDeviceAttributeLong(record, static_cast<WORD>(5164 + s)) == 1) textId = 5174;
    else if (GetDeviceAttributeLong(record, s ? 5178 : 5127) == 7) textId = s ? 5150 : 5121;
  } else {
    // Without the capability 5163 must be exactly 0 or 1; another value leaves the caller's part
    // in place, and text 5174 is not considered.
    const LONG a5163 = GetDeviceAttributeLong(record, 5163);
    if ((a5163 == 0 || a5163 == 1) && GetDeviceAttributeLong(record, a5163 ? 5178 : 5127) == 7)
      textId = a5163 ? 5150 : 5121;
  }
  if (!textId) return nullptr;
  LPCWSTR text = GetDeviceAttributeString(record, textId);
  // An empty text counts as no replacement, so it does not wipe out what the caller sent.
  return text && text[0] ? text : nullptr;
}

ULONG SetUserInfo(RenderPdev* record, ULONG inSize, PVOID in) {
  if (!in) return kRefused;
  // Locked information is left as it is, yet the caller hears success; StoreAccount refuses in the
  // same situation.
  if (record->pluginPart.infoFlags & kJobSettingsInfoLocked) return 1;
  if (inSize != kUserInfoRecordSize) return kRefused;
  // The record is made on the first call and kept, so later calls update its parts in place.
  if (!record->userInfo) {
    record->userInfo = static_cast<RenderUserInfo*>(g_partAllocator(sizeof(RenderUserInfo)));
    if (!record->userInfo) return kRefused;
  }
  RenderUserInfo& info = *record->userInfo;
  const BYTE* input = Bytes(in);
  ULONG answer = 1;
  for (std::size_t i = 0; i < std::size(kUserInfoParts); ++i) {
    const UserInfoPart& part = kUserInfoParts[i];
    // Four zero bytes at a part's start mean it was not given. It is skipped rather than cleared,
    // so a text stored by an earlier call stays.
    if (qv::LoadLE<DWORD>(input + part.offset) == 0) continue;
    if (!info.parts[i]) info.parts[i] = static_cast<BYTE*>(g_partAllocator(part.size));
    if (!info.parts[i]) {
      // Without memory for the last part the whole call is refused. For the other parts the loop
      // goes on, and the answer 255 tells the caller that something was left out.
      if (i == 4) return kRefused;
      answer = 255;
      continue;
    }
    std::memcpy(info.parts[i], input + part.offset, part.size);
    if (i == 1) {
      if (LPCWSTR text = Part2Replacement(record)) {
        // The caller's text was copied just before; clearing it keeps its tail from showing behind
        // a shorter replacement.
        std::memset(info.parts[i], 0, part.size);
        std::size_t units = 0;
        while (text[units] && (units + 1) * 2 <= part.size) ++units;
        for (std::size_t u = 0; u < units; ++u) qv::StoreLE<WORD>(info.parts[i] + 2 * u, text[u]);
      }
    }
  }
  // Cleared on the way out; the word at 730 that ReadUserInfo hands out comes from the page
  // counter, not from here.
  info.wordAfterPart3 = 0;
  return answer;
}

ULONG ReadUserInfo(RenderPdev* record, ULONG outSize, PVOID out) {
  if (!out || outSize != kUserInfoRecordSize) return kRefused;
  BYTE* output = Bytes(out);
  // Even this refusal delivers something: the part areas are emptied and the current page number
  // is written before kRefused goes back.
  if (!record->userInfo) {
    for (const UserInfoPart& part : kUserInfoParts) std::memset(output + part.offset, 0, part.size);
    qv::StoreLE<WORD>(output + kUserInfoStateOffset, record->pluginPart.escape500DValue);
    return kRefused;
  }
  std::memset(output, 0, kUserInfoRecordSize);
  // An item whose text did not come (or came empty) has no place: the stamp would draw an empty
  // text or a dangling separator. The page number is the renderer's own and always there.
  static constexpr int kItemPart[6] = {0, 1, 2, -1, 3, 4};
  DWORD active = 0;
  for (int i = 0; i < 6; ++i) {
    SHORT position = record->pluginPart.userInfoPresence[i];
    const int part = kItemPart[i];
    // A part counts as empty when its first 16-bit character is zero. The -1 goes into the output
    // alone; the stored position is kept, so the item reappears once its text arrives.
    if (part >= 0 && (!record->userInfo->parts[part] || qv::LoadLE<WORD>(record->userInfo->parts[part]) == 0))
      position = -1;
    if (position != -1) active = 1;
    qv::StoreLE<WORD>(output + 4 + 2 * i, static_cast<WORD>(position));
  }
  // Nonzero needs both the job's setting and at least one item that kept its place in the loop
  // above. The six positions follow it in bytes 4 to 15.
  qv::StoreLE<DWORD>(output, record->pluginPart.userInfoValue ? active : 0);
  for (std::size_t i = 0; i < std::size(kUserInfoParts); ++i)
    if (record->userInfo->parts[i])
      std::memcpy(output + kUserInfoParts[i].offset, record->userInfo->parts[i], kUserInfoParts[i].size);
  qv::StoreLE<WORD>(output + kUserInfoStateOffset, record->pluginPart.escape500DValue);
  return 1;
}

// ---- sheet-level drawing -----------------------------------------------------------------------

float Rounded(float value) { return std::round(value); }

// Fills three DWORDs (front drawing due, back drawing due, headers and footers due) and then eight
// floats from offset 12: the page rectangle and the second rectangle in device pixels. The input's
// nonzero value asks about a sheet that ends without another page; no input counts as 0.
ULONG PageArea(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!out || outSize != kPageAreaOutputSize) return kRefused;
  const DWORD f = inSize == 4 && in ? qv::LoadLE<DWORD>(Bytes(in)) : 0;
  BYTE* output = Bytes(out);
  PageJobState& state = record->state;
  const qv::render::JobSettings& job = record->jobSettings;
  // Outside an open sheet there is nothing to draw, so the answer is success with an all-zero
  // record.
  if ((state.flags & kSheetStateBits) != kSheetStateBits) {
    std::memset(output, 0, kPageAreaOutputSize);
    return 1;
  }
  const WORD n = job.pagesPerSheet;
  // The counts below are taken modulo n, so zero must be turned away first.
  if (n == 0) return kRefused;
  // The counts as they stand once this page ends; the engine counts them itself when it does.
  WORD k = state.logicalPageCount;
  WORD m = state.faceCount;
  WORD r = 0;
  // With n = 4 and three pages counted, f = 0 makes k 4, r 0 and one more face: this page fills
  // the sheet. With f = 1 and k = 5, r is 1, so the partly filled sheet counts as a face. Both
  // counters stop at 0xFFFF instead of wrapping. These are copies; the job's own counts do not
  // change.
  if (f) {
    r = static_cast<WORD>(k % n);
    if (r != 0 && m != 0xFFFF) ++m;
  } else {
    if (k != 0xFFFF) ++k;
    r = static_cast<WORD>(k % n);
    if (r == 0 && m != 0xFFFF) ++m;
  }
  const bool logicalOpen = state.flags & kLogicalPageOpen;
  const DWORD e = r == 0 && !(job.sheetDrawFlag && !logicalOpen) ? 1 : 0;
  // For f = 0 the front is due when the page fills the sheet; for f = 1 the answer is turned
  // round, so it is due when a remainder is left. The back is a candidate for f = 0 alone.
  DWORD words[3] = {f ? 1 - e : e, f ? 0u : 1u, 0};
  // With singlePageFlag the back is drawn for the first logical page only, hence the comparison
  // with k; the front makes the same test on m below.
  if (job.sheetDrawBack == 0 || !logicalOpen || (record->pageGeometry.singlePageFlag && k != 1)) words[1] = 0;
  if (!(state.flags & kPageHasDrawing)) words[0] = 0;
  // Taken before the front's own conditions are applied, so headers and footers stay due on a
  // finished sheet when the job has no front drawing.
  words[2] = words[0];
  if (words[0]) {
    if (job.sheetDrawFront == 0 || (record->pageGeometry.singlePageFlag && m != 1)) words[0] = 0;
    // Headers and footers are due when the job has an item on: the value the page's settings
    // give the user-information record (nothing else in the job carries it).
    words[2] = record->pluginPart.userInfoValue;
  }

  const RenderPageGeometry& geometry = record->pageGeometry;
  const LONG dpi = GetDeviceAttributeShort(record, 20);
  auto pixels = [dpi](LONG units) { return static_cast<float>(ScaleByInternalUnits(units, dpi)); };
  float floats[8];
  LONG rect[4];
  std::copy(std::begin(geometry.pageRect), std::end(geometry.pageRect), rect);
  // The margins move each edge inward, with a separate set for rotated pages. This happens before
  // scaling because both are in internal units.
  if (words[1] || record->pageGeometry.marginFlag) {
    const LONG* margin = geometry.margins[geometry.rotated ? 1 : 0];
    rect[0] += margin[0];
    rect[1] += margin[1];
    rect[2] -= margin[2];
    rect[3] -= margin[3];
  }
  for (int i = 0; i < 4; ++i) floats[i] = pixels(rect[i]);
  for (int i = 0; i < 4; ++i) floats[4 + i] = pixels(geometry.secondRect[i]);
  if (geometry.transformFlag && state.sheetDrawActive &&
      CurrentPageTransformOps().ApplyPageTransform(record, &floats[6], &floats[7]) != 0)
    return kRefused;
  // Swapping follows the page transform, which is handed the last pair in its unrotated order.
  if (geometry.rotated) {
    std::swap(floats[4], floats[5]);
    std::swap(floats[6], floats[7]);
  }
  for (int i = 0; i < 3; ++i) qv::StoreLE<DWORD>(output + 4 * i, words[i]);
  for (int i = 0; i < 8; ++i) {
    // Rounded to whole pixels but still stored as a float: the bit pattern is copied into a DWORD
    // so that it can be written in little-endian order.
    const float value = Rounded(floats[i]);
    DWORD bits = 0;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&bits, &value, sizeof bits);
    qv::StoreLE<DWORD>(output + 12 + 4 * i, bits);
  }
  return 1;
}

// Decides whether SheetDraw must compute a sheet transform. Front drawing with sheetDrawFlag is
// one of the cases, and that is exactly when EndSheetDraw sets the saved matrix again.
bool SheetDrawingAsked(const qv::render::JobSettings& job) {
  return (job.sheetDrawFront && job.sheetDrawFlag) || (job.sheetDrawBack && job.sheetDrawValue) ||
         (job.pagesPerSheet > 1 && job.sheetDrawBack);
}

// A stamp's end: the page's matrix owed back (it goes out before the page draws again, so the rest
// of the page is not drawn in the stamp's space), and sheet drawing off.
ULONG EndStamp(RenderPdev* record) {
  // The result is kept for later so that sheet drawing is switched off even when the matrix could
  // not be put back; either failure refuses the escape.
  const bool putBack = PutBackMatrixAfterPlacement(record) == 0;
  return SetSheetDrawMode(record, FALSE, FALSE) == 0 && putBack ? 1 : kRefused;
}

ULONG SheetDraw(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  // Written before anything changes, so the caller learns the earlier state. A call without a
  // four-byte input is a plain query and answers 1.
  if (out && outSize == 4) qv::StoreLE<DWORD>(Bytes(out), IsSheetDrawActive(record) ? 1 : 0);
  if (!(in && inSize == 4)) return 1;
  // Any value other than 1 ends the stamp.
  if (qv::LoadLE<DWORD>(Bytes(in)) != 1) return EndStamp(record);
  // The stamp's end puts back the page's own matrix, as it stands before the stamp moves to its space.
  ForgetMatrixBeforePlacement(record);
  KeepMatrixBeforePlacement(record);
  if (SheetDrawingAsked(record->jobSettings)) {
    const RenderPageGeometry& geometry = record->pageGeometry;
    float width = 0, height = 0;
    if (TenthMmToDevice(&geometry, &width, geometry.sheetSize[0], 1) != 0 ||
        TenthMmToDevice(&geometry, &height, geometry.sheetSize[1], 2) != 0)
      return kRefused;
    // The sheet size is given for the unrotated sheet, so a rotated page exchanges its sides
    // before the transform is built.
    if (geometry.rotated) std::swap(width, height);
    LONG transform[6] = {};
    const PageTransformOps& ops = CurrentPageTransformOps();
    if (ops.SetPageTransform(record, width, height, transform) != 0) return kRefused;
    // Kept in the record for EndSheetDraw. The copy covers six elements, so the seventh is set
    // separately.
    CopySheetTransform(record->sheetTransform, transform);
    record->sheetTransform[6] = 0;
    if (ops.QntResetClip(record, TRUE) != 0) return kRefused;
  }
  // The mode goes on last, after the transform and the clip have succeeded, so a failure above
  // does not leave it newly switched on.
  return SetSheetDrawMode(record, TRUE, FALSE) == 0 ? 1 : kRefused;
}

ULONG EndSheetDraw(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (out && outSize == 4) qv::StoreLE<DWORD>(Bytes(out), record->state.sheetDrawActive ? 1 : 0);
  if (!(in && inSize == 4)) return 1;
  if (qv::LoadLE<DWORD>(Bytes(in)) != 1) return EndStamp(record);
  ForgetMatrixBeforePlacement(record);
  KeepMatrixBeforePlacement(record);
  const qv::render::JobSettings& job = record->jobSettings;
  // Uses the matrix SheetDraw saved, so SheetDraw with input 1 has to come first. A nonzero result
  // is a failure.
  if (job.sheetDrawFlag && job.sheetDrawFront && CurrentPageTransformOps().QntSetMatrix(record, record->sheetTransform))
    return kRefused;
  // Mode off and active on: this is the state in which SheetPlacement passes 0x80 to the page
  // transform, and it lasts until EndStamp clears both.
  return SetSheetDrawMode(record, FALSE, TRUE) == 0 ? 1 : kRefused;
}

ULONG SheetPlacement(RenderPdev* record, ULONG inSize, PVOID in) {
  // An input of another size is accepted without effect.
  if (!(in && inSize == 8)) return 1;
  // The offsets are signed, so a placement can move left or up as well.
  const LONG x = static_cast<LONG>(qv::LoadLE<DWORD>(Bytes(in)));
  const LONG y = static_cast<LONG>(qv::LoadLE<DWORD>(Bytes(in) + 4));
  // Placement writes a matrix into a page, so one is started when none is open.
  if (!(record->state.flags & kLogicalPageOpen) && BeginPageIfNeeded(record) != 0) return kRefused;
  // The stamp's end puts back the matrix it was placed from. A placement outside a stamp (an
  // application's own escape) keeps none: a later stamp end would put it back on another page.
  if (record->state.sheetDrawMode || record->state.sheetDrawActive) KeepMatrixBeforePlacement(record);
  const PageTransformOps& ops = CurrentPageTransformOps();
  const bool restorePath = record->pageGeometry.restorePathFlags != 0;
  if (record->pageGeometry.transformFlag && record->jobSettings.sheetDrawFront && record->state.sheetDrawMode &&
      ops.EndSheetTransform(record, restorePath ? 0x1C0 : 0x180) != 0)
    return kRefused;
  DWORD bits = 0;
  // The bits add up: 0x80 while a sheet drawing is active and 0x40 when the path flags are to be
  // restored, so both together give 0xC0 and neither gives 0.
  if (record->state.sheetDrawActive) bits = restorePath ? 0xC0 : 0x80;
  else if (restorePath) bits = 0x40;
  if (ops.ComputeOffsetPageTransform(record, x, y, bits) != 0) return kRefused;
  return ops.QntResetClip(record, FALSE) == 0 ? 1 : kRefused;
}

// ---- the small record escapes ------------------------------------------------------------------

ULONG WriteWord(PVOID out, ULONG outSize, DWORD value) {
  if (!HasOutput(out, outSize, 4)) return kRefused;
  qv::StoreLE<DWORD>(Bytes(out), value);
  return 1;
}

ULONG ReadReplay(RenderPdev* record, ULONG outSize, PVOID out) {
  if (!out || outSize != 12) return kRefused;
  const PrivateEscapeState& s = record->privateEscapes;
  BYTE* o = Bytes(out);
  // Ten bytes are filled below; clearing all twelve keeps the last two from carrying the caller's
  // old memory.
  std::memset(o, 0, 12);
  qv::StoreLE<DWORD>(o, s.replayFirst);
  qv::StoreLE<DWORD>(o + 4, s.replaySecond);
  qv::StoreLE<WORD>(o + 8, s.replayShort);
  return 1;
}

// Reads the layout ReadReplay writes: two DWORDs and a word at offset 8. The two bytes behind them
// are ignored.
ULONG Replay(RenderPdev* record, ULONG inSize, PVOID in) {
  if (!in || inSize != 12) return kRefused;
  PrivateEscapeState& s = record->privateEscapes;
  const BYTE* i = Bytes(in);
  s.replayFirst = qv::LoadLE<DWORD>(i);
  s.replaySecond = qv::LoadLE<DWORD>(i + 4);
  s.replayShort = qv::LoadLE<WORD>(i + 8);
  return 1;
}

// Works in two steps: selector 0 gives the block's size in four bytes, and selector 1 copies the
// block into a buffer of exactly that size. Any other combination is refused.
ULONG VariableBlock(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!in || !out || inSize != 2) return kRefused;
  const WORD selector = qv::LoadLE<WORD>(Bytes(in));
  if (selector == 0 && outSize == 4) {
    qv::StoreLE<DWORD>(Bytes(out), record->variableBlockSize);
    return 1;
  }
  if (selector == 1 && record->variableBlock && outSize == record->variableBlockSize) {
    std::memcpy(out, record->variableBlock, outSize);
    return 1;
  }
  return kRefused;
}

ULONG StoreAccount(RenderPdev* record, ULONG inSize, PVOID in) {
  // The record is copied whole, so its size must match exactly; locked job settings keep the
  // account they have.
  if (!in || inSize != kAccountRecordSize || (record->pluginPart.infoFlags & kJobSettingsInfoLocked)) return kRefused;
  std::memcpy(record->privateEscapes.jobUser, in, kAccountRecordSize);
  record->privateEscapes.jobUserStored = 1;
  return 1;
}

ULONG ReadAccount(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!in || !out || inSize != 2) return kRefused;
  const WORD selector = qv::LoadLE<WORD>(Bytes(in));
  // Follows the protocol of VariableBlock: first the size, then the record itself.
  if (selector == 0 && outSize == 4) {
    qv::StoreLE<DWORD>(Bytes(out), static_cast<DWORD>(kAccountRecordSize));
    return 1;
  }
  if (selector == 1 && outSize == kAccountRecordSize) {
    std::memcpy(out, record->privateEscapes.jobUser, kAccountRecordSize);
    return 1;
  }
  return kRefused;
}

ULONG CountSuppressed(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  // The earlier value goes out before the new one is stored, so one call can both read and set it.
  if (out && outSize == 4) qv::StoreLE<DWORD>(Bytes(out), record->state.countSuppressed);
  if (in && inSize == 4) {
    const DWORD value = qv::LoadLE<DWORD>(Bytes(in));
    // The page the document events add at end of document was numbered when it started, but it is
    // not one of the document's pages: its footer carries the last page's number.
    WORD& number = record->pluginPart.escape500DValue;
    // Steps back only when the value turns from zero to nonzero: number 6 becomes 5, and a
    // repeated call leaves it at 5. Zero would wrap, and 0xFFFF is where CountStartedPage stops
    // counting, so both stay.
    if (value && !record->state.countSuppressed && number != 0 && number != 0xFFFF) --number;
    record->state.countSuppressed = value;
  }
  return 1;
}

// ---- the escape table --------------------------------------------------------------------------

ApplicationEscapeHandler ApplicationHandler(WORD code) {
  // Null is a normal answer: the caller then tries the codes it handles itself.
  switch (code) {
    case 0x1071: return &HandleEscapeCapabilityQuery;
    case 0x1072: return &HandleInsertImageEscape;
    case 0x1073: return &HandleColourModeEscape;
    case 0x1074: return &HandleNupLayoutEscape;
    case 0x1078: return &HandleDataBlockEscape;
    case 0x1080: return &HandleJobOwnerNameEscape;
    case 0x1081: return &HandleDaidEscape;
    case 0x1082: return &HandleOwnerSecretEscape;
    case 0x1083: return &HandleAccountIdEscape;
    case 0x1084: return &HandleAccountSecretEscape;
    case 0x1085: return &HandleLoginUserNameEscape;
    case 0x1086: return &HandleAccountNameEscape;
    default: return nullptr;
  }
}

// Must name the same codes as the record cases of DrvEscapeImpl. A code added there but not here
// would work and yet be reported as unsupported.
bool IsRecordEscape(WORD code) {
  switch (code) {
    case kEscapePageArea:
    case kEscapeSheetDraw:
    case kEscapeSheetPlacement:
    case kEscapeReadUserInfo:
    case kEscapeSetUserInfo:
    case kEscapeEndSheetDraw:
    case kEscapeStateValue:
    case kEscapeReadReplay:
    case kEscapeReplay:
    case kEscapeJobSettingsValue:
    case kEscapeVariableBlock:
    case kEscapeStoreAccount:
    case kEscapeReadAccount:
    case kEscapeJobId:
    case kEscapeCountSuppressed: return true;
    default: return false;
  }
}

// The sheet escapes write only when they are given their input; the others write nothing.
bool WritesOperators(WORD code, ULONG inSize, PVOID in) {
  switch (code) {
    case kEscapeSheetDraw:
    case kEscapeSheetPlacement:
    case kEscapeEndSheetDraw: return in && inSize != 0;
    default: return false;
  }
}

// The QUERYESCSUPPORT answer for a code; the record may be missing or invalid.
ULONG QueryAnswer(RenderPdev* record, WORD asked, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  switch (asked) {
    case SETCOPYCOUNT: return AttributeIsSet(record, 1333) ? 0 : 999;
    case PASSTHROUGH: return AttributeIsSet(record, 1358) ? 1 : 0;
    case GETTECHNOLOGY: return 0x1071;
    case 0x1071: return 1;
    default: break;
  }
  // The handler that would carry out the escape also answers for it, told apart by the last
  // argument. Queries come before the record check, so with TRUE it may get an invalid record.
  if (ApplicationEscapeHandler handler = ApplicationHandler(asked)) return handler(record, inSize, in, outSize, out, TRUE);
  return IsRecordEscape(asked) ? 1 : 0;
}

}  // namespace

ULONG DrvEscapeImpl(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!surface) return kRefused;
  RenderPdev* record = GetRenderPdev(surface);
  // Comes before the validity check, because a support query is to be answered without a usable
  // record too.
  if (escape == QUERYESCSUPPORT) {
    if (!HasInput(in, inSize, 2)) return kRefused;
    return QueryAnswer(record, qv::LoadLE<WORD>(Bytes(in)), inSize, in, outSize, out);
  }
  if (!IsValidRenderPdev(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only the low word selects the escape; the upper half is dropped.
  const WORD code = static_cast<WORD>(escape & 0xFFFF);
  // An inserted image's header declared the bytes that follow it: an escape that writes operators
  // ends the image first (what its pieces did not bring is made up), or its operators would be read
  // as image data.
  if (WritesOperators(code, inSize, in) && EndRunningInsertImage(record) != 0) return kRefused;
  // Application codes come first and return directly, so a case below with one of their codes
  // would not be reached.
  if (ApplicationEscapeHandler handler = ApplicationHandler(code))
    return handler(record, inSize, in, outSize, out, FALSE);
  switch (code) {
    case SETCOPYCOUNT: return SetCopyCount(record, inSize, in, outSize, out);
    case PASSTHROUGH: return 0;  // pass-through data is not accepted
    case GETTECHNOLOGY: return GetTechnology(inSize, in, outSize, out);
    case kEscapePageArea: return PageArea(record, inSize, in, outSize, out);
    case kEscapeSheetDraw: return SheetDraw(record, inSize, in, outSize, out);
    case kEscapeSheetPlacement: return SheetPlacement(record, inSize, in);
    case kEscapeReadUserInfo: return ReadUserInfo(record, outSize, out);
    case kEscapeSetUserInfo: return SetUserInfo(record, inSize, in);
    case kEscapeEndSheetDraw: return EndSheetDraw(record, inSize, in, outSize, out);
    case kEscapeStateValue: return WriteWord(out, outSize, record->pluginPart.escape500DValue);
    case kEscapeReadReplay: return ReadReplay(record, outSize, out);
    case kEscapeReplay: return Replay(record, inSize, in);
    case kEscapeJobSettingsValue:
      if (!in || inSize != 4) return kRefused;
      record->jobSettings.formCopySuppressed = qv::LoadLE<DWORD>(Bytes(in));
      return 1;
    case kEscapeVariableBlock: return VariableBlock(record, inSize, in, outSize, out);
    case kEscapeStoreAccount: return StoreAccount(record, inSize, in);
    case kEscapeReadAccount: return ReadAccount(record, inSize, in, outSize, out);
    case kEscapeJobId: return WriteWord(out, outSize, record->docField);
    case kEscapeCountSuppressed: return CountSuppressed(record, inSize, in, outSize, out);
    default: return 0;
  }
}

// Unlike the sheet functions this does not ask for an open sheet, so it also holds between two
// sheets.
BOOL IsJobStarted(const RenderPdev* record) {
  return record && (record->state.flags & (kJobOpen | kOutputStarted)) == (kJobOpen | kOutputStarted);
}

int SetSheetDrawMode(RenderPdev* record, BOOL on, BOOL restorePending) {
  if (!record || (record->state.flags & kSheetStateBits) != kSheetStateBits) return -1;
  const qv::render::JobSettings& job = record->jobSettings;
  // Switching on needs something to draw: front, back or imposition. The test is skipped when the
  // mode is already on, and switching off needs none of it.
  if (on && !record->state.sheetDrawMode && !job.sheetDrawFront && !job.sheetDrawBack && !record->pageGeometry.impositionValue)
    return -1;
  record->state.sheetDrawMode = on ? TRUE : FALSE;
  // The two flags move together: SheetDraw sets mode on and active off, EndSheetDraw the reverse,
  // and EndStamp turns both off.
  record->state.sheetDrawActive = restorePending ? TRUE : FALSE;
  return 0;
}

int SetHostCallback(RenderPdev* record, DWORD jobId) {
  if (!record) return -1;
  StoreHostCallback(record, jobId);
  return 0;
}

int ResetGraphicsStateChecked(RenderPdev* record, BOOL full) {
  if (!record) return -1;
  ResetGraphicsState(record, full);
  return 0;
}

// Copies six elements; a seventh in the target is left to the caller.
int CopySheetTransform(LONG* to, const LONG* from) {
  if (!to || !from) return -1;
  std::copy(from, from + 6, to);
  return 0;
}

// Turns the job's header and footer features into position codes. ReadUserInfo hands these out,
// and PageArea takes the summary value as its third word, so this must run before either can
// report an item.
void LoadHeaderFooterSettings(RenderPdev* record) {
  if (!record) return;
  struct Item {
    LPCSTR toPrint;
    LPCSTR position;
  };
  // In the record's order: user name, user ID, document name, page number, date, time.
  static constexpr Item kItems[6] = {{"HFUserNameToPrint", "HFUserNamePosition"},
                                     {"HFUserIDToPrint", "HFUserIDPosition"},
                                     {"HFDocNameToPrint", "HFDocNamePosition"},
                                     {"HFPageNumberToPrint", "HFPageNumberPosition"},
                                     {"HFDateToPrint", "HFDatePosition"},
                                     {"HFTimeToPrint", "HFTimePosition"}};
  struct Place {
    const char* name;
    SHORT code;
  };
  // The low byte tells the edge, 1 top and 3 bottom; the high byte tells the column, 1 left, 2
  // middle and 3 right. RightBottom is thus 0x303.
  static constexpr Place kPlaces[6] = {{"LeftTop", 0x101},    {"Top", 0x201},    {"RightTop", 0x301},
                                       {"LeftBottom", 0x103}, {"Bottom", 0x203}, {"RightBottom", 0x303}};
  RenderPdevOwner* owner = RecordOwner(record);
  DWORD active = 0;
  for (int i = 0; i < 6; ++i) {
    SHORT position = -1;
    char option[32] = {};
    // The same buffer serves both reads, so "On" is compared before the position overwrites it. An
    // item that is off, unreadable or at an unknown place keeps -1.
    if (GetFeatureValueText(owner, kItems[i].toPrint, sizeof option, option) && std::strcmp(option, "On") == 0 &&
        GetFeatureValueText(owner, kItems[i].position, sizeof option, option)) {
      for (const Place& place : kPlaces)
        if (std::strcmp(option, place.name) == 0) position = place.code;
    }
    record->pluginPart.userInfoPresence[i] = position;
    if (position != -1) active = 1;
  }
  record->pluginPart.userInfoValue = active;
}

void CountStartedPage(RenderPdev* record) {
  // Stops at 0xFFFF, since one more step would wrap the page number to 0.
  if (record && record->pluginPart.escape500DValue != 0xFFFF) ++record->pluginPart.escape500DValue;
}

// Hands back the earlier allocator so that the caller can restore it; null selects the default.
// Blocks already handed out are not touched.
UserInfoPartAllocator SetUserInfoPartAllocator(UserInfoPartAllocator allocator) {
  UserInfoPartAllocator earlier = g_partAllocator;
  g_partAllocator = allocator ? allocator : &DefaultPartAllocator;
  return earlier;
}
