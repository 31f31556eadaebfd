// Tree tabs: the advanced tabs are option trees on the common sheet's standard tree-view page, not
// dialog templates. CDspTreeTab turns the tab's "*Tree:" layout into OPTITEM records (one per
// "*Node:", with an OPTTYPE by the feature's input type and an extension check box or push button
// from the node's "*SubNode:"), hands them to the host as a COMPROPSHEETUI and answers the common
// sheet's callback: choices, extensions, push buttons, apply, focus and activation.
//
// - Records are allocated through their types and carry the 32-bit size tags of com_prop_sheet.h.
//   Every record, text and parameter array an item points to is owned by the tab and lives as long
//   as the tab; items are only added before Create, so the array the host holds never moves.
// - After any change RefreshItems brings every item back in line with the model and the constraint
//   states (OPTIF_CHANGED marks what the host must show again).
// - The callback never lets an exception out: a layout or factory error answers 0 and changes
//   nothing.
// - Item states come from the tab's constraint handler, so a tab may wrap the data manager's one
//   to change what shows.
// - The product's two tree tabs live in ui/dialogs (dsp_advanced.h), made through the display
//   maker table.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/com_prop_sheet.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CMenu;
class ICstHandler;

// Common-sheet ids the tree tabs use.
inline constexpr LONG kGroupNodeSel = 64077;
inline constexpr ULONG_PTR kOptionIconId = 64072;
inline constexpr ULONG_PTR kNotAllowedIconId = 64002;
inline constexpr ULONG_PTR kTreeTabIconId = 64062;
inline constexpr ULONG_PTR kExtSeparatorTextId = 64710;
// The warning icon groups of the "Layout" library (Vista and later, earlier systems).
inline constexpr UINT kWarningIconVista = 7018;
inline constexpr UINT kWarningIconLegacy = 7019;
// Deeper trees than the common sheet's Level byte can carry are cut there.
inline constexpr int kMaxTreeLevel = 255;

// What an item of the tree stands for (its OPTITEM's UserData).
struct TreeItemRecord {
  std::string feature;
  std::u16string displayName;
  std::vector<std::string> options;
  std::string subFeature;
  std::u16string subDisplayName;
};

// A push button of the tree page whose caption the tab chooses: WM_SETTEXT shows the caption, and
// the button widens to fit it when shown.
class CButtonSubClass : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetCaption(std::u16string caption) { caption_ = std::move(caption); }
  const std::u16string& GetCaption() const { return caption_; }

 private:
  std::u16string caption_;
};

// The tree view of the page: its context menu and help.
class CTreeViewSubClass : public CSubClassBase {
 public:
  ~CTreeViewSubClass() override;
  // WM_CONTEXTMENU shows the menu at the point; WM_HELP opens the help path; WM_RBUTTONUP is
  // swallowed; WM_DESTROY deletes the menu and is swallowed; the rest goes on.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Takes the menu (the previous one is deleted) and the help path.
  void SetMenu(std::unique_ptr<CMenu> menu, std::u16string helpPath);
  const std::u16string& GetHelpPath() const { return helpPath_; }
  CMenu* GetMenu() const { return menu_.get(); }

 private:
  std::unique_ptr<CMenu> menu_;
  std::u16string helpPath_;
};

class CDspTreeTab : public CDspBase {
 public:
  // Takes the data manager's constraint handler; the items come with LoadCaptions (the
  // subclasses' constructors call it).
  CDspTreeTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  // Detaches and deletes the subclasses; frees every item with what it points to.
  ~CDspTreeTab() override;

  // Hands the items to the host (function 3); the page handle, 0 when refused.
  LONG_PTR Create() override;

  virtual CButtonSubClass* GetButtonSubclass() { return &buttonSubclass_; }
  virtual CTreeTabSubClass* GetTabSubclass() { return tabSubclass_.get(); }
  // The callback's work by reason; CPSUICB_ACTION_* answers.
  virtual LONG OnCallback(CPSUICBPARAM* param);
  virtual LONG OnApplyNow(CPSUICBPARAM* param);
  virtual LONG OnSelChanged(CPSUICBPARAM* param);
  // Called by OnSelChanged after the model took the item's new option (the second argument) and
  // before the one refresh that follows, so that a tab's own follow-up changes show in that refresh.
  virtual void AfterChange(const TreeItemRecord&, const std::string&, CPSUICBPARAM*) {}
  virtual LONG OnEcbChanged(CPSUICBPARAM* param);
  virtual LONG OnExtPush(CPSUICBPARAM* param);
  virtual LONG OnPushButton(CPSUICBPARAM* param);
  virtual LONG OnPageSetActive(CPSUICBPARAM* param);
  virtual LONG OnItemSetFocus(CPSUICBPARAM* param);
  // Tab name and tree caption from the layout, the printer's settings loaded, the items built.
  virtual void LoadCaptions();
  // Every "*Node:" of the tree in document order, then RefreshItems.
  virtual void BuildItems();
  // The OPTTYPE of the feature's input type (spin, combo, push button); null for the others.
  virtual OPTTYPE* MakeOptType(const std::string& feature);
  virtual OPTTYPE* MakeComboType(const std::string& feature);
  virtual OPTTYPE* MakeSpinType(const std::string& feature);
  virtual OPTTYPE* MakePushButtonType(const std::string& feature);
  // The tab's first "*Tree:" item becomes the tree layout; false when there is none.
  virtual bool FindTree();
  // The item of a "*Node:" (any layout when forced) and of its children; a node of a feature the
  // model does not have is left out with its children (true). False when nothing was built.
  virtual bool BuildItem(const std::string& name, bool force);
  // The model's features of the sheet's kind that no layout of the sheet places, sorted.
  virtual void CollectUnplacedFeatures(std::vector<std::string>& features);
  virtual void CollectPlacedFeatures(const std::string& layout, std::vector<std::string>& features);
  // One item per feature, one level below "ND_T007_Detail".
  virtual void AddDetailItems(const std::vector<std::string>& features);
  // True when any item changed.
  virtual bool RefreshItems();
  virtual bool ResetToDefaults();
  virtual bool UpdateItemState(OPTITEM& item);
  // The state of a feature by the tab's handler (the data manager's when the tab has none).
  virtual int FeatureState(const std::string& feature);
  virtual bool UpdateExtState(OPTITEM& item);
  virtual bool UpdateComboParams(OPTITEM& item);
  virtual void SetWarningIcon(OPTPARAM& param);
  virtual const std::string& GetTreeName() const { return treeName_; }
  virtual void SetTreeName(std::string name) { treeName_ = std::move(name); }
  // Appends the item, taking what it points to.
  virtual void AddItem(const OPTITEM& item);
  virtual const std::vector<OPTITEM>& GetItems() const { return items_; }
  virtual TreeItemRecord* MakeItemRecord(const std::string& name);
  virtual EXTCHKBOX* MakeExtCheckBox(const TreeItemRecord& record);
  virtual EXTPUSH* MakeExtPush(const TreeItemRecord& record);
  virtual void SetItemTreeName(std::u16string name) { itemTreeName_ = std::move(name); }
  // Makes the dialog and opens it inside a settings backup; its end code, 0 when none opened.
  virtual int OpenDialog(const std::string& dialog, HWND owner);
  virtual void SetCstHandler(ICstHandler* handler) { cstHandler_ = handler; }
  virtual CTreeViewSubClass* GetTreeViewSubclass() { return &treeViewSubclass_; }
  virtual void SubclassTreeView(HWND treeView);
  // What a read-only sheet adds to an item's flags.
  virtual DWORD ReadOnlyFlags(const std::string& feature, int state, BYTE type);
  virtual bool RefreshSelection(OPTITEM& item);
  virtual void SetTabSubclass(std::unique_ptr<CTreeTabSubClass> subclass);
  virtual std::unique_ptr<CTreeTabSubClass> CreateTabSubclass(HWND page) = 0;

  const std::u16string& GetTabName() const { return tabName_; }
  const std::u16string& GetCallerName() const { return callerName_; }
  const std::u16string& GetItemTreeName() const { return itemTreeName_; }
  ICstHandler* GetCstHandler() const { return cstHandler_; }
  static TreeItemRecord* RecordOf(const OPTITEM& item) { return reinterpret_cast<TreeItemRecord*>(item.UserData); }

 protected:
  // What one item owns.
  struct ItemStore {
    std::unique_ptr<TreeItemRecord> record;
    std::unique_ptr<OPTTYPE> type;
    std::unique_ptr<OPTPARAM[]> params;
    std::vector<std::u16string> texts;
    std::unique_ptr<EXTCHKBOX> checkBox;
    std::unique_ptr<EXTPUSH> push;
  };

  // The first value of the feature's or option's "*Action:" keyword and its target.
  bool ReadAction(const std::string& feature, const std::string* option, std::string& verb, std::string& target);
  OPTITEM* ItemOf(CPSUICBPARAM* param);
  // The OPTTYPE over the parameters made so far for the item being built.
  OPTTYPE* PendingType(BYTE type, WORD count);
  // The callback item of a layout node at the level given, named by its record (made pending).
  OPTITEM MakeNodeItem(const std::string& name, int level);
  // Subclasses the page's tree view and stretches it over the page above a band of the height given
  // in dialog units (none when 0).
  void FitTreeView(HWND page, int bandHeight);
  void OpenHelp();

  std::vector<OPTITEM> items_;
  std::string treeName_;
  std::u16string tabName_;
  std::u16string callerName_;
  std::u16string itemTreeName_;
  ICstHandler* cstHandler_ = nullptr;
  CButtonSubClass buttonSubclass_;
  CTreeViewSubClass treeViewSubclass_;
  std::unique_ptr<CTreeTabSubClass> tabSubclass_;

 private:
  // Made by the Make* operations, waiting for AddItem to take them.
  ItemStore pending_;
  std::vector<std::unique_ptr<ItemStore>> stores_;
  DLGPAGE page_{};
  COMPROPSHEETUI sheet_{};
  int buildDepth_ = 0;
  // The warning switch as read once at the start of RefreshItems; empty outside it.
  std::optional<bool> refreshWarnings_;
  // The model's feature names while BuildItems runs; empty outside it.
  std::optional<std::unordered_set<std::string>> modelFeatures_;
  // Whether the model has `feature` (a node naming another feature makes no item).
  bool IsModelFeature(const std::string& feature);
};

// The common sheet's callback of the tree tabs: the tab is the parameter's UserData.
LONG TreeTabCallback(CPSUICBPARAM* param);

}  // namespace Qvpf
