// The saved settings as the Paper/Output and Basic tabs use them: the selector that loads one and
// marks the sheet when the settings have moved away from it, and the "Previous" entry an apply
// rewrites.
//
// - The selector lists the store's entries (predefined first, as the store orders them) and shows
//   the one "FavoriteCurrentSelName" names; an empty name means the default of
//   "FavoriteDefaultList", which is then written there, and a name the store lacks shows the first
//   entry. A store that cannot be opened leaves the list empty. On the PostScript core, whose saved
//   settings belong to its save and load dialogs, the selector is hidden.
// - "IsFavoriteChanged" is worked out on every refresh: "True" as soon as one saved feature's
//   current value differs from the entry's (its stored value, or the default where it holds none).
//   Features that follow the device or the application rather than the user are never compared,
//   nor "WarningDisplaying" on "PCL"; an empty stored "HFFont" equals the default font name
//   (string 20540).
// - Loading sets every saved feature to the entry's value where the customisation leaves the
//   value usable and the model takes it; either refusal counts, and message 112 says the entry
//   could not be loaded whole. Then the resolution is checked again and the opening rules
//   ("DocProp" = "OPEN") run; their solutions are set. When the rules overrode a value the entry
//   holds, or moved a user setting, message 59 (a user entry) or 60 (a predefined entry) lists the
//   solutions that differ from the entry; OK on 59 writes exactly those into it, the paper size
//   with its form. A solution equal to the entry changes nothing in it, and one for a feature
//   that is not saved would never be loaded: neither is listed nor written. When none differs the
//   message lists the user settings the rules set.
// - Loading sets only saved features. One the entry holds no value for goes back to its default,
//   except the 18 that are never compared: they follow the device, the application or the
//   printer's own choice (resolution, colour mode, font handling among them) and keep their current
//   value unless the entry names one.
// - The edit field shows string 20627 before the name while the settings differ, cut to the
//   "*MaxLength:" of "FavoriteCurrentSelName" in bytes of the ANSI code page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "ui/controls/combo_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CToolTip;
class CUICmd_Favorite;

inline constexpr UINT kChangedFavoritePrefixString = 20627;
inline constexpr UINT kDefaultHeaderFooterFontString = 20540;
inline constexpr UINT kUserFavoriteIcon = 20642;
inline constexpr UINT kFavoriteIconGroup = 20503;

// Writes the current value of every saved feature into the "Previous" entry, emptied first; not on
// "PS" nor while "IsIEProtectedProcess" reads "True". True when the entry was written.
bool SavePreviousSettings(IDataMgr_UI* dataMgr);

// A setting's wide value; empty when it cannot be read.
std::u16string ReadWideSetting(IDataMgr_UI* dataMgr, const std::string& feature);
// The display name of the default option of "FavoriteDefaultList"; empty when unreadable.
std::u16string DefaultFavoriteName(IDataMgr_UI* dataMgr);

// The icon of a saved setting in its lists: a predefined entry's "*Bitmap:" of its
// "FavoriteDefaultList" option (the decimal id at its end), 20642 for the user's; 0 when none.
UINT FavoriteIconId(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name, bool predefined);
// Draws that icon of the layout resource library at the standard (or the small) icon size; false when
// not drawn.
bool DrawFavoriteIcon(IDataMgr_UI* dataMgr, UINT id, HDC dc, int left, int top, bool smallSize = false);

// The current value of every saved feature into the entry `name` (the default deletes its value).
void WriteCurrentSettings(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name);

// The features never compared with the chosen entry: they follow the device, the application or the
// job rather than the user's choice.
bool IsIgnoredByFavoriteComparison(const std::string& feature);
// The first compared saved feature whose current setting is not the entry's value; empty when the
// settings are as the entry holds them (or the entry is missing).
std::string FirstFeatureUnlikeEntry(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name);

// The options are the store's entry names (option and display name alike).
class CDspInfo_SelectFavoriteName : public CDspInfo_Select {
 public:
  // `store` may be null (no store: no options) and stays the caller's.
  CDspInfo_SelectFavoriteName(IDataMgr_UI* dataMgr, ICstHandler* handler, CUICmd_Favorite* store)
      : CDspInfo_Select(dataMgr, handler), store_(store) {}

  // The base binding, then the options compared with the store's names; true when either changed.
  bool BindFeature(const std::string& feature) override;
  // Replaces the options when the store's names differ in number or in any name; true when replaced.
  bool RebuildOptions() override;
  // The entry "FavoriteCurrentSelName" names (the default entry, stored there, when it is empty);
  // true when the selection changed.
  bool LoadValue() override;
  // The selector loads entries itself; the model's option list is never its list.
  bool StoreValue() override { return false; }

  // The name the selection stands for: "FavoriteCurrentSelName", the default entry when that is
  // empty, the first entry when the store lacks it.
  std::u16string ChosenName();

 private:
  CUICmd_Favorite* store_;
};

// What loading an entry found.
struct FavoriteLoadResult {
  bool loaded = false;   // the store holds the entry
  bool refused = false;  // a stored value was not set
  std::vector<std::string> refusedFeatures;
  bool adjusted = false;                     // the rules overrode a stored value or moved a user setting
  std::vector<CstSettingRecord> overridden;  // the stored values the rules overrode
  std::vector<CstSettingRecord> solutions;   // every final solution of the opening rules
  // The solutions for saved features whose value differs from the entry's (its own or the
  // default): what the user is told and what OK writes into a user entry.
  std::vector<CstSettingRecord> changes;
};

class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  CComboBox_SelectFavoriteName(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CComboBox_SelectFavoriteName() override;

  // Binds its own display info over the store; moved with the coil-punch shift; hidden and false
  // when the feature is not available.
  bool Initialize(CToolTip* toolTip) override;
  // The change detection, a repaint, then the list's refresh; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // Loads the chosen entry, names it in "FavoriteCurrentSelName" and posts the page's refresh.
  LRESULT ApplySelection(CMsgInfo* message) override;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  // The entries show full-size icons: each row is as tall as one (the font's line when taller).
  int GetItemHeight(HDC dc) override;
  // The text starts after the icon drawn at the item's left less one pixel.
  void SetTextLeft(DRAWITEMSTRUCT& item) override;

  // Adds the control window to the tip with the comment.
  void SetToolTip(CToolTip* toolTip) override;
  // Reads the comment again into the tip.
  void UpdateToolTip() override;
  // After a saved setting was loaded: the rules' final solutions of the current "DriverResolution"
  // are set as they are.
  bool RecheckResolution();

  // Sets "IsFavoriteChanged" from a comparison with the chosen entry; the answer it set.
  bool DetectChange();
  // The first compared feature whose current value differs from the chosen entry's; empty when
  // none does.
  std::string FindChangedFeature();
  // Loads the entry into the model and tells what happened with messages 112, 59 or 60.
  FavoriteLoadResult LoadFavorite(const std::u16string& name);
  // Loads without messages.
  FavoriteLoadResult ApplyFavorite(const std::u16string& name);
  // The text of a list item; the edit field (`inEditField`) marks a changed setting.
  std::u16string ItemText(unsigned index, bool inEditField);
  // The icon id of a listed entry; 0 when it has none.
  UINT ItemIconId(unsigned index);

  const std::u16string& TipText() const { return tipText_; }
  CUICmd_Favorite* Store() const { return store_.get(); }

 private:
  void ReadTipText();
  // Fills the result's changes from its solutions and the entry's values.
  void CollectChanges(const std::u16string& name, FavoriteLoadResult& result);
  // Writes the changes into a user entry: the paper size first with its form, then as a value.
  void RewriteEntry(const std::u16string& name, const FavoriteLoadResult& result);

  std::unique_ptr<CUICmd_Favorite> store_;
  CToolTip* tip_ = nullptr;
  std::u16string tipText_;
};

// Fills the maker table with the selector. Called by RegisterDialogClasses.
void RegisterFavoriteSelectorClasses();

}  // namespace Qvpf
