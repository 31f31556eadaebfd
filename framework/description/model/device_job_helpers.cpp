#include "framework/description/model/device_job_helpers.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/dxd/dxd_access.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/number_parse.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/process_info.h"

namespace Qvpf {
namespace {

// The current option, or the empty text when it cannot be read.
std::string Value(CDeviceModelMgr* manager, const char* feature) {
  std::string option;
  if (!manager || manager->GetCurrentOption(feature, option) != S_OK) return {};
  return option;
}

bool TryValue(CDeviceModelMgr* manager, const char* feature, std::string& option) {
  option.clear();
  if (!manager) return false;
  if (manager->GetCurrentOption(feature, option) == S_OK) return true;
  option.clear();
  return false;
}

// The current option through the data manager; false and empty when it cannot be read.
bool TryValue(IDataMgr* dataMgr, const char* feature, std::string& option) {
  option.clear();
  if (!dataMgr) return false;
  if (dataMgr->GetValue(feature, option) == S_OK) return true;
  option.clear();
  return false;
}

// The device attribute as text.
bool ReadDeviceAttributeText(CDeviceModelMgr* manager, const char* keyword, std::string& text) {
  return manager && manager->GetDeviceAttributeText(keyword, text) == S_OK;
}

// The first value of an option attribute.
bool ReadFirstOptionValue(CDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                          const char* keyword, std::string& text) {
  std::vector<std::string> values;
  if (!manager || manager->GetOptionAttributeValues(feature, option, keyword, values) != S_OK || values.empty()) {
    return false;
  }
  text = values.front();
  return true;
}

using SizePair = std::pair<const char*, const char*>;
constexpr SizePair kA3Pairs[] = {
    {"A3", "A3"},
    {"A3", "A4"},
    {"A4", "A3"},
    {"A4", "A4"},
    {"A5", "A4"},
    {"A5", "A3"},
    {"B4", "B4"},
    {"B5", "B4"},
    {"Tabloid", "Tabloid"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
    {"Statement", "Tabloid"},
};
constexpr SizePair kOtherPairs[] = {{"A4", "A4"}, {"A5", "A4"}, {"Letter", "Letter"}, {"Statement", "Letter"}};

template <typename F>
bool AnyPair(CDeviceModelMgr* manager, F&& test) {
  if (IsA3Device(manager)) return std::any_of(std::begin(kA3Pairs), std::end(kA3Pairs), test);
  return std::any_of(std::begin(kOtherPairs), std::end(kOtherPairs), test);
}

// Whether `names` lists `option`, and where.
bool Position(const std::vector<std::string>& names, const std::string& option, std::size_t* at) {
  auto it = std::find(names.begin(), names.end(), option);
  if (it == names.end()) return false;
  *at = static_cast<std::size_t>(it - names.begin());
  return true;
}

bool ReadPaperList(CDeviceModelMgr* manager, int flags, std::vector<std::string>& names) {
  names.clear();
  return manager && manager->GetOptionNames("PaperSize", names, flags) == S_OK;
}

// The first "*DdmMap:" value of a "PaperSize" option as a number.
bool ReadDdmMap(CDeviceModelMgr* manager, const std::string& option, unsigned* number) {
  std::string text;
  return ReadFirstOptionValue(manager, "PaperSize", option, "*DdmMap:", text) &&
         TryParseUnsignedNumberA(text.c_str(), number);
}
}  // namespace

int MapTrayNumberForComposition(IDataMgr* dataMgr, int tray) {
  std::string composition;
  if (!TryValue(dataMgr, "TrayComposition", composition)) return tray;
  return MapTrayNumber(composition == "4TrayHC", tray);
}

bool IsA3Device(CDeviceModelMgr* manager) { return Value(manager, "pfsst_A3Device") != "False"; }

bool IsCurrentOptionEqual(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  std::string current;
  return TryValue(dataMgr, feature.c_str(), current) && current == option;
}

bool IsDeviceAttributeTrue(CDeviceModelMgr* manager, const std::string& keyword) {
  std::string text;
  return ReadDeviceAttributeText(manager, keyword.c_str(), text) && text == "True";
}

bool IsWarningDisplayingShow(CDeviceModelMgr* manager) { return Value(manager, "WarningDisplaying") == "Show"; }

bool HasWatermarkName(CDeviceModelMgr* manager) {
  std::u16string name;
  return manager && manager->GetCurrentOptionW("wmName", name) == S_OK && !name.empty();
}

bool IsHeaderFooterOn(CDeviceModelMgr* manager) {
  for (const char* feature : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                              "HFDateToPrint", "HFTimeToPrint"}) {
    if (Value(manager, feature) == "On") return true;
  }
  return false;
}

HRESULT GetDeviceQueryFeatureName(IDataMgr* dataMgr, std::string& name) {
  std::string set;
  TryValue(dataMgr, "pfsst_FeatureSet", set);
  if (set == "QV" || set == "IBG") {
    name = "GetTrayInfomation";
    return S_OK;
  }
  if (set == "MN") {
    name = "BiDirectionalCommunication";
    return S_OK;
  }
  return E_FAIL;
}

UINT GetDeviceCodePage(CDeviceModelMgr* manager) {
  std::string set, text;
  unsigned codePage = 0;
  if (TryValue(manager, "pfsst_FeatureSet", set) &&
      ReadFirstOptionValue(manager, "pfsst_FeatureSet", set, "*CodePage:", text) &&
      ParseUnsignedDecimalA(text.c_str(), &codePage) && !text.empty()) {
    return codePage;
  }
  return GetACP();
}

void GetNupOrientationName(CDeviceModelMgr* manager, std::string& name) {
  const std::string orientation = Value(manager, "Orientation");
  const std::string nup = Value(manager, "MultipleUp");
  const bool keeps = nup == "None" || nup == "4Up" || nup == "9Up" || nup == "16Up";
  const bool portrait = orientation == "Portrait";
  name = (keeps == portrait) ? "Portrait" : "Landscape";
}

int GetStaplePositionCode(CDeviceModelMgr* manager) {
  std::string mixed, staple;
  const bool mixedRead = TryValue(manager, "EnableMixSizePrint", mixed);
  if (!TryValue(manager, "StapleInMenu", staple)) return 0;
  const std::string folding = Value(manager, "FoldingType");
  const std::string one = Value(manager, "1Staple");
  const std::string two = Value(manager, "2Staple");
  std::string orientation;
  GetNupOrientationName(manager, orientation);
  const bool portrait = orientation == "Portrait";
  auto pick = [portrait](int p, int l) { return portrait ? p : l; };

  if (folding == "BiFoldAndStapleMultiple") return 11;
  if (!mixedRead || mixed != "False") {
    if (staple == "Off") return 0;
    return staple == "Staple1" ? 9 : 10;
  }
  if (staple == "Off") return 0;
  if (staple == "Staple1") {
    if (one == "P_TL_L_TL") return pick(2, 2);
    if (one == "P_TL_L_TR") return pick(2, 4);
    if (one == "P_BL_L_TL") return pick(8, 2);
    if (one == "P_TR_L_BR") return pick(4, 6);
    return pick(6, 8);
  }
  if (staple == "Staple2") {
    if (two == "P_L_L_T") return pick(1, 3);
    if (two == "P_T_L_R") return pick(3, 5);
    if (two == "P_B_L_L") return pick(7, 1);
    return pick(5, 7);
  }
  if (two == "P_L_L_T") return pick(12, 13);
  if (two == "P_T_L_R") return pick(13, 14);
  if (two == "P_B_L_L") return pick(15, 12);
  return pick(14, 15);
}

int GetPunchPositionCode(CDeviceModelMgr* manager) {
  const std::string mixed = Value(manager, "EnableMixSizePrint");
  std::string holes;
  if (!TryValue(manager, "PunchHoleInMenu", holes)) return 0;
  if (mixed == "True" && holes != "None") return 5;
  if (holes == "None") return 0;
  const std::string two = Value(manager, "2Staple");
  std::string orientation;
  GetNupOrientationName(manager, orientation);
  const bool portrait = orientation == "Portrait";
  if (two == "P_L_L_T") return portrait ? 1 : 2;
  if (two == "P_T_L_R") return portrait ? 2 : 3;
  if (two == "P_B_L_L") return portrait ? 4 : 1;
  return portrait ? 3 : 4;
}

int GetFoldingPositionCode(CDeviceModelMgr* manager) {
  const std::string folding = Value(manager, "FoldingType");
  int code = 0;
  if (folding == "BiFoldSingleInside" || folding == "BiFoldSingleOutside") {
    code = 4;
  } else if (folding == "BiFoldMutiple" || folding == "BiFoldAndStapleMultiple") {
    code = 5;
  } else if (folding == "CTriFoldSingleInside" || folding == "CTriFoldSingleOutside") {
    code = 3;
  } else if (folding == "ZTriFoldSingleInside" || folding == "ZTriFoldSingleOutside") {
    code = 2;
  }
  if (Value(manager, "ZFoldHalfSheet") == "On") code = Value(manager, "EnableMixSizePrint") == "True" ? 6 : 1;
  return code;
}

void ApplyFeatureOptionBlock(CDeviceModelMgr* manager, DWORD blockSize, const BYTE* block) {
  if (!manager || !block) return;
  const char* text = reinterpret_cast<const char*>(block);
  // The text at `at` when its terminator lies inside the block.
  auto textAt = [&](std::size_t at, std::string& out) {
    if (at >= blockSize) return false;
    const void* end = std::memchr(text + at, 0, blockSize - at);
    if (!end) return false;
    out.assign(text + at, static_cast<const char*>(end) - (text + at));
    return true;
  };
  std::size_t at = 0;
  std::string name, value;
  while (textAt(at, name) && !name.empty()) {
    at += name.size() + 1;
    if (!textAt(at, value)) return;
    at += value.size() + 1;
    manager->SetCurrentOption(name, value);
  }
}

bool ApplySystemMailboxBin(CDeviceModelMgr* manager, const std::string& option) {
  std::string specify;
  if (!TryValue(manager, "SpecifyMailboxBin", specify) || specify != "System") return false;
  const std::string method = Value(manager, "OutputMethod");
  const std::string bin = Value(manager, "OutputBin");
  const bool mailbox = option.find("MailBin") != std::string::npos;
  const bool fromMailbox = method.find("MailBin") != std::string::npos || bin == "TopTray" || bin == "CenterTray";
  if (option == method || !mailbox || !fromMailbox) return false;
  if (manager->SetCurrentOption("OutputMethod", option) != S_OK) return false;
  std::string binOption = option;
  binOption[3] = 'n';
  return manager->SetCurrentOption("OutputBin", binOption) == S_OK;
}

bool IsBookletSourceSize(CDeviceModelMgr* manager, const std::string& paperSize) {
  return AnyPair(manager, [&](const SizePair& pair) { return paperSize == pair.first; });
}

bool IsBookletSizePair(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& sheetSize) {
  return AnyPair(manager, [&](const SizePair& pair) { return paperSize == pair.first && sheetSize == pair.second; });
}

bool ChooseBookletSheetSize(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& requested,
                            std::string& result) {
  if (Value(manager, "BookletFitToNewPage") != "Off" && LacksPaperFromTray(requested)) {
    result = IsBookletSizePair(manager, paperSize, requested) ? paperSize : requested;
  } else if (IsBookletSourceSize(manager, paperSize)) {
    result = paperSize;
  } else if (IsLetterPaperCountry()) {
    result = IsA3Device(manager) ? "Tabloid" : "Letter";
  } else {
    result = IsA3Device(manager) ? "A3" : "A4";
  }
  return true;
}

bool GetSignatureSizeSupport(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& requested,
                             std::string& result) {
  const bool chosen = ChooseBookletSheetSize(manager, paperSize, requested, result);
  std::string text;
  if ((result == "Tabloid" || result == "Letter") &&
      ReadDeviceAttributeText(manager, "*CapSupport_PSSignatureSizeTabloid:", text) && text == "False") {
    result = "A4";
  }
  if (result == "Statement" && ReadDeviceAttributeText(manager, "*CapSupport_PSSignatureSizeLetter:", text) &&
      text == "False") {
    result = "A4";
  }
  return chosen;
}

void GetDmPaperSizeForOption(std::string& number, CDeviceModelMgr* manager, const std::string& option) {
  if (option == "NotDefined") {
    number = "0";
    return;
  }
  std::vector<std::string> names;
  std::size_t at = 0;
  unsigned mapped = 0;
  if (!ReadPaperList(manager, 0x01, names)) {
    number = "0";
    return;
  }
  if (Position(names, option, &at) && ReadDdmMap(manager, option, &mapped)) {
    number = std::to_string(mapped);
    return;
  }
  for (const auto& [flags, base] : {std::pair{0x14, 20000u}, std::pair{0x08, 10000u}}) {
    if (!ReadPaperList(manager, flags, names)) {
      number = "0";
      return;
    }
    if (Position(names, option, &at)) {
      number = std::to_string(base + at);
      return;
    }
  }
  number = ReadDdmMap(manager, option, &mapped) ? std::to_string(mapped) : "256";
}

void GetPaperSizeOptionForDmCode(std::string& option, CDeviceModelMgr* manager, const std::string& number) {
  option = "NotDefined";
  unsigned n = 0;
  if (number.empty() || !ParseUnsignedDecimalA(number.c_str(), &n) || n == 0) return;
  std::vector<std::string> names;
  if (n >= 10000) {
    const int flags = n >= 20000 ? 0x14 : 0x08;
    const unsigned position = n - (n >= 20000 ? 20000 : 10000);
    if (!ReadPaperList(manager, flags, names)) return;
    if (position < names.size()) {
      option = names[position];
      return;
    }
  }
  if (!ReadPaperList(manager, 0x01, names)) return;
  for (const std::string& name : names) {
    unsigned mapped = 0;
    if (ReadDdmMap(manager, name, &mapped) && mapped == n) {
      option = name;
      return;
    }
  }
}

bool IsOptionAllowedByCustomization(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  if (!dataMgr) return true;
  CDeviceModelMgr* manager = dataMgr->GetModelMgr();
  if (!CDriverCustomizeInfo(manager, dataMgr->GetPrinterHandle()).IsCustomized()) return true;
  std::string current;
  if (TryValue(dataMgr, feature.c_str(), current) && current == option) return true;

  CCustomizeInfo customize(manager);
  if (customize.IsNotChangeFeature(feature) && !customize.IsFixedToOption(feature, option)) return false;
  // Refused because of a setting the customisation fixes: the user cannot undo that setting.
  CWhyCstInfo why;
  if (SUCCEEDED(dataMgr->WhyConstrained(feature, option, why))) {
    const int level = why.GetLevel();
    const auto& reasons = why.GetReasons();
    if ((level == 5 || level == 8 || level == 9) &&
        std::any_of(reasons.begin(), reasons.end(), [&customize](const CstSettingRecord* reason) {
          return reason && customize.IsFixedToOption(reason->feature, reason->option);
        })) {
      return false;
    }
  }
  // Choosing it would move a locked setting away from the option it is fixed to. The lock check
  // marks that with its warning even where it offers another option in place of this one.
  CFinalSolutionsInfo solutions;
  dataMgr->ResolveAndCheckLocks(feature, option, solutions);
  if (solutions.GetWarning()) return false;
  const auto& entries = solutions.GetEntries();
  return std::none_of(entries.begin(), entries.end(), [&customize](const CstSettingRecord* entry) {
    return entry && customize.IsNotChangeFeature(entry->feature) &&
           !customize.IsFixedToOption(entry->feature, entry->option);
  });
}

}  // namespace Qvpf
