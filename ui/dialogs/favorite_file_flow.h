// The export and import buttons of the saved-settings edit dialog: the file dialogs, the model check
// of a chosen file, and the constraint check an imported entry passes before it joins the dialog's
// list. Nothing here writes the store: an imported entry reaches it when the edit dialog is confirmed.
//
// An imported entry whose name the list already has joins as the current entry, to be renamed,
// without the constraint check: its values reach the store unchecked, and are checked when the entry
// is applied (the selector's load shows what the rules change, messages 59 and 60).
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/dialogs/favorite_file.h"

namespace Qvpf {

class IDataMgr_UI;

// The edit dialog's list of entries as the buttons see it.
class ISavedSettingList {
 public:
  virtual ~ISavedSettingList() = default;
  virtual std::vector<std::u16string> EntryNames() = 0;
  // The current entry as the dialog would store it: its edited name, comment and values.
  virtual bool CurrentEntry(SavedSettingEntry& entry) = 0;
  // At the end of the list; `makeCurrent` selects it.
  virtual void Append(SavedSettingEntry entry, bool makeCurrent) = 0;
  virtual void Refresh() {}
};

// The list over the store as it is, with entries appended in memory only; the current entry is the
// one named.
class CStoreSavedSettingList : public ISavedSettingList {
 public:
  CStoreSavedSettingList(CUICmd_Favorite& store, std::u16string current)
      : store_(store), current_(std::move(current)) {}

  std::vector<std::u16string> EntryNames() override;
  bool CurrentEntry(SavedSettingEntry& entry) override;
  void Append(SavedSettingEntry entry, bool makeCurrent) override;

  const std::vector<SavedSettingEntry>& Appended() const { return appended_; }
  const std::u16string& Current() const { return current_; }

 private:
  CUICmd_Favorite& store_;
  std::u16string current_;
  std::vector<SavedSettingEntry> appended_;
};

enum class FavoriteReadResult {
  kAdded,       // checked and appended
  kDuplicate,   // appended as the current entry, to be renamed
  kOtherModel,  // message 10: the file belongs to another printer model or customisation
  kDamaged,     // message 10 with its own text: the right model, but nothing usable could be read
  kUnreadable,  // message 10 with its own text: no such file, or it cannot be opened
};

// The messages the flows show, as qvhost lists them.
inline constexpr char kFileOtherModelMessage[] = "10";
inline constexpr char kFileDamagedMessage[] = "10 damaged";
inline constexpr char kFileUnreadableMessage[] = "10 unreadable";
inline constexpr char kNameInUseMessage[] = "57";
inline constexpr char kChangedOnImportMessage[] = "61";
inline constexpr char kNotAcceptedMessage[] = "112";

class CFavoriteFileFlow {
 public:
  CFavoriteFileFlow(IDataMgr_UI* dataMgr, HWND owner, CUICmd_Favorite& store, ISavedSettingList& list)
      : dataMgr_(dataMgr), owner_(owner), store_(store), list_(list) {}

  // The save dialog, then Export of the current entry; false for a cancel or a failed export (which
  // shows nothing).
  bool ExportWithDialog();
  // The current entry into the file at `path` (".vqj" already decided); the number of value sections
  // written, or -1.
  int ExportTo(const std::u16string& path);
  // The open dialog until a file is taken or the user cancels.
  void ImportWithDialog();
  // One chosen file: the model check, the read, and the entry into the list.
  FavoriteReadResult ReadFile(const std::u16string& path);

  // What the last ReadFile read (empty when it read nothing).
  const SavedSettingEntry& LastEntry() const { return lastEntry_; }
  // The messages shown since the flow was made, oldest first.
  const std::vector<std::string>& ShownMessages() const { return shown_; }

 private:
  // Values the model refuses (not an option, not a number in its range, too long) leave the entry;
  // true when there was any.
  bool DropRefusedValues(SavedSettingEntry& entry);
  // The entry against the constraints, over the sheet's settings set to it for the while.
  void CheckConstraints(SavedSettingEntry& entry, bool notAccepted);
  void FocusNameEdit();
  std::u16string DisplayName(const char* feature);

  IDataMgr_UI* dataMgr_;
  HWND owner_;
  CUICmd_Favorite& store_;
  ISavedSettingList& list_;
  SavedSettingEntry lastEntry_;
  std::vector<std::string> shown_;
};

}  // namespace Qvpf
