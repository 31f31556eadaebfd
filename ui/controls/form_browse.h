// The form file controls: a browse button that picks a form file's folder and name with the system's
// open dialog, and the boxes where the names are typed. "FormFolder" holds the folder (without its
// last backslash, a drive's root keeping it); "FormName" (background form dialog) or
// "FormOverlayName" (overlay dialog) the file name without its extension.
//
// - Browsing checks the chosen folder and name against each feature's own "*MaxLength:" (a missing
//   or unreadable keyword sets no limit for its text) and the name's character rules; a refused
//   pair, or a file with nothing before its extension, brings message 48 and the dialog again until
//   a pair passes or the user cancels. A cancel changes nothing.
// - The form name box accepts an empty name; the overlay name box stores what is typed unchecked.
#pragma once

#include <string>

#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class CButton_BrowseForm : public CButton {
 public:
  using CButton::CButton;

  // BrowseForm, then the page refresh and the focus back on the button; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The dialog until a pair passes or the user cancels; a passing pair is stored (plain writes).
  virtual void BrowseForm();
  // Both empty, or the folder and the name within their limits and the name's characters allowed.
  virtual bool CheckFormNames(const std::u16string& folder, const std::u16string& name);

  // "FormName" for "BTN_D047_Browse", "FormOverlayName" for "BTN_D053_Browse", else empty.
  std::string TargetFeature() const;
};

class CEditBox_FormName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // An empty text passes; any other as the box's rules say.
  bool IsValidText(const std::u16string& text) override;
  // Message 41.
  void ShowInputError() override;
};

class CEditBox_FormOverlayName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // The typed text stored as it is; the refresh when it changed the model; 1.
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  // Message 5 with the feature's display name.
  void ShowInputError() override;
  // Straight to the edit window's own procedure (no hot keys); E_FAIL before it was taken over.
  LRESULT OnSubclassMessage(CMsgInfo* message) override;
};

namespace form_files {

// The first "%s" of `format` replaced by `text`; every other "%" stays as written.
std::u16string InsertFirst(const std::u16string& format, const std::u16string& text);
// The name up to its last "." (the whole name without one).
std::u16string WithoutExtension(const std::u16string& name);
// The folder without its last backslash, unless that makes a drive's root ("C:\") relative.
std::u16string WithoutLastBackslash(const std::u16string& folder);

}  // namespace form_files

}  // namespace Qvpf
