/*
 * Keeps an editable list of saved settings between the store and the edit dialog. Load copies
 * names and comments from the store, while the values of stored entries stay there and are read on
 * demand; imported entries bring their own values. Edits change only the list, and each entry's
 * stored name remembers what the store still calls it. Commit compares the two names to find
 * renames, then adds new entries, writes comments and sets the order. The current index is shared
 * by nearly all methods, so whatever reorders or shortens the list must adjust it.
 */
#include "ui/dialogs/favorite_data_cache.h"

#include <algorithm>
#include <set>
#include <utility>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/favorite_selector.h"

namespace Qvpf {

namespace {

constexpr char kCurrentSelName[] = "FavoriteCurrentSelName";
constexpr char kChangedFlag[] = "IsFavoriteChanged";

// An empty name is not blank-only: in FirstUnwritableName it goes on to IsStorableFavoriteName,
// which decides about it.
bool IsBlankOnly(const std::u16string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\x3000';
  });
}

}  // namespace

CFavoriteDataCache::CFavoriteDataCache(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr), store_(dataMgr) {}

CFavoriteDataCache::~CFavoriteDataCache() = default;

void CFavoriteDataCache::Load() {
  entries_.clear();
  current_ = 0;
  std::vector<std::u16string> names;
  store_.EnumEntries(names);
  for (const auto& name : names) {
    SavedSettingEntry entry;
    // Both names start equal. Later edits touch only `name`, and Commit takes a difference between
    // the two as a rename.
    entry.storedName = entry.name = name;
    entry.inStore = true;
    entry.serial = nextSerial_++;
    if (!store_.GetComment(name, entry.comment)) entry.comment.clear();
    entries_.push_back(std::move(entry));
  }
  std::u16string changed = ReadWideSetting(dataMgr_, kChangedFlag);
  // Any text other than "False", an empty one included, leaves the first entry current. A
  // remembered name that is no longer listed also ends at index 0.
  if (changed == u"False") current_ = IndexOf(ReadWideSetting(dataMgr_, kCurrentSelName));
}

const SavedSettingEntry* CFavoriteDataCache::EntryAt(std::size_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

void CFavoriteDataCache::SetCurrentIndex(std::size_t index) {
  if (index < entries_.size()) current_ = index;
}

std::u16string CFavoriteDataCache::CurrentName() const { return Current() ? Current()->name : std::u16string(); }

std::u16string CFavoriteDataCache::CurrentComment() const { return Current() ? Current()->comment : std::u16string(); }

bool CFavoriteDataCache::ContainsName(const std::u16string& name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.name == name; });
}

// A result of 0 may mean the first entry or no match, so ask ContainsName when presence matters.
// With duplicates the earliest wins, which FirstUnwritableName and the move buttons use to spot
// the later ones.
std::size_t CFavoriteDataCache::IndexOf(const std::u16string& name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return 0;
}

void CFavoriteDataCache::MoveUp() {
  if (!CanMoveUp()) return;
  // Whole entries change places and the index follows, so the same entry stays current: at index 2
  // it swaps with index 1 and current_ becomes 1.
  std::swap(entries_[current_], entries_[current_ - 1]);
  --current_;
}

void CFavoriteDataCache::MoveDown() {
  if (!CanMoveDown()) return;
  std::swap(entries_[current_], entries_[current_ + 1]);
  ++current_;
}

void CFavoriteDataCache::RenameCurrent(const std::u16string& name) {
  if (current_ < entries_.size() && entries_[current_].name != name) entries_[current_].name = name;
}

void CFavoriteDataCache::SetCurrentComment(const std::u16string& comment) {
  if (current_ < entries_.size()) entries_[current_].comment = comment;
}

bool CFavoriteDataCache::IsCurrentPredefined() {
  const SavedSettingEntry* entry = Current();
  // An imported entry is the user's whatever its name: only a stored entry can be predefined.
  return entry && entry->inStore && store_.IsPredefined(entry->storedName);
}

std::size_t CFavoriteDataCache::UserEntryCount() {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return !(entry.inStore && store_.IsPredefined(entry.storedName));
  }));
}

bool CFavoriteDataCache::DeleteCurrent() {
  if (current_ >= entries_.size() || IsCurrentPredefined()) return false;
  // A copy, because the erase below destroys the element while its stored name is still needed for
  // the setting.
  const SavedSettingEntry gone = entries_[current_];
  // The list never shows an entry gone that the store still holds; one that left the store behind
  // the dialog leaves the list too.
  if (gone.inStore && !store_.DeleteEntry(gone.storedName) && store_.Exists(gone.storedName)) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(current_));
  const std::u16string defaultName = DefaultFavoriteName(dataMgr_);
  if (gone.inStore && dataMgr_ && ReadWideSetting(dataMgr_, kCurrentSelName) == gone.storedName &&
      !defaultName.empty())
    dataMgr_->SetCurrentOptionW(kCurrentSelName, defaultName);
  // Without a listed default entry this gives 0: the first entry, or no entry at all when the list
  // is now empty.
  current_ = IndexOf(defaultName);
  return true;
}

void CFavoriteDataCache::AppendEntry(SavedSettingEntry entry, bool makeCurrent) {
  // Whatever the caller filled in, the entry counts as new: Commit will add it, and its values are
  // read from the entry itself until then.
  entry.inStore = false;
  entry.serial = nextSerial_++;
  // Looked up before the push, since afterwards the entry would find its own name.
  const bool listed = ContainsName(entry.name);
  entries_.push_back(std::move(entry));
  if (makeCurrent || listed) current_ = entries_.size() - 1;
}

bool CFavoriteDataCache::IsExternal(const std::string& feature) {
  std::vector<std::string> kind;
  return dataMgr_ && dataMgr_->GetFeatureKeyword(feature, "*OEMDataType:", kind) == S_OK && !kind.empty() &&
         kind.front() == "EXTERNAL";
}

bool CFavoriteDataCache::GetCurrentValue(const std::string& feature, std::u16string& value, bool& usedDefault) {
  const SavedSettingEntry* entry = Current();
  if (!entry) return false;
  if (entry->inStore) {
    bool storedDefault = true;
    // A stored value reported as a default does not end the search; the device's setting and then
    // the default are still tried below.
    if (store_.GetEntryValue(entry->storedName, feature, value, storedDefault) && !storedDefault) {
      usedDefault = false;
      return true;
    }
  }
  // Tested before the imported values, so for an external feature the value in the imported entry
  // is passed over in favour of the current setting.
  if (IsExternal(feature)) {
    value = ReadWideSetting(dataMgr_, feature.c_str());
    usedDefault = store_.IsDefaultValue(feature, value);
    return true;
  }
  if (!entry->inStore) {
    const auto found = entry->values.find(feature);
    if (found != entry->values.end()) {
      value = found->second;
      usedDefault = false;
      return true;
    }
  }
  value = store_.GetDefaultValue(feature);
  usedDefault = true;
  return true;
}

bool CFavoriteDataCache::GetCurrentValueA(const std::string& feature, std::string& value, bool& usedDefault) {
  std::u16string wide;
  if (!GetCurrentValue(feature, wide, usedDefault)) return false;
  value = WideToUtf8(wide);
  return true;
}

bool CFavoriteDataCache::GetCurrentValueInt(const std::string& feature, LONG& value, bool& usedDefault) {
  std::string text;
  if (!GetCurrentValueA(feature, text, usedDefault)) return false;
  value = StringToNumberA(text);
  return true;
}

bool CFavoriteDataCache::GetCurrentValueBytes(const std::string& feature, BYTE* buffer, DWORD& size,
                                              bool& usedDefault) {
  std::string text;
  if (!GetCurrentValueA(feature, text, usedDefault)) return false;
  return HexToBytesA(text, buffer, &size) == S_OK;
}

// Gives only what the entry itself holds, without the fallbacks of GetCurrentValue: a feature that
// is not stored is left out of the map.
void CFavoriteDataCache::CollectCurrentValues(std::map<std::string, std::u16string>& values) {
  values.clear();
  const SavedSettingEntry* entry = Current();
  if (!entry) return;
  if (!entry->inStore) {
    values = entry->values;
    return;
  }
  std::vector<std::string> features;
  store_.GetStoredFeatures(entry->storedName, features);
  for (const auto& feature : features) {
    std::u16string value;
    bool usedDefault = false;
    if (store_.GetEntryValue(entry->storedName, feature, value, usedDefault)) values[feature] = value;
  }
}

std::size_t CFavoriteDataCache::FirstUnwritableName(const std::function<bool(const std::u16string&)>& nameCheck) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const SavedSettingEntry& entry = entries_[i];
    // Duplicates are checked before the predefined exemption, so a predefined entry can be
    // reported too. For the names A, B, A the third finds index 0 instead of 2, and 2 is returned.
    if (IndexOf(entry.name) != i) return i;
    if (entry.inStore && store_.IsPredefined(entry.storedName)) continue;
    if (IsBlankOnly(entry.name) || !IsStorableFavoriteName(entry.name)) return i;
    if (nameCheck && !nameCheck(entry.name)) return i;
  }
  return entries_.size();
}

// The seed is only the first number tried: with seed 3 and "~renaming 3" taken, the result is
// "~renaming 4". RenameInTwoSteps renames in the store before asking again, so a temporary name
// just used is seen as taken.
std::u16string CFavoriteDataCache::UnusedName(std::size_t seed) {
  for (std::size_t n = seed;; ++n) {
    std::u16string name = u"~renaming " + qv::Utf8ToUtf16(std::to_string(n));
    if (!store_.Exists(name) && !ContainsName(name)) return name;
  }
}

bool CFavoriteDataCache::RenameInTwoSteps(const std::vector<std::size_t>& renamed) {
  // Straight renames would stop at a name another renamed entry still holds ("A" to "B" while "B"
  // goes to "A"): every one leaves its name first.
  bool ok = true;
  std::vector<std::pair<std::size_t, std::u16string>> parked;
  for (std::size_t index : renamed) {
    SavedSettingEntry& entry = entries_[index];
    const std::u16string temporary = UnusedName(index);
    if (store_.RenameEntry(entry.storedName, temporary)) {
      parked.emplace_back(index, temporary);
    } else {
      // Not parked, so the second pass skips it and its stored name still matches the store.
      ok = false;
    }
  }
  for (const auto& [index, temporary] : parked) {
    SavedSettingEntry& entry = entries_[index];
    if (store_.RenameEntry(temporary, entry.name)) {
      entry.storedName = entry.name;
    } else if (store_.RenameEntry(temporary, entry.storedName)) {
      // The final name was taken behind the dialog's back: the entry keeps its old name.
      entry.name = entry.storedName;
      ok = false;
    } else {
      // Neither name could be given back. The list takes over the temporary name, so that the
      // comment and order steps of Commit still reach the entry under the name the store holds.
      entry.storedName = entry.name = temporary;
      ok = false;
    }
  }
  return ok;
}

bool CFavoriteDataCache::Commit() {
  std::vector<std::u16string> stored;
  // The steps depend on their order. Renames go before additions because an imported entry may
  // take a name that a stored one gives up: with stored A renamed to B, a new A can be added only
  // afterwards. Comments and the order come last, when the stored names are final.
  bool ok = store_.EnumEntries(stored);
  std::set<std::u16string> claimed;
  std::vector<std::size_t> added, renamed;
  // An entry deleted behind the dialog's back took its values along: it is not made again, empty.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const SavedSettingEntry& entry) {
                                  return entry.inStore &&
                                         std::find(stored.begin(), stored.end(), entry.storedName) == stored.end();
                                }),
                 entries_.end());
  // Removals may leave the index past the end. It is pulled back to the last entry, or to 0 for an
  // empty list.
  current_ = std::min(current_, entries_.empty() ? 0 : entries_.size() - 1);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    SavedSettingEntry& entry = entries_[i];
    // Only the first entry with a given stored name may rename it; a second one with the same
    // stored name is handled as an addition.
    if (!entry.inStore || !claimed.insert(entry.storedName).second) {
      entry.inStore = false;
      added.push_back(i);
    } else if (entry.name != entry.storedName) {
      renamed.push_back(i);
    }
  }
  if (!RenameInTwoSteps(renamed)) ok = false;
  for (std::size_t index : added) {
    SavedSettingEntry& entry = entries_[index];
    // A name the store already holds belongs to another entry: nothing of this one is written there.
    if (!store_.AddEntry(entry.name)) {
      ok = false;
      continue;
    }
    entry.inStore = true;
    entry.storedName = entry.name;
    // Only added entries have their values written here; those of entries that were already stored
    // are not touched by Commit.
    for (const auto& [feature, value] : entry.values)
      if (!store_.SetEntryValue(entry.name, feature, value)) ok = false;
  }
  // Entries added just above are marked by now and get their comments too, while one whose
  // addition failed is still unmarked and is skipped.
  for (const auto& entry : entries_)
    if (entry.inStore && !store_.IsPredefined(entry.storedName) && !store_.SetComment(entry.storedName, entry.comment))
      ok = false;
  // The list's order for the entries it holds; entries added behind the dialog's back keep theirs after
  // them, so the store's order stays a whole one.
  std::vector<std::u16string> order;
  for (const auto& entry : entries_)
    if (entry.inStore && std::find(order.begin(), order.end(), entry.storedName) == order.end())
      order.push_back(entry.storedName);
  std::vector<std::u16string> now;
  // Read again because renames and additions have changed the names. If the list holds C, A and
  // the store now A, B, C, the order written is C, A, B.
  store_.EnumEntries(now);
  for (const auto& name : now)
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
  order.erase(
      std::remove_if(order.begin(), order.end(),
                     [&](const std::u16string& name) { return std::find(now.begin(), now.end(), name) == now.end(); }),
      order.end());
  if (!store_.Reorder(order)) ok = false;
  return ok;
}

std::vector<std::u16string> CFavoriteDataCache::EntryNames() {
  std::vector<std::u16string> names;
  for (const auto& entry : entries_) names.push_back(entry.name);
  return names;
}

bool CFavoriteDataCache::CurrentEntry(SavedSettingEntry& entry) {
  const SavedSettingEntry* current = Current();
  if (!current) return false;
  entry = *current;
  // Fills in the values of a stored entry, whose own map is not filled by Load; for an imported
  // entry this copies its values once more.
  CollectCurrentValues(entry.values);
  return true;
}

}  // namespace Qvpf
