// The saved-settings edit dialog's working copy of the store: the entries in order with their edited
// names and comments, the imported entries with their values, and the current entry. Everything but a
// deletion stays here until the dialog is confirmed; Commit then writes it into the store.
//
// - An entry read from the store is marked `inStore` and reaches the store only by its stored name,
//   so renaming it in the list never touches another entry; an imported entry (unmarked) is served
//   from its own values even when its name is that of a stored entry.
// - Commit renames in two steps (every renamed entry to an unused name first, then to its final
//   name), so chains and swaps of names end where the list says. A new entry's values and comment are
//   written only when its entry could be added: a failed add never changes the entry of that name. A
//   stored entry that left the store while the dialog was open stays gone.
// - A deletion reaches the store at once; when "FavoriteCurrentSelName" named the entry, it names the
//   default entry of "FavoriteDefaultList" from then on. A deletion the store refuses (a registry
//   that cannot be written) leaves the entry in the list, as it is in the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/dialogs/favorite_file.h"
#include "ui/dialogs/favorite_file_flow.h"
#include "ui/dialogs/favorite_values.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {

class IDataMgr_UI;

class CFavoriteDataCache : public ISavedSettingList, public IFavoriteValues {
 public:
  explicit CFavoriteDataCache(IDataMgr_UI* dataMgr);
  ~CFavoriteDataCache() override;

  // The store's entries with their comments; the current entry is the one last applied while the
  // settings are unchanged ("IsFavoriteChanged" "False"), else the first.
  void Load();

  std::size_t Count() const { return entries_.size(); }
  const SavedSettingEntry* EntryAt(std::size_t index) const;
  std::size_t CurrentIndex() const { return current_; }
  // An index beyond the list is ignored.
  void SetCurrentIndex(std::size_t index);
  const SavedSettingEntry* Current() const { return EntryAt(current_); }
  std::u16string CurrentName() const;
  std::u16string CurrentComment() const;

  bool ContainsName(const std::u16string& name) const;
  // The first entry of that name; 0 when none has it.
  std::size_t IndexOf(const std::u16string& name) const;
  bool CanMoveUp() const { return current_ > 0 && current_ < entries_.size(); }
  bool CanMoveDown() const { return current_ + 1 < entries_.size(); }
  void MoveUp();
  void MoveDown();
  void RenameCurrent(const std::u16string& name);
  void SetCurrentComment(const std::u16string& comment);
  // Nothing for a predefined entry. A deletion the store refuses leaves the entry listed; false then.
  bool DeleteCurrent();
  // At the end; it becomes current when `makeCurrent` or when its name is already listed.
  void AppendEntry(SavedSettingEntry entry, bool makeCurrent);

  // The current entry's value of `feature`: its stored value, else the current setting of a feature
  // the device supplies ("EXTERNAL"), else the imported value or the default. False without entry.
  bool GetCurrentValue(const std::string& feature, std::u16string& value, bool& usedDefault) override;
  bool GetCurrentValueA(const std::string& feature, std::string& value, bool& usedDefault);
  bool GetCurrentValueInt(const std::string& feature, LONG& value, bool& usedDefault);
  // The hexadecimal pairs of the value into `buffer`; false when they do not fit in `size` bytes,
  // `size` then telling how many are needed.
  bool GetCurrentValueBytes(const std::string& feature, BYTE* buffer, DWORD& size, bool& usedDefault);
  void CollectCurrentValues(std::map<std::string, std::u16string>& values);
  bool IsPredefined(const std::u16string& name) { return store_.IsPredefined(name); }
  bool IsCurrentPredefined();
  // Entries that are not predefined.
  std::size_t UserEntryCount();

  // The first entry whose name is already taken by an earlier entry, or (a user entry) is blank-only,
  // cannot be stored or fails `nameCheck` (the name box's rules; none when empty); Count() when every
  // name can be written.
  std::size_t FirstUnwritableName(const std::function<bool(const std::u16string&)>& nameCheck = {});
  // Writes the list into the store (see above); false when any store write failed.
  bool Commit();

  CUICmd_Favorite& Store() { return store_; }

  // The import and export buttons' view of the list.
  std::vector<std::u16string> EntryNames() override;
  bool CurrentEntry(SavedSettingEntry& entry) override;
  void Append(SavedSettingEntry entry, bool makeCurrent) override { AppendEntry(std::move(entry), makeCurrent); }

 private:
  bool IsExternal(const std::string& feature);
  // An entry name no stored entry and no listed entry has.
  std::u16string UnusedName(std::size_t seed);
  bool RenameInTwoSteps(const std::vector<std::size_t>& renamed);

  IDataMgr_UI* dataMgr_;
  std::vector<SavedSettingEntry> entries_;
  std::size_t current_ = 0;
  std::uint32_t nextSerial_ = 1;  // never reused, across loads too
  CUICmd_Favorite store_;
};

}  // namespace Qvpf
