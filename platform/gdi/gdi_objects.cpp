#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/win_errors.h"
#include "platform/kernel/resources.h"

namespace qv::gdi {
namespace {

// Stock objects have fixed values below the first value a counter hands out.
constexpr std::uint32_t kFirstCounted = 0x10;
constexpr std::uint32_t kStockSystemFont = (static_cast<std::uint32_t>(HandleKind::kFont) << 24) | 0x01;
constexpr std::uint32_t kStockGuiFont = (static_cast<std::uint32_t>(HandleKind::kFont) << 24) | 0x02;

struct ObjectTable {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<const Font>> fonts;
  std::map<std::uint32_t, std::size_t> selected;  // live fonts selected into DCs, by DC count
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

std::uint32_t ValueOf(HGDIOBJ handle) {
  auto raw = reinterpret_cast<std::uintptr_t>(handle);
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

HGDIOBJ HandleOf(std::uint32_t value) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(value)); }

std::shared_ptr<const Font> MakeStockFont(const char16_t* face, LONG height, LONG weight) {
  auto font = std::make_shared<Font>();
  font->logFont.lfHeight = height;
  font->logFont.lfWeight = weight;
  font->logFont.lfCharSet = DEFAULT_CHARSET;
  std::char_traits<char16_t>::copy(font->logFont.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return font;
}

std::shared_ptr<const Font> StockFont(std::uint32_t value) {
  // The dialog font of the shell (8 points at 96 DPI) and the bold system font.
  static const std::shared_ptr<const Font> gui = MakeStockFont(u"MS Shell Dlg", -11, FW_NORMAL);
  static const std::shared_ptr<const Font> system = MakeStockFont(u"System", 16, FW_BOLD);
  if (value == kStockGuiFont) return gui;
  if (value == kStockSystemFont) return system;
  return nullptr;
}

}  // namespace

std::uint32_t NextHandleValue(HandleKind kind) {
  static std::atomic<std::uint32_t> counters[256];
  std::uint32_t n = counters[static_cast<std::uint32_t>(kind) & 0xFF].fetch_add(1) + kFirstCounted;
  if (n > 0xFFFFFF || n < kFirstCounted) return 0;
  return (static_cast<std::uint32_t>(kind) << 24) | n;
}

std::shared_ptr<const Font> FontOf(HGDIOBJ handle) {
  std::uint32_t value = ValueOf(handle);
  if (auto stock = StockFont(value)) return stock;
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  auto it = t.fonts.find(value);
  return it == t.fonts.end() ? nullptr : it->second;
}

std::size_t LiveObjectCount() {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  return t.fonts.size();
}

bool IsStockObject(HGDIOBJ handle) { return StockFont(ValueOf(handle)) != nullptr; }

void NoteFontSelected(HGDIOBJ handle) {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  if (t.fonts.count(ValueOf(handle))) ++t.selected[ValueOf(handle)];
}

void NoteFontDeselected(HGDIOBJ handle) {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  auto it = t.selected.find(ValueOf(handle));
  if (it != t.selected.end() && --it->second == 0) t.selected.erase(it);
}

}  // namespace qv::gdi

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<qv::gdi::Font>();
  font->logFont = *lplf;
  // A face name without its NUL within 32 characters is cut to 31.
  auto& face = font->logFont.lfFaceName;
  if (std::find(std::begin(face), std::end(face), u'\0') == std::end(face)) face[LF_FACESIZE - 1] = u'\0';
  std::uint32_t value = qv::gdi::NextHandleValue(qv::gdi::HandleKind::kFont);
  if (value == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto& t = qv::gdi::Objects();
  std::lock_guard lock(t.mutex);
  t.fonts.emplace(value, std::move(font));
  return static_cast<HFONT>(qv::gdi::HandleOf(value));
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  auto font = qv::gdi::FontOf(h);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!pv) return static_cast<int>(sizeof(LOGFONTW));
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(c), sizeof(LOGFONTW));
  std::memcpy(pv, &font->logFont, n);
  return static_cast<int>(n);
}

HGDIOBJ GetStockObject(int i) {
  if (i == DEFAULT_GUI_FONT) return qv::gdi::HandleOf(qv::gdi::kStockGuiFont);
  if (i == SYSTEM_FONT) return qv::gdi::HandleOf(qv::gdi::kStockSystemFont);
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ ho) {
  if (qv::gdi::IsStockObject(ho)) return TRUE;
  {
    auto& t = qv::gdi::Objects();
    std::lock_guard lock(t.mutex);
    std::uint32_t value = qv::gdi::ValueOf(ho);
    if (t.fonts.count(value) && t.selected.count(value)) {
      // Still selected into a DC: the font stays until it is deselected.
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    if (t.fonts.erase(value) != 0) return TRUE;
  }
  // Bitmaps come from the resource loader's table.
  if (qv::DeleteBitmapImage(static_cast<HBITMAP>(ho))) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
