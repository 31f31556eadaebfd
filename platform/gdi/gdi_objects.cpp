/*
 * Keeps the process's font objects in one table, from 32-bit handle values to shared fonts, with a
 * count of the DCs each is selected into, both under one mutex. CreateFontIndirectW stores a copy
 * of the LOGFONTW under a value from NextHandleValue, FontOf shares it out, and DeleteFontObject
 * removes it unless a count remains. Stock fonts stay outside the table and are recognised by
 * their fixed values, so they are neither counted nor deleted.
 */
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/win_errors.h"

namespace qv::gdi {
namespace {

// Counted values take the low half of a kind's 24 bits, stock values the high half.
constexpr std::uint32_t kFirstCounted = 0x10;
constexpr std::uint32_t kFirstStock = 0x800000;
const std::uint32_t kStockSystemFont = StockHandleValue(HandleKind::kFont, 1);
const std::uint32_t kStockGuiFont = StockHandleValue(HandleKind::kFont, 2);

struct ObjectTable {
  std::mutex mutex;
  std::map<std::uint32_t, std::shared_ptr<const Font>> fonts;
  std::map<std::uint32_t, std::size_t> selected;  // live fonts selected into DCs, by DC count
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

// A pointer wider than 32 bits becomes 0, which is no font's value, rather than being cut to bits
// that might match a live handle.
std::uint32_t ValueOf(HGDIOBJ handle) {
  auto raw = reinterpret_cast<std::uintptr_t>(handle);
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

HGDIOBJ HandleOf(std::uint32_t value) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(value)); }

// The other fields stay zero, and so does the rest of the face array, which supplies the NUL. The
// name must therefore be shorter than 32 characters.
std::shared_ptr<const Font> MakeStockFont(const char16_t* face, LONG height, LONG weight) {
  auto font = std::make_shared<Font>();
  font->logFont.lfHeight = height;
  font->logFont.lfWeight = weight;
  font->logFont.lfCharSet = DEFAULT_CHARSET;
  std::char_traits<char16_t>::copy(font->logFont.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return font;
}

// Both fonts are made on the first call and shared from then on. The dialog height is 8 * 96 / 72
// = 10.67, rounded to 11; its negative sign asks for an em height, not a cell height.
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
  // Numbers run from 0x10 to 0x7FFFFF. Beyond that the answer is 0, so a number never spills into
  // the stock half or the kind byte.
  if (n >= kFirstStock || n < kFirstCounted) return 0;
  // The first font gets 0x0A000010.
  return (static_cast<std::uint32_t>(kind) << 24) | n;
}

// The index is masked to the low 23 bits so that it cannot alter the kind; font index 2 gives
// 0x0A800002.
std::uint32_t StockHandleValue(HandleKind kind, std::uint32_t index) {
  return (static_cast<std::uint32_t>(kind) << 24) | kFirstStock | (index & (kFirstStock - 1));
}

// The caller shares ownership, so the font it holds stays readable after the handle is deleted.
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

HGDIOBJ StockFontObject(int index) {
  if (index == DEFAULT_GUI_FONT) return HandleOf(kStockGuiFont);
  if (index == SYSTEM_FONT) return HandleOf(kStockSystemFont);
  return nullptr;
}

int DeleteFontObject(HGDIOBJ handle) {
  if (IsStockObject(handle)) return 1;
  ObjectTable& t = Objects();
  // One lock covers the checks and the erase, so no DC can record a selection between them.
  std::lock_guard lock(t.mutex);
  std::uint32_t value = ValueOf(handle);
  if (!t.fonts.count(value)) return 0;
  // Still selected into a DC: the font stays until it is deselected.
  if (t.selected.count(value)) return -1;
  t.fonts.erase(value);
  return 1;
}

void NoteFontSelected(HGDIOBJ handle) {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  // Stock fonts and dead handles are not in the table and pass without a count.
  if (t.fonts.count(ValueOf(handle))) ++t.selected[ValueOf(handle)];
}

void NoteFontDeselected(HGDIOBJ handle) {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  auto it = t.selected.find(ValueOf(handle));
  // The entry goes when its count reaches zero, because DeleteFontObject tests for presence and
  // not for the number. A deselection without an entry is ignored.
  if (it != t.selected.end() && --it->second == 0) t.selected.erase(it);
}

}  // namespace qv::gdi

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<qv::gdi::Font>();
  // Copied whole, so the caller may change or free its structure afterwards.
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

