// Menus: popup and bar menus of items (strings, separators, submenus), and TrackPopupMenu(Ex),
// whose choice comes from a script since nobody clicks.
// - CreateMenu / CreatePopupMenu make an empty menu; DestroyMenu frees it with its submenus (FALSE
//   with ERROR_INVALID_MENU_HANDLE for a handle that is no menu). IsMenu.
// - AppendMenuW (MF_STRING, MF_SEPARATOR, MF_POPUP with the submenu as the id, MF_CHECKED,
//   MF_GRAYED, MF_DISABLED) and InsertMenuItemW (before an item by command or, fByPosition, by
//   position; a position beyond the end appends) with MENUITEMINFOW's MIIM_ID, STATE, SUBMENU,
//   STRING, FTYPE (MFT_STRING, MFT_SEPARATOR), DATA and the older MIIM_TYPE. Get/SetMenuItemInfoW
//   read and change the same parts (a text read is bounded by cch, always terminated; with a null
//   dwTypeData the length comes back in cch). cbSize must be sizeof(MENUITEMINFOW) or the 32-bit 48
//   (ERROR_INVALID_PARAMETER). A submenu that is the menu itself or one of the menus above it is
//   refused (ERROR_INVALID_PARAMETER): a menu never contains itself.
// - CheckMenuItem and EnableMenuItem answer the previous state (-1 when there is no such item);
//   GetMenuState, GetMenuItemCount, GetMenuItemID (-1 for a submenu item), GetSubMenu. By command a
//   search goes down into submenus.
// - TrackPopupMenu(Ex): unless TPM_NONOTIFY the owner gets WM_INITMENUPOPUP for the menu (and for
//   each submenu the answer opens, with its position); the answer is the next one of the knob
//   "script.menu" (see recorder.h): a command id, an item path of texts without '&' joined by '/'
//   ("Options/Sub1", any case) or "none"; with no answer left the menu is dismissed. An answer that
//   names a grayed or disabled item, a separator, a submenu's own item or nothing picks nothing.
//   With TPM_RETURNCMD the call answers the picked id (0 for nothing); without it, a pick posts
//   WM_COMMAND(id, 0) to the owner and answers TRUE, nothing answers FALSE. A menu destroyed while
//   tracked picks nothing (ERROR_INVALID_MENU_HANDLE). A null or unknown menu or owner answers 0
//   with ERROR_INVALID_MENU_HANDLE / ERROR_INVALID_WINDOW_HANDLE. Every call is recorded as
//   "TrackPopupMenu" (texts: the answer as written, the picked item's path, the items shown one a
//   line: "ID TEXT" with " [checked]" and " [greyed]", "-" for a separator, a sub-menu's items
//   indented by two spaces under its own line, which has no ID when it was appended without one;
//   flags; result).
// - GetSystemMetrics(SM_CXMENUCHECK / SM_CYMENUCHECK, SM_CXVSCROLL / SM_CYHSCROLL) and
//   SystemParametersInfoW (SPI_GETNONCLIENTMETRICS) give the menu's check-mark size, the scroll-bar
//   width that combo and picker buttons share, and the fonts of menus and messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/window_types.h"

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_DEFAULT = 0x1000;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;
// The structure's size in a 32-bit process, which 32-bit callers pass.
inline constexpr UINT MENUITEMINFOW_SIZE32 = 48;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
HMENU GetSubMenu(HMENU hMenu, int nPos);
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, const TPMPARAMS* lptpm);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
// The screen size, the scroll bar's arrow (17), the icon (32 x 32) and the small icon (16 x 16, the
// metrics of 96 dpi) and the menu check mark's; 0 for any other index.
int GetSystemMetrics(int nIndex);

inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
};
static_assert(sizeof(NONCLIENTMETRICSW) == 504);
// SPI_GETNONCLIENTMETRICS fills a NONCLIENTMETRICSW whose cbSize is 504 (or 500, without
// iPaddedBorderWidth): every font "Segoe UI" 9 points at the display's resolution. Other actions,
// a wrong size or a null pointer answer FALSE with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

namespace qv::user {

inline constexpr const char* kMenuScript = "script.menu";
// Checks and stores the menu answers, separated by ';' (ids, item paths or "none"); an empty text
// clears them. Throws std::invalid_argument naming an empty answer.
void SetMenuScript(std::string_view script);
// Whether a knob text of menu answers is sound (no empty answer).
bool MenuScriptValid(std::string_view script);
// Puts one answer before the ones queued (the dialog step "menu:").
void PushMenuAnswer(std::string_view answer);

}  // namespace qv::user
