// CPreservation_Devmode: the store of the "OEMDM_MUST" features, whose values are the feature bytes
// of the private DEVMODE part it is attached to. It has no medium of its own except a saved-settings
// entry ("Favorite\<name, hex-encoded>" per user, named by the context value "SettingName"); it lays
// out its features by their "*DMOrder:" texts, as the light accessor expects.
#pragma once

#include <string>
#include <vector>

#include "framework/settings/stores/preservation.h"

namespace Qvpf {

class CPreservation_Devmode : public CPreservation {
 public:
  // Medium 2 only: the saved-settings entry; "DocPropFileName" and "PrinterPreference" never go
  // there from this store.
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
  void SortEntries(std::vector<FeatureStoreEntry>& entries) override;
  // The private part's bytes are the values, read or not.
  bool BlockHoldsValues() const override { return true; }
};

// The section of the saved-settings entry named by the store's context value "SettingName"; false
// when the store has none or an empty one.
bool FavoriteSectionOf(const CPreservation& store, std::u16string& section);
// What a store notes when it saves to the saved-settings entry without a "SettingName".
inline constexpr char kNoSettingName[] = "no \"SettingName\" names the saved setting; nothing was saved to it";

}  // namespace Qvpf
