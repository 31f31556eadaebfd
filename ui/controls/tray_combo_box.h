// The tray lists ("CMB_D066_InputBin", the cover, separator and transparency trays): each tray with
// the paper in it, in columns (size with feed direction, type, colour) and the feed-direction icon.
//
// - The valid trays come from the macro "@CM_InputBin_ADCSequence" less the bins the rules hide;
//   they are stored as "ValidTray" ("Tray1#Tray2#") and read back from it, so what the model keeps
//   is what the list numbers by. A value without "#" is one tray; empty parts are skipped.
// - A listed tray's number is its place among the valid trays, one more from the bypass tray's
//   place on (the bypass tray counts among the bins shown, but is no valid tray); a tray that is no
//   valid tray has no number and so no columns.
// - Columns are measured at every refresh: gap 8 dialog units, the total 14 px + small icon + the
//   columns + 4. With "pfsst_UseComboBoxExtension" "On" a box narrower than the total drops a list
//   as wide as the total and its tooltip shows the current tray's columns padded with spaces.
// - "Auto" shows the job's paper type and colour when the box shows details for it; "Bypass" its
//   bypass paper type; "Interposer" nothing.
// - Feed icon: "LEF" 22720 when "pfsst_FeedDirection" is "FB", else 22721; "SEF" the other way
//   round; no icon for any other value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/combo_box.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {

// The column texts of one tray.
class CTrayInfo {
 public:
  std::u16string type;
  std::u16string size;  // with the feed direction
  std::u16string colour;
};

class CComboBox_InputBinAndPaperInfo : public CComboBox {
 public:
  // `autoEntry`: 1 to show the job's paper on the "Auto" entry (tray lists), 0 not (transparency
  // trays).
  CComboBox_InputBinAndPaperInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                 int autoEntry)
      : CComboBox(context, dataMgr, parent, std::move(layoutName)), autoEntry_(static_cast<BYTE>(autoEntry)) {}
  ~CComboBox_InputBinAndPaperInfo() override;

  // The combo box's binding with its own tooltip, then the valid trays.
  bool Initialize(CToolTip* toolTip) override;
  // The base refresh, then the whole box repainted at once.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  void Refresh(UINT flags, bool valueChanged) override;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  // Creates the own tooltip (unlimited width) for the control window and registers with it.
  void SetToolTip(CToolTip* toolTip) override;
  // The current tray with its columns, each padded to its column.
  void GetCurrentOptionText(std::u16string& text) override;
  // With the extension on: the total when the box is narrower, else the box's width.
  void ComputeDroppedWidth(int widestText) override;

  // Computes and stores "ValidTray", then reads it back into the valid tray list.
  virtual void LoadValidTrays();
  // The bins the rules hide (level 9).
  virtual std::vector<std::string> HiddenBins();
  // The tray number of a listed position; 0 for none.
  virtual int TrayNumberOf(unsigned listPosition);
  virtual void BuildTrayColumns();

  // The feed icon of a direction value under a feed direction; 0 for none.
  static UINT FeedIconId(const std::string& direction, const std::string& feed);
  // `text` with as many spaces as fill `column` pixels, by the space's width, rounded; none when the
  // space has no width or the text fills the column already.
  static std::u16string PadToColumn(const std::u16string& text, int textWidth, int column, int spaceWidth);

  int GetAutoEntryFlag() const { return autoEntry_; }
  const CToolTip& GetEntryToolTip() const { return toolTip_; }
  const std::vector<std::string>& ValidTrays() const { return validTrays_; }
  const CTrayInfo* TrayInfo(const std::string& option) const;
  // Name, size, type and colour column widths, and the total.
  const int* ColumnWidths() const { return columns_; }
  int TotalWidth() const { return totalWidth_; }

 private:
  // The bypass tray's paper type text.
  bool BypassTypeText(std::u16string& text);
  // The type text of a type feature, the transparency name for "OHP" under "QNT".
  bool TypeText(const std::string& typeFeature, std::u16string& text);
  bool IsExtensionOn();
  std::string Value(const char* feature);

  std::vector<std::string> validTrays_;
  BYTE autoEntry_;
  std::map<std::string, std::unique_ptr<CTrayInfo>> trays_;
  int columns_[4] = {};
  int totalWidth_ = 0;
  CToolTip toolTip_;
};

}  // namespace Qvpf
