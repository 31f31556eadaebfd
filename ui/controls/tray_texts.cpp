#include "ui/controls/tray_texts.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_helper.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kSizePrefix[] = "*Size:";
constexpr UINT kLongEdgeFirstText = 35089;
constexpr UINT kShortEdgeFirstText = 35090;

bool ReadSide(const std::string& digits, int& value) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(digits);
  return true;
}

bool ReadValue(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

bool OptionName(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option, std::u16string& text) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetOptionDisplayName(feature, option, name) || name.empty() || name == u"unknown")
    return false;
  text = std::move(name);
  return true;
}

}  // namespace

bool GetPaperBaseName(IDataMgr_UI* dataMgr, const std::string& option, std::u16string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (!dataMgr || dataMgr->GetOptionAttribute("PaperSize", option.c_str(), "DisplayNameBase", &type, &data, &size) != S_OK ||
      !data || type != kADT_UNICODE)
    return false;
  std::u16string name(size / 2, u'\0');
  if (!name.empty()) std::memcpy(name.data(), data, name.size() * 2);
  name = name.substr(0, name.find(u'\0'));
  if (name.empty() || name == u"unknown") return false;
  text = std::move(name);
  return true;
}

bool ParseCustomSize(const std::string& value, int& width, int& length) {
  if (value.rfind(kSizePrefix, 0) != 0) return false;
  const std::size_t colon = value.find(':');
  const std::size_t comma = value.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  return ReadSide(value.substr(colon + 1, comma - colon - 1), width) && ReadSide(value.substr(comma + 1), length);
}

std::u16string StripBracketedPart(IDataMgr_UI* dataMgr, const std::u16string& text, UINT stringId) {
  std::u16string marks;
  if (!dataMgr || !dataMgr->GetResourceString(stringId, marks) || marks.size() < 2) return text;
  const std::size_t open = text.find(marks[0]);
  const std::size_t close = text.find(marks[1]);
  if (open == std::u16string::npos || close == std::u16string::npos || open > close) return text;
  std::u16string before = text.substr(0, open);
  if (!before.empty() && before.back() == u' ') before.pop_back();
  return before + text.substr(close + 1);
}

bool GetCustomSizeText(IDataMgr_UI* dataMgr, long width, long length, std::u16string& text) {
  std::vector<std::string> unit;
  if (!dataMgr || dataMgr->GetFeatureKeyword("Units", "DefaultOption", unit) != S_OK || unit.empty()) return false;
  text = FormatCustomSize(unit.front() == "Inches", width, length);
  return true;
}

std::u16string FormatCustomSize(bool inches, long width, long length) {
  char buffer[64];
  if (inches)
    std::snprintf(buffer, sizeof(buffer), "%ld.%ldx%ld.%ld\"", width / 25400, width * 10 / 254 % 1000 / 100,
                  length / 25400, length * 10 / 254 % 1000 / 100);
  else
    std::snprintf(buffer, sizeof(buffer), "%ldx%ldmm", width / 1000, length / 1000);
  return qv::Utf8ToUtf16(buffer);
}

bool GetPaperSizeText(IDataMgr_UI* dataMgr, const std::string& sizeFeature, std::u16string& text, bool fromBaseName) {
  std::string value;
  if (!ReadValue(dataMgr, sizeFeature, value) || value.empty()) return false;
  if (value.rfind(kSizePrefix, 0) == 0) {
    int width = 0, length = 0;
    return ParseCustomSize(value, width, length) && GetCustomSizeText(dataMgr, width, length, text);
  }
  std::u16string name;
  if (!(fromBaseName ? GetPaperBaseName(dataMgr, value, name) : OptionName(dataMgr, "PaperSize", value, name)))
    return false;
  text = StripBracketedPart(dataMgr, name, kSizeBracketsText);
  return true;
}

bool GetTrayPaperColorText(IDataMgr_UI* dataMgr, const std::string& colourFeature, std::u16string& text) {
  std::string value;
  if (!ReadValue(dataMgr, colourFeature, value) || value.empty()) return false;
  if (value.rfind("Custom", 0) == 0 && GetCustomOptionName(dataMgr, value, text)) return true;
  return OptionName(dataMgr, "PaperColor", value, text);
}

bool GetTrayPaperTypeText(IDataMgr_UI* dataMgr, const std::string& typeFeature, std::u16string& text) {
  std::string value;
  if (!ReadValue(dataMgr, typeFeature, value) || value.empty()) return false;
  if (value.rfind("Custom", 0) == 0 && GetCustomOptionName(dataMgr, value, text)) return true;
  std::u16string name;
  if (!OptionName(dataMgr, "PaperType", value, name)) return false;
  name = StripBracketedPart(dataMgr, name, kTypeBracketsText);
  AppendTabStockNumber(dataMgr, value, name);
  text = std::move(name);
  return true;
}

bool GetTrayPaperDirectionText(IDataMgr_UI* dataMgr, const std::string& directionFeature, std::u16string& text) {
  std::string value, feed;
  if (!ReadValue(dataMgr, directionFeature, value) || value.empty()) return false;
  const bool feedFB = ReadValue(dataMgr, "pfsst_FeedDirection", feed) && feed == "FB";
  UINT id = 0;
  if (value == "LEF") id = feedFB ? kShortEdgeFirstText : kLongEdgeFirstText;
  else if (value == "SEF") id = feedFB ? kLongEdgeFirstText : kShortEdgeFirstText;
  std::u16string found;
  if (id == 0 || !dataMgr->GetResourceString(id, found)) return false;
  text = std::move(found);
  return true;
}

bool AppendTabStockNumber(IDataMgr_UI* dataMgr, const std::string& paperType, std::u16string& text) {
  if (paperType != "Tab1" && paperType != "Tab2" && paperType != "Tab3" && paperType != "Tab4") return false;
  std::string number;
  int value = 0;
  if (!ReadValue(dataMgr, "NumberInSequence", number) || !ReadSide(number, value)) return false;
  std::u16string left, right;
  dataMgr->GetFeatureDisplayName("Parentheses_Left", left);
  dataMgr->GetFeatureDisplayName("Parentheses_Right", right);
  text += left + qv::Utf8ToUtf16(std::to_string(value)) + right;
  return true;
}

bool GetCurrentOptionDisplayName(IDataMgr_UI* dataMgr, const std::string& feature, std::u16string& text) {
  std::string option;
  return ReadValue(dataMgr, feature, option) && OptionName(dataMgr, feature, option, text);
}

bool IsAutoBin(const std::string& bin) { return bin == "Auto" || bin == "Auto_Type_Color"; }

bool GetMixedSizePartnerPaper(const std::string& paperSize, std::string& partner) {
  static constexpr std::pair<const char*, const char*> kPairs[] = {
      {"A3", "A4"}, {"B4", "B5"}, {"Tabloid", "Letter"}, {"8KAI", "16KAI"}, {"8KAI_GCO", "16KAI_GCO"},
  };
  partner.clear();
  for (const auto& [large, small] : kPairs) {
    if (paperSize == large) partner = small;
    if (paperSize == small) partner = large;
  }
  return !partner.empty();
}

int TrayNumberOfBin(IDataMgr_UI* dataMgr, const CDspInfo& bins, unsigned index) {
  if (index >= bins.GetCount()) return 0;
  int position = 0;
  bool typeColour = false;
  for (unsigned i = 0; i < bins.GetCount(); ++i) {
    if (i < index && bins.GetOptionState(i) != 7) ++position;
    typeColour = typeColour || bins.GetOptionName(i) == "Auto_Type_Color";
  }
  if (typeColour) --position;
  return MapTrayNumberForComposition(dataMgr, position);
}

std::u16string GetTrayMenuDetails(IDataMgr_UI* dataMgr, int tray) {
  const std::string n = std::to_string(tray);
  std::u16string details, part;
  auto add = [&](bool present) {
    if (!present) return;
    if (!details.empty()) details += u", ";
    details += part;
  };
  add(GetPaperSizeText(dataMgr, "PaperSize_Tray" + n, part, true));
  add(GetTrayPaperDirectionText(dataMgr, "PaperDirection_Tray" + n, part));
  add(GetTrayPaperTypeText(dataMgr, "PaperType_Tray" + n, part));
  add(GetTrayPaperColorText(dataMgr, "PaperColor_Tray" + n, part));
  return details;
}

}  // namespace Qvpf
