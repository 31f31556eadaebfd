/*
 * Keeps a user's named sets of settings for a printer in the registry, one sub-key per entry below
 * the printer's "Favorite" key. An entry holds its place, its comment and the values that differ
 * from the defaults, so a missing value means the default. Constructing the command creates or
 * upgrades the store, except on the PostScript core, and fills a process-wide list of the features
 * worth saving. Methods that work on an entry first look it up among the stored sub-keys.
 * Predefined entries, except the one for "Previous", take their values from the description's
 * "FavoriteDefaultList" options instead.
 */
#include "ui/dialogs/ui_cmd_favorite.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/utf.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kDefaultListFeature[] = "FavoriteDefaultList";
constexpr char kStandardOption[] = "Standard";
constexpr char kPreviousOption[] = "Previous";
// Stands on the store's key, the four names below on the entries. UpgradeStore compares it to
// decide whether there is anything to do.
constexpr char16_t kVersionValue[] = u"DriverVersion";
// The entry's place from 0, as decimal text.
constexpr char16_t kOrderValue[] = u"Order";
// Its presence marks an entry as the user's own; the text may be empty.
constexpr char16_t kCommentValue[] = u"Comment";
// Written with the type by SetPaperSizeValue, as companions of the paper value.
constexpr char16_t kFormNameValue[] = u"SelectedFormName";
constexpr char16_t kFormTypeValue[] = u"SelectedFormType";
// The default header/footer font name, for a current "HFFont" left empty.
constexpr UINT kDefaultHeaderFooterFontId = 20540;

// An item of the header or footer and where it stands. CollectHeaderFooterChanges treats the two
// as one, so that both go into the list when either has changed.
struct HeaderFooterPair {
  const char* toPrint;
  const char* position;
};
constexpr HeaderFooterPair kHeaderFooterPairs[] = {
    {"HFUserNameToPrint", "HFUserNamePosition"},     {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},       {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},             {"HFTimeToPrint", "HFTimePosition"},
};
constexpr const char* kHeaderFooterFonts[] = {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic", "HFFontColor"};

// These names share the sub-key with the feature values, so a feature of the same name must be
// kept from overwriting an entry's place or comment.
bool IsBookkeepingValue(const std::u16string& name) {
  return name == kOrderValue || name == kCommentValue || name == kFormNameValue || name == kFormTypeValue;
}

// Guards the list below, which all instances in the process share. The mutex is not recursive:
// code that holds it must not call GetSavedFeatures.
std::mutex g_savedFeaturesLock;
std::vector<std::string>& SavedFeatures() {
  static std::vector<std::string> features;
  return features;
}

// The PostScript save and load dialogs own the store on that core; a core not known yet counts as
// PostScript, since the upgrade would delete the entries that save path writes.
bool OnPostScriptCore() { return GetCoreDriverKindFlag() != kCoreDriverKindUnidrv; }

bool ReadsTrue(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK && value == "True";
}

// A stored "Order" as a position below `count`; none for an out-of-range one. A missing or empty value
// reads as 0, so a store written without the first entry's order stays as it is.
bool PositionOf(CCurrentUserRegAccess& entry, std::size_t count, std::size_t& position) {
  std::u16string text;
  if (!entry.QueryStringValue(kOrderValue, text)) text.clear();
  // The number parser takes narrow text, so a unit outside ASCII makes the order invalid instead
  // of being cut down to some other character.
  std::string narrow;
  for (char16_t unit : text) {
    if (unit > 0x7F) return false;
    narrow.push_back(static_cast<char>(unit));
  }
  const LONG value = StringToNumberA(narrow);
  // The sign is tested before the cast, as a negative value would turn into a huge one. With three
  // entries 0, 1 and 2 are places, and 3 is none.
  if (value < 0 || static_cast<std::uint64_t>(value) >= count) return false;
  position = static_cast<std::size_t>(value);
  return true;
}

std::u16string OrderText(std::size_t order) { return qv::Utf8ToUtf16(std::to_string(order)); }

}  // namespace

bool IsStorableFavoriteName(const std::u16string& name) {
  // The length is counted in UTF-16 units before the name is turned into hex digits. Callers treat
  // a name that fails here like one that does not exist.
  return !name.empty() && name.size() <= kMaxFavoriteNameLength && name.find(u'\0') == std::u16string::npos;
}

namespace {

// A number feature keeps any number it is given, so its "*MinValue:".."*MaxValue:" is asked here. A byte
// array (a "*DataType:" with a count, such as a font record) is no number: its limits bound a field inside.
bool WithinNumberRange(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& value) {
  std::vector<std::string> type, low, high;
  if (dataMgr->GetFeatureKeyword(feature, "*DataType:", type) == S_OK && !type.empty() &&
      type.front().find('(') != std::string::npos)
    return true;
  // Without both limits there is no range to break, so the value passes; the same holds below for
  // limits that are not plain numbers.
  if (dataMgr->GetFeatureKeyword(feature, "*MinValue:", low) != S_OK || low.empty() ||
      dataMgr->GetFeatureKeyword(feature, "*MaxValue:", high) != S_OK || high.empty())
    return true;
  int minimum = 0, maximum = 0, number = 0;
  std::string text;
  if (!ParseSignedDecimalA(low.front().c_str(), &minimum) || !ParseSignedDecimalA(high.front().c_str(), &maximum))
    return true;
  // Once a range is known, a text that is not a number is refused. Limits of "10" and "-5" admit
  // -5 to 10.
  if (!qv::TryUtf16ToUtf8(value, text) || text.empty() || !ParseSignedDecimalA(text.c_str(), &number)) return false;
  // Some descriptions give the bounds the other way round.
  return std::min(minimum, maximum) <= number && number <= std::max(minimum, maximum);
}

}  // namespace

bool SetSavedValue(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& value) {
  std::u16string taken;
  // The range is asked first, so nothing is written for a value outside it. The value is then read
  // back, because a successful write need not mean that this very text was taken; after a mismatch
  // the setting keeps what it did take.
  return dataMgr && WithinNumberRange(dataMgr, feature, value) && SetTextValue(dataMgr, feature, value) == S_OK &&
         dataMgr->GetCurrentOptionW(feature, taken) == S_OK && taken == value;
}

void ResetFavoriteSavedFeaturesForTest() {
  std::lock_guard<std::mutex> guard(g_savedFeaturesLock);
  // An empty list makes the next constructor fill it again.
  SavedFeatures().clear();
}

CUICmd_Favorite::CUICmd_Favorite(IDataMgr_UI* dataMgr) : CUICmd_DefaultBase(dataMgr, 1, 1) {
  // Without a data manager or a printer the key path stays empty, which the methods below read as
  // having no store.
  HANDLE printer = dataMgr_ ? dataMgr_->GetPrinterHandle() : nullptr;
  // Set before the upgrade, because UpgradeStore works through keyPath_ and refuses another path.
  keyPath_ = GetStoreKeyPath(printer);
  if (!keyPath_.empty() && !OnPostScriptCore()) {
    if (CCurrentUserRegAccess(keyPath_).KeyExists()) {
      UpgradeStore(keyPath_);
    } else {
      // The printer key is made as every first write for a printer makes it.
      std::u16string printerKey;
      if (GetPerUserPrinterKeyPath(printer, printerKey) && EnsurePerUserPrinterKey(printerKey, printer))
        CreateStore(keyPath_);
    }
  }
  std::lock_guard<std::mutex> guard(g_savedFeaturesLock);
  // Built once and then kept. If nothing could be enumerated the list stays empty, and the next
  // instance tries again.
  if (SavedFeatures().empty()) BuildSavedFeatures(SavedFeatures());
}

// ---- key paths and entries

std::u16string CUICmd_Favorite::GetStoreKeyPath(HANDLE printer) {
  std::u16string printerKey;
  if (!printer || !GetPerUserPrinterKeyPath(printer, printerKey) || printerKey.empty()) return {};
  return printerKey + u"\\Favorite";
}

// The name is encoded because a backslash in it would otherwise open a deeper key: "A\B" stays one
// sub-key. The name is not checked here; callers do that.
std::u16string CUICmd_Favorite::EntryPath(const std::u16string& name) const {
  return keyPath_ + u"\\" + EncodeHexW(name);
}

bool CUICmd_Favorite::ListStoredEntries(std::vector<StoredEntry>& entries) {
  entries.clear();
  if (keyPath_.empty()) return false;
  std::vector<std::u16string> subKeys;
  if (!CCurrentUserRegAccess(keyPath_).EnumSubKeys(subKeys)) return false;
  for (auto& subKey : subKeys) {
    // Only a name this store could have written maps back to its sub-key; key names are found
    // without regard to case, so upper-case digits name the same entry.
    std::u16string name = DecodeHexW(subKey);
    // Sub-keys made by others fail this round trip and are left out, so renumbering and upgrading
    // do not touch them either.
    if (!IsStorableFavoriteName(name) || CompareNoCaseAsciiW(EncodeHexW(name), subKey) != 0) continue;
    // The sub-key is kept in the spelling found in the registry, next to the decoded name.
    entries.push_back({std::move(name), std::move(subKey)});
  }
  return true;
}

bool CUICmd_Favorite::Exists(const std::u16string& name) {
  if (!IsStorableFavoriteName(name)) return false;
  std::vector<StoredEntry> entries;
  if (!ListStoredEntries(entries)) return false;
  // Compares with regard to case: "Mine" and "MINE" encode to different digits and are two
  // entries.
  return std::any_of(entries.begin(), entries.end(), [&](const StoredEntry& entry) { return entry.name == name; });
}

int CUICmd_Favorite::GetEntryCount() {
  std::vector<StoredEntry> entries;
  ListStoredEntries(entries);
  // A store that cannot be read counts as empty.
  return static_cast<int>(entries.size());
}

bool CUICmd_Favorite::WriteOrder(const std::u16string& name, std::size_t order) {
  // Writing the value also makes the sub-key if there is none yet; AddEntry and UpgradeStore
  // create entries this way.
  return CCurrentUserRegAccess(EntryPath(name)).SetUnterminatedStringValue(kOrderValue, OrderText(order));
}

bool CUICmd_Favorite::EnumEntries(std::vector<std::u16string>& names) {
  names.clear();
  std::vector<StoredEntry> entries;
  if (!ListStoredEntries(entries)) return false;
  const std::size_t count = entries.size();
  // Place by stored order; of two equal orders the later keeps the place.
  std::vector<std::size_t> slots(count, count);
  std::vector<bool> placed(count, false);
  bool inOrder = true;
  for (std::size_t i = 0; i < count; ++i) {
    CCurrentUserRegAccess access(keyPath_ + u"\\" + entries[i].subKey);
    std::size_t position = 0;
    if (!PositionOf(access, count, position)) {
      inOrder = false;
      continue;
    }
    // The entry placed earlier loses its slot and is listed at the end. With orders 0, 0, 2 the
    // slots hold entries 1 and 2, entry 0 follows, and the list is 1, 2, 0.
    if (slots[position] != count) {
      placed[slots[position]] = false;
      inOrder = false;
    }
    slots[position] = i;
    placed[i] = true;
  }
  std::vector<std::size_t> order;
  for (std::size_t slot : slots)
    if (slot != count) order.push_back(slot);
  for (std::size_t i = 0; i < count; ++i)
    if (!placed[i]) order.push_back(i);
  for (std::size_t index : order) names.push_back(entries[index].name);
  // On the PostScript core the listing is read only: the repaired order is returned but not
  // written.
  if (inOrder || OnPostScriptCore()) return true;
  // Stored orders from other writers or older versions: written back as listed, nothing deleted.
  bool written = true;
  // Each place is written even after one has failed. A false result can therefore come with a
  // complete list of names, which callers have to allow for.
  for (std::size_t position = 0; position < names.size(); ++position)
    written = WriteOrder(names[position], position) && written;
  return written;
}

// ---- predefined entries

void CUICmd_Favorite::GetPredefinedNames(std::vector<std::u16string>& names) {
  names.clear();
  if (!dataMgr_) return;
  std::vector<std::string> options;
  if (dataMgr_->EnumOptions(kDefaultListFeature, options, 0) != S_OK) return;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  const bool customised = manager && manager->IsCustomizedDriver();
  for (const auto& option : options) {
    // A customised driver offers just these two of the predefined options.
    if (customised && option != kStandardOption && option != kPreviousOption) continue;
    std::u16string display;
    if (!dataMgr_->GetOptionDisplayName(kDefaultListFeature, option, display)) continue;
    // A name that cannot be a sub-key is no entry.
    if (IsStorableFavoriteName(display) && std::find(names.begin(), names.end(), display) == names.end())
      names.push_back(display);
  }
}

// Goes by the display name alone; nothing in an entry's key marks it as predefined. A stored entry
// counts as predefined as soon as its name equals one of these.
bool CUICmd_Favorite::IsPredefined(const std::u16string& name) {
  std::vector<std::u16string> names;
  GetPredefinedNames(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The "Previous" entry is the predefined one that may still be written. Without such an option the
// name is empty, and no stored entry has an empty name.
std::u16string CUICmd_Favorite::GetPreviousName() {
  std::u16string display;
  if (!dataMgr_ || !dataMgr_->GetOptionDisplayName(kDefaultListFeature, kPreviousOption, display)) return {};
  return display;
}

bool CUICmd_Favorite::GetPredefinedOption(const std::u16string& displayName, std::string& option) {
  if (!dataMgr_ || displayName.empty()) return false;
  std::vector<std::string> options;
  if (dataMgr_->EnumOptions(kDefaultListFeature, options, 0) != S_OK) return false;
  for (const auto& candidate : options) {
    std::u16string display;
    // The first option with the name wins, which matches GetPredefinedNames listing equal display
    // names once.
    if (dataMgr_->GetOptionDisplayName(kDefaultListFeature, candidate, display) && display == displayName) {
      option = candidate;
      return true;
    }
  }
  return false;
}

bool CUICmd_Favorite::ReadPredefinedAttribute(const std::u16string& name, const std::string& keyword,
                                              std::u16string& value) {
  std::string option;
  std::vector<std::string> values;
  // The lookup fails without a data manager, so dataMgr_ is there for the second call. value
  // changes on success alone.
  if (!GetPredefinedOption(name, option) ||
      dataMgr_->GetOptionKeyword(kDefaultListFeature, option, keyword, values) != S_OK || values.empty())
    return false;
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(values.front(), wide)) return false;
  value = std::move(wide);
  return true;
}

bool CUICmd_Favorite::IsWritable(const std::u16string& name) {
  // Allows values to be written. Renaming, deleting and commenting ask IsPredefined instead, so
  // those stay closed for the "Previous" entry too.
  return Exists(name) && (!IsPredefined(name) || name == GetPreviousName());
}

// ---- comments

bool CUICmd_Favorite::HasComment(const std::u16string& name) {
  if (!Exists(name)) return false;
  std::u16string text;
  return CCurrentUserRegAccess(EntryPath(name)).QueryStringValue(kCommentValue, text);
}

// Lists the entries with a comment, in stored order. Entries made by CreateStore have just an
// order and so stay out.
void CUICmd_Favorite::GetUserEntries(std::vector<std::u16string>& names) {
  std::vector<std::u16string> all;
  EnumEntries(all);
  names.clear();
  for (auto& name : all) {
    std::u16string text;
    if (CCurrentUserRegAccess(EntryPath(name)).QueryStringValue(kCommentValue, text)) names.push_back(std::move(name));
  }
}

bool CUICmd_Favorite::GetComment(const std::u16string& name, std::u16string& text) {
  if (!Exists(name)) return false;
  // A predefined entry answers from the description, even if a comment is stored under its key.
  if (IsPredefined(name)) return ReadPredefinedAttribute(name, "*Comment:", text);
  return CCurrentUserRegAccess(EntryPath(name)).QueryStringValue(kCommentValue, text);
}

bool CUICmd_Favorite::SetComment(const std::u16string& name, const std::u16string& text) {
  if (!Exists(name) || IsPredefined(name)) return false;
  return CCurrentUserRegAccess(EntryPath(name)).SetUnterminatedStringValue(kCommentValue, text);
}

// ---- adding, removing, moving

bool CUICmd_Favorite::AddEntry(const std::u16string& name) {
  if (keyPath_.empty() || !IsStorableFavoriteName(name) || Exists(name)) return false;
  // Places count from 0, so the number of entries is the next free one: after 0, 1 and 2 the new
  // entry gets 3. The entry has no comment yet; until SetComment adds one, GetUserEntries leaves
  // it out and an upgrade would delete it.
  const int count = GetEntryCount();
  if (WriteOrder(name, static_cast<std::size_t>(count))) return true;
  // A key made before the value failed is no entry.
  CCurrentUserRegAccess(keyPath_).DeleteSubKey(EncodeHexW(name));
  return false;
}

bool CUICmd_Favorite::DeleteEntry(const std::u16string& name) {
  if (!Exists(name) || IsPredefined(name)) return false;
  std::vector<std::u16string> names;
  // The order is read before the deletion, because the places of the followers come from it.
  EnumEntries(names);
  auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return false;
  if (!CCurrentUserRegAccess(keyPath_).DeleteSubKey(EncodeHexW(name))) return false;
  // The followers move up one place each.
  bool written = true;
  const auto first = static_cast<std::size_t>(found - names.begin());
  // Deleting place 1 of four moves 2 to 1 and 3 to 2. If a write fails the rest is left; the
  // highest order is then out of range, so a later EnumEntries finds the gap and, outside the
  // PostScript core, writes the places anew.
  for (std::size_t position = first + 1; position < names.size(); ++position)
    written = written && WriteOrder(names[position], position - 1);
  return written;
}

bool CUICmd_Favorite::RenameEntry(const std::u16string& oldName, const std::u16string& newName) {
  // Renaming an entry to its own name is refused as well, since that name exists.
  if (!IsStorableFavoriteName(newName) || !Exists(oldName) || IsPredefined(oldName) || Exists(newName)) return false;
  // Under a predefined name the entry could never be changed, renamed back or deleted again, even while
  // that entry's own sub-key is missing.
  if (IsPredefined(newName)) return false;
  // A rename is a copy of all values to a new sub-key followed by deleting the old one. The order
  // is copied along, so the entry keeps its place.
  CCurrentUserRegAccess from(EntryPath(oldName));
  CCurrentUserRegAccess to(EntryPath(newName));
  CCurrentUserRegAccess store(keyPath_);
  std::vector<std::u16string> valueNames;
  bool copied = from.EnumValueNames(valueNames);
  for (const auto& valueName : valueNames) {
    std::u16string text;
    // A value that cannot be read as a string stops the move, as going on would lose it with the
    // old key.
    if (!copied || !from.QueryStringValue(valueName, text) || !to.SetUnterminatedStringValue(valueName, text)) {
      copied = false;
      break;
    }
  }
  // A sub-key without a single value has nothing that would make the new one.
  copied = copied && !valueNames.empty();
  // The old key is deleted last, so until the copy is complete there is a whole entry under the
  // old name.
  if (copied && store.DeleteSubKey(EncodeHexW(oldName))) return true;
  // Half a move is undone: the old entry stays whole, no new one is left.
  store.DeleteSubKey(EncodeHexW(newName));
  return false;
}

bool CUICmd_Favorite::Reorder(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> entries;
  // EnumEntries also returns false when it could not write repaired places, so a list that is not
  // empty is good enough here.
  if (!EnumEntries(entries) && entries.empty()) return false;
  if (names.size() != entries.size()) return false;
  // Each entry exactly once, or two would share a place and one would keep a stale one.
  std::set<std::u16string> given(names.begin(), names.end());
  if (given.size() != names.size()) return false;
  for (const auto& name : names)
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) return false;
  // Stops at the first failure. Places already written stay, and the next listing sorts out any
  // that collide.
  for (std::size_t position = 0; position < names.size(); ++position)
    if (!WriteOrder(names[position], position)) return false;
  return true;
}

// ---- values

bool CUICmd_Favorite::AcceptsValue(const std::u16string& name, const std::string& feature, std::u16string& valueName) {
  // Fills valueName for the caller on the way. A feature must be one the description lists, and
  // the registry is asked last, after the cheaper checks.
  if (feature.empty() || !dataMgr_ || !qv::TryUtf8ToUtf16(feature, valueName) || IsBookkeepingValue(valueName))
    return false;
  std::vector<std::string> features;
  if (dataMgr_->EnumFeatures(features) != S_OK || std::find(features.begin(), features.end(), feature) == features.end())
    return false;
  return IsWritable(name);
}

bool CUICmd_Favorite::SetEntryValue(const std::u16string& name, const std::string& feature,
                                    const std::u16string& value) {
  std::u16string valueName;
  if (!AcceptsValue(name, feature, valueName)) return false;
  CCurrentUserRegAccess entry(EntryPath(name));
  // A default is stored by removing the value, which keeps absence and default the same thing for
  // GetEntryValue. The result of the deletion does not matter, as there may have been no value.
  if (IsDefaultValue(feature, value)) {
    entry.DeleteValue(valueName);
    return true;
  }
  return entry.SetUnterminatedStringValue(valueName, value);
}

bool CUICmd_Favorite::SetPaperSizeValue(const std::u16string& name, const std::string& feature,
                                        const std::u16string& value) {
  std::u16string valueName;
  if (!AcceptsValue(name, feature, valueName)) return false;
  CCurrentUserRegAccess entry(EntryPath(name));
  // Unlike SetEntryValue, this writes the value even when it is the default, and puts the same
  // text down as the form name.
  if (!entry.SetUnterminatedStringValue(valueName, value) || !entry.SetUnterminatedStringValue(kFormNameValue, value))
    return false;
  std::string formType;
  // The type comes from the current settings, not from the caller; an unreadable one is stored as
  // empty text.
  if (dataMgr_->GetValue("SelectedFormType", formType) != S_OK) formType.clear();
  return entry.SetUnterminatedStringValue(kFormTypeValue, qv::Utf8ToUtf16(formType));
}

// Settles once where an entry's values come from, so that GetEntryValues does not repeat the
// lookups for each feature.
CUICmd_Favorite::EntryKind CUICmd_Favorite::KindOf(const std::u16string& name) {
  if (!Exists(name)) return EntryKind::kMissing;
  return IsWritable(name) ? EntryKind::kWritable : EntryKind::kPredefined;
}

bool CUICmd_Favorite::ReadOwnValue(EntryKind kind, const std::u16string& name, const std::string& feature,
                                   std::u16string& value) {
  std::u16string valueName;
  if (!qv::TryUtf8ToUtf16(feature, valueName) || valueName.empty()) return false;
  // The "Previous" entry is of this kind too, so its values come from the registry although its
  // name is predefined.
  if (kind == EntryKind::kWritable)
    return !IsBookkeepingValue(valueName) && CCurrentUserRegAccess(EntryPath(name)).QueryStringValue(valueName, value);
  return kind == EntryKind::kPredefined && ReadPredefinedAttribute(name, "*" + feature + ":", value);
}

bool CUICmd_Favorite::GetEntryValue(const std::u16string& name, const std::string& feature, std::u16string& value,
                                    bool& usedDefault) {
  const EntryKind kind = KindOf(name);
  if (kind == EntryKind::kMissing) return false;
  // False has two meanings here. For a missing entry neither value nor usedDefault is touched; for
  // an existing one usedDefault is true and value holds the default. A caller that needs to tell
  // them apart must preset usedDefault.
  usedDefault = !ReadOwnValue(kind, name, feature, value);
  if (usedDefault) value = GetDefaultValue(feature);
  return !usedDefault;
}

bool CUICmd_Favorite::GetEntryValues(const std::u16string& name, const std::vector<std::string>& features,
                                     std::vector<FavoriteValue>& values) {
  values.clear();
  const EntryKind kind = KindOf(name);
  if (kind == EntryKind::kMissing) return false;
  // Yields one record per feature in the given order, defaults included, so both lists can be
  // walked by the same index.
  for (const std::string& feature : features) {
    FavoriteValue entry;
    entry.usedDefault = !ReadOwnValue(kind, name, feature, entry.value);
    if (entry.usedDefault) entry.value = GetDefaultValue(feature);
    values.push_back(std::move(entry));
  }
  return true;
}

bool CUICmd_Favorite::GetStoredFeatures(const std::u16string& name, std::vector<std::string>& features) {
  // Returns before the list is cleared, so for a missing entry the caller keeps what was in it.
  if (!Exists(name)) return false;
  features.clear();
  const std::vector<std::string> saved = GetSavedFeatures();
  if (IsWritable(name)) {
    std::vector<std::u16string> valueNames;
    CCurrentUserRegAccess entry(EntryPath(name));
    entry.EnumValueNames(valueNames);
    // Restricting the names to the saved features also leaves out the order, the comment and
    // values unknown to this driver.
    for (const auto& valueName : valueNames) {
      std::u16string text;
      // A value of another type counts as absent.
      const std::string feature = WideToUtf8(valueName);
      if (std::find(saved.begin(), saved.end(), feature) != saved.end() && entry.QueryStringValue(valueName, text))
        features.push_back(feature);
    }
    return true;
  }
  // The description cannot be asked which values an option has, so each saved feature is tried as
  // a keyword.
  for (const auto& feature : saved) {
    std::u16string value;
    if (ReadPredefinedAttribute(name, "*" + feature + ":", value)) features.push_back(feature);
  }
  return true;
}

bool CUICmd_Favorite::ClearEntryValues(const std::u16string& name) {
  if (!IsWritable(name)) return false;
  std::vector<std::string> features;
  // The order and comment are not among these features, so the entry keeps its place and stays the
  // user's.
  GetStoredFeatures(name, features);
  CCurrentUserRegAccess entry(EntryPath(name));
  bool deleted = true;
  // The deletion stands first in the condition, so that it is tried for each feature even after
  // one has failed.
  for (const auto& feature : features) deleted = entry.DeleteValue(qv::Utf8ToUtf16(feature)) && deleted;
  return deleted;
}

std::u16string CUICmd_Favorite::GetDefaultValue(const std::string& feature) {
  if (!dataMgr_ || feature.empty()) return {};
  // Byte features are compared and stored as hex text, so their default is brought into the same
  // form.
  if (IsByteFeature(feature)) {
    DWORD type = 0;
    DWORD size = 0;
    BYTE* data = nullptr;
    if (dataMgr_->GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) == S_OK && data)
      return qv::Utf8ToUtf16(BytesToHexA(data, size));
    return {};
  }
  std::string value;
  std::u16string wide;
  if (!FirstKeyword(feature, "DefaultOption", value) || !qv::TryUtf8ToUtf16(value, wide)) return {};
  return wide;
}

bool CUICmd_Favorite::IsDefaultValue(const std::string& feature, const std::u16string& value) {
  // An exact comparison of texts: "01" is not the default "1". If a feature has no readable
  // default, an empty value counts as the default.
  return value == GetDefaultValue(feature);
}

// Tells whether the rules moved what the entry holds. With A4 stored and A3 as the solution, the
// record goes into changed. A solution for a value at its default does not, but it still sets
// adjusted if the feature is a user setting. The result says just that the comparison took place.
bool CUICmd_Favorite::CompareSolutions(const std::u16string& name, const CFinalSolutionsInfo& solutions,
                                       std::vector<CstSettingRecord>& changed, bool& adjusted) {
  changed.clear();
  adjusted = false;
  if (!Exists(name)) return false;
  for (const CstSettingRecord* solution : solutions.GetEntries()) {
    if (!solution) continue;
    std::u16string stored;
    bool usedDefault = true;
    // A value the entry leaves at its default was never the user's choice: the rules may move it.
    if (GetEntryValue(name, solution->feature, stored, usedDefault) && !usedDefault &&
        stored != qv::Utf8ToUtf16(solution->option))
      changed.push_back(*solution);
    if (IsUserSettingFeature(solution->feature)) adjusted = true;
  }
  if (!changed.empty()) adjusted = true;
  return true;
}

// ---- the saved-feature list

std::vector<std::string> CUICmd_Favorite::GetSavedFeatures() {
  std::lock_guard<std::mutex> guard(g_savedFeaturesLock);
  // Returns a copy made under the lock, so callers can walk it while another instance fills or
  // clears the list.
  return SavedFeatures();
}

// Runs under the list's lock, held by the constructor. The filters narrow one list in turn, and
// nothing is added if the features cannot be enumerated.
void CUICmd_Favorite::BuildSavedFeatures(std::vector<std::string>& features) {
  if (!dataMgr_) return;
  FeatureList list;
  if (dataMgr_->EnumFeatures(list) != S_OK) return;
  DropInvocationFeatures(list);
  KeepStoredFeatures(list);
  FilterByFeatureType(list);
  FilterExternal(list);
  KeepPersistentFeatures(list);
  // "WarningDisplaying" is added after the filters have run, so that they cannot drop it again.
  std::string pdl;
  if (dataMgr_->GetValue("PDLKind", pdl) == S_OK && pdl == "QNT" &&
      std::find(list.begin(), list.end(), "WarningDisplaying") == list.end())
    list.push_back("WarningDisplaying");
  list.remove("Sigmark");
  // Appends in enumeration order and skips what is already there, so the list stays free of
  // duplicates.
  for (const auto& feature : list)
    if (std::find(features.begin(), features.end(), feature) == features.end()) features.push_back(feature);
}

bool CUICmd_Favorite::FilterHeaderFooter(std::vector<std::string>& features) {
  FeatureList list(features.begin(), features.end());
  // The filter works on a FeatureList, hence the copy there and back.
  DropHeaderFooter(list);
  features.assign(list.begin(), list.end());
  return true;
}

std::u16string CUICmd_Favorite::CurrentValue(const std::string& feature) {
  std::u16string value;
  // Uses dataMgr_ unchecked; the caller gets this far only after ReadsTrue has found one.
  if (dataMgr_->GetCurrentOptionW(feature, value) != S_OK) value.clear();
  return value;
}

void CUICmd_Favorite::CollectHeaderFooterChanges(IFavoriteInterfaceForCstMsg* source, CFinalSolutionsInfo* solutions,
                                                 std::vector<std::string>& features, bool& changed) {
  // Just the flag is reset here. The features found are appended, so the caller decides whether to
  // start with an empty list.
  changed = false;
  if (!source || !ReadsTrue(dataMgr_, "IsEnableChangeHF")) return;
  // Records the value that is to stand against the saved one. A caller without solutions still
  // gets the features and the flag.
  auto keep = [&](const std::string& feature, const std::u16string& value) {
    if (solutions) solutions->SetSolution(feature, WideToUtf8(value));
  };
  for (const auto& pair : kHeaderFooterPairs) {
    std::u16string toPrint;
    // If the saved setting says nothing about the item itself, its position is not looked at
    // either.
    if (!source->GetValue(pair.toPrint, toPrint)) continue;
    std::u16string position;
    const bool hasPosition = source->GetValue(pair.position, position);
    // When the item itself differs, its position is recorded as empty and not compared, and it is
    // listed just if the saved setting has one.
    if (toPrint != CurrentValue(pair.toPrint)) {
      changed = true;
      keep(pair.position, u"");
      features.push_back(pair.toPrint);
      if (hasPosition) features.push_back(pair.position);
      continue;
    }
    const std::u16string current = CurrentValue(pair.position);
    // A position missing from the saved setting stands for the default, so the current one is
    // compared with that instead.
    if (hasPosition ? position != current : current != GetDefaultValue(pair.position)) {
      changed = true;
      keep(pair.position, current);
      features.push_back(pair.toPrint);
      features.push_back(pair.position);
    }
  }
  for (const char* font : kHeaderFooterFonts) {
    std::u16string value;
    if (!source->GetValue(font, value)) continue;
    std::u16string current = CurrentValue(font);
    // An empty font name stands for the default font, so a saved setting that spells out that name
    // is not taken for a change.
    if (current.empty() && std::string_view(font) == "HFFont") {
      if (!dataMgr_->GetResourceString(kDefaultHeaderFooterFontId, current)) current.clear();
    }
    if (value != current) {
      changed = true;
      // Keeps the current setting as it is, not the name filled in above, so an empty font stays
      // empty.
      keep(font, CurrentValue(font));
      features.push_back(font);
    }
  }
}

// ---- creation and upgrade

bool CUICmd_Favorite::CreateStore(const std::u16string& keyPath) {
  if (keyPath.empty()) return false;
  CCurrentUserRegAccess store(keyPath);
  // An existing store is left alone, so creating cannot overwrite the user's entries.
  if (store.KeyExists()) return false;
  if (!store.SetUnterminatedStringValue(kVersionValue, kFavoriteStoreVersion)) return false;
  std::vector<std::u16string> predefined;
  GetPredefinedNames(predefined);
  // Predefined entries get an order and nothing else: their values come from the description, and
  // the missing comment tells them from the user's.
  for (std::size_t i = 0; i < predefined.size(); ++i) {
    CCurrentUserRegAccess entry(keyPath + u"\\" + EncodeHexW(predefined[i]));
    if (!entry.SetUnterminatedStringValue(kOrderValue, OrderText(i))) return false;
  }
  return true;
}

bool CUICmd_Favorite::UpgradeStore(const std::u16string& keyPath) {
  CCurrentUserRegAccess store(keyPath);
  if (keyPath.empty() || !store.KeyExists()) return false;
  std::u16string version;
  // A store of the current version is done, which keeps the deletions below from running each time
  // a command is constructed.
  if (store.QueryStringValue(kVersionValue, version) && version == kFavoriteStoreVersion) return true;
  // The entries are read through this store's own key.
  if (keyPath != keyPath_) return false;
  std::vector<std::u16string> entries;
  std::vector<std::u16string> predefined;
  EnumEntries(entries);
  GetPredefinedNames(predefined);
  std::vector<std::u16string> kept;
  // Entries that are neither predefined nor commented are deleted. With P predefined, U commented
  // and X neither, X goes; if Q is predefined but not stored, the result is P, U, Q with the
  // places 0, 1, 2.
  for (const auto& name : entries) {
    // A user entry is known by its "Comment"; one of another type is still the user's.
    std::vector<std::u16string> valueNames;
    // The value names are listed rather than the comment read, because reading it as a string
    // would fail for another type and the entry would be lost.
    CCurrentUserRegAccess(EntryPath(name)).EnumValueNames(valueNames);
    const bool isPredefined = std::find(predefined.begin(), predefined.end(), name) != predefined.end();
    if (isPredefined || std::find(valueNames.begin(), valueNames.end(), kCommentValue) != valueNames.end()) {
      kept.push_back(name);
    } else if (!store.DeleteSubKey(EncodeHexW(name))) {
      return false;
    }
  }
  // WriteOrder below makes the sub-keys for those added here.
  for (const auto& name : predefined)
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
  for (std::size_t position = 0; position < kept.size(); ++position)
    if (!WriteOrder(kept[position], position)) return false;
  // The version is written last, so an upgrade that stopped halfway is run again next time.
  return store.SetUnterminatedStringValue(kVersionValue, kFavoriteStoreVersion);
}

// ---- the value source of a loaded saved setting

bool CFavoriteFromReg::GetValue(const std::string& feature, std::u16string& value) {
  // A command is made for each call, and constructing it may create or upgrade the store before
  // the value is read.
  CUICmd_Favorite store(dataMgr_);
  bool usedDefault = false;
  // True stands for a value of the entry's own. A default is reported as missing and cleared,
  // which is how CollectHeaderFooterChanges tells a saved value from an absent one.
  if (store.GetEntryValue(name_, feature, value, usedDefault)) return true;
  value.clear();
  return false;
}

void CFavoriteFromReg::RemoveValue(const std::string& feature) {
  std::u16string valueName;
  // The order and the comment are kept from removal, as without them the entry would lose its
  // place or no longer count as the user's.
  if (!qv::TryUtf8ToUtf16(feature, valueName) || valueName.empty() || valueName == kOrderValue || valueName == kCommentValue || !IsStorableFavoriteName(name_))
    return;
  CUICmd_Favorite store(dataMgr_);
  const std::u16string keyPath = store.GetStoreKeyPath(dataMgr_ ? dataMgr_->GetPrinterHandle() : nullptr);
  if (keyPath.empty()) return;
  // The entry's key is addressed directly, without asking whether the entry exists or is writable.
  // Afterwards GetValue reports the feature as missing.
  CCurrentUserRegAccess(keyPath + u"\\" + EncodeHexW(name_)).DeleteValue(valueName);
}

}  // namespace Qvpf
