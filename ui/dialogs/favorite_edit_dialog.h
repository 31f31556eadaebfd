// The saved-settings edit dialog ("DLG_D048_EditSetting") and its controls, all over the dialog's
// working copy (CFavoriteDataCache), which the dialog makes when it is made and hands its controls as
// the first object of its control context.
//
// - Each control asks its own CCstHandler_EditSetting for its state: the name, comment, delete and
//   export controls are greyed (level 8) on a predefined entry, import while the user entries fill
//   "SelectFavoriteName", up on the first entry and down on the last.
// - The list shows the entry names, each with its icon (a predefined entry's "*Bitmap:" of its
//   "FavoriteDefaultList" option, 20642 for the user's), and makes the picked entry current; a pick of
//   no entry changes nothing. Its lines are (text height - 3) x dpi / 96 pixels high, the scroll bar
//   shown only when the entries do not fit.
// - Up and down refuse to move an entry while an earlier entry has its name; delete asks (message 36)
//   and deletes from the store at once; export and import are the file flows.
// - The name box renames the current entry when the user leaves it with a valid name no other entry
//   has: a taken name brings message 57, a name the box's rules refuse (characters, 1 to
//   "*MaxLength:" characters, not blanks only) message 24 and the entry's name back. The comment box
//   keeps the current entry's comment, cut to its "*MaxLength:" in bytes.
// - OK refuses while two entries share a name or an entry's name cannot be written (an imported one
//   may come with any): message 57, that entry made current, the focus in the name box. After OK the
//   dialog's end writes the working copy into the store; Cancel writes nothing (a deletion stays).
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/dialogs/favorite_data_cache.h"

namespace Qvpf {

class CToolTip;

// The working copy a control of the saved-settings dialogs finds in its control context; null without.
CFavoriteDataCache* FavoriteCacheOf(void* controlContext);

class CCstHandler_EditSetting : public CCstHandler_Override {
 public:
  CCstHandler_EditSetting(ICstHandler* inner, IDataMgr_UI* dataMgr, CFavoriteDataCache* cache)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), cache_(cache) {}

  // 8 for the cases above, and for an entry's boxes while the list is empty; otherwise the inner
  // handler's level (0 without one).
  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
  CFavoriteDataCache* cache_;
};

// An edit-dialog control: its display info over its own handler, made when it is initialised.
template <class Base>
class CFavoriteEditControl : public Base {
 public:
  template <class... Args>
  explicit CFavoriteEditControl(void* controlContext, Args&&... args)
      : Base(std::forward<Args>(args)...), cache_(FavoriteCacheOf(controlContext)) {}

  bool Initialize(CToolTip* toolTip) override;
  CFavoriteDataCache* Cache() const { return cache_; }

 protected:
  virtual std::unique_ptr<CDspInfo> MakeDspInfo(const std::string& feature, ICstHandler* handler);

  CFavoriteDataCache* cache_;
  std::unique_ptr<CCstHandler_EditSetting> handler_;
};

// The list's items: the entry names in order; the current index is the working copy's.
class CDspInfo_SelectFavoriteList : public CDspInfo_Select {
 public:
  CDspInfo_SelectFavoriteList(IDataMgr_UI* dataMgr, ICstHandler* handler, CFavoriteDataCache* cache)
      : CDspInfo_Select(dataMgr, handler), cache_(cache) {}

  bool LoadOptions(std::vector<DspOptionEntry>& options) override;
  // Rebuilt whenever the names differ; true when rebuilt.
  bool UpdateOptionStates() override { return RebuildOptions(); }
  bool LoadValue() override;
  bool StoreValue() override { return false; }

 private:
  CFavoriteDataCache* cache_;
};

class CListBox_FavoriteList : public CFavoriteEditControl<CListBox> {
 public:
  CListBox_FavoriteList(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        void* controlContext)
      : CFavoriteEditControl<CListBox>(controlContext, context, dataMgr, parent, std::move(layoutName)) {}

  LRESULT ApplySelection(CMsgInfo* message) override;
  void UpdateState() override;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  std::u16string ItemText(unsigned index) override;
  // Worked out once, in whole pixels: (text height - 3) x dpi / 96.
  void SetItemHeights(HDC dc) override;
  static int LineHeight(int textHeight, int dpiY) { return (textHeight - 3) * dpiY / 96; }

  int GetLineHeight() const { return lineHeight_; }

 protected:
  std::unique_ptr<CDspInfo> MakeDspInfo(const std::string& feature, ICstHandler* handler) override;

 private:
  void ShowScrollBarWhenNeeded();

  int lineHeight_ = 0;
};

// Up, down, delete, export and import.
class CButton_FavoriteAction : public CFavoriteEditControl<CButton> {
 public:
  CButton_FavoriteAction(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout, void* controlContext)
      : CFavoriteEditControl<CButton>(controlContext, context, dataMgr, parent, std::move(layoutName),
                                      std::move(targetLayout), 0) {}

  // BN_CLICKED runs the button's action and refreshes the dialog; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
  // A focused button that becomes greyed hands the focus on.
  void UpdateState() override;
  virtual void RunAction(CMsgInfo* message) = 0;
};

class CButton_FavoriteUp : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  void RunAction(CMsgInfo* message) override;
};

class CButton_FavoriteDown : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  void RunAction(CMsgInfo* message) override;
};

class CButton_FavoriteDelete : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  void RunAction(CMsgInfo* message) override;
};

class CButton_OpenFavoriteFileSave : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  void RunAction(CMsgInfo* message) override;
};

class CButton_FavoriteFileRead : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  void RunAction(CMsgInfo* message) override;
};

// A text of the current entry: the text follows the working copy, not the model.
class CDspInfo_FavoriteEntryText : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteEntryText(IDataMgr_UI* dataMgr, ICstHandler* handler, CFavoriteDataCache* cache)
      : CDspInfo_Text(dataMgr, handler), cache_(cache) {}

 protected:
  // Holds `text`; true when it changed.
  bool Hold(const std::u16string& text);

  CFavoriteDataCache* cache_;
};

// "FavoriteNameEdit" follows the current entry's name.
class CDspInfo_FavoriteNameEdit : public CDspInfo_FavoriteEntryText {
 public:
  using CDspInfo_FavoriteEntryText::CDspInfo_FavoriteEntryText;

  bool LoadValue() override;
  // The name reaches the working copy through the box's own checks, never the plain write.
  bool StoreValue() override { return false; }
};

class CEditBox_SettingName : public CFavoriteEditControl<CEditBoxMBCS> {
 public:
  CEditBox_SettingName(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       void* controlContext)
      : CFavoriteEditControl<CEditBoxMBCS>(controlContext, context, dataMgr, parent, std::move(layoutName)) {}

  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  bool Validate() override;
  // The character rules, the length limits, and not blanks only (an empty name is left to the limits).
  bool IsValidText(const std::u16string& text) override;
  // Focus and caret into the box.
  void FocusName();

 protected:
  std::unique_ptr<CDspInfo> MakeDspInfo(const std::string& feature, ICstHandler* handler) override;

 private:
  // Another entry than the current one has this name.
  bool IsOtherEntryName(const std::u16string& text) const;
  void ShowNameInUse(const std::u16string& text);
};

// The current entry's comment, held in the working copy.
class CDspInfo_FavoriteCommentEdit : public CDspInfo_FavoriteEntryText {
 public:
  using CDspInfo_FavoriteEntryText::CDspInfo_FavoriteEntryText;

  bool LoadValue() override;
  // Into the working copy, cut to "*MaxLength:" bytes of the device code page; true when it changed.
  bool StoreValue() override;
};

class CEditBox_CommentEdit : public CFavoriteEditControl<CEditBoxMBCS> {
 public:
  CEditBox_CommentEdit(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       void* controlContext)
      : CFavoriteEditControl<CEditBoxMBCS>(controlContext, context, dataMgr, parent, std::move(layoutName)) {}

  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  bool Validate() override;
  // Any text: a long one is cut when it is kept.
  bool IsValidText(const std::u16string& text) override { return CheckCharacters(text); }

 protected:
  std::unique_ptr<CDspInfo> MakeDspInfo(const std::string& feature, ICstHandler* handler) override;

 private:
  std::u16string remembered_;
};

class CDlgEditSetting : public CDspDlg {
 public:
  CDlgEditSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  // Writes the working copy into the store when the dialog was confirmed.
  ~CDlgEditSetting() override;

  LRESULT OnOK(CMsgInfo* message) override;

  CFavoriteDataCache& Cache() { return cache_; }
  bool IsConfirmed() const { return confirmed_; }

 private:
  CEditBox_SettingName* NameBox();

  CFavoriteDataCache cache_;
  CFavoriteDlgContext controlContext_;
  bool confirmed_ = false;
};

// Fills the maker tables with the edit dialog's classes. Called by RegisterDialogClasses.
void RegisterFavoriteEditClasses();

}  // namespace Qvpf
