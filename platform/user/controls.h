// The control classes "Button", "Static" and "Edit": each a class procedure with its state and the
// notifications Windows sends to the parent (WM_COMMAND with MAKEWPARAM(id, code) and the control).
// - Button: push, default push, check boxes (2- and 3-state, automatic or not), radio buttons
//   (automatic ones uncheck the other automatic radio buttons of their group, which runs from a
//   WS_GROUP item to the next), group boxes (which take no clicks) and owner-draw buttons.
//   A press (WM_LBUTTONDOWN) takes the focus; the release (WM_LBUTTONUP) inside the button clicks
//   it (automatic buttons change their check first, then BN_CLICKED goes to the parent), outside it
//   clicks nothing. BM_CLICK sends the button WM_LBUTTONDOWN and WM_LBUTTONUP, so subclasses see
//   them. BM_GETCHECK/BM_SETCHECK, BM_GETSTATE, BM_SETIMAGE/BM_GETIMAGE (answers the previous image).
// - Static: STM_SETIMAGE/STM_GETIMAGE (answers the previous image).
// - Edit: the text, a limit (EM_LIMITTEXT/EM_SETLIMITTEXT, 32767 at first, 0 meaning 0x7FFFFFFE),
//   the selection (EM_SETSEL with -1 meaning the end, EM_GETSEL), EM_REPLACESEL, EM_GETMODIFY/
//   EM_SETMODIFY. Typed characters (WM_CHAR; backspace deletes) replace the selection; ES_NUMBER
//   refuses anything but digits and ES_READONLY everything. A change sends EN_UPDATE, then
//   EN_CHANGE; a typed text that would pass the limit is refused with EN_MAXTEXT (EM_REPLACESEL
//   keeps what fits, then EN_MAXTEXT). WM_SETTEXT ignores the limit and sends EN_UPDATE, EN_CHANGE.
//   One level of undo: EM_UNDO puts back the text before the last change (a run of typed
//   characters is one change; undoing again redoes it), EM_CANUNDO tells whether there is one,
//   EM_EMPTYUNDOBUFFER and WM_SETTEXT forget it; EM_REPLACESEL with wParam FALSE cannot be undone. Focus changes send
//   EN_SETFOCUS and EN_KILLFOCUS. The edit's own context menu takes WM_CONTEXTMENU: the parent never sees it.
// All three keep the font of WM_SETFONT for WM_GETFONT. They paint in WM_PAINT (window_paint.h): the
// parent is asked WM_CTLCOLORBTN (push buttons), WM_CTLCOLOREDIT (edits; read-only or disabled ones
// WM_CTLCOLORSTATIC) or WM_CTLCOLORSTATIC (the others) with the paint DC, its brush fills the
// background (the button face, or the window colour for edits, when it answers none) and the text
// colour it leaves on the DC writes the text (grey when disabled). Push buttons are bevelled with
// their text or image centred, check boxes and radio buttons have their box left of the text, group
// boxes an etched frame under their title; statics show their text (wrapped unless SS_SIMPLE or
// SS_LEFTNOWORDWRAP), image, rectangle or etched line; edits a sunken field (with WS_BORDER or
// WS_EX_CLIENTEDGE) and their text, the selection highlighted while a one-line edit has the focus.
// An owner-drawn button (BS_OWNERDRAW) or static (SS_OWNERDRAW) is drawn by its parent instead
// (WM_DRAWITEM, ODA_DRAWENTIRE, itemState ODS_SELECTED while pressed, ODS_FOCUS, ODS_DISABLED). An
// owner-drawn button is also drawn as it is pressed and released (ODA_SELECT).
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

// Button styles (the low four bits are the kind).
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_ICON = 0x40;
inline constexpr DWORD BS_BITMAP = 0x80;

inline constexpr UINT BST_UNCHECKED = 0x0;
inline constexpr UINT BST_CHECKED = 0x1;
inline constexpr UINT BST_INDETERMINATE = 0x2;
inline constexpr UINT BST_PUSHED = 0x4;
inline constexpr UINT BST_FOCUS = 0x8;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;

inline constexpr WORD BN_CLICKED = 0;

// Static styles and messages.
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_OWNERDRAW = 0x0D;
inline constexpr DWORD SS_BITMAP = 0x0E;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Edit styles, messages and notifications.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// The character shown for each one of a password field (0 shows the text itself; ES_PASSWORD
// fields start with '*'), and the read-only switch (wParam TRUE / FALSE; TRUE answered).
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// What a control asks of the dialog manager (WM_GETDLGCODE, lParam the MSG or null): the keys it
// keeps for itself. An edit answers DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL, and
// DLGC_WANTALLKEYS for Enter when it is multi-line with ES_WANTRETURN.
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr DWORD SS_NOPREFIX = 0x0080;

// Virtual keys the script input sends.
inline constexpr WCHAR VK_BACK = 0x08;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_F1 = 0x70;
inline constexpr WPARAM VK_PACKET = 0xE7;
