// The text styling controls of the font set-up and header/footer dialogs.
//
// - CEditComboBox_FontSize: a font size typed with at most one decimal in the user's separator
//   ("DecimalComma"; "." when it is empty) and snapped to half points when the box loses the focus
//   (x.1-x.4 to x.0, x.6-x.9 to x.5). The model keeps the size with "." whatever the separator, so
//   a stored size reads the same for every user; the box shows it with the user's separator.
// - CEditComboBox_HFFontSize: a whole size. Both check the text's length, characters and the
//   feature's "*MinValue:"/"*MaxValue:" (a missing limit is none); a refused size brings message 1
//   with the limits and the last accepted size back.
// - CComboBox_HFFont / CDspInfo_HFFont: the printer's font names (TrueType first, then the device
//   fonts without the table's first entry, its no-substitution text); the shown font is the
//   feature's own wide value, so a font the list lacks still shows, and an empty value becomes
//   string 20540 (stored).
// - CCheckBox_HFFontBoldItalic: a 10-point bold caption in face string 20555, italic for the italic
//   box, previewing the style.
// - CComboBox_HFFontColor: a swatch of the colour before each name.
// - CListBox_HFPrintedItems: per printable item X its name, whether it prints ("HF" X "ToPrint") and
//   where ("HF" X "Position", strings 20521-20526); a double click steps "ToPrint" on.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

// A size typed into an edit combo: the limits, the check, the range message and the write shared by
// the two size boxes.
class CEditComboBox_Size : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;

  // A box not shown normally is valid; else a refused text gets the last size back, the message and
  // the focus (false), and an accepted one is stored.
  bool Validate() override;
  // The caption, the text limit and the size limits.
  void UpdateText() override;
  // An accepted text stored (the refresh when it changed the model); a refused one, unless the focus
  // went to Cancel, gets the message and the last size back. 1.
  LRESULT OnEditKillFocus(CMsgInfo* message) override;

  // The text's size in model units; false when its length, characters or range refuse it.
  virtual bool ReadSize(const std::u16string& text, long long& size) = 0;
  // The stored text of an accepted size, after any snapping.
  virtual std::u16string StoredText(long long size) = 0;

 protected:
  // Within the display info's length limits (a maximum of 0 is none).
  bool LengthFits(const std::u16string& text) const;
  // Within the limits, `scale` model units per whole unit.
  bool InRange(long long size, long long scale) const;

 private:
  // Stores an accepted text; true when the model changed.
  bool Accept(long long size);
  // Message 1 with the display name and the limits, the last size back, the focus back.
  void Refuse();

  bool hasMinimum_ = false, hasMaximum_ = false;
  std::int32_t minimum_ = 0, maximum_ = 0;
  bool refusing_ = false;
};

class CEditComboBox_FontSize : public CEditComboBox_Size {
 public:
  using CEditComboBox_Size::CEditComboBox_Size;
  ~CEditComboBox_FontSize() override = default;

  // The size limits, then the separator.
  void UpdateText() override;
  // The variant's text with every "." shown as the separator.
  std::u16string FormatText(const std::u16string& text) override;
  // Tenths.
  bool ReadSize(const std::u16string& text, long long& size) override;
  // Snapped to half points, with "." and one decimal.
  std::u16string StoredText(long long size) override;

 private:
  const std::u16string& Separator();

  std::u16string separator_;
};

class CEditComboBox_HFFontSize : public CEditComboBox_Size {
 public:
  using CEditComboBox_Size::CEditComboBox_Size;
  bool ReadSize(const std::u16string& text, long long& size) override;
  std::u16string StoredText(long long size) override;
};

class CDspInfo_HFFont : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  // The font names of the printer's substitution table; then the current name settled.
  bool LoadOptions(std::vector<DspOptionEntry>& options) override;
  // The first entry named as the current font, else 0; true when the index changed.
  bool LoadValue() override;
  // Nothing for the current entry; else it becomes current and its name the feature's value.
  bool SelectIndex(CCstMessageCreator* creator, unsigned visible) override;
  // The entry's option list is the table's, never the model's.
  bool StoreValue() override { return false; }

  // The feature's wide value; an empty one becomes string 20540, stored.
  std::u16string CurrentFontName();
};

class CComboBox_HFFont : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_HFFont() override;

  bool Initialize(CToolTip* toolTip) override;
  // The feature's own value.
  void GetCurrentOptionText(std::u16string& text) override;
};

class CCheckBox_HFFontBoldItalic : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  ~CCheckBox_HFFontBoldItalic() override;

  // The caption font, made once, then the refresh.
  LRESULT OnPageActivate(CMsgInfo* message) override;

  HFONT GetCaptionFont() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

class CComboBox_HFFontColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
};

class CListBox_HFPrintedItems : public CListBox {
 public:
  using CListBox::CListBox;

  // The refresh, then every row repainted.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // A double click steps the item's "ToPrint"; the rest as a list.
  LRESULT OnCommand(CMsgInfo* message) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  virtual bool OnItemDoubleClick(CMsgInfo* message);

  // The three column texts of option `index`.
  std::vector<std::u16string> RowTexts(unsigned index);
};

namespace font_controls {

// Option name -> swatch colour; black for any other.
COLORREF SwatchColour(const std::string& option);
// Position value -> string id (20521-20526); 0 for any other.
UINT PositionStringId(const std::string& position);
// The size in tenths of a text of digits with at most one decimal after `separator`; false for any
// other text or one beyond 32 bits.
bool ReadTenths(const std::u16string& text, const std::u16string& separator, long long& tenths);

}  // namespace font_controls

}  // namespace Qvpf
