// The saved-settings entries ("favourites") of one printer for the current user: the sub-keys of
// the printer key's "Favorite" key, each named by the entry's name hex-encoded.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

class CFavoriteRegInfo {
 public:
  // Reads the printer's entry names, in the order the registry enumerates them.
  explicit CFavoriteRegInfo(HANDLE printer);
  virtual ~CFavoriteRegInfo() = default;

  // The name at `index`, or an empty text outside the list.
  virtual std::u16string GetName(size_t index) const;
  // The first index whose name equals `name` exactly.
  virtual bool FindName(const std::u16string& name, size_t& index) const;
  virtual size_t GetCount() const;
  // Deletes the entry's key (an entry with sub-keys of its own stays) and reads the list again;
  // false when the "Favorite" key cannot be opened.
  virtual bool Delete(const std::u16string& name);

  // The printer's "Favorite" key path; empty when the printer has no identity.
  const std::u16string& KeyPath() const { return keyPath_; }
  // Reads the entry names again, as another program of the user's may have changed them.
  void EnumFavorites();

 private:
  std::u16string keyPath_;
  std::vector<std::u16string> names_;
};
