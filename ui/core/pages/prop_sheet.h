// The property-sheet objects: one per IOemUI, which hands it every reason of the core's document
// or device sheet. INIT builds the tabs the layout names under "DOCPROP" or "DEVPROP" and adds their
// pages; GET_INFO_HEADER titles the plug-in's part "OEM UI Page"; SET_RESULT applies (the
// settings to the stores of the sheet's store kind, then the capability answers recomputed);
// DESTROY deletes the tabs.
//
// The document sheet also clears the user's stored data when it runs in a browser's protected
// mode, and counts itself in the bidirectional program's "ReferenceCounter" from INIT to DESTROY.
//
// On apply, an application's document settings (store kind 3) get a document-property temporary
// file when they name none that exists.
#pragma once

#include <memory>
#include <vector>

#include "platform/user/com_prop_sheet.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

class CDevCaps_Handler;
class CDeviceModelMgr;
class CFinalSolutionsInfo;
class IDataMgr_UI;

// The title of the plug-in's part of the sheet.
inline constexpr const char16_t* kOemUiPageTitle = u"OEM UI Page";

class CPropSheet {
 public:
  CPropSheet(IDataMgr_UI* dataMgr, HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback, int sheetKind);
  CPropSheet(const CPropSheet&) = delete;
  CPropSheet& operator=(const CPropSheet&) = delete;
  virtual ~CPropSheet();

  virtual LONG Init();
  // The sheet's apply; E_FAIL, nothing saved, when the output-bin rule is ambiguous.
  virtual LONG Apply(PROPSHEETUI_INFO* info, SETRESULT_INFO* result);
  virtual LONG DestroyTabs();
  // One tab per name of the sheet's hierarchy that the factory knows, its page added to the host;
  // a name that fails is left out (the support log says why).
  virtual LONG BuildTabs();

  // A null info or one of another version: ERROR_INVALID_PARAMETER and 0, nothing stored.
  // Otherwise the reason's result, also stored in the info's Result.
  LONG Dispatch(PROPSHEETUI_INFO* info, LPARAM lParam);

  CSystemUIInfo& Context() { return context_; }
  const std::vector<std::unique_ptr<CDspBase>>& Tabs() const { return tabs_; }

 protected:
  // The output bin the finishing settings imply, resolved once for the apply.
  virtual void ResolveOutputBin(CFinalSolutionsInfo& solutions);
  // The capability handler the apply refreshes through: the device's own (its model over the
  // printer's default DEVMODE) or one over the sheet's model.
  virtual std::unique_ptr<CDevCaps_Handler> MakeCapsHandler(CDeviceModelMgr* manager, bool forDevice, bool stamp);

  CSystemUIInfo context_;
  IDataMgr_UI* dataMgr_;
  std::vector<std::unique_ptr<CDspBase>> tabs_;
};

class CDocumentPropSheet : public CPropSheet {
 public:
  CDocumentPropSheet(IDataMgr_UI* dataMgr, HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback)
      : CPropSheet(dataMgr, sheet, params, callback, kDocumentSheet) {}
  // Releases the bidirectional reference when DESTROY never came.
  ~CDocumentPropSheet() override;

  LONG Init() override;
  LONG DestroyTabs() override;

 private:
  void ReleaseBidiKey();

  std::unique_ptr<CBidiRegKey> bidiKey_;
};

class CDevicePropSheet : public CPropSheet {
 public:
  CDevicePropSheet(IDataMgr_UI* dataMgr, HANDLE sheet, OEMUIPSPARAM* params, PFNCOMPROPSHEET callback)
      : CPropSheet(dataMgr, sheet, params, callback, kDeviceSheet) {}
};

}  // namespace Qvpf
