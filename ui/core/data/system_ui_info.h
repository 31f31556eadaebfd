// CSystemUIInfo: the UI context of one property sheet: who opened it (printer, sheet kind, the
// core's sheet parameters and permission), the store kind its settings belong to, and the common
// sheet's function through which pages add themselves and report their result. Pages, controls
// and commands keep a pointer to it.
//
// CPrintingUIInfo: a context made from a printer handle alone, without a sheet.
//
// The context also carries the dialog opener its controls open their actions' dialogs through.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/user/com_prop_sheet.h"

namespace Qvpf {

// Sheet kinds.
inline constexpr int kDocumentSheet = 1;
inline constexpr int kDeviceSheet = 2;
// The store kind before it is computed.
inline constexpr int kStoreKindNotComputed = 9;

class IDialogOpener;

class CSystemUIInfo {
 public:
  // With `params` (may be null) the printer, its name and the permission come from the core's
  // sheet parameters: on the document sheet DM_NOPERMISSION clear, on the device sheet
  // DPS_NOPERMISSION clear; without them there is no permission and the context is not valid.
  CSystemUIInfo(HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback, int sheetKind);
  virtual ~CSystemUIInfo() = default;

  // The full path of the driver's ".chm" dependent file; false when there is none.
  virtual bool GetHelpFile(std::u16string& path);

  // The store kind, computed once for `window` (request 3 without parameters, 0 on the device
  // sheet, 1 for the user's defaults, else 2, classified by the host window) and kept with the
  // window's own kind from that classification (3 printui's title, 2 a built-in title, 1 neither;
  // 0 for the other requests), which goes to `detail` when given.
  int GetHostKind(HWND window, int* detail);
  // The store kind as computed so far (kStoreKindNotComputed before GetHostKind).
  int StoreKind() const { return storeKind_; }

  // The common sheet's functions; 0 when the context is not valid or has no callback (SetResult:
  // -1 when valid without a callback).
  LONG_PTR AddComPropSheetUI(LPARAM a, LPARAM b);
  LONG_PTR AddPropSheetPage(PROPSHEETPAGEW* page);
  LONG_PTR SetResult(LONG_PTR result);

  HANDLE Printer() const { return printer_; }
  const std::u16string& PrinterName() const { return printerName_; }
  bool Permission() const { return permission_ != 0; }
  void SetPermission(bool permission) { permission_ = permission ? 1 : 0; }
  int SheetKind() const { return sheetKind_; }
  HWND Window() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }
  OEMUIPSPARAM* Params() const { return params_; }
  bool IsValid() const { return valid_ != 0; }
  // Not owned; null until the pages set theirs (a control then opens no dialog).
  IDialogOpener* DialogOpener() const { return dialogOpener_; }
  void SetDialogOpener(IDialogOpener* opener) { dialogOpener_ = opener; }
  // The plug-in object (IOemUI) of the sheet, handed to outside libraries as an opaque pointer; not
  // owned, null until the plug-in sets it.
  void* PluginObject() const { return pluginObject_; }
  void SetPluginObject(void* object) { pluginObject_ = object; }

 protected:
  HANDLE printer_ = nullptr;
  HWND window_ = nullptr;
  std::u16string printerName_;
  BYTE permission_ = 0;
  int storeKind_ = kStoreKindNotComputed;
  int kindDetail_ = 0;
  int sheetKind_;
  HANDLE sheet_;
  OEMUIPSPARAM* params_;
  PFNCOMPROPSHEET callback_;
  BYTE valid_ = 0;
  IDialogOpener* dialogOpener_ = nullptr;
  void* pluginObject_ = nullptr;
};

class CPrintingUIInfo : public CSystemUIInfo {
 public:
  // A document context for `printer`: its name from PRINTER_INFO_4, permission 1.
  explicit CPrintingUIInfo(HANDLE printer);
};

}  // namespace Qvpf
