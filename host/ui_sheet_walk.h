// The walk of `ui sheet --walk`: every page of a sheet shown in turn and, on each page laid out by
// the plug-in, every button that opens a dialog pressed once, each dialog walked the same way and
// cancelled, so that one run shows (and with --png pictures) every tab and every dialog a button
// reaches. The steps are planned from the description before the sheet opens, as the dialog
// scripts are queued in the order the dialogs open. And the check of what the walk saw: a bound
// control that shows nothing or a range that contradicts itself.
#pragma once

#include <string>
#include <vector>

namespace qvhost {

struct SheetWalk {
  std::string steps;                 // the sheet's script
  std::vector<std::string> dialogs;  // each dialog's script, in the order they open
};

// The walk of the printer's document sheet (DOCPROP) or device sheet (DEVPROP). A dialog a second
// button opens is not opened again.
SheetWalk PlanSheetWalk(const std::string& printer, const std::string& sheet);

// What the control records of this process show wrong, one text each: "LAYOUT ITEM: shows nothing"
// for a visible combo box bound to a feature with no text and no chosen item (an edit combo box's
// typed text may be empty), "LAYOUT ITEM: range
// A-B" for a range whose low end is above its high end.
std::vector<std::string> ControlRecordProblems();

}  // namespace qvhost
