// The render engine's answer to DrvEscape (DrvEscapeImpl, declared with the engine's entries): the
// standard escapes SETCOPYCOUNT, PASSTHROUGH and GETTECHNOLOGY, the application escapes 0x1071 to
// 0x1086 (carried out by the page renderer's handlers) and the driver-internal escapes 0x5001 to
// 0x5044 that work on the record's blocks. Codes compare on their low 16 bits. Results: 1 handled,
// 0 not supported, -1 refused (bad sizes or state).
//
// Every buffer is the caller's claim: an escape reads or writes only when the pointer is given and
// its size is at least what the escape needs, else it refuses.
#pragma once

#include "platform/base/win_types.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_draw_state.h"

inline constexpr ULONG SETCOPYCOUNT = 17;
inline constexpr ULONG PASSTHROUGH = 19;

// Driver-internal escapes.
inline constexpr ULONG kEscapePageArea = 0x5001;
inline constexpr ULONG kEscapeSheetDraw = 0x5003;
inline constexpr ULONG kEscapeSheetPlacement = 0x5004;
inline constexpr ULONG kEscapeReadUserInfo = 0x5006;
inline constexpr ULONG kEscapeSetUserInfo = 0x5007;
inline constexpr ULONG kEscapeEndSheetDraw = 0x5008;
inline constexpr ULONG kEscapeStateValue = 0x500D;
inline constexpr ULONG kEscapeReadReplay = 0x5028;
inline constexpr ULONG kEscapeReplay = 0x5029;
inline constexpr ULONG kEscapeJobSettingsValue = 0x502B;
inline constexpr ULONG kEscapeVariableBlock = 0x502E;
inline constexpr ULONG kEscapeStoreAccount = 0x5033;
inline constexpr ULONG kEscapeReadAccount = 0x5034;
inline constexpr ULONG kEscapeJobId = 0x5043;
inline constexpr ULONG kEscapeCountSuppressed = 0x5044;

inline constexpr ULONG kUserInfoRecordSize = 768;
inline constexpr ULONG kPageAreaOutputSize = 44;
// The escape's refusal as DrvEscape answers it.
inline constexpr ULONG kEscapeRefused = static_cast<ULONG>(-1);

// The job-open and output-started bits are both set.
BOOL IsJobStarted(const RenderPdev* record);
// -1 unless a job, its output and its sheet are open; switching on needs a mode word or the
// imposition value (else -1, nothing changes); 0 on success, with the restore-pending flag stored.
int SetSheetDrawMode(RenderPdev* record, BOOL on, BOOL restorePending);
// Keeps DrvStartDoc's job id in the record (and clears the job-monitor handle): 0, -1 without one.
int SetHostCallback(RenderPdev* record, DWORD jobId);
// The page renderer's graphics-state reset; -1 without a record.
int ResetGraphicsStateChecked(RenderPdev* record, BOOL full);
// Copies six 32-bit values; -1 on a null argument.
int CopySheetTransform(LONG* to, const LONG* from);

// Reads the job's header and footer settings into what escape 0x5006 answers beside the record's
// texts: the active word (1 when an item is on and placed) and each item's position code (-1 when
// the item is off or its place is not one of the six).
void LoadHeaderFooterSettings(RenderPdev* record);
// Counts a page started in the document for escapes 0x500D and 0x5006; stops at 0xFFFF.
void CountStartedPage(RenderPdev* record);
// The allocator of the user-information record's parts (GlobalAlloc, zero-filled, by default);
// tests put a failing one in place. Null restores the default. Answers the earlier one.
using UserInfoPartAllocator = void* (*)(SIZE_T bytes);
UserInfoPartAllocator SetUserInfoPartAllocator(UserInfoPartAllocator allocator);
