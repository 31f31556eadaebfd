// The product's two tree tabs over CDspTreeTab (ui/core/pages/dsp_tree_tab.h):
// - CDspAdvanced ("TAB_T007_Advanced", document sheet): a "Document Options" header over the tree,
//   the unplaced features under "ND_T007_Detail", a unit text on every spin but "Copies", three
//   run-time buttons under the tree (Versions, Defaults, Help) and a context menu on the page, the
//   offset-stacking dialogs and the tray rule of applications' sheets. Its constraint hook
//   (CCstHandler_Navoline) hides "RESDLL", "PageRegion", and "UseTallyglass" when the job-monitor
//   library does not load.
// - CDspAdvancedConfiguration ("TAB_T008_AdvancedConfiguration", device sheet): the caption with the
//   printer's name, units by feature, the emulation switch from the driver's ".cfg", and the
//   TrueType font substitution table as combo items (UserItemID kFontItemId) written on apply.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/pages/dsp_tree_tab.h"

namespace Qvpf {

class CFontSubstitute;

// The common sheet's icon of the document-option header.
inline constexpr LONG kDocumentOptionSel = 64066;
// Marks an item of the font substitution table.
inline constexpr BYTE kFontItemId = 102;
// Resource strings of the unit texts.
inline constexpr UINT kAdvancedSpinUnitId = 8235;
inline constexpr UINT kMemoryUnitId = 35230;
inline constexpr UINT kSecondsUnitId = 35231;
inline constexpr UINT kPointsUnitId = 35232;
// Dialog units below the tree that the Advanced page keeps for its buttons.
inline constexpr int kButtonBandHeight = 21;
inline constexpr int kButtonHeight = 14;
inline constexpr int kButtonWidth = 50;

// The Advanced tab's hook over the sheet's constraint handler.
class CCstHandler_Navoline : public CCstHandler_Override {
 public:
  // `monitorAvailable`: whether the job-monitor library loaded as the hook was made.
  CCstHandler_Navoline(ICstHandler* inner, IDataMgr_UI* dataMgr, bool monitorAvailable)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), monitorAvailable_(monitorAvailable) {}
  // "RESDLL" and "PageRegion" hidden (9), "UseTallyglass" too without the library; the rest as the
  // inner handler answers.
  int GetFeatureState(const std::string& feature) override;
  bool MonitorAvailable() const { return monitorAvailable_; }

 private:
  IDataMgr_UI* dataMgr_;
  bool monitorAvailable_;
};

// A button the Advanced page makes at run time: its window and id are its own, not a dialog item's.
class CButton_Advanced : public CButton {
 public:
  CButton_Advanced(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND page, std::string layoutName,
                   std::string targetLayout, HWND window, UINT id)
      : CButton(context, dataMgr, page, std::move(layoutName), std::move(targetLayout), 0), window_(window), id_(id) {}

  HWND GetCtrlWindow() const override { return window_; }
  HWND GetTitleWindow() const override { return window_; }
  UINT GetCtrlID() const override { return id_; }
  UINT GetTitleID() const override { return id_; }
  bool HasCtrlID(UINT id) const override { return id != 0 && id == id_; }
  bool IsCtrlWindow(HWND window) const override { return window && window == window_; }
  BOOL ShowByState(int state, HWND window) override { return CButton::ShowByState(state, window ? window : window_); }
  // By function with "PDLKind" "PS" or "PCL", else the plain reset.
  int ResetToDefault() override;

 private:
  HWND window_;
  UINT id_;
};

// The page subclass of the Advanced tab: its three buttons and the page's context menu.
class CAdvancedTabSubClass : public CTreeTabSubClass {
 public:
  CAdvancedTabSubClass(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string tabLayout)
      : context_(context), dataMgr_(dataMgr), tabLayout_(std::move(tabLayout)) {}
  // Destroys the buttons' windows.
  ~CAdvancedTabSubClass() override;

  // Attaches to the page and makes the buttons; false for a null page.
  bool Install(HWND page);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool HandlesPageMessages() override { return true; }
  virtual bool OwnsControlId(UINT id) const { return buttons_.count(id) != 0; }
  // The button of a layout name; null when it was not made.
  CButton_Advanced* ButtonOf(const std::string& layoutName) const;

 private:
  void MakeButtons(HWND page);

  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  std::string tabLayout_;
  std::map<UINT, std::unique_ptr<CButton_Advanced>> buttons_;
};

// The page subclass of the Advanced Configuration tab: the page's context menu.
class CAdvancedConfigurationTabSubClass : public CTreeTabSubClass {
 public:
  CAdvancedConfigurationTabSubClass(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string tabLayout)
      : context_(context), dataMgr_(dataMgr), tabLayout_(std::move(tabLayout)) {}
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool HandlesPageMessages() override { return true; }

 private:
  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  std::string tabLayout_;
};

class CDspAdvanced : public CDspTreeTab {
 public:
  CDspAdvanced(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  ~CDspAdvanced() override;

  LONG OnSelChanged(CPSUICBPARAM* param) override;
  LONG OnExtPush(CPSUICBPARAM* param) override;
  LONG OnPageSetActive(CPSUICBPARAM* param) override;
  LONG OnItemSetFocus(CPSUICBPARAM* param) override;
  void LoadCaptions() override;
  OPTTYPE* MakeSpinType(const std::string& feature) override;
  bool BuildItem(const std::string& name, bool force) override;
  std::unique_ptr<CTreeTabSubClass> CreateTabSubclass(HWND page) override;

  const std::u16string& GetSpinUnit() const { return spinUnit_; }
  CCstHandler_Navoline* GetNavoline() const { return navoline_.get(); }

 private:
  // The offset dialog of an "OffsetStacking" option; empty for the others.
  static std::string OffsetDialog(const std::string& option);

  std::u16string spinUnit_;
  std::unique_ptr<CCstHandler_Navoline> navoline_;
};

class CDspAdvancedConfiguration : public CDspTreeTab {
 public:
  CDspAdvancedConfiguration(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  ~CDspAdvancedConfiguration() override;

  LONG OnApplyNow(CPSUICBPARAM* param) override;
  LONG OnSelChanged(CPSUICBPARAM* param) override;
  LONG OnItemSetFocus(CPSUICBPARAM* param) override;
  void LoadCaptions() override;
  OPTTYPE* MakeSpinType(const std::string& feature) override;
  bool BuildItem(const std::string& name, bool force) override;
  bool ResetToDefaults() override;
  DWORD ReadOnlyFlags(const std::string& feature, int state, BYTE type) override;
  std::unique_ptr<CTreeTabSubClass> CreateTabSubclass(HWND page) override;
  // One combo item per TrueType font of the table, under "ND_T008_TrueTypeFontTable".
  virtual void AddFontTableItems();
  // A combo of the device fonts (the no-substitution choice first).
  virtual OPTTYPE* MakeFontListType();

  const std::map<std::string, std::u16string>& GetUnits() const { return units_; }
  CFontSubstitute* GetFontSubstitute() const { return fonts_.get(); }
  const std::vector<std::u16string>& GetDeviceFonts() const { return deviceFonts_; }

 private:
  // Fills the two font lists from the table, once.
  void LoadFontLists();
  // The index of a TrueType font's substitute among the device fonts; 0 when it has none.
  LONG SubstituteIndex(const std::u16string& trueTypeFont);

  std::map<std::string, std::u16string> units_;
  std::unique_ptr<CFontSubstitute> fonts_;
  bool fontListsLoaded_ = false;
  std::vector<std::u16string> trueTypeFonts_;
  std::vector<std::u16string> deviceFonts_;
  std::unique_ptr<OPTPARAM[]> fontParams_;
  std::vector<std::unique_ptr<OPTTYPE>> fontTypes_;
};

// The tab's caption: `format` with its first "%s" replaced by the printer name, other "%" sequences
// kept as they are, cut to 256 characters.
std::u16string FormatCaptionWithPrinter(const std::u16string& format, const std::u16string& printerName);

}  // namespace Qvpf
