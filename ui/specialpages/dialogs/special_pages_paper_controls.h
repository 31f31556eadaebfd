// The paper controls of the special pages' dialogs. Three rules hold across them:
// - Several inserts or exceptions edited at once (the sheet's list in multi-edit): paper lists lead
//   with a "NoChange" entry (text 54210, picture 54227) that keeps each element's own value, shown
//   while the setting's "NoChange" companion ("SPPaperSizeNoChange"...) reads "On".
// - "CoverOptions" "Both": a change of the front cover's paper is copied to the back cover's "2nd"
//   settings (size, type, colour, tray-8 inserter, paper-selection opener) and the other way round;
//   switching to "Both" through the rules copies the front cover's paper too, silently.
// - Choosing a paper switches both tray-8 inserters off.
// The custom size shows as the "SpecifySize" display text with its first two "%s" filled with the
// width and length in whole millimetres ("Custom (%s x %s mm)"); the back cover's own size for its
// list. Nothing else in that text is read as a format.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/specialpages/dialogs/special_pages_page_edit.h"

namespace Qvpf {

class IDataMgr_UI;

// The first two "%s" of `format` replaced by the texts, in order; everything else as written.
std::u16string FillTwoTexts(const std::u16string& format, const std::u16string& first, const std::u16string& second);
// The setting's current option; empty when it cannot be read.
std::string ReadSPSetting(IDataMgr_UI* dataMgr, const std::string& feature);
// `name` is one of `names`.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names);
// True while the sheet's list edits several inserts or exceptions at once.
bool IsSPMultiEdit();
// With "CoverOptions" "Both", the five paper settings of one cover copied to the other's.
void CopyCoverPaper(IDataMgr_UI* dataMgr, bool frontToBack);
// "SPTray8Inserter" and "SPTray8Inserter2nd" to "Off" where they are "On".
void SwitchInsertersOff(IDataMgr_UI* dataMgr);

// The display info of a special-pages paper list, unbound: with the "NoChange" entry in multi-edit.
std::unique_ptr<CDspInfo> MakePaperInfo(IDataMgr_UI* dataMgr, ICstHandler* handler);

class CCstHandler_CoverOptions : public CCstHandler_Override {
 public:
  CCstHandler_CoverOptions(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_Override(inner), dataMgr_(dataMgr) {}
  // A switch to "Both" is made silently (level 1).
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  // A switch to "Both" also gives the back cover the front cover's paper.
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  bool IsSwitchToBoth(const std::string& feature, const std::string& option);

 private:
  IDataMgr_UI* dataMgr_;
};

// The option list of a special-pages paper setting, with the custom size shown.
class CDspInfo_SPPaper : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  const std::u16string& GetOptionDisplayName(unsigned index) const override;

 private:
  mutable std::u16string text_;
};

// The same with the leading "NoChange" entry.
class CDspInfo_NoChange : public CDspInfo_SPPaper {
 public:
  using CDspInfo_SPPaper::CDspInfo_SPPaper;
  bool BindFeature(const std::string& feature) override;
  bool LoadOptions(std::vector<DspOptionEntry>& options) override;
  // The "NoChange" entry while its setting reads "On", else the model's option.
  bool LoadValue() override;
  // The "NoChange" entry raises its setting ("On" already: nothing); another lowers it first.
  bool StoreValue() override;
  // The "NoChange" entry keeps the paper setting and raises its own; another lowers it, then
  // changes the paper setting through the rules.
  bool SelectIndex(CCstMessageCreator* creator, unsigned visible) override;
  const std::string& GetNoChangeFeature() const { return noChange_; }

 private:
  bool NoChangeIsOn() const;
  std::string noChange_;
};

class CComboBox_CoverOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_CoverOptions() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_CoverOptions> hook_;
};

class CComboBox_InsertOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_InsertOptions() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_InsertOptions> hook_;
};

class CComboBox_NoChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Initialize(CToolTip* toolTip) override;
  // The choice, then the inserters and the "Both" copy its setting calls for.
  LRESULT ApplySelection(CMsgInfo* message) override;
};

class CSelectOptionBitmap_NoChange : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  bool Initialize(CToolTip* toolTip) override;
  // 54227 for the "NoChange" entry when the options have pictures; else the option's.
  int GetBitmapId() override;
};

class CEditBox_SPPaperSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The text the summary shows, by its layout name.
  std::u16string SummaryText();
  // The select-paper menu of a cover, insert or exception summary while its button is there and
  // enabled; none otherwise.
  std::string GetSummaryMenuName() override;

 private:
  std::u16string Line(const std::string& feature);
};

class CButton_DefaultSPPaper : public CButton {
 public:
  using CButton::CButton;
  // The dialog's defaults; then "NoChange" back on in multi-edit, or the "Both" copy of the
  // paper-selection dialog's two buttons.
  int ResetToDefault() override;
};

}  // namespace Qvpf
