// The saved-settings store ("favourites") of one printer for the current user, and the value source
// the header/footer check reads an entry through.
//
// Layout under HKEY_CURRENT_USER\<per-user printer key>\Favorite:
//
//   DriverVersion   REG_SZ "6.4.19.1"                layout version, compared as text
//   <hex name>\     one sub-key per entry: each UTF-16 unit of the name as four lower-case digits
//     Order         REG_SZ decimal position          0..n-1 over all entries
//     Comment       REG_SZ, lines joined by CR LF    user entries only
//     <feature>     REG_SZ value text                only values that differ from the default
//
// - Predefined entries are the options of "FavoriteDefaultList", known by their display names (only
//   "Standard" and "Previous" on a customised driver). Their values and comments come from the
//   description; their sub-keys hold only "Order". "Previous" is predefined but takes values.
// - Every REG_SZ written here holds the text's units without a terminator; a reader stops at the
//   data's end or at a NUL another writer stored. Values of other types count as absent.
// - Entry names are 1 to 63 units (a sub-key name is at most 255 characters). Sub-keys whose names
//   are no entry name written this way belong to someone else: not listed, never touched.
// - Stored orders that are not 0..n-1 once each are repaired by the enumeration without losing an
//   entry: the entries with an in-range order first (of equal orders the later keeps the place),
//   the others after them in enumeration order.
// - On the PostScript core (or one not known yet) the store belongs to the PostScript save and load
//   dialogs, which write entries without "Order" or "Comment": nothing is created, upgraded or
//   renumbered there.
// - No operation shows a message or throws; each answers false and loses no stored entry.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ui_command.h"

namespace Qvpf {

class CFinalSolutionsInfo;
struct CstSettingRecord;

// A saved setting's values as the header/footer check and the callers that apply an entry read them.
class IFavoriteInterfaceForCstMsg {
 public:
  // True when the source holds a value for the feature; `value` is emptied otherwise.
  virtual bool GetValue(const std::string& feature, std::u16string& value) = 0;
  virtual void RemoveValue(const std::string& feature) = 0;
  virtual ~IFavoriteInterfaceForCstMsg() = default;
};

// A saved setting's value of one feature: its own, or the default where it holds none.
struct FavoriteValue {
  std::u16string value;
  bool usedDefault = true;
};

inline constexpr char16_t kFavoriteStoreVersion[] = u"6.4.19.1";
// The longest entry name: 63 units make a sub-key name of 252 characters.
inline constexpr std::size_t kMaxFavoriteNameLength = 63;

class CUICmd_Favorite : public CUICmd_DefaultBase {
 public:
  // Computes the store key from the data manager's printer, creates the store (or brings an older
  // one to the current layout) and builds the process-wide saved-feature list once.
  explicit CUICmd_Favorite(IDataMgr_UI* dataMgr);

  // The store runs through its operations; it has no single action of its own.
  int Execute() override { return 0; }

  virtual bool Exists(const std::u16string& name);
  // Every entry in "Order" order, after any repair of the stored orders; false when the store
  // cannot be read or a repaired order could not be written.
  virtual bool EnumEntries(std::vector<std::u16string>& names);
  virtual int GetEntryCount();
  virtual bool IsPredefined(const std::u16string& name);
  virtual void GetPredefinedNames(std::vector<std::u16string>& names);
  virtual std::u16string GetPreviousName();
  virtual bool HasComment(const std::u16string& name);
  // The entries that have a comment, in order.
  virtual void GetUserEntries(std::vector<std::u16string>& names);
  // Writes each entry's position in `names`, which must hold every entry exactly once.
  virtual bool Reorder(const std::vector<std::u16string>& names);
  // A new entry at the end; false for a name that exists or cannot be stored.
  virtual bool AddEntry(const std::u16string& name);
  // Deletes a user entry and closes the gap in the orders.
  virtual bool DeleteEntry(const std::u16string& name);
  // Moves a user entry with all its values (order and comment included) to an unused name; on any
  // failure the old entry stays as it was and no new one is left.
  virtual bool RenameEntry(const std::u16string& oldName, const std::u16string& newName);
  // Deletes the stored feature values of a writable entry; "Order" and "Comment" stay.
  virtual bool ClearEntryValues(const std::u16string& name);
  // The paper size with "SelectedFormName" (the same value) and "SelectedFormType" (the current one).
  virtual bool SetPaperSizeValue(const std::u16string& name, const std::string& feature, const std::u16string& value);
  // Writes a feature's value into a writable entry, or deletes it when it is the default. The
  // entry's own bookkeeping values and features the description does not know are refused.
  virtual bool SetEntryValue(const std::u16string& name, const std::string& feature, const std::u16string& value);
  // The entry's value, else the description's value of a predefined entry; else the default with
  // `usedDefault` true and false. A missing entry leaves both outputs alone.
  virtual bool GetEntryValue(const std::u16string& name, const std::string& feature, std::u16string& value,
                             bool& usedDefault);
  // GetEntryValue for each feature in turn, the entry looked up once; false (and no values) for a
  // missing entry.
  virtual bool GetEntryValues(const std::u16string& name, const std::vector<std::string>& features,
                              std::vector<FavoriteValue>& values);
  // Writes the comment of a user entry (an empty text too).
  virtual bool SetComment(const std::u16string& name, const std::u16string& text);
  virtual bool GetComment(const std::u16string& name, std::u16string& text);
  // The "FavoriteDefaultList" option whose display name is `displayName`.
  virtual bool GetPredefinedOption(const std::u16string& displayName, std::string& option);
  // The final solutions of loading an entry against what it holds: a solution differs when the
  // entry holds a value of its own for the feature (not the default) and that value is not the
  // solution's option. `changed` gets those solutions; `adjusted` is true when there is one, or
  // when a solution is a user setting. False for a missing entry.
  virtual bool CompareSolutions(const std::u16string& name, const CFinalSolutionsInfo& solutions,
                                std::vector<CstSettingRecord>& changed, bool& adjusted);
  virtual std::vector<std::string> GetSavedFeatures();
  // The saved features the entry holds a value for.
  virtual bool GetStoredFeatures(const std::u16string& name, std::vector<std::string>& features);
  virtual bool IsDefaultValue(const std::string& feature, const std::u16string& value);
  // The first "DefaultOption" value; for a byte array its bytes as lower-case hex pairs.
  virtual std::u16string GetDefaultValue(const std::string& feature);
  // Drops the 17 header/footer features while "IsEnableChangeHF" reads "True"; true.
  virtual bool FilterHeaderFooter(std::vector<std::string>& features);
  // While "IsEnableChangeHF" reads "True": what applying `source` would change of the current
  // header and footer. Each such feature goes to `features` with a solution in `solutions` that
  // keeps the current value; `changed` tells whether there was any.
  virtual void CollectHeaderFooterChanges(IFavoriteInterfaceForCstMsg* source, CFinalSolutionsInfo* solutions,
                                          std::vector<std::string>& features, bool& changed);
  // The store key of the printer; empty when the printer has no per-user key.
  virtual std::u16string GetStoreKeyPath(HANDLE printer);
  // First use: "DriverVersion" and one sub-key per predefined entry. False when the key exists.
  virtual bool CreateStore(const std::u16string& keyPath);
  // A store of another version keeps its user entries and current predefined ones, renumbered, and
  // gains the missing predefined ones at the end.
  virtual bool UpgradeStore(const std::u16string& keyPath);
  virtual void BuildSavedFeatures(std::vector<std::string>& features);

  const std::u16string& KeyPath() const { return keyPath_; }

 private:
  enum class EntryKind { kMissing, kWritable, kPredefined };
  EntryKind KindOf(const std::u16string& name);
  // The value the entry holds itself: a stored text, or the predefined entry's attribute.
  bool ReadOwnValue(EntryKind kind, const std::u16string& name, const std::string& feature, std::u16string& value);

  struct StoredEntry {
    std::u16string name;
    std::u16string subKey;
  };
  // The sub-keys that are entries, in enumeration order; false when the store cannot be read.
  bool ListStoredEntries(std::vector<StoredEntry>& entries);
  std::u16string EntryPath(const std::u16string& name) const;
  bool IsWritable(const std::u16string& name);
  bool WriteOrder(const std::u16string& name, std::size_t order);
  bool ReadPredefinedAttribute(const std::u16string& name, const std::string& keyword, std::u16string& value);
  // A writable entry, a feature of the description and no bookkeeping value; the value's name.
  bool AcceptsValue(const std::u16string& name, const std::string& feature, std::u16string& valueName);
  std::u16string CurrentValue(const std::string& feature);

  std::u16string keyPath_;
};

// The values of one saved setting as the conflict messages of a loaded saved setting read and remove
// them, through a store over the same data manager. The store's own bookkeeping values ("Order",
// "Comment") are never removed.
class CFavoriteFromReg : public IFavoriteInterfaceForCstMsg {
 public:
  CFavoriteFromReg(std::u16string name, IDataMgr_UI* dataMgr) : name_(std::move(name)), dataMgr_(dataMgr) {}

  bool GetValue(const std::string& feature, std::u16string& value) override;
  void RemoveValue(const std::string& feature) override;

  const std::u16string& Name() const { return name_; }

 private:
  std::u16string name_;
  IDataMgr_UI* dataMgr_;
};

// Empty names, names over 63 units and names with a NUL cannot be stored.
bool IsStorableFavoriteName(const std::u16string& name);

// Sets the feature to a value as an entry holds it (an emptied text, the hexadecimal text of a byte
// array); true only when the model took it whole: a text cut to the feature's length or a number
// brought into its range is another value. What the model changed on a refusal stays for the caller
// to put back.
bool SetSavedValue(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& value);

// Forgets the process-wide saved-feature list (part of unloading the plug-in).
void ResetFavoriteSavedFeaturesForTest();

}  // namespace Qvpf
