// IDialogOpener: how a control opens the dialog an "*Action:" names without knowing the pages that
// build and run dialogs. The pages implement it; a sheet's context hands it to its controls.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

// One dialog to open for a control.
struct ActionDialog {
  // The dialog's layout name.
  std::string layout;
  // The window that owns the dialog.
  HWND owner = nullptr;
  // The control's own window: the custom paper size's cancel runs the constraint road over it.
  HWND control = nullptr;
  // A feature whose "*Action:" is "OpenDialog" DIALOG PAGE: a nested sheet then opens on PAGE.
  // Empty when the caller names no page.
  std::string startPageFeature;
  // The item that has the focus when the dialog opens; empty for the dialog's own choice.
  std::string focusItem;
  // Run with the plain backup command whatever the layout name (no cancel rule of its own).
  bool plainCommand = false;
};

class IDialogOpener {
 public:
  virtual ~IDialogOpener() = default;
  // Runs the dialog inside a backup of the settings (Cancel puts them back); the dialog's end code,
  // 0 when no dialog is made of the layout. Throws std::invalid_argument for a layout name the
  // layout does not know.
  virtual int OpenActionDialog(CSystemUIInfo* context, IDataMgr_UI* dataMgr, const ActionDialog& request) = 0;
};

}  // namespace Qvpf
