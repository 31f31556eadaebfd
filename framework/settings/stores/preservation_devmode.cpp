#include "framework/settings/stores/preservation_devmode.h"

#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/per_user_printer_keys.h"

namespace Qvpf {

bool FavoriteSectionOf(const CPreservation& store, std::u16string& section) {
  std::u16string name;
  // An empty name names no entry: its values would land in the "Favorite" key itself.
  if (!store.GetContextValue(u"SettingName", name) || name.empty()) return false;
  section = MakeFavoriteSubKey(name);
  return true;
}

namespace {

bool NeverInSavedSettings(const std::string& feature) {
  return feature == "DocPropFileName" || feature == "PrinterPreference";
}

}  // namespace

bool CPreservation_Devmode::StoreValue(int medium, const std::string& feature, const std::string& text) {
  std::u16string section;
  if (medium != kMediumFavorite || NeverInSavedSettings(feature)) return false;
  if (!FavoriteSectionOf(*this, section)) {
    NoteProblem(kNoSettingName);
    return false;
  }
  return NoteWrite(WriteUserValue(section, qv::Utf8ToUtf16(feature), qv::Utf8ToUtf16(text)), "saved setting " + feature);
}

bool CPreservation_Devmode::FetchValue(int medium, const std::string& feature, std::string& text) {
  std::u16string section;
  if (medium != kMediumFavorite || NeverInSavedSettings(feature) || !FavoriteSectionOf(*this, section)) return false;
  std::u16string value;
  if (!ReadFavoriteValue(section, qv::Utf8ToUtf16(feature), value)) return false;
  text = WideToUtf8(value);
  return true;
}

void CPreservation_Devmode::SortEntries(std::vector<FeatureStoreEntry>& entries) { SortEntriesByDmOrder(entries); }

}  // namespace Qvpf
