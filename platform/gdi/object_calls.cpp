// The object calls that span every kind of the handle table: fonts (gdi_objects.h), drawing
// objects (draw_objects.h) and the resource loader's bitmaps.
#include <algorithm>
#include <cstring>

#include "platform/base/win_errors.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/resources.h"

int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  if (pv && c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (auto font = qv::gdi::FontOf(h)) {
    if (!pv) return static_cast<int>(sizeof(LOGFONTW));
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(c), sizeof(LOGFONTW));
    std::memcpy(pv, &font->logFont, n);
    return static_cast<int>(n);
  }
  int answer = qv::gdi::GetDrawObject(h, c, pv);
  if (answer >= 0) return answer;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HGDIOBJ GetStockObject(int i) {
  if (HGDIOBJ font = qv::gdi::StockFontObject(i)) return font;
  return qv::gdi::StockDrawObject(i);
}

BOOL DeleteObject(HGDIOBJ ho) {
  int answer = qv::gdi::DeleteFontObject(ho);
  if (answer == 0) answer = qv::gdi::DeleteDrawObject(ho);
  if (answer < 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (answer > 0) return TRUE;
  // Bitmaps from the resource loader that were never selected.
  if (qv::DeleteBitmapImage(static_cast<HBITMAP>(ho))) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD GetObjectType(HGDIOBJ h) {
  if (qv::gdi::FontOf(h)) return OBJ_FONT;
  auto object = qv::gdi::DrawObjectOf(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (object->kind) {
    case qv::gdi::HandleKind::kBitmap: return OBJ_BITMAP;
    case qv::gdi::HandleKind::kBrush: return OBJ_BRUSH;
    case qv::gdi::HandleKind::kPen: return OBJ_PEN;
    case qv::gdi::HandleKind::kRegion: return OBJ_REGION;
    case qv::gdi::HandleKind::kPalette: return OBJ_PAL;
    default: return 0;
  }
}
