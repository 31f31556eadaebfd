// Dialog scripts: what a user does in a modal dialog, one script per modal loop. The knob
// "script.dialog" holds the scripts of the loops to come, separated by '|', in the order the loops
// start; each loop takes (and removes) the first. Steps are separated by ';'; a '\' takes the next
// character literally (for ';', '|', ':', '=' or '\' inside a text).
//
// Steps, each sent through the item's current window procedure, so subclasses see them:
//   click:ITEM            press and release the left button at the item's centre
//   press:ITEM            the left button goes down at the item's centre
//                         (both send WM_SETCURSOR, HTCLIENT with WM_LBUTTONDOWN, first)
//   release:ITEM          ... and comes up there; "release:ITEM=outside" comes up outside the item
//   check:ITEM[=STATE]    clicks a button until its check is STATE (0, 1 or 2; 1 when absent);
//                         check:ITEM=#ROW clicks the check box of a list view's row (it toggles)
//   type:ITEM=TEXT        focuses the item as the dialog does (an edit selects all its text), then
//                         types the characters, each as WM_KEYDOWN, WM_CHAR, WM_KEYUP (an empty TEXT
//                         deletes the selection with backspace); on a drop-down combo box the typing
//                         goes to its edit field
//   focus:ITEM            focuses the item as the dialog does; an item that passes the focus
//                         on as it takes it was focused too, the step noting "the focus went
//                         on to #ID"
//   select:ITEM=CHOICE    picks an item of a combo box or list box: CHOICE is "#index" or the item's
//                         text (any case). A combo box is pressed (its list drops) and the item is
//                         released on in the list; a list box item is clicked (a multiple-selection
//                         list toggles it). A choice the box does not hold fails and sends nothing;
//                         a list box item the click did not reach (its caret is elsewhere) fails.
//                         On a list view CHOICE is "#row" or the row's first text; its label is
//                         clicked, and the step fails when the row did not end up selected.
//   slide:ITEM=N          drags a trackbar's thumb to position N: press on the thumb, a move to N's
//                         place on the channel (clamped), release
//   date:ITEM=YYYY-MM-DD  a user sets a date-time picker's date (time:ITEM=HH:MM[:SS] its time);
//                         the other part stays
//   key:ITEM=KEY          focuses the item as the dialog does and presses KEY there (keyboard.h),
//                         each message going to the focus of that moment through the dialog
//                         manager, unless the focused item's WM_GETDLGCODE keeps the key: Tab
//                         (Shift+Tab) focuses the next (previous) reachable WS_TABSTOP item, Escape
//                         is IDCANCEL's click, Enter the focused push button's or the default
//                         one's, Alt+letter the button or label marked "&letter" (a label focuses
//                         the tab stop after it); a plain F1 is then followed by WM_HELP
//   drop:ITEM             presses a combo box's button: its list drops (and is drawn)
//   menu:ID|TEXT|none     the answer of the next popup menu tracked (menu.h), put before the ones
//                         queued; dropped when the dialog ends if no popup took it
//   spin:ITEM=up|down     press and release the up or down arrow of an up-down control
//   tip:ITEM              the mouse moves over the item: a tooltip watching it shows its tip; fails
//                         when no tip shows for the item
//   tip:ITEM@X,Y          the mouse moves to (X, Y) of the item, as the item's parent sees it (a
//                         picture lets the mouse through): the parent's rectangle tool there shows
//                         its tip; fails when none shows
//   drag:ITEM=X,Y         left button down at the item's centre, WM_MOUSEMOVE (MK_LBUTTON) one pixel a
//                         step toward client point (X, Y), button up there
//   Every mouse step moves the pointer (GetCursorPos) to its point first; while a window holds the
//   capture (capture.h) the step's mouse messages go to it, the point mapped into its client area.
//   rclick:ITEM           right button down and up at the item's centre (WM_CONTEXTMENU follows)
//   timer:ITEM            one tick of each timer set on the item's window (window.h), by id; a
//                         hidden or disabled item ticks too; fails when the window has no timer
//   f1                    F1 down and up (WM_KEYDOWN, WM_KEYUP VK_F1) in the focused item (the dialog
//                         when no item has the focus), then WM_HELP for it
//   ok                    the Enter key: WM_COMMAND (BN_CLICKED) of the default push button
//                         (DM_GETDEFID, else IDOK) with that button's handle, to the dialog
//   cancel                the Escape key: WM_COMMAND IDCANCEL (BN_CLICKED) to the dialog
//                         (for both, a dropped combo list closes first, unpicked, as when a
//                         press lands outside it: WM_CANCELMODE)
// Steps of property sheets only (property_sheet.h, com_prop_sheet.h); in a dialog they fail:
//   page:N | page:TITLE   click the Nth tab (from 1) or the tab with that title
//   apply                 press the sheet's Apply button
//   tree:ITEM=OPTION      choose an option of an option tree item (its text, or "#index"; a number
//                         for a spin item); ITEM is the path of item names from the top, joined by '/'
//   ecb:ITEM              toggle the item's extension check box
//   push:ITEM             push the item's push button or extension push button
// ITEM is "#id" or the item's text without its '&' marks. A step whose item is missing, hidden or
// disabled fails; the recorder lists it as failed, with why when that is known (StepProblem), and
// the loop goes on; in a property sheet of a process that asked for it (EndSheetScriptsAtFailure) a
// failed step ends the script instead: the steps after it are not run and the sheet is cancelled, so
// that it keeps nothing the user did not finish.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::user {

inline constexpr const char* kDialogScript = "script.dialog";

struct DialogStep {
  std::string text;  // the step as written, for the record
  std::string verb;
  std::u16string item;
  std::optional<std::u16string> value;
};

// The steps of one loop's script; unknown verbs are kept (they fail when run).
std::vector<DialogStep> ParseDialogScript(std::string_view script);
// What is wrong with a knob text of scripts ("bad dialog step \"...\": ..."), or nullopt when it is sound.
std::optional<std::string> DialogScriptsProblem(std::string_view scripts);
// Checks every loop's script and stores them; throws std::invalid_argument naming the bad step
// (unknown verb, missing or extra item or value, bad check state). An empty text clears the knob.
void SetDialogScripts(std::string_view scripts);
// Takes the first loop's script off the knob; empty when there is none.
std::string TakeDialogScript();
// Runs one step on the dialog as the user would; false when it could not be done.
bool RunDialogStep(HWND dialog, const DialogStep& step);
// Why the last step this thread ran failed ("no item \"Paper\" here", ...); empty when it is not
// known. Steps that fail say it through FailStep; a step that starts clears it.
const std::string& StepProblem();
bool FailStep(std::string problem);  // records the problem; answers false
void ClearStepProblem();  // and the note
// What the last step this thread ran showed, when it shows something ("shows \"TIP\"" for tip:);
// empty otherwise. The recorder lists it after the step.
const std::string& StepNote();
// The verbs of the steps, as "click:ITEM, press:ITEM, ..., cancel", for an error text.
std::string StepVerbs();
// Whether a failed step ends a property sheet's script (see above); off until a process turns it on.
void EndSheetScriptsAtFailure(bool on);
bool SheetScriptsEndAtFailure();

}  // namespace qv::user
