#include "ui/core/ctrlbase/favorite_ui_info.h"

#include <string>
#include <vector>

#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// A length keyword as a decimal number; 0 when missing or not a plain number.
unsigned LengthKeyword(IDataMgr_UI* dataMgr, const char* keyword) {
  std::vector<std::string> values;
  if (!dataMgr || FAILED(dataMgr->GetFeatureKeyword("SettingName", keyword, values)) || values.empty()) return 0;
  unsigned long value = 0;
  for (char c : values.front()) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 0xFFFF) return 0;
  }
  return static_cast<unsigned>(value);
}

// The longest name a saved setting's key can hold: a key name has at most 255 characters, and each
// character of the name is written as four hexadecimal digits.
constexpr unsigned kLongestStoredName = 255 / 4;

// A description without a maximum (or with 0) would refuse every name: the store's own limit holds.
unsigned MaxNameLength(IDataMgr_UI* dataMgr) {
  const unsigned given = LengthKeyword(dataMgr, "*MaxLength:");
  return given == 0 || given > kLongestStoredName ? kLongestStoredName : given;
}

}  // namespace

CFavoriteUIInfo::CFavoriteUIInfo(IDataMgr_UI* dataMgr, UINT controlId)
    : controlId_(controlId),
      maxLength_(MaxNameLength(dataMgr)),
      minLength_(LengthKeyword(dataMgr, "*MinLength:")) {
  std::vector<std::string> options;
  if (dataMgr && SUCCEEDED(dataMgr->EnumOptions("SettingNameSelect", options, 0)) && !options.empty())
    capacity_ = static_cast<unsigned>(options.size() - 1);
}

CDspFavoriteInfo::CDspFavoriteInfo(IDataMgr_UI* dataMgr, UINT controlId, HANDLE printer)
    : names_(std::make_unique<CFavoriteRegInfo>(printer)),
      limits_(std::make_unique<CFavoriteUIInfo>(dataMgr, controlId)) {
  firstObject = names_.get();
  secondObject = limits_.get();
}

std::u16string ExtraEntryText(const CDspInfo* info) {
  return info && info->GetCount() > 0 ? info->GetOptionDisplayName(0) : std::u16string{};
}

}  // namespace Qvpf
