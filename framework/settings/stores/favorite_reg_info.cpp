#include "framework/settings/stores/favorite_reg_info.h"

#include "framework/description/support/text_format.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/registry/registry.h"

using Qvpf::DecodeHexW;
using Qvpf::EncodeHexW;
using Qvpf::GetPerUserPrinterKeyPath;

namespace {

constexpr DWORD kNameLength = 255;

std::u16string GetFavoriteKeyPath(HANDLE printer) {
  std::u16string printerKey;
  if (!GetPerUserPrinterKeyPath(printer, printerKey)) return {};
  return printerKey + u"\\Favorite";
}

}  // namespace

CFavoriteRegInfo::CFavoriteRegInfo(HANDLE printer) : keyPath_(GetFavoriteKeyPath(printer)) { EnumFavorites(); }

void CFavoriteRegInfo::EnumFavorites() {
  names_.clear();
  if (keyPath_.empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameLength + 1] = {};
    DWORD length = kNameLength + 1;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names_.push_back(DecodeHexW(std::u16string_view(name, std::min<DWORD>(length, kNameLength))));
  }
  RegCloseKey(key);
}

std::u16string CFavoriteRegInfo::GetName(size_t index) const {
  return index < names_.size() ? names_[index] : std::u16string();
}

bool CFavoriteRegInfo::FindName(const std::u16string& name, size_t& index) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      index = i;
      return true;
    }
  }
  return false;
}

size_t CFavoriteRegInfo::GetCount() const { return names_.size(); }

bool CFavoriteRegInfo::Delete(const std::u16string& name) {
  if (keyPath_.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  RegDeleteKeyW(key, EncodeHexW(name).c_str());
  RegCloseKey(key);
  EnumFavorites();
  return true;
}
