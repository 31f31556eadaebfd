/*
 * Gives numeric setting ids a two-way view of named printer options. Reading turns an option's
 * text from the DEVMODE into a number and writing turns a number back into text, by arithmetic, by
 * constant maps or by rows that tie one option to two ids. The map-driven classes supply a feature
 * name and a map, and their shared base does the conversion. Where two ids share one option,
 * setters often read the current state first, so that writing one id does not needlessly disturb
 * the other. Whether certain ids are declared at all is settled in the constructors.
 */
#include "framework/settings/devmode/ddm_option_adapters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/device_codes.h"
#include "framework/description/support/number_parse.h"

namespace Qvpf {
namespace {

// The manager's current option (not the DEVMODE's), empty when it cannot be read.
std::string CurrentOption(CDeviceModelMgr* manager, const char* feature) {
  LPCSTR option = nullptr;
  if (manager->GetCurrentOptionA(feature, &option) != S_OK || !option) return {};
  return option;
}

// Unlike CurrentOption, this tells a failed read from an empty option text; on failure the
// caller's string keeps its content.
bool CurrentOptionA(CDeviceModelMgr* manager, const char* feature, std::string& option) {
  LPCSTR text = nullptr;
  if (manager->GetCurrentOptionA(feature, &text) != S_OK || !text) return false;
  option = text;
  return true;
}

// The device of the DEVMODE is in one of the device-code groups (by id 0x1411, 0 when unreadable).
bool DeviceInGroups(CDeviceModelMgr* manager, DEVMODEW* devmode, DWORD size) {
  LONG model = 0;
  if (manager->DdmGetValue(devmode, size, 0x1411, &model) != S_OK) model = 0;
  // The mask drops the lowest four bits and everything above 16 bits before the lookup, so 0x1237
  // is looked up as 0x1230.
  return IsDeviceCodeInGroups(static_cast<WORD>(model & 0xFFF0));
}

// Searches the listed options first and then falls back to the map's otherValue, if it has one.
// Without a fallback the function returns false and *value is unchanged.
bool MapToValue(const DdmOptionMap& map, const std::string& option, LONG* value) {
  for (const auto& row : map.rows)
    if (option == row.option) {
      *value = row.value;
      return true;
    }
  if (!map.hasOtherValue) return false;
  *value = map.otherValue;
  return true;
}

// The reverse of MapToValue. An unlisted number gives otherOption, and where that is null the
// caller must treat the write as impossible.
const char* MapToOption(const DdmOptionMap& map, LONG value) {
  for (const auto& row : map.rows)
    if (row.value == value) return row.option;
  return map.otherOption;
}

struct Density {
  WORD id;
  const char* feature;
  // Which byte of the value carries the density bit: 0 for the low, 8 for the middle and 16 for
  // the high range.
  int shift;
};
constexpr Density kDensities[] = {
    {0x188, "LowDensity_Cyan", 0},    {0x189, "MiddleDensity_Cyan", 8},    {0x18A, "HighDensity_Cyan", 16},
    {0x18B, "LowDensity_Magenta", 0}, {0x18C, "MiddleDensity_Magenta", 8}, {0x18D, "HighDensity_Magenta", 16},
    {0x18E, "LowDensity_Yellow", 0},  {0x18F, "MiddleDensity_Yellow", 8},  {0x190, "HighDensity_Yellow", 16},
    {0x191, "LowDensity_Black", 0},   {0x192, "MiddleDensity_Black", 8},   {0x193, "HighDensity_Black", 16}};
// Density level -> bit; a level not listed is 8.
constexpr struct {
  LONG level;
  LONG bit;
} kDensityBits[] = {{-3, 1}, {-2, 2}, {-1, 4}, {1, 16}, {2, 32}, {3, 64}};

// Null means the id is none of the twelve density ids.
const Density* FindDensity(WORD id) {
  for (const auto& density : kDensities)
    if (density.id == id) return &density;
  return nullptr;
}

constexpr DdmOptionNumber kColorTemperatureRows[] = {{"5000K", 0}, {"6500K", 1}, {"9300K", 2}};
constexpr LONG kColorTemperatureList[] = {0, 1, 2};
// No fallback in either direction: an option or a number missing from the rows makes the read or
// write fail.
constexpr DdmOptionMap kColorTemperatureMap = {kColorTemperatureRows, false, 0, nullptr, kColorTemperatureList};

constexpr DdmOptionNumber kGammaRows[] = {{"Lightest", 0}, {"Light", 1}, {"Standard", 2}, {"Dark", 3}, {"Darkest", 4}};
constexpr LONG kGammaList[] = {0, 1, 2, 3, 4};
constexpr DdmOptionMap kGammaMap = {kGammaRows, false, 0, nullptr, kGammaList};

constexpr DdmOptionNumber kTrueRows[] = {{"True", 1}};
constexpr LONG kNegativeList[] = {1, 0};
// Just "True" is listed. Any other text reads as 0, and any number but 1 is written as "False".
constexpr DdmOptionMap kNegativeMap = {kTrueRows, true, 0, "False", kNegativeList};

constexpr DdmOptionNumber kOnIsZeroRows[] = {{"On", 0}};
constexpr DdmOptionNumber kOnIsOneRows[] = {{"On", 1}};
constexpr LONG kZeroOneList[] = {0, 1};
// The two gradation maps are mirror images: "On" is 0 for devices in the groups and 1 for the
// others. A value is therefore meaningless without knowing the device.
constexpr DdmOptionMap kGradationInGroupsMap = {kOnIsZeroRows, true, 1, "Off", kZeroOneList};
constexpr DdmOptionMap kGradationOtherMap = {kOnIsOneRows, true, 0, "Off", kZeroOneList};

constexpr DdmOptionNumber kLandscapeIsZeroRows[] = {{"Landscape", 0}};
constexpr DdmOptionNumber kLandscapeIsTwoRows[] = {{"Landscape", 2}};
constexpr LONG kTwoOneList[] = {2, 1};
constexpr DdmOptionMap kOrientationInGroupsMap = {kLandscapeIsZeroRows, true, 1, "Portrait", kZeroOneList};
// "Portrait" is 1 in both orientation maps, but "Landscape" is 0 for devices in the groups and 2
// elsewhere. The value lists differ too, {0, 1} against {2, 1}.
constexpr DdmOptionMap kOrientationOtherMap = {kLandscapeIsTwoRows, true, 1, "Portrait", kTwoOneList};

// 1 is "On", anything else reads 0; a write of 0 is "Off" and of another value fails.
constexpr DdmOptionNumber kBidiRows[] = {{"On", 1}, {"Off", 0}};
constexpr DdmOptionMap kBidiMap = {kBidiRows, true, 0, nullptr, kZeroOneList};

// "Form" is missing on purpose: it belongs to id 0x150 and is handled separately by the print type
// adapter.
constexpr DdmOptionNumber kJobTypeRows[] = {{"NormalPrint", 0},   {"SecurePrint", 1},  {"SamplePrint", 2},
                                            {"SaveToMailBox", 3}, {"DelayedPrint", 4}, {"Fax", 5}};

// A table names a feature and its two ids. Each row below it gives an option and the numbers it
// stands for under the first and the second id: "OffsetPerSet" is 2 for 0x14B and 0 for 0x1DA.
constexpr DdmMultiIdTable kOffsetTable = {"OffsetStacking", 0x14B, 0x1DA, 0};
constexpr DdmMultiIdRow kOffsetRows[] = {{"None", 0, 0, 0},
                                         {"OffsetPerSet", 2, 0, 0},
                                         {"OffsetPerJob", 1, 0, 0},
                                         {"OffsetPerPage", 0, 1, 0},
                                         {"OffsetPerCollate", 0, 2, 0}};
constexpr DdmMultiIdTable kSeparatorTable = {"SeparatorOptions", 0x521, 0x1B9, 0};
constexpr DdmMultiIdRow kSeparatorRows[] = {{"None", 0, 0, 0}, {"Blank", 1, 0, 0}, {"Printed", 1, 1, 0}};
constexpr DdmMultiIdTable kCenterMarginTable = {"CenterMargin", 0x50B, 0x50C, 0};
constexpr DdmMultiIdRow kCenterMarginRows[] = {{"Off", 0, 0, 0}, {"On", 1, 0, 0}, {"Auto", 1, 1, 0}};
constexpr DdmMultiIdTable kProfileTable = {"ProfileInputImage", 0x518, 0x519, 0};
constexpr DdmMultiIdRow kProfileRows[] = {{"None", 0, 0, 0}, {"Monitor", 1, 1, 0}, {"FileName", 1, 0, 0}};
constexpr DdmMultiIdTable kAccountingTable = {"AccountingSystem", 0x1453, 0x1442, 0};
constexpr DdmMultiIdRow kAccountingRows[] = {{"None", 0, 0, 0}, {"Standard", 1, 0, 0}, {"UseTool", 1, 1, 0}};
constexpr DdmMultiIdTable kFoldingTable = {"FoldingType", 0x1C0, 0x1C2, 0};
// Row order matters here. For kinds 2, 3 and 4 the "Inside" row must be directly followed by its
// "Outside" row, because the setter finds the side by stepping one row on.
constexpr DdmMultiIdRow kFoldingRows[] = {{"Off", 0, 0, 0},
                                          {"BiFoldSingleInside", 4, 0, 0},
                                          {"BiFoldSingleOutside", 4, 1, 0},
                                          {"BiFoldMutiple", 5, 0, 0},
                                          {"BiFoldAndStapleMultiple", 5, 0, 0},
                                          {"CTriFoldSingleInside", 3, 0, 0},
                                          {"CTriFoldSingleOutside", 3, 1, 0},
                                          {"ZTriFoldSingleInside", 2, 0, 0},
                                          {"ZTriFoldSingleOutside", 2, 1, 0}};
constexpr DdmMultiIdTable kWatermarkTable = {"WatermarkOptions", 0x507, 0x53A, 0};
constexpr DdmMultiIdRow kWatermarkRows[] = {
    {"Foreground", 0, 0, 0}, {"Transparency", 1, 0, 0}, {"Background", 0, 1, 0}};

}  // namespace

// --- numbers kept in option texts ---

CDdmAdpt_DefaultFontSize::CDdmAdpt_DefaultFontSize(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_DefaultFontSize::GetIds(std::vector<WORD>& ids) { ids.push_back(0x181); }
HRESULT CDdmAdpt_DefaultFontSize::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  std::string option;
  // An unreadable size leaves the value as it is.
  if (ReadOption(devmode, size, "FontSetupNotAppFontSize", option) == S_OK) {
    // Sizes are handled in tenths, so "10.5" becomes 105. Text without a leading number gives 0.
    // The limits are applied before the cast because converting a double outside the range of LONG
    // is undefined.
    const double points = std::strtod(option.c_str(), nullptr) * 10.0;
    *value = points >= 2147483647.0    ? 2147483647
             : points <= -2147483648.0 ? (-2147483647 - 1)
                                       : static_cast<LONG>(points);
  }
  return S_OK;
}
HRESULT CDdmAdpt_DefaultFontSize::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  char text[32];
  // The reverse of reading: 105 is written as "10.5" and 120 as "12.0".
  std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value) / 10.0);
  return WriteOption(devmode, size, "FontSetupNotAppFontSize", text);
}

CDdmNumberText::CDdmNumberText(CDeviceModelMgr* manager, WORD id, const char* feature, LONG scale)
    : CDdmAdapter(manager, kDdmTypeInteger), id_(id), feature_(feature), scale_(scale) {}
void CDdmNumberText::GetIds(std::vector<WORD>& ids) { ids.push_back(id_); }
HRESULT CDdmNumberText::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string option;
  if (!value || ReadOption(devmode, size, feature_, option) != S_OK) return E_FAIL;
  // With scale 1 the text must parse as a signed decimal or the read fails. Other scales use the
  // plain conversion and multiply as unsigned, so a product that is too large wraps instead of
  // overflowing a signed type.
  if (scale_ == 1) {
    int number = 0;
    if (!ParseSignedDecimalA(option.c_str(), &number)) return E_FAIL;
    *value = number;
  } else {
    *value = static_cast<LONG>(static_cast<DWORD>(StringToNumberA(option)) * static_cast<DWORD>(scale_));
  }
  return S_OK;
}
// Integer division drops what the scale cannot hold: 57 at scale 10 is written as "5". The scale
// must not be 0.
HRESULT CDdmNumberText::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  return WriteOption(devmode, size, feature_, std::to_string(value / scale_));
}
CDdmAdpt_HeaderLFHeight::CDdmAdpt_HeaderLFHeight(CDeviceModelMgr* manager)
    : CDdmNumberText(manager, 0x167, "HFFontSize", 1) {}
CDdmAdpt_StampScale::CDdmAdpt_StampScale(CDeviceModelMgr* manager) : CDdmNumberText(manager, 0x740, "wmScale", 10) {}

CDdmAdpt_DelayedPrintTime::CDdmAdpt_DelayedPrintTime(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_DelayedPrintTime::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x1C3, 0x1C4}); }
// Both ids are bytes of one number kept as decimal text: 0x1C3 is bits 8 to 15 and 0x1C4 bits 0 to
// 7. The text "3102" is 0x0C1E, so they read 12 and 30.
HRESULT CDdmAdpt_DelayedPrintTime::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (!value) return E_FAIL;
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, "DelayedPrintTime", option);
  if (hr != S_OK) return hr;
  const LONG time = StringToNumberA(option);
  if (id == 0x1C3) *value = (time >> 8) & 0xFF;
  else if (id == 0x1C4) *value = time & 0xFF;
  return S_OK;
}
// Needs the current number first, because each id replaces its own byte and must keep the other.
// With "3102" stored, setting 0x1C3 to 13 gives 0x0D1E and writes "3358". The value is cut to 8
// bits, so 256 is stored as 0.
HRESULT CDdmAdpt_DelayedPrintTime::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string option;
  if (ReadOption(devmode, size, "DelayedPrintTime", option) != S_OK) return E_FAIL;
  LONG time = StringToNumberA(option);
  if (id == 0x1C3) time = (time & 0x00FF) | ((value & 0xFF) << 8);
  else if (id == 0x1C4) time = (time & 0xFF00) | (value & 0xFF);
  time &= 0xFFFF;
  return WriteOption(devmode, size, "DelayedPrintTime", std::to_string(time));
}

CDdmAdpt_FixedQuality::CDdmAdpt_FixedQuality(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_FixedQuality::GetIds(std::vector<WORD>& ids) {
  for (const auto& density : kDensities) ids.push_back(density.id);
}
// Turns a level from -3 to 3 into a single bit and moves it to the byte of the id's range. Level
// -2 for 0x189 is bit 2 shifted by 8, which gives 512; level 0 is not listed and takes bit 8.
HRESULT CDdmAdpt_FixedQuality::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const Density* density = FindDensity(id);
  std::string option;
  if (!density || !value || ReadOption(devmode, size, density->feature, option) != S_OK) return E_FAIL;
  const LONG level = StringToNumberA(option);
  LONG bit = 8;
  for (const auto& row : kDensityBits)
    if (row.level == level) bit = row.bit;
  *value = bit << density->shift;
  return S_OK;
}
// Undoes the shift and looks for the exact bit: 512 for 0x189 becomes 2 and writes "-2". Bit 8,
// several bits at once and any other number write level 0.
HRESULT CDdmAdpt_FixedQuality::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const Density* density = FindDensity(id);
  if (!density) return E_FAIL;
  const LONG bit = value >> density->shift;
  LONG level = 0;
  for (const auto& row : kDensityBits)
    if (row.bit == bit) level = row.level;
  return WriteOption(devmode, size, density->feature, std::to_string(level));
}
// An id without a density adds nothing but still counts as answered. The others get the seven bits
// for levels -3 to 3, shifted like the values GetValue returns.
bool CDdmAdpt_FixedQuality::GetValueList(WORD id, std::vector<LONG>& values) {
  const Density* density = FindDensity(id);
  if (!density) return true;
  for (LONG bit : {1, 2, 4, 8, 16, 32, 64}) values.push_back(bit << density->shift);
  return true;
}

// --- options that stand for numbers ---

CDdmOptionTable::CDdmOptionTable(CDeviceModelMgr* manager, WORD id) : CDdmAdapter(manager, kDdmTypePickOne), id_(id) {}
void CDdmOptionTable::GetIds(std::vector<WORD>& ids) { ids.push_back(id_); }
// Common read path: the subclass names the feature and the map for this DEVMODE, and the map
// converts the option. The number goes through a local, so *value changes only when everything
// succeeded.
HRESULT CDdmOptionTable::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != id_ || !value) return E_FAIL;
  const char* feature = Feature(devmode, size);
  std::string option;
  if (!feature || ReadOption(devmode, size, feature, option) != S_OK) return E_FAIL;
  LONG number = 0;
  if (!MapToValue(Map(devmode, size), option, &number)) return E_FAIL;
  *value = number;
  return S_OK;
}
// Feature and Map are asked again with the same DEVMODE, so a write uses the same feature and
// numbering as a read would. A number the map cannot express fails before anything is written.
HRESULT CDdmOptionTable::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != id_) return E_FAIL;
  const char* feature = Feature(devmode, size);
  const char* option = MapToOption(Map(devmode, size), value);
  if (!feature || !option) return E_FAIL;
  return WriteOption(devmode, size, feature, option);
}
bool CDdmOptionTable::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != id_) return false;
  // There is no DEVMODE at this point, so Map must cope with null and size 0. A subclass whose
  // list depends on the device has to override this method, as the mixed orientation adapter does.
  const DdmOptionMap& map = Map(nullptr, 0);
  values.insert(values.end(), map.valueList.begin(), map.valueList.end());
  return true;
}

CDdmAdpt_ColorTemperature::CDdmAdpt_ColorTemperature(CDeviceModelMgr* manager) : CDdmOptionTable(manager, 0x11F) {}
// The setting lives in one of two features depending on the page description language in the
// DEVMODE. "PS" selects the RGB feature; any other language, or one that cannot be read, selects
// the "Pro" feature.
const char* CDdmAdpt_ColorTemperature::Feature(DEVMODEW* devmode, DWORD size) {
  std::string pdl;
  return ReadOption(devmode, size, "PDLKind", pdl) == S_OK && pdl == "PS" ? "RGBColorTemperature"
                                                                          : "ProColorTemperature";
}
const DdmOptionMap& CDdmAdpt_ColorTemperature::Map(DEVMODEW*, DWORD) { return kColorTemperatureMap; }

CDdmAdpt_GammaCorrection::CDdmAdpt_GammaCorrection(CDeviceModelMgr* manager) : CDdmOptionTable(manager, 0x120) {}
// Chooses between features by "PDLKind" just as the color temperature adapter does, with the same
// fallback to the "Pro" feature.
const char* CDdmAdpt_GammaCorrection::Feature(DEVMODEW* devmode, DWORD size) {
  std::string pdl;
  return ReadOption(devmode, size, "PDLKind", pdl) == S_OK && pdl == "PS" ? "RGBGammaCorrection" : "ProGammaCorrection";
}
const DdmOptionMap& CDdmAdpt_GammaCorrection::Map(DEVMODEW*, DWORD) { return kGammaMap; }

CDdmAdpt_NegativeImage::CDdmAdpt_NegativeImage(CDeviceModelMgr* manager)
    : CDdmOptionTable(manager, 0x721F), declared_(CurrentOption(manager, "pfsst_ImagerType") == "Mono") {}
void CDdmAdpt_NegativeImage::GetIds(std::vector<WORD>& ids) {
  if (declared_) ids.push_back(0x721F);
}
const char* CDdmAdpt_NegativeImage::Feature(DEVMODEW*, DWORD) { return "NegativeImage"; }
const DdmOptionMap& CDdmAdpt_NegativeImage::Map(DEVMODEW*, DWORD) { return kNegativeMap; }

CDdmAdpt_GradationEnhance::CDdmAdpt_GradationEnhance(CDeviceModelMgr* manager) : CDdmOptionTable(manager, 0x556) {}
const char* CDdmAdpt_GradationEnhance::Feature(DEVMODEW*, DWORD) { return "GradationCorrection"; }
// Both possible maps share the list {0, 1}, so the inherited GetValueList gives the same answer
// whichever map is chosen without a DEVMODE.
const DdmOptionMap& CDdmAdpt_GradationEnhance::Map(DEVMODEW* devmode, DWORD size) {
  return DeviceInGroups(Manager(), devmode, size) ? kGradationInGroupsMap : kGradationOtherMap;
}

CDdmAdpt_MixPageOrientation::CDdmAdpt_MixPageOrientation(CDeviceModelMgr* manager) : CDdmOptionTable(manager, 0x148) {}
const char* CDdmAdpt_MixPageOrientation::Feature(DEVMODEW*, DWORD) { return "MixPageOrientation"; }
const DdmOptionMap& CDdmAdpt_MixPageOrientation::Map(DEVMODEW* devmode, DWORD size) {
  return DeviceInGroups(Manager(), devmode, size) ? kOrientationInGroupsMap : kOrientationOtherMap;
}
// The lists of the two maps differ and no DEVMODE is available here, so the device code comes from
// the model's "*ModelID:" attribute instead of id 0x1411. It is masked like the one in
// DeviceInGroups. If the attribute cannot be read, the list stays empty but the call still
// succeeds.
bool CDdmAdpt_MixPageOrientation::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x148) return false;
  std::string text;
  if (Manager()->GetDeviceAttributeText("*ModelID:", text) != S_OK) return true;
  const bool inGroups = IsDeviceCodeInGroups(static_cast<WORD>(StringToNumberA(text) & 0xFFF0));
  const DdmOptionMap& map = inGroups ? kOrientationInGroupsMap : kOrientationOtherMap;
  values.insert(values.end(), map.valueList.begin(), map.valueList.end());
  return true;
}

CDdmAdpt_ConfigEnableBidi::CDdmAdpt_ConfigEnableBidi(CDeviceModelMgr* manager) : CDdmOptionTable(manager, 0x144F) {}
// The feature name depends on the feature set: "MN" uses one option and everything else the other.
// An unreadable set falls into the second case.
const char* CDdmAdpt_ConfigEnableBidi::Feature(DEVMODEW* devmode, DWORD size) {
  std::string set;
  return ReadOption(devmode, size, "pfsst_FeatureSet", set) == S_OK && set == "MN" ? "BiDirectionalCommunication"
                                                                                   : "GetTrayInfomation";
}
const DdmOptionMap& CDdmAdpt_ConfigEnableBidi::Map(DEVMODEW*, DWORD) { return kBidiMap; }
// Checks that the feature set is readable before using the base class, because Feature would
// otherwise quietly pick its default. *value is set to 0 first, so a failed read leaves 0, unlike
// the base class.
HRESULT CDdmAdpt_ConfigEnableBidi::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (!value) return E_FAIL;
  *value = 0;
  std::string set;
  if (id != 0x144F || ReadOption(devmode, size, "pfsst_FeatureSet", set) != S_OK) return E_FAIL;
  return CDdmOptionTable::GetValue(devmode, size, id, value);
}

CDdmAdpt_PrintType::CDdmAdpt_PrintType(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_PrintType::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x14E, 0x150}); }
// Two ids share "JobType". For "Form", 0x14E reads 0 and 0x150 reads 1; for "SecurePrint" they
// read 1 and 0. Since "NormalPrint" also reads 0 under 0x14E, a caller needs 0x150 to recognise
// "Form".
HRESULT CDdmAdpt_PrintType::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if ((id != 0x14E && id != 0x150) || !value || ReadOption(devmode, size, "JobType", option) != S_OK) return E_FAIL;
  if (option == "Form") {
    *value = id == 0x14E ? 0 : 1;
    return S_OK;
  }
  for (const auto& row : kJobTypeRows)
    if (option == row.option) {
      *value = id == 0x14E ? row.value : 0;
      return S_OK;
    }
  return E_FAIL;
}
HRESULT CDdmAdpt_PrintType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id == 0x150) {
    // Writing 0 to 0x150 leaves the job type alone, so it does not end "Form"; writing 0x14E
    // replaces it with an ordinary type.
    if (value == 0) return S_OK;
    if (value != 1) return E_FAIL;
    WriteOption(devmode, size, "JobType", "Form");
    return S_OK;
  }
  if (id != 0x14E) return E_FAIL;
  for (const auto& row : kJobTypeRows)
    if (row.value == value) {
      WriteOption(devmode, size, "JobType", row.option);
      return S_OK;
    }
  return E_FAIL;
}
bool CDdmAdpt_PrintType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id == 0x150) {
    values.insert(values.end(), {0, 1});
    return true;
  }
  if (id != 0x14E) return false;
  values.insert(values.end(), {0, 1, 2, 3, 4});
  // 5 is the one job type that depends on the model, so it is added only when "JobType" has the
  // "Fax" option.
  if (HasOption("JobType", "Fax")) values.push_back(5);
  return true;
}

CDdmAdpt_PageComposeType::CDdmAdpt_PageComposeType(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_PageComposeType::GetIds(std::vector<WORD>& ids) { ids.push_back(0x141); }
HRESULT CDdmAdpt_PageComposeType::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string option;
  // "None" and any other text besides "Booklet" and "Poster" reads as 0.
  if (!value || ReadOption(devmode, size, "PageLayout", option) != S_OK) return E_FAIL;
  *value = option == "Booklet" ? 2 : option == "Poster" ? 1 : 0;
  return S_OK;
}
// "BookletLayout" has to agree with "PageLayout", so each path writes both: "On" for 2, "Off" for
// everything else. The result returned is that of the "PageLayout" write. Values other than 1 and
// 2 choose "None".
HRESULT CDdmAdpt_PageComposeType::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  if (value == 2) {
    WriteOption(devmode, size, "BookletLayout", "On");
    return WriteOption(devmode, size, "PageLayout", "Booklet");
  }
  if (value == 1) {
    std::string pdl;
    // The language comes from the manager's current option, not from the DEVMODE. Poster is
    // refused before any write when it is "PS" or unknown, so the layout stays as it was.
    if (!CurrentOptionA(Manager(), "PDLKind", pdl) || pdl == "PS") return E_FAIL;
    WriteOption(devmode, size, "BookletLayout", "Off");
    return WriteOption(devmode, size, "PageLayout", "Poster");
  }
  WriteOption(devmode, size, "BookletLayout", "Off");
  return WriteOption(devmode, size, "PageLayout", "None");
}
bool CDdmAdpt_PageComposeType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x141) return false;
  values.insert(values.end(), {0, 2});
  std::string pdl;
  // Poster is listed for "QNT" alone, which is narrower than the setter's test: that one turns
  // away just "PS" and an unreadable language.
  if (Manager()->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "QNT") values.push_back(1);
  return true;
}

CDdmAdpt_ICMMode::CDdmAdpt_ICMMode(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_ICMMode::GetIds(std::vector<WORD>& ids) { ids.push_back(0x125); }
// "General" alone decides value 2; "Expert" needs a second option to tell 1, 3 and 4 apart. A mode
// or adjustment with an unlisted name succeeds without writing *value, so callers should
// initialise it.
HRESULT CDdmAdpt_ICMMode::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string mode;
  if (!value || ReadOption(devmode, size, "GraphicsMode", mode) != S_OK || mode.empty()) return E_FAIL;
  if (mode == "General") {
    *value = 2;
    return S_OK;
  }
  if (mode != "Expert") return S_OK;
  std::string adjustment;
  if (ReadOption(devmode, size, "ImageAdjustmentMode", adjustment) != S_OK || adjustment.empty()) return E_FAIL;
  if (adjustment == "CMSAdjustment") *value = 1;
  else if (adjustment == "ICMAdjustment") *value = 3;
  else if (adjustment == "ComplementaryColorConversion") *value = 4;
  return S_OK;
}
HRESULT CDdmAdpt_ICMMode::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  const char* adjustment = value == 1   ? "CMSAdjustment"
                           : value == 3 ? "ICMAdjustment"
                           : value == 4 ? "ComplementaryColorConversion"
                                        : nullptr;
  // Value 2 and any unlisted value end here with "General", and "ImageAdjustmentMode" keeps its
  // text.
  if (!adjustment) return WriteOption(devmode, size, "GraphicsMode", "General");
  // The adjustment is read back only in "Expert" mode, so the mode is switched along with it. The
  // adjustment's result is the one returned.
  WriteOption(devmode, size, "GraphicsMode", "Expert");
  return WriteOption(devmode, size, "ImageAdjustmentMode", adjustment);
}
bool CDdmAdpt_ICMMode::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x125) return false;
  values.insert(values.end(), {1, 2, 3, 4});
  return true;
}

CDdmAdpt_TonerSave::CDdmAdpt_TonerSave(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_TonerSave::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x528, 0x720F}); }
// Two views of one option: 0x528 says whether saving is on, 0x720F gives the level. "On" and
// "Lighter" both read as level 2, so "On" gives 1 and 2 while "Lightest" gives 1 and 3.
HRESULT CDdmAdpt_TonerSave::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if ((id != 0x528 && id != 0x720F) || !value || ReadOption(devmode, size, "TonerSave", option) != S_OK) return E_FAIL;
  if (id == 0x528) *value = option != "Off" ? 1 : 0;
  else *value = option == "Light" ? 1 : option == "Lighter" || option == "On" ? 2 : option == "Lightest" ? 3 : 0;
  return S_OK;
}
HRESULT CDdmAdpt_TonerSave::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string device;
  // "pfsst_TonerSave" decides how saving is expressed: with "Off" the option is a plain "On" or
  // "Off", and with "On" the levels can be written. An unreadable value matches neither.
  if (ReadOption(devmode, size, "pfsst_TonerSave", device) != S_OK) device.clear();
  if (id == 0x528) {
    if (value == 0) {
      WriteOption(devmode, size, "TonerSave", "Off");
    } else if (device == "Off") {
      WriteOption(devmode, size, "TonerSave", "On");
    } else {
      LONG current = 0;
      // Switching saving on picks "Lighter" only if it was off. A level already chosen, such as
      // "Lightest", survives a repeated write of 1.
      if (ReadId(devmode, size, 0x528, &current) != S_OK) current = 0;
      if (current == 0) WriteOption(devmode, size, "TonerSave", "Lighter");
    }
    return S_OK;
  }
  if (id != 0x720F) return E_FAIL;
  // Level writes take effect just when the device option is "On"; otherwise they succeed without a
  // change. Numbers outside 1 to 3 write "Off".
  if (device == "On") {
    const char* option = value == 1 ? "Light" : value == 2 ? "Lighter" : value == 3 ? "Lightest" : "Off";
    WriteOption(devmode, size, "TonerSave", option);
  }
  return S_OK;
}
bool CDdmAdpt_TonerSave::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id == 0x528) values.insert(values.end(), {0, 1});
  else if (id == 0x720F) values.insert(values.end(), {0, 1, 2, 3});
  else return false;
  return true;
}

// Declares the id for every language but "PS", and for "PS" only when "OSType" is "WindowsVista".
// Both come from the manager's current options, since no DEVMODE exists yet. An unreadable
// language leaves declared_ at its initial value.
CDdmAdpt_NupType::CDdmAdpt_NupType(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {
  std::string pdl;
  if (!CurrentOptionA(manager, "PDLKind", pdl)) return;
  declared_ = pdl != "PS" || CurrentOption(manager, "OSType") == "WindowsVista";
}
void CDdmAdpt_NupType::GetIds(std::vector<WORD>& ids) {
  if (declared_) ids.push_back(0x108);
}
// Combines the page count with the order. "2Up" has just two answers, 2 for "Converse_Horz" and 1
// for any other order; larger counts use 3 to 6. So "Converse_Horz" is 2 with "2Up" and 5 with
// more pages.
HRESULT CDdmAdpt_NupType::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string nup, order;
  if (!value || ReadOption(devmode, size, "MultipleUp", nup) != S_OK ||
      ReadOption(devmode, size, "ImageOrder", order) != S_OK)
    return E_FAIL;
  if (nup == "None") *value = 0;
  else if (nup == "2Up") *value = order == "Converse_Horz" ? 2 : 1;
  else if (order == "Regular_Horz") *value = 3;
  else if (order == "Regular_Vert") *value = 4;
  else if (order == "Converse_Horz") *value = 5;
  else *value = 6;
  return S_OK;
}
// Writes the order alone and leaves "MultipleUp" as it is, so the page count decides what is read
// back: writing 2 with "2Up" reads 2, but with a larger count it reads 5. The range check also
// guards the array index.
HRESULT CDdmAdpt_NupType::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  static constexpr const char* kOrders[] = {"Regular_Horz", "Regular_Horz",  "Converse_Horz", "Regular_Horz",
                                            "Regular_Vert", "Converse_Horz", "Converse_Vert"};
  if (value < 0 || value > 6) return E_FAIL;
  WriteOption(devmode, size, "ImageOrder", kOrders[value]);
  return S_OK;
}
bool CDdmAdpt_NupType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x108) return false;
  values.insert(values.end(), {0, 1, 2, 3, 4, 5, 6});
  return true;
}

// --- fixed and computed answers ---

CDdmAdpt_FewColorPrint::CDdmAdpt_FewColorPrint(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_FewColorPrint::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x1421, 0x1406}); }
// Id 0x1406 has a fixed answer. The other id depends on the manager's current language: "PCL"
// gives 0, anything else or an unreadable language gives 1.
HRESULT CDdmAdpt_FewColorPrint::GetValue(DEVMODEW*, DWORD, WORD id, LONG* value) {
  if (!value) return E_FAIL;
  if (id == 0x1406) {
    *value = 0x204;
    return S_OK;
  }
  std::string pdl;
  if (Manager()->GetCurrentOption("PDLKind", pdl) != S_OK) pdl.clear();
  *value = pdl != "PCL" ? 1 : 0;
  return S_OK;
}
// The answers are fixed or derived from the language, so there is nothing to store and a write
// simply succeeds.
HRESULT CDdmAdpt_FewColorPrint::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_AdjustObject::CDdmAdpt_AdjustObject(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_AdjustObject::GetIds(std::vector<WORD>& ids) { ids.push_back(0x111); }
// Summarises other ids in one bit mask. When 0x522 is 1, three groups of three ids contribute 1, 2
// and 4; if just the second and third groups have a non-zero id, the answer is 6. Otherwise one
// group decides between 7 and 0. *value is written only after all needed reads succeeded.
HRESULT CDdmAdpt_AdjustObject::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  // Any id of the group not 0; reading stops at the first one that is.
  auto anySet = [&](std::initializer_list<WORD> ids, bool* set) {
    *set = false;
    for (WORD id : ids) {
      LONG read = 0;
      // An unreadable id fails the whole answer, but only if it is reached: ids after the first
      // non-zero one are not read.
      if (ReadId(devmode, size, id, &read) != S_OK) return false;
      if (read != 0) {
        *set = true;
        return true;
      }
    }
    return true;
  };
  LONG perObject = 0;
  if (ReadId(devmode, size, 0x522, &perObject) != S_OK) return E_FAIL;
  LONG answer = 0;
  bool set = false;
  if (perObject == 1) {
    if (!anySet({0x113, 0x117, 0x11B}, &set)) return E_FAIL;
    if (set) answer += 1;
    if (!anySet({0x114, 0x118, 0x11C}, &set)) return E_FAIL;
    if (set) answer += 2;
    if (!anySet({0x115, 0x119, 0x11D}, &set)) return E_FAIL;
    if (set) answer += 4;
  } else {
    if (!anySet({0x112, 0x116, 0x11A}, &set)) return E_FAIL;
    answer = set ? 7 : 0;
  }
  *value = answer;
  return S_OK;
}
// The value is computed from other ids, so a write is accepted and ignored.
HRESULT CDdmAdpt_AdjustObject::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }
bool CDdmAdpt_AdjustObject::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x111) return false;
  values.insert(values.end(), {0, 1, 2});
  return true;
}

CDdmAdpt_RequisiteFeatures::CDdmAdpt_RequisiteFeatures(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypePickOne) {
  // Features paired with the id that stands in for each when the model description gives it no
  // mapping.
  static constexpr struct {
    const char* feature;
    WORD id;
  } kRequisites[] = {{"ImageQuality", 0x10F}, {"PrintAsGray", 0x526}, {"OutputColor", 0x10E},
                     {"PaperSize", 8},        {"Margins", 0x17F},     {"BarcodeMode", 0x54B}};
  for (const auto& requisite : kRequisites) {
    std::vector<std::string> values;
    // An id is taken on only if its feature has no "*DdmMap:" values or they cannot be read. A
    // feature with its own mapping is left out, so this adapter does not claim that id as well.
    if (manager->GetFeatureAttributeValues(requisite.feature, "*DdmMap:", values) != S_OK || values.empty())
      ids_.push_back(requisite.id);
  }
}
void CDdmAdpt_RequisiteFeatures::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), ids_.begin(), ids_.end()); }
namespace {
bool RequisiteValue(WORD id, LONG* value) {
  switch (id) {
    case 8: *value = 9; return true;
    case 0x10E:
    case 0x10F: *value = 1; return true;
    case 0x17F:
    case 0x526:
    case 0x54B: *value = 0; return true;
    default: return false;
  }
}
}  // namespace
HRESULT CDdmAdpt_RequisiteFeatures::GetValue(DEVMODEW*, DWORD, WORD id, LONG* value) {
  // The lookup result is ignored: an unknown id or a null pointer also counts as success, with
  // *value unchanged.
  if (value) RequisiteValue(id, value);
  return S_OK;
}
HRESULT CDdmAdpt_RequisiteFeatures::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }
bool CDdmAdpt_RequisiteFeatures::GetValueList(WORD id, std::vector<LONG>& values) {
  // The list holds just the fixed value, the same one GetValue reports; for id 8 that is 9.
  LONG value = 0;
  if (RequisiteValue(id, &value)) values.push_back(value);
  return true;
}
// False when every listed feature has its own mapping, in which case GetIds adds nothing.
bool CDdmAdpt_RequisiteFeatures::HasIds() { return !ids_.empty(); }

// --- features whose options stand for two ids ---

CDdmAdpt_OffsetCatch::CDdmAdpt_OffsetCatch(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kOffsetTable, kOffsetRows, std::size(kOffsetRows)) {}
// One option holds either a per-job or a per-page offset, and the per-job id takes precedence.
// Writing 0 to 0x14B therefore also clears a per-page offset.
HRESULT CDdmAdpt_OffsetCatch::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  static constexpr const char* kPerJob[] = {"None", "OffsetPerJob", "OffsetPerSet"};
  static constexpr const char* kPerPage[] = {"None", "OffsetPerPage", "OffsetPerCollate"};
  // Values outside 0 to 2 are ignored with success; the check also keeps the two array lookups in
  // range.
  if (value < 0 || value > 2) return S_OK;
  if (id == 0x14B) return WriteOption(devmode, size, "OffsetStacking", kPerJob[value]);
  if (id != 0x1DA) return S_OK;
  LONG perJob = 0;
  // A per-page offset is written only while 0x14B reads 0. Otherwise it would replace the per-job
  // choice in the shared option.
  if (ReadId(devmode, size, 0x14B, &perJob) != S_OK || perJob != 0) return S_OK;
  return WriteOption(devmode, size, "OffsetStacking", kPerPage[value]);
}

CDdmAdpt_SeparatorOptions::CDdmAdpt_SeparatorOptions(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kSeparatorTable, kSeparatorRows, std::size(kSeparatorRows)) {}
HRESULT CDdmAdpt_SeparatorOptions::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (GetValue(devmode, size, id, &current) != S_OK) return E_FAIL;
  // Two options can share a number: "Blank" and "Printed" are both 1 under 0x521. Skipping a write
  // that changes nothing keeps "Printed" when 0x521 is set to 1 again.
  if ((value == 1 && current == 1) || (value == 0 && current == 0)) return S_OK;
  return SetByRows(devmode, size, id, value);
}

CDdmAdpt_CenterMargin::CDdmAdpt_CenterMargin(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kCenterMarginTable, kCenterMarginRows, std::size(kCenterMarginRows)) {}
HRESULT CDdmAdpt_CenterMargin::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (GetValue(devmode, size, id, &current) != S_OK) return E_FAIL;
  // Compares only zero against non-zero. "On" and "Auto" are both 1 under 0x50B, so switching on a
  // margin that is already on keeps "Auto".
  if ((value == 0) == (current == 0)) return S_OK;
  return SetByRows(devmode, size, id, value);
}

CDdmAdpt_ProfileInputImage::CDdmAdpt_ProfileInputImage(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kProfileTable, kProfileRows, std::size(kProfileRows)) {}
// Works as a small state machine on the current option. From "None", 0x518 = 1 leads to "FileName"
// and 0x519 = 1 straight to "Monitor"; from "Monitor", 0x519 = 0 steps back to "FileName" and
// 0x518 = 0 goes to "None". Combinations without a transition succeed and write nothing.
HRESULT CDdmAdpt_ProfileInputImage::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string current;
  if (ReadOption(devmode, size, "ProfileInputImage", current) != S_OK) return E_FAIL;
  const char* next = nullptr;
  if (current == "None") {
    if (id == 0x518 && value == 1) next = "FileName";
    if (id == 0x519 && value == 1) next = "Monitor";
  } else if (current == "FileName") {
    if (id == 0x518 && value == 0) next = "None";
    if (id == 0x519 && value == 1) next = "Monitor";
  } else {
    if (id == 0x518 && value == 0) next = "None";
    if (id == 0x519 && value == 0) next = "FileName";
  }
  return next ? WriteOption(devmode, size, "ProfileInputImage", next) : S_OK;
}

CDdmAdpt_EnableJBA::CDdmAdpt_EnableJBA(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kAccountingTable, kAccountingRows, std::size(kAccountingRows)) {}
// "UseTool" implies that accounting is on, so setting 0x1453 to 1 must not reduce it to
// "Standard"; that is written only from "None". Clearing 0x1442 goes back to "Standard" and leaves
// accounting on. Values other than 0 and 1 fail.
HRESULT CDdmAdpt_EnableJBA::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string current;
  if (ReadOption(devmode, size, "AccountingSystem", current) != S_OK) return E_FAIL;
  if (id == 0x1453) {
    if (value == 0) return WriteOption(devmode, size, "AccountingSystem", "None");
    if (value == 1) return current == "None" ? WriteOption(devmode, size, "AccountingSystem", "Standard") : S_OK;
  } else if (id == 0x1442) {
    if (value == 1) return WriteOption(devmode, size, "AccountingSystem", "UseTool");
    if (value == 0) return current == "UseTool" ? WriteOption(devmode, size, "AccountingSystem", "Standard") : S_OK;
  }
  return E_FAIL;
}

CDdmAdpt_FoldingType::CDdmAdpt_FoldingType(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kFoldingTable, kFoldingRows, std::size(kFoldingRows)) {}
HRESULT CDdmAdpt_FoldingType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  // The row of a single fold kind for a side: the kind's first row, or the one after it.
  auto rowFor = [this](LONG kind, LONG side) -> const char* {
    for (std::size_t i = 0; i < RowCount(); ++i)
      if (Rows()[i].first == kind) return i + side < RowCount() ? Rows()[i + side].option : nullptr;
    return nullptr;
  };
  if (id == 0x1C0) {
    LONG side = 0;
    // The side is part of the same "FoldingType" option that is about to be replaced, so it has to
    // be read before the write. Changing kind 4 with side 1 to kind 2 then gives
    // "ZTriFoldSingleOutside".
    if (ReadId(devmode, size, 0x1C2, &side) != S_OK) return E_FAIL;
    if (value == 0) return WriteOption(devmode, size, "FoldingType", "Off");
    if (value >= 2 && value <= 4) {
      if (side != 0 && side != 1) return E_FAIL;
      const char* option = rowFor(value, side);
      return option ? WriteOption(devmode, size, "FoldingType", option) : E_FAIL;
    }
    if (value == 5) {
      LONG staple = 0;
      // Kind 5 has two rows with the same numbers, so the rows cannot decide; id 0x1D1 does, and 2
      // selects the stapled variant.
      if (ReadId(devmode, size, 0x1D1, &staple) != S_OK) return E_FAIL;
      return WriteOption(devmode, size, "FoldingType", staple == 2 ? "BiFoldAndStapleMultiple" : "BiFoldMutiple");
    }
    return SetByRows(devmode, size, id, value);
  }
  if (id == 0x1C2) {
    LONG kind = 0;
    if (ReadId(devmode, size, 0x1C0, &kind) != S_OK) return E_FAIL;
    // Only kinds 2 to 4 come as an inside and outside pair. For no folding or kind 5 the side has
    // no meaning and the write is accepted without effect.
    if (kind < 2 || kind > 4) return S_OK;
    // Only inside (0) and outside (1) are sides; anything else would leave the kind's rows.
    if (value != 0 && value != 1) return E_FAIL;
    const char* option = rowFor(kind, value);
    return option ? WriteOption(devmode, size, "FoldingType", option) : E_FAIL;
  }
  return S_OK;
}

CDdmAdpt_WatermarkOptions::CDdmAdpt_WatermarkOptions(CDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, &kWatermarkTable, kWatermarkRows, std::size(kWatermarkRows)) {}
HRESULT CDdmAdpt_WatermarkOptions::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (GetValue(devmode, size, id, &current) != S_OK) return E_FAIL;
  // Each id is 0 in two of the three rows. Skipping 0 on 0 means that setting 0x507 to 0 leaves
  // "Background" in place rather than risking a switch to "Foreground".
  if (value == 0 && current == 0) return S_OK;
  // "Background" is the one row where 0x53A is not 0, so on a model without that option the id has
  // nothing to choose and the write succeeds unchanged.
  if (id == 0x53A && !HasOption("WatermarkOptions", "Background")) return S_OK;
  return SetByRows(devmode, size, id, value);
}

}  // namespace Qvpf
