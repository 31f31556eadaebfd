/*
 * Keeps the process's current cursor and its position in two atomics, so no call here takes a
 * lock. A cursor handle is no pointer but a number made from the system cursor's id: LoadCursorW
 * builds it, and SetCursor decodes it again, both to refuse foreign handles and to name the cursor
 * in its record.
 */
#include "platform/user/cursor.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/user/recorder.h"

namespace {

struct SystemCursor {
  WORD id;
  const char16_t* name;
};

constexpr SystemCursor kCursors[] = {
    {32512, u"IDC_ARROW"},
    {32513, u"IDC_IBEAM"},
    {32514, u"IDC_WAIT"},
    {32649, u"IDC_HAND"},
};

// A cursor handle carries its id above a tag no other handle of the stand-in uses.
constexpr ULONG_PTR kCursorTag = 0x7C000000;

// The id fills the low 16 bits under the tag: 32649 (0x7F89) gives 0x7C007F89, which CursorOf
// splits again.
HCURSOR HandleOf(WORD id) { return reinterpret_cast<HCURSOR>(kCursorTag | id); }

const SystemCursor* CursorOf(HCURSOR cursor) {
  const auto value = reinterpret_cast<ULONG_PTR>(cursor);
  if ((value & ~ULONG_PTR{0xFFFF}) != kCursorTag) return nullptr;
  for (const auto& c : kCursors)
    if (c.id == (value & 0xFFFF)) return &c;
  return nullptr;
}

std::atomic<HCURSOR> g_current{nullptr};
// x in the low half, y in the high half, so that a reader never sees half a move.
std::atomic<std::uint64_t> g_position{0};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (!hInstance && IS_INTRESOURCE(lpCursorName)) {
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpCursorName));
    for (const auto& c : kCursors)
      if (c.id == id) return HandleOf(id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  const SystemCursor* cursor = CursorOf(hCursor);
  if (hCursor && !cursor) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  // One atomic exchange, so two threads setting cursors each get the one they really replaced. The
  // record comes after it, and an exception there leaves the change in place.
  HCURSOR previous = g_current.exchange(hCursor);
  const SystemCursor* before = CursorOf(previous);
  try {
    qv::user::Recorder::Record(qv::user::RecordedCall{
        "SetCursor", {cursor ? std::u16string(cursor->name) : std::u16string()}, 0, before ? before->id : 0, true,
        nullptr});
  } catch (const std::exception&) {
  }
  return previous;
}

HCURSOR GetCursor() { return g_current.load(); }

BOOL GetCursorPos(POINT* lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::uint64_t packed = g_position.load();
  lpPoint->x = static_cast<LONG>(static_cast<std::int32_t>(packed & 0xFFFFFFFFu));
  lpPoint->y = static_cast<LONG>(static_cast<std::int32_t>(packed >> 32));
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  // X goes through 32 unsigned bits first; a negative X would otherwise sign-extend over Y. (-1,
  // 2) packs to 0x2FFFFFFFF, and GetCursorPos reads back -1 and 2.
  g_position.store(static_cast<std::uint32_t>(X) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Y)) << 32));
  return TRUE;
}
