// The print-margins dialog's controls: the four margin spin boxes of the selected entry, the entry
// list and the entry's paper-size combo box with its constraint hook. The entries themselves are
// CMargins (ui/core/data/margins.h).
//
// Margins are stored in portrait, whatever the page: on any other "Orientation" the Left box edits
// the stored Bottom margin, Top edits Left, Right edits Top and Bottom edits Right
// (CDspInfo_Margins). Each box belongs to an axis ("Portrait" for Left and Right, "Landscape" for
// Top and Bottom); its paper extent is the width when "Orientation" equals that axis, else the
// length, in tenths of a millimetre.
//
// - A numbered entry with a paper ("MarginsEntryList" names "MarginsEntry<1-6>_PaperSize", whose
//   value is no "NotDefined") is over the limit when the box's value plus its counterpart's stored
//   margin reaches the extent. The free and the other-size entries, and a paper without geometry,
//   are never over it (no extent is known; the spin range still bounds each margin).
// - While "SpecifyMargins" is "Off" the boxes show the paper's unprintable width of their edge ("0"
//   when "Margins" is "None"), are dimmed with their up-downs and ignore edits; nothing is stored.
// - Typing: an invalid text sets "IsDeltaPosActive" "False", brings the range message and the stored
//   value back; a text over the limit is undone (EM_UNDO) with message 50 (the stored value comes back
//   when the text before it was over the limit too). While that message is open the edit
//   notifications of every margin box are ignored. A number left as shown stores nothing new. Leaving refuses both the same way; an
//   accepted value is stored. An up-down step over the limit brings message 50 and keeps its value.
// - The paper-size hook offers no paper another numbered entry holds, lets a paper change through
//   without asking, and resets the entry's four margins to their defaults when a defined paper is
//   replaced (from "NotDefined" they stay as they are).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CPaperInfo;

// The four edges of a margin box, in the order the tables of print_margins.cpp use.
enum class MarginEdge { kLeft, kRight, kTop, kBottom };

// A margin box's binding: the layout's setting, turned by the page orientation.
class CDspInfo_Margins : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;

  // Keeps `feature` (and its display name, read once), then binds the setting it stands for under
  // the current "Orientation".
  bool BindFeature(const std::string& feature) override;

  const std::string& GetBoundName() const { return boundName_; }
  const std::u16string& GetBoundDisplayName() const { return boundDisplayName_; }

  // The setting a margin name stands for: unchanged in portrait; otherwise the first of "Bottom",
  // "Left", "Right", "Top" (searched in that order) and all after it become "Right", "Bottom",
  // "Top", "Left". A name holding none of them is unchanged.
  static std::string RotatedName(const std::string& name, bool portrait);

 private:
  std::string boundName_;
  std::u16string boundDisplayName_;
  bool displayNameRead_ = false;
};

class CSpinEditBox_PrintMargins : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_PrintMargins(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            int decimalPlaces, int scaleFactor, MarginEdge edge);

  // The box's own display info (CDspInfo_Margins) in place of the family's.
  bool Initialize(CToolTip* toolTip) override;
  // Dimmed (at least state 6) while "SpecifyMargins" is "Off".
  int GetDisplayState() override;
  // The minimum margin while "SpecifyMargins" is "Off", else the stored value.
  void UpdateState() override;
  // The box's own writing of its text is no typing: its edit notifications are not checked.
  void SetEditText(const std::u16string& text) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  // The page's OK: nothing while margins are not specified; a text over the limit is refused.
  bool Validate() override;
  LRESULT OnDeltaPos(CMsgInfo* message) override;

  // The paper of the selected entry; null for none, "NotDefined" or a paper without geometry.
  virtual std::unique_ptr<CPaperInfo> GetPaperInfo();
  // The paper's unprintable width at this box's edge in the shown unit (tenths of a millimetre, or
  // hundredths of an inch under "Inches"); without paper, the partner's margin.
  virtual int GetMinimumMargin();
  // The box's value plus its counterpart's stored margin, tenths of a millimetre.
  virtual long long GetPairSum();
  // The partner's stored margin, tenths of a millimetre.
  virtual int GetPartnerValue();
  // The paper's extent along this box's axis, tenths of a millimetre.
  virtual long long GetPaperExtent(const CPaperInfo& paper);
  virtual bool IsOverLimit();

  // "Portrait" for the left and right margins, "Landscape" for the top and bottom ones.
  const std::string& GetOrientation() const { return orientation_; }
  MarginEdge GetEdge() const { return edge_; }
  // True while a box's over-limit message is open (one flag for all boxes of the process).
  static bool IsOverLimitMessageOpen();

 protected:
  // The stored value while the shown number is still the stored one's, else the shown number's.
  int AcceptedModelValue() override;

 private:
  bool IsSpecified();
  bool OrientationEqualsAxis();
  // The stored margin the box named "SPN_D071_MarginsEntry_<word>" holds in portrait.
  int StoredMarginOf(const char* word);
  void ShowOverLimitMessage();
  // FocusBack, with the focus loss it causes in another margin box ignored.
  void FocusBackQuietly();
  // The range message with the box's own message flag set.
  void ShowRangeMessage();

  MarginEdge edge_;
  std::string orientation_;
  bool settingText_ = false;
};

// The four edge classes the layout names.
template <MarginEdge kEdge>
class CSpinEditBox_MarginOf : public CSpinEditBox_PrintMargins {
 public:
  CSpinEditBox_MarginOf(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        int decimalPlaces, int scaleFactor)
      : CSpinEditBox_PrintMargins(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, kEdge) {}
};
using CSpinEditBox_MarginLeft = CSpinEditBox_MarginOf<MarginEdge::kLeft>;
using CSpinEditBox_MarginRight = CSpinEditBox_MarginOf<MarginEdge::kRight>;
using CSpinEditBox_MarginTop = CSpinEditBox_MarginOf<MarginEdge::kTop>;
using CSpinEditBox_MarginBottom = CSpinEditBox_MarginOf<MarginEdge::kBottom>;

// The entries of "MarginsEntryList", each as its paper's "DisplayNameBase"; a free entry as the
// "NotDefined" name of "MarginsEntry_OtherSize", the other-size entry as string 35407.
class CListBox_MarginsEntry : public CListBox {
 public:
  using CListBox::CListBox;
  std::u16string ItemText(unsigned index) override;
  // The texts follow the entries' papers, which the list's own setting does not show: a change of
  // any text fills the list again.
  void Refresh(UINT flags, bool valueChanged) override;
  // The refresh, then every row repainted: a row shows its entry's margins, not the list's setting.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;

 private:
  std::vector<std::u16string> texts_;
};

// The paper-size hook of one entry's setting "MarginsEntry<i>_PaperSize".
class CCstHandler_PrintMarginsPaperSize : public CCstHandler_Override {
 public:
  CCstHandler_PrintMarginsPaperSize(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_Override(inner), dataMgr_(dataMgr) {}

  // The papers other numbered entries hold get level 9.
  bool GetOptionsInfo(int a, int b, const std::string& feature, CCstOptionsInfo& info) override;
  // A change of the paper gets at least level 1 with itself as the reason: made without asking.
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  // Replacing a defined paper adds the four margins' "DefaultOption" values.
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CComboBox_MarginsPaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The display info goes before the hook it asks.
  ~CComboBox_MarginsPaperSize() override;

  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_PrintMarginsPaperSize* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_PrintMarginsPaperSize> hook_;
};

// Fills the maker table with the classes above. Called by RegisterDialogClasses.
void RegisterPrintMarginsClasses();

}  // namespace Qvpf
