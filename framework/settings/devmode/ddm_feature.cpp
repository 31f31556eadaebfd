/*
 * Builds a map from setting id to feature out of the device model's attributes, and serves it
 * through an adapter that converts numbers, texts and fonts. The map is filled at the first lookup
 * and then reused. For each value call the adapter asks the reader for the id's feature, type and
 * size, then chooses the conversion. Numbers and texts travel as option strings with the caller's
 * DEVMODE, while fonts are passed to the manager as raw feature data without one.
 */
#include "framework/settings/devmode/ddm_feature.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"

namespace Qvpf {
namespace {

constexpr WORD kPsLeftOutId = 0x2012;
// Font data beyond this is refused rather than allocated.
constexpr DWORD kMaxFontDataSize = 0x10000;

// Takes only the first value of an attribute. An empty list counts as missing, and value keeps its
// old content when the result is false.
bool FirstValue(CDeviceModelMgr* manager, const std::string& feature, const char* keyword, std::string& value) {
  std::vector<std::string> values;
  if (manager->GetFeatureAttributeValues(feature, keyword, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

int InputType(const std::string& text) {
  if (text == "PickOne") return kDdmTypePickOne;
  if (text == "Integer") return kDdmTypeInteger;
  if (text == "Text") return kDdmTypeText;
  if (text == "Logfont") return kDdmTypeLogfont;
  // An unknown word makes Load skip the feature, unlike a missing attribute, which leaves it a
  // PickOne.
  return -1;
}

}  // namespace

CDdmFeature::CDdmFeature(CDeviceModelMgr* manager) : manager_(manager) {
  // Read once, before any lookup. An empty text on failure means the PS exclusion in Load does not
  // apply.
  if (manager_->GetCurrentOption("PDLKind", pdlKind_) != S_OK) pdlKind_.clear();
}

CDdmFeature::~CDdmFeature() = default;

void CDdmFeature::Load() {
  // An empty map doubles as the sign for not loaded, so a load that failed or found nothing is
  // tried again at the next lookup.
  if (!map_.empty()) return;
  std::vector<std::string> features;
  if (manager_->GetFeatureNames(features) != S_OK) return;
  for (const auto& feature : features) {
    std::string text;
    if (!FirstValue(manager_, feature, "*DdmMap:", text)) continue;
    // Only the low 16 bits form the id: 65537 gives 1, and 65536 gives 0 and is skipped below.
    const WORD id = static_cast<WORD>(StringToNumberA(text) & 0xFFFF);
    if (id == 0) continue;  // not a number, or a number that names no id
    int type = kDdmTypePickOne;
    if (FirstValue(manager_, feature, "*InputType:", text)) type = InputType(text);
    if (type < 0) continue;
    // A feature without a data type is taken as a 4-byte number.
    DWORD size = sizeof(LONG);
    if (FirstValue(manager_, feature, "*DataType:", text)) size = GetDataTypeSize(text);
    if (pdlKind_ == "PS" && id == kPsLeftOutId) continue;
    // An existing entry is not overwritten, so a later feature with the same id does not replace
    // the earlier one.
    map_.emplace(id, DdmMapEntry{feature, type, size});
  }
}

// Returns a pointer into the map, or null for an unknown id. Load returns early once the map has
// entries, so later lookups do not disturb that pointer.
const DdmMapEntry* CDdmFeature::Find(WORD id) {
  Load();
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : &it->second;
}

void CDdmFeature::GetIdsOfType(std::vector<WORD>& ids, int valueType) {
  Load();
  for (const auto& [id, entry] : map_)
    if (valueType == kDdmTypePerId || entry.valueType == valueType) ids.push_back(id);
}

bool CDdmFeature::OptionNumber(const DdmMapEntry& entry, const std::string& option, LONG* value) {
  std::vector<std::string> values;
  // PaperSize options carry their number under a different attribute from the options of other
  // features.
  const char* keyword = entry.feature == "PaperSize" ? "FormID" : "*DdmMap:";
  if (manager_->GetOptionAttributeValues(entry.feature, option, keyword, values) != S_OK || values.empty())
    return false;
  *value = StringToNumberA(values.front());
  return true;
}

bool CDdmFeature::GetValueList(WORD id, std::vector<LONG>& values) {
  const DdmMapEntry* entry = Find(id);
  if (!entry) return false;
  if (entry->valueType == kDdmTypePickOne) {
    std::vector<std::string> options;
    if (manager_->GetOptionNames(entry->feature, options, 0) != S_OK) return false;
    for (const auto& option : options) {
      LONG number = 0;
      // Options without a number are left out, so the list can be shorter than the option list,
      // and the result is true even if nothing was appended.
      if (OptionNumber(*entry, option, &number)) values.push_back(number);
    }
    return true;
  }
  if (entry->valueType == kDdmTypeInteger) {
    std::string minimum, maximum;
    // An integer's list is a pair, smallest value first: limits of 1 and 99 append 1 and 99. Both
    // are fetched before either is appended, so a missing limit leaves values as it was.
    if (!FirstValue(manager_, entry->feature, "*MaxValue:", maximum) ||
        !FirstValue(manager_, entry->feature, "*MinValue:", minimum))
      return false;
    values.push_back(AsciiToLongA(minimum.c_str()));
    values.push_back(AsciiToLongA(maximum.c_str()));
    return true;
  }
  return false;
}

bool CDdmFeature::GetEntryInfo(WORD id, std::string& feature, int* valueType, DWORD* size) {
  const DdmMapEntry* entry = Find(id);
  if (!entry) return false;
  feature = entry->feature;
  if (valueType) *valueType = entry->valueType;
  if (size) *size = entry->size;
  return true;
}

bool CDdmFeature::FindOptionForValue(WORD id, LONG value, std::string& option) {
  const DdmMapEntry* entry = Find(id);
  if (!entry || entry->valueType != kDdmTypePickOne) return false;
  std::vector<std::string> options;
  if (manager_->GetOptionNames(entry->feature, options, 0) != S_OK) return false;
  // Reverse of GetOptionValue by linear search, with the manager asked for each option's number.
  // With A as 1 and B as 2, the value 2 gives B; if two options share a number, the first listed
  // wins.
  for (const auto& name : options) {
    LONG number = 0;
    if (OptionNumber(*entry, name, &number) && number == value) {
      option = name;
      return true;
    }
  }
  return false;
}

bool CDdmFeature::GetOptionValue(WORD id, const std::string& option, LONG* value) {
  const DdmMapEntry* entry = Find(id);
  if (!entry || entry->valueType != kDdmTypePickOne || !value) return false;
  return OptionNumber(*entry, option, value);
}

CDdmAdapter_SimpleMap::CDdmAdapter_SimpleMap(CDeviceModelMgr* manager, CDdmFeature* reader)
    : CDdmAdapter(manager, kDdmTypePerId), reader_(reader) {}

void CDdmAdapter_SimpleMap::GetIds(std::vector<WORD>& ids) { reader_->GetIdsOfType(ids, kDdmTypePerId); }

bool CDdmAdapter_SimpleMap::GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) {
  return reader_->GetEntryInfo(id, feature, valueType, bytes);
}

DWORD CDdmAdapter_SimpleMap::GetValueSize(WORD id, int* valueClass) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  // An unknown id reports 0 and leaves valueClass unset, so callers should look at the size first.
  if (!GetValueInfo(id, feature, &type, &bytes)) return 0;
  switch (type) {
    case kDdmTypeText:
      if (valueClass) *valueClass = kDdmClassText;
      return bytes / 2;
    case kDdmTypeLogfont:
      if (valueClass) *valueClass = kDdmClassFont;
      // Fonts report the size of a LOGFONTA, whatever size the map entry has.
      return kDdmNarrowFontSize;
    default:
      if (valueClass) *valueClass = kDdmClassNumber;
      return sizeof(LONG);
  }
}

bool CDdmAdapter_SimpleMap::GetValueList(WORD id, std::vector<LONG>& values) {
  return reader_->GetValueList(id, values);
}

HRESULT CDdmAdapter_SimpleMap::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return E_FAIL;
  std::string option;
  // A list number becomes the name of its option, and a plain number becomes decimal text, so 300
  // is written as "300". Texts and fonts have no number form and are refused.
  if (type == kDdmTypePickOne) {
    if (!reader_->FindOptionForValue(id, value, option)) return E_FAIL;
  } else if (type == kDdmTypeInteger) {
    option = std::to_string(value);
  } else {
    return E_FAIL;
  }
  return WriteOption(devmode, size, feature.c_str(), option);
}

HRESULT CDdmAdapter_SimpleMap::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || !value) return E_FAIL;
  // An entry larger than 4 bytes is refused because its value may not fit the LONG.
  if ((type != kDdmTypePickOne && type != kDdmTypeInteger) || bytes > sizeof(LONG)) return E_FAIL;
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
  if (hr != S_OK) return hr;
  if (type == kDdmTypeInteger) {
    *value = AsciiToLongA(option.c_str());
    return S_OK;
  }
  LONG number = 0;
  // The option read may have no number of its own. The local variable keeps *value unchanged in
  // that case.
  if (!reader_->GetOptionValue(id, option, &number)) return E_FAIL;
  *value = number;
  return S_OK;
}

HRESULT CDdmAdapter_SimpleMap::GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return E_FAIL;
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
  // Options hold UTF-8. A narrow text set through the base class therefore goes from the ANSI code
  // page to UTF-16 and then to UTF-8 in SetStringW.
  if (hr == S_OK) text = qv::Utf8ToUtf16(option);
  return hr;
}

HRESULT CDdmAdapter_SimpleMap::SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return E_FAIL;
  return WriteOption(devmode, size, feature.c_str(), WideToUtf8(text));
}

HRESULT CDdmAdapter_SimpleMap::SetFontW(WORD id, LOGFONTW font) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeLogfont) return E_FAIL;
  // A size of 0 leaves nothing to store. The upper limit is inclusive, so exactly 65536 bytes
  // still pass.
  if (bytes == 0 || bytes > kMaxFontDataSize) return E_FAIL;
  // The feature's data has the entry's size: never read beyond the LOGFONTW for it.
  std::vector<BYTE> data(bytes, 0);
  // The smaller size wins: with a LOGFONTW of 92 bytes, an entry of 60 takes the first 60, and an
  // entry of 100 keeps 8 zero bytes at its end.
  std::memcpy(data.data(), &font, std::min<DWORD>(bytes, sizeof(LOGFONTW)));
  return Manager()->SetFeatureData(feature, data.data(), bytes);
}

HRESULT CDdmAdapter_SimpleMap::GetFontW(WORD id, LOGFONTW* font) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeLogfont || !font) return E_FAIL;
  if (bytes == 0 || bytes > kMaxFontDataSize) return E_FAIL;
  std::vector<BYTE> data(bytes, 0);
  const HRESULT hr = Manager()->GetFeatureData(feature, data.data(), bytes);
  if (hr != S_OK) return hr;
  // Starts zeroed, so fields beyond a short entry read as 0. The caller's font is written only
  // after the read has succeeded.
  LOGFONTW out{};
  std::memcpy(&out, data.data(), std::min<DWORD>(bytes, sizeof(LOGFONTW)));
  *font = out;
  return S_OK;
}

HRESULT CDdmAdapter_SimpleMap::SetFontA(WORD id, LOGFONTA font) {
  LOGFONTW wide{};
  wide.lfHeight = font.lfHeight;
  wide.lfWidth = font.lfWidth;
  wide.lfEscapement = font.lfEscapement;
  wide.lfOrientation = font.lfOrientation;
  wide.lfWeight = font.lfWeight;
  wide.lfItalic = font.lfItalic;
  wide.lfUnderline = font.lfUnderline;
  wide.lfStrikeOut = font.lfStrikeOut;
  wide.lfCharSet = font.lfCharSet;
  wide.lfOutPrecision = font.lfOutPrecision;
  wide.lfClipPrecision = font.lfClipPrecision;
  wide.lfQuality = font.lfQuality;
  wide.lfPitchAndFamily = font.lfPitchAndFamily;
  // A face name that fills all its characters may have no terminator, so the scan is bounded. The
  // other fields are copied unchanged; only the name needs converting.
  const std::u16string face = AnsiToWide(std::string_view(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
  // With LF_FACESIZE at 32, at most 31 characters are copied, and the zeroed last one ends the
  // name.
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), wide.lfFaceName);
  return SetFontW(id, wide);
}

HRESULT CDdmAdapter_SimpleMap::GetFontA(WORD id, LOGFONTA* font) {
  LOGFONTW wide{};
  // Every failure of GetFontW is reported as E_FAIL, and *font is left unchanged.
  if (!font || GetFontW(id, &wide) != S_OK) return E_FAIL;
  LOGFONTA narrow{};
  narrow.lfHeight = wide.lfHeight;
  narrow.lfWidth = wide.lfWidth;
  narrow.lfEscapement = wide.lfEscapement;
  narrow.lfOrientation = wide.lfOrientation;
  narrow.lfWeight = wide.lfWeight;
  narrow.lfItalic = wide.lfItalic;
  narrow.lfUnderline = wide.lfUnderline;
  narrow.lfStrikeOut = wide.lfStrikeOut;
  narrow.lfCharSet = wide.lfCharSet;
  narrow.lfOutPrecision = wide.lfOutPrecision;
  narrow.lfClipPrecision = wide.lfClipPrecision;
  narrow.lfQuality = wide.lfQuality;
  narrow.lfPitchAndFamily = wide.lfPitchAndFamily;
  // The stored bytes need not contain a terminator, so the count stops at the end of the array.
  std::size_t length = 0;
  while (length < LF_FACESIZE && wide.lfFaceName[length] != 0) ++length;
  const std::string face = WideToAnsi(std::u16string_view(wide.lfFaceName, length));
  // A multibyte code page can turn 20 wide characters into 40 bytes. The cut at 31 keeps the final
  // zero in place.
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), narrow.lfFaceName);
  *font = narrow;
  return S_OK;
}

}  // namespace Qvpf
