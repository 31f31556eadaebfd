/*
 * Keeps the open device contexts in one process-wide map from 32-bit handle value to state, behind
 * one mutex. RegisterDc adds an entry and UnregisterDc takes it out. Readers such as GetDeviceCaps
 * work on the copy DcOf hands out, while setters such as SetGraphicsMode change the entry itself
 * under the lock. The copy still points at the same DrawState, so SelectObject can reach that
 * state without holding the mutex.
 */
#include "platform/gdi/device_context.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/base/win_errors.h"
#include "platform/gdi/draw_state.h"
#include "platform/machine/machine.h"

namespace qv::gdi {
namespace {

struct DcTable {
  std::mutex mutex;
  std::map<std::uint32_t, DeviceContext> dcs;
};

DcTable& Dcs() {
  static DcTable table;
  return table;
}

// A value too wide for 32 bits becomes 0, which RegisterDc never stores; plain truncation would
// let 0x100000005 pass for handle 5.
std::uint32_t ValueOf(HDC hdc) {
  auto raw = reinterpret_cast<std::uintptr_t>(hdc);
  return raw > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(raw);
}

}  // namespace

// Folds a to z and nothing else. A shorter name stops at its own terminator, which mismatches, and
// "DISPLAY1" fails the final check.
bool IsDisplayDriver(LPCWSTR driver) {
  if (!driver) return false;
  const char16_t* expected = u"DISPLAY";
  for (; *expected; ++expected, ++driver) {
    char16_t c = *driver;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != *expected) return false;
  }
  return *driver == u'\0';
}

HDC CreateDisplayDc(LPCWSTR driver, DcKind kind) {
  if (!IsDisplayDriver(driver)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterDc(kind, nullptr);
}

HDC RegisterDc(DcKind kind, HWND window, std::shared_ptr<DcExtension> extension) {
  std::uint32_t value = NextHandleValue(HandleKind::kDeviceContext);
  if (value == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The entry is complete before the lock is taken, so the font and draw-state calls run without
  // holding the mutex.
  DeviceContext dc;
  dc.kind = kind;
  dc.window = window;
  dc.fontHandle = GetStockObject(SYSTEM_FONT);
  dc.font = FontOf(dc.fontHandle);
  dc.extension = std::move(extension);
  dc.draw = NewDrawState(kind == DcKind::kMemory, kind == DcKind::kScreen || kind == DcKind::kDisplay);
  DcTable& t = Dcs();
  std::lock_guard lock(t.mutex);
  t.dcs.emplace(value, std::move(dc));
  return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(value));
}

std::optional<DeviceContext> DcOf(HDC hdc) {
  DcTable& t = Dcs();
  std::lock_guard lock(t.mutex);
  auto it = t.dcs.find(ValueOf(hdc));
  if (it == t.dcs.end()) return std::nullopt;
  return it->second;
}

bool UnregisterDc(HDC hdc) {
  DcTable& t = Dcs();
  std::lock_guard lock(t.mutex);
  auto it = t.dcs.find(ValueOf(hdc));
  if (it == t.dcs.end()) return false;
  // Must come before the erase, which destroys the entry it reads. The mutex is held and not
  // recursive, so this call must not come back to the DC table.
  NoteFontDeselected(it->second.fontHandle);  // the DC's font may be deleted from now on
  t.dcs.erase(it);
  return true;
}

std::size_t OpenDcCount() {
  DcTable& t = Dcs();
  std::lock_guard lock(t.mutex);
  return t.dcs.size();
}

int DisplayDpi() {
  if (!Machine::IsOpen()) return kDefaultDpi;
  std::optional<std::string> knob = Machine::Current().Knob(kDisplayDpiKnob);
  if (!knob) return kDefaultDpi;
  int dpi = 0;
  // The whole text must be the number: "120" gives 120, while "120x" leaves end short and an empty
  // text sets ec, both giving the default.
  auto [end, ec] = std::from_chars(knob->data(), knob->data() + knob->size(), dpi);
  if (ec != std::errc() || end != knob->data() + knob->size() || dpi < 24 || dpi > 960) return kDefaultDpi;
  return dpi;
}

}  // namespace qv::gdi

namespace qv::gdi {

bool UseRealFonts(HDC hdc, bool on) {
  auto& t = Dcs();
  std::lock_guard lock(t.mutex);
  auto it = t.dcs.find(ValueOf(hdc));
  if (it == t.dcs.end()) return false;
  it->second.realFonts = on;
  return true;
}

}  // namespace qv::gdi

int SetGraphicsMode(HDC hdc, int iMode) {
  auto& t = qv::gdi::Dcs();
  std::lock_guard lock(t.mutex);
  auto it = t.dcs.find(qv::gdi::ValueOf(hdc));
  if (it == t.dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(it->second.graphicsMode, iMode);
}


HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto font = qv::gdi::FontOf(h);
  if (!font) {
    auto dc = qv::gdi::DcOf(hdc);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return qv::gdi::SelectDrawObject(*dc->draw, h);
  }
  auto& t = qv::gdi::Dcs();
  std::lock_guard lock(t.mutex);
  auto it = t.dcs.find(qv::gdi::ValueOf(hdc));
  if (it == t.dcs.end() || !font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = it->second.fontHandle;
  it->second.fontHandle = h;
  it->second.font = std::move(font);
  // The new font is noted before the old one is let go, so reselecting the current font does not
  // leave it unselected in between.
  qv::gdi::NoteFontSelected(h);
  qv::gdi::NoteFontDeselected(previous);
  return previous;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = qv::gdi::DcOf(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (dc->extension)
    if (auto answer = dc->extension->DeviceCaps(index)) return *answer;
  if (index == LOGPIXELSX || index == LOGPIXELSY) return qv::gdi::DisplayDpi();
  return 0;
}
