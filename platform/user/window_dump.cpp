/*
 * Turns a window tree into indented text, one line for each live window. DumpWindows picks the
 * root or collects the top-level windows, then Dump walks each tree depth first and asks Line for
 * the text of a window. Line writes the common fields first and then a part chosen by the window's
 * kind, using small helpers for quoting, ids and item lists. Window fields are read under the
 * table lock, which Dump takes anew for each window, so a line is consistent in itself while the
 * tree may change between two lines.
 */
#include "platform/user/window_dump.h"

#include <cstdio>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/controls.h"
#include "platform/user/date_time_picker.h"
#include "platform/user/list_box.h"
#include "platform/user/list_view.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace qv::user {
namespace {

using detail::ClassKind;
using detail::Window;

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : qv::Utf16ToUtf8(text)) {
    // The unsigned copy keeps UTF-8 bytes from 0x80 up out of the control range where char is
    // signed; they pass through unescaped.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The control id behind a handle, or "?" when the handle no longer names a live window.
std::string Id(HWND hwnd) {
  auto w = detail::Find(hwnd);
  return w ? std::to_string(w->id) : "?";
}

bool Checkable(DWORD style) {
  // The button type is a number in the low bits, not a set of flags: BS_AUTOCHECKBOX (3) shares
  // bits with BS_DEFPUSHBUTTON (1), so the masked value is compared whole.
  DWORD kind = style & BS_TYPEMASK;
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
         kind == BS_3STATE || kind == BS_AUTO3STATE;
}

// With `multiple` each item's own flag decides the mark, otherwise the list's current index does.
// Items A and B with current 1 give ` items "A" *"B"`; current -1 marks nothing.
std::string Items(const Window& w, bool multiple) {
  if (w.list.items.empty()) return "";
  std::string out = " items";
  for (std::size_t i = 0; i < w.list.items.size(); ++i) {
    bool marked = multiple ? w.list.items[i].selected : static_cast<int>(i) == w.list.current;
    out += marked ? " *" : " ";
    out += Quoted(w.list.items[i].text);
  }
  return out;
}

// The text a window shows: a combo box shows its edit field or its selected item.
std::u16string Shown(const Window& w) {
  // A combo without a live edit window falls back to its selected item, and to an empty text when
  // the selection is -1.
  if (w.kind != ClassKind::kComboBox) return w.text;
  if (auto edit = detail::Find(w.combo.edit)) return edit->text;
  return w.list.current >= 0 ? w.list.items[static_cast<std::size_t>(w.list.current)].text : u"";
}

// One window's line; called with the table lock held.
std::string Line(const Window& w, HWND focus) {
  // The rectangle holds edges, so the size is a difference: left 10, top 20, right 110, bottom 45
  // prints as 10,20 100x25.
  std::string line = std::to_string(w.id) + " " + qv::Utf16ToUtf8(w.className) + " " + Quoted(Shown(w)) + " " +
                     std::to_string(w.rect.left) + "," + std::to_string(w.rect.top) + " " +
                     std::to_string(w.rect.right - w.rect.left) + "x" + std::to_string(w.rect.bottom - w.rect.top);
  if (!(w.style & WS_VISIBLE)) line += " hidden";
  if (w.style & WS_DISABLED) line += " disabled";
  if (focus == w.hwnd) line += " focus";
  if (w.font) {
    if (auto font = qv::gdi::FontOf(w.font)) line += " weight " + std::to_string(font->logFont.lfWeight);
  }
  switch (w.kind) {
    case ClassKind::kButton:
      if (Checkable(w.style))
        line += w.button.check == BST_CHECKED         ? " checked"
                : w.button.check == BST_INDETERMINATE ? " indeterminate"
                                                      : " unchecked";
      break;
    case ClassKind::kEdit:
      if (w.style & ES_PASSWORD) line += " password '" + qv::Utf16ToUtf8(std::u16string(1, w.edit.passwordChar)) + "'";
      if (w.style & ES_READONLY) line += " read-only";
      break;
    case ClassKind::kComboBox:
      line += Items(w, false);
      if (w.combo.dropped) line += " dropped";
      break;
    // In a multiple-selection list `current` is only the caret, so either multiple-selection style
    // switches the marks to the items' own flags.
    case ClassKind::kListBox: line += Items(w, (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0); break;
    case ClassKind::kUpDown:
      line += " pos " + std::to_string(w.updown.pos) + " range " + std::to_string(w.updown.low) + ".." +
              std::to_string(w.updown.high);
      // A buddy that is gone is left out, so "?" is not expected here.
      if (w.updown.buddy && detail::Find(w.updown.buddy)) line += " buddy " + Id(w.updown.buddy);
      break;
    case ClassKind::kTooltip:
      line += " tools " + std::to_string(w.tooltip.tools.size());
      // `shown` is an index into `tools`; the bounds test drops one that lies past the end.
      if (w.tooltip.shown && *w.tooltip.shown < w.tooltip.tools.size()) {
        const detail::Tool& tool = w.tooltip.tools[*w.tooltip.shown];
        // With TTF_IDISHWND the tool's id is a window handle, printed as that window's control id;
        // otherwise the number itself is printed.
        line +=
            " tip for " + ((tool.flags & TTF_IDISHWND) ? Id(reinterpret_cast<HWND>(tool.id)) : std::to_string(tool.id));
      }
      break;
    case ClassKind::kTab:
      for (std::size_t i = 0; i < w.tab.items.size(); ++i)
        line += std::string(i ? " " : " tabs ") + (static_cast<int>(i) == w.tab.current ? "*" : "") +
                Quoted(w.tab.items[i].text);
      break;
    case ClassKind::kTreeView:
      line += " items " + std::to_string(w.tree.nodes.size());
      // A caret that names no node, such as the initial 0 (item numbers start at 1), leaves the
      // selection out.
      if (auto it = w.tree.nodes.find(w.tree.caret); it != w.tree.nodes.end())
        line += " selected " + Quoted(it->second.text);
      break;
    case ClassKind::kListView: {
      const detail::ListViewState& v = w.listView;
      int selected = -1;
      std::string checked;
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        // Only the first selected row is kept, even when several are selected.
        if (selected < 0 && (v.items[i].state & LVIS_SELECTED)) selected = static_cast<int>(i);
        // The state image is an index stored in the state bits; in a check box list 1 is unchecked
        // and 2 is checked. Rows 0 and 2 checked give "0,2".
        if ((v.items[i].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2))
          checked += (checked.empty() ? "" : ",") + std::to_string(i);
      }
      line += " rows " + std::to_string(v.items.size()) + " selected " + std::to_string(selected);
      if (v.exStyle & LVS_EX_CHECKBOXES) line += " checked " + (checked.empty() ? "none" : checked);
      for (std::size_t c = 0; c < v.columns.size(); ++c) line += (c ? " " : " columns ") + Quoted(v.columns[c].text);
      break;
    }
    case ClassKind::kTrackbar:
      line += " pos " + std::to_string(w.trackbar.pos) + " range " + std::to_string(w.trackbar.low) + "-" +
              std::to_string(w.trackbar.high);
      break;
    case ClassKind::kDateTime: {
      if (w.dateTime.none) {
        line += " value none";
        // Leaves only the switch, so the drawn and actctx parts below are still added.
        break;
      }
      const SYSTEMTIME& t = w.dateTime.value;
      // Large enough for any WORD values: the longest date text, with three five-digit numbers,
      // takes 24 characters and the NUL.
      char text[32];
      std::snprintf(text, sizeof text, " value %04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
      line += text;
      // DTS_TIMEFORMAT (9) contains the DTS_UPDOWN bit (1), so all its bits must be set; a plain
      // non-zero test would take a date picker with up-down arrows for a time picker.
      if ((w.style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        std::snprintf(text, sizeof text, " %02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
        line += text;
      }
      break;
    }
    default: break;
  }
  if (w.drawn) line += " drawn " + std::to_string(w.drawn);
  if (w.actCtx) line += " actctx " + std::to_string(reinterpret_cast<std::uintptr_t>(w.actCtx));
  return line;
}

// Adds the window's line, then its children one level deeper. A window destroyed since its handle
// was collected adds nothing, and neither do its children.
void Dump(HWND hwnd, int depth, HWND focus, std::string& out) {
  auto w = detail::Find(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  {
    std::lock_guard lock(detail::TableMutex());
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + Line(*w, focus) + "\n";
    // Rectangle tools have no window of their own: they show under their tooltip.
    if (w->kind == ClassKind::kTooltip)
      for (const detail::Tool& tool : w->tooltip.tools)
        if (!(tool.flags & TTF_IDISHWND))
          out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + "tool " + std::to_string(tool.id) + " " +
                 std::to_string(tool.rect.left) + "," + std::to_string(tool.rect.top) + "," +
                 std::to_string(tool.rect.right) + "," + std::to_string(tool.rect.bottom) + " " + Quoted(tool.text) +
                 "\n";
    // Copied under the lock so that the recursion below runs without it and does not iterate a
    // vector another thread may change.
    children = w->children;
  }
  for (HWND child : children) Dump(child, depth + 1, focus, out);
}

}  // namespace

std::string DumpWindows(HWND root) {
  std::string out;
  // Read once, so every line is compared with the same focus window.
  HWND focus = GetFocus();
  if (root) {
    Dump(root, 0, focus, out);
    return out;
  }
  // The handles are gathered before any dumping because each search step needs the previous window
  // to continue from.
  std::vector<HWND> top;
  for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowExW(nullptr, h, nullptr, nullptr))
    top.push_back(h);
  for (HWND h : top) Dump(h, 0, focus, out);
  return out;
}

}  // namespace qv::user
