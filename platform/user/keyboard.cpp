/*
 * Turns the name of a key into a KeyPress and plays that press as a series of key messages.
 * ParseKey strips the modifiers and looks up the key; PressKey hands each message to a route,
 * which for the window overload sends it on. Meanwhile Hold objects raise counts in g_held, which
 * GetKeyState and GetAsyncKeyState read, so a handler that asks in the middle of a message sees
 * the keys that are down. A count changes before the message that reports the change goes out.
 */
#include "platform/user/keyboard.h"

#include <array>
#include <atomic>

#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace {

// Counts rather than flags: a press started from inside another press's handler may hold the same
// key, and its end must not release the outer hold.
std::array<std::atomic<int>, 256> g_held{};

SHORT StateOf(int key) {
  if (key < 0 || key > 255) return 0;
  return g_held[static_cast<std::size_t>(key)].load() > 0 ? static_cast<SHORT>(0xFF80) : 0;
}

// Holds a key for the life of the object.
class Hold {
 public:
  // The mask keeps the index inside the 256 counts whatever key value the caller passes.
  explicit Hold(WPARAM key) : key_(key & 0xFF) { ++g_held[key_]; }
  ~Hold() { --g_held[key_]; }
  // A copy would lower the count a second time when destroyed.
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::size_t key_;
};

constexpr LPARAM kDown = 0x00000001;                    // repeat count 1
constexpr LPARAM kUp = static_cast<LPARAM>(0xC0000001u);  // was down, going up
constexpr LPARAM kAltContext = 0x20000000;              // bit 29: Alt is held

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Named {
  std::u16string_view name;
  WPARAM key;
};
constexpr Named kKeys[] = {{u"Delete", VK_DELETE}, {u"Insert", 0x2D}, {u"Enter", 0x0D},   {u"Escape", VK_ESCAPE},
                           {u"Tab", VK_TAB},       {u"Space", 0x20},  {u"Backspace", 0x08}, {u"Up", 0x26},
                           {u"Down", 0x28},        {u"Left", 0x25},   {u"Right", 0x27},   {u"Home", 0x24},
                           {u"End", 0x23},         {u"PageUp", 0x21}, {u"PageDown", 0x22}};

void Send(HWND target, UINT msg, WPARAM key, LPARAM flags) {
  // Checked for each message, as a handler may destroy the window halfway through a press; the
  // rest of the press is then dropped.
  if (IsWindow(target)) SendMessageW(target, msg, key, flags);
}

}  // namespace

SHORT GetKeyState(int nVirtKey) { return StateOf(nVirtKey); }
SHORT GetAsyncKeyState(int vKey) { return StateOf(vKey); }

namespace qv::user {

std::optional<KeyPress> ParseKey(std::u16string_view name) {
  KeyPress press;
  for (;;) {
    std::size_t plus = name.find(u'+');
    // A plus sign in last place is no separator, so "Ctrl+" stays whole and fails the lookups
    // below.
    if (plus == std::u16string_view::npos || plus + 1 == name.size()) break;
    std::u16string_view modifier = name.substr(0, plus);
    if (EqualsNoCase(modifier, u"Alt")) press.alt = true;
    else if (EqualsNoCase(modifier, u"Ctrl")) press.ctrl = true;
    else if (EqualsNoCase(modifier, u"Shift")) press.shift = true;
    else return std::nullopt;
    name.remove_prefix(plus + 1);
  }
  if (name.size() == 1) {
    char16_t c = name[0];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
      press.key = c;
      return press;
    }
    return std::nullopt;
  }
  if (name.size() >= 2 && (name[0] == u'F' || name[0] == u'f')) {
    int number = 0;
    // Stopping once the number passes 24 keeps a long run of digits from overflowing; "F130"
    // leaves the loop with 130 and is refused below.
    for (std::size_t i = 1; i < name.size() && number <= 24; ++i) {
      if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
      number = number * 10 + (name[i] - u'0');
    }
    if (number < 1 || number > 12) return std::nullopt;
    // F1 is 0x70 and the rest follow in order, so F5 gives 0x70 + 5 - 1 = 0x74.
    press.key = static_cast<WPARAM>(0x70 + number - 1);
    return press;
  }
  for (const Named& named : kKeys) {
    if (EqualsNoCase(named.name, name)) {
      press.key = named.key;
      return press;
    }
  }
  return std::nullopt;
}

void PressKey(const KeyPress& press, const KeyRoute& route) {
  // Should the route throw, the destructors of these still release the modifiers.
  std::optional<Hold> ctrl, shift, alt;
  if (press.ctrl) {
    ctrl.emplace(VK_CONTROL);
    route(WM_KEYDOWN, VK_CONTROL, kDown);
  }
  if (press.shift) {
    shift.emplace(VK_SHIFT);
    route(WM_KEYDOWN, VK_SHIFT, kDown);
  }
  if (press.alt) {
    alt.emplace(VK_MENU);
    route(WM_SYSKEYDOWN, VK_MENU, kDown | kAltContext);
  }
  LPARAM context = press.alt ? kAltContext : 0;
  {
    // The inner scope ends before the up message is routed, so its handler already finds the key
    // released while the modifiers are still held.
    Hold key(press.key);
    route(press.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, press.key, kDown | context);
    bool letter = press.key >= 'A' && press.key <= 'Z';
    bool typed = letter || (press.key >= '0' && press.key <= '9') || press.key == 0x20;
    // Ctrl with a letter types a control character; this stand-in keeps to the plain ones.
    if (typed && !press.ctrl) {
      // Letter keys carry the upper-case code: 'A' (0x41) plus 32 gives 'a' (0x61).
      WPARAM c = letter && !press.shift ? press.key + 32 : press.key;
      route(press.alt ? WM_SYSCHAR : WM_CHAR, c, kDown | context);
    }
  }
  route(press.alt ? WM_SYSKEYUP : WM_KEYUP, press.key, kUp | context);
  // Modifiers come up in the reverse of the order they went down.
  if (press.alt) {
    alt.reset();
    route(WM_KEYUP, VK_MENU, kUp);
  }
  if (press.shift) {
    shift.reset();
    route(WM_KEYUP, VK_SHIFT, kUp);
  }
  if (press.ctrl) {
    ctrl.reset();
    route(WM_KEYUP, VK_CONTROL, kUp);
  }
}

void PressKey(HWND target, const KeyPress& press) {
  PressKey(press, [target](UINT msg, WPARAM key, LPARAM flags) { Send(target, msg, key, flags); });
}

}  // namespace qv::user
