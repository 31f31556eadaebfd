/*
 * Converts text between the ANSI code page and UTF-16 through the global-block helpers, and
 * gathers converted pieces in a caller-owned array of slots whose blocks the caller later frees.
 */
#include "render/plugin/support/ansi_text.h"

#include <string>

#include "platform/kernel/codepage.h"
#include "render/plugin/support/plugin_environment.h"

LPWSTR AnsiToWideAlloc(LPCSTR text, DWORD* length) {
  LPWSTR block = nullptr;
  DWORD count = 0;
  if (!MultiByteToWideGlobal(text, &block, &count, 0)) count = 0;
  if (length) *length = count;
  return block;
}

LPSTR WideToAnsiAlloc(LPCWSTR text, DWORD* length) {
  LPSTR block = nullptr;
  DWORD count = 0;
  if (!WideToMultiByteAlloc(text, &block, &count, 0)) count = 0;
  if (length) *length = count;
  return block;
}

BOOL AppendAnsiTextSlot(LPCSTR text, DWORD maxBytes, LPWSTR* slots, DWORD slotCount, DWORD* used) {
  if (!text || !slots || !used || *used >= slotCount) return FALSE;
  const UINT page = GetACP();
  std::string piece;
  for (const char* p = text; *p && piece.size() < maxBytes; ++p) {
    if (IsDBCSLeadByteEx(page, static_cast<BYTE>(*p))) {
      // Stops before a pair that would pass the limit, and at a lead byte with nothing after it:
      // with maxBytes 5 and 4 bytes gathered, 4 + 2 > 5 ends the piece.
      if (!p[1] || piece.size() + 2 > maxBytes) break;
      piece += *p++;
    }
    piece += *p;
  }
  DWORD length = 0;
  LPWSTR wide = AnsiToWideAlloc(piece.c_str(), &length);
  if (!wide) return FALSE;
  slots[(*used)++] = wide;
  return TRUE;
}
