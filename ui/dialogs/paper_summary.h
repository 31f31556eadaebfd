// The Paper/Output tab's paper summary "EDT_T003_PaperSummary" and the tray items of its input-bin
// menu. Both only read the model.
//
// Summary lines, joined by "\r\n", each only when it has something to show:
// 1. "Paper Size: <size>" (a fax job shows this line alone);
// 2. the mixed-size line (string 3038) with the partner size, when "EnableMixSizePrint" is "True";
// 3. the colour line (only for an automatic tray) and the type line (automatic tray or a printer,
//    but not the printer's bypass tray), the type with its tab number;
// 4. the tray: nothing for an automatic tray; the bypass tray with its paper type ("PaperType"
//    under "PS", else "BypassPaperType"); any other tray with label 3039 and, while the sheets
//    start the device's bidirectional communication, the paper the device reports in brackets;
// 5. front cover (3040), back cover (3041) and separators (3042) when switched on, with the bypass
//    paper type, the interposer's "TabStock" or the tray's details;
// 6. transparency separators (3043) unless "SeparatorOptions" is "None": string 3044 for "Auto".
// A label string that is missing drops its line.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/menu_items.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CEditBox_PaperSummary : public CEditBox_Summary {
 public:
  // Owns a second display info, for "InputBin", bound at the first refresh.
  CEditBox_PaperSummary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  // Builds the summary into the window text; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The summary as it stands in the model now.
  std::u16string BuildSummary();
  // "MN_SelectPaper" for the Paper/Output tab's box while its select button is enabled.
  std::string GetSummaryMenuName() override;

  CDspInfo* GetInputBinDspInfo() const { return inputBin_.get(); }

 private:
  // "label: option" of a feature, under the line's conditions.
  bool GetFeatureLineText(const std::string& feature, std::u16string& text);
  // The device's paper of an "InputBin" option; only while the bidirectional start applies.
  bool GetTrayDetailsText(const std::string& tray, std::u16string& text);
  bool LabelText(UINT id, std::u16string& text);
  std::u16string OptionText(const std::string& feature, const std::string& option);
  std::string Value(const std::string& feature);
  // ", <type>" of a bypass tray's paper type feature, with its tab number.
  std::u16string TypeSuffix(const std::string& typeFeature);
  std::u16string Bracketed(const std::u16string& details);
  bool CoverLine(const char* switchFeature, const char* trayFeature, UINT label, std::u16string& line);
  bool TransparencyLine(std::u16string& line);

  std::unique_ptr<CDspInfo> inputBin_;
};

// The input-bin menu: every tray but "Auto", "Auto_Type_Color" and "Bypass" shows its paper,
// "name - size, direction, type, colour".
// Made with its tray list marked for rebuilding; counts the items it builds.
class CMenuItems_InputBin : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;

  std::u16string GetItemText(unsigned index) override;

  bool TrayListNeedsRebuild() const { return rebuildTrays_ != 0; }
  unsigned BuiltItems() const { return builtItems_; }

 private:
  BYTE rebuildTrays_ = 1;
  unsigned builtItems_ = 0;
};

}  // namespace Qvpf
