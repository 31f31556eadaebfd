#include "ui/core/devcaps/dev_caps.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "ui/core/devcaps/dev_caps_cache.h"

namespace Qvpf {

namespace {

struct EntryNameRow {
  WORD index;
  const char16_t* name;
};

constexpr EntryNameRow kEntryNames[] = {
    {kDcPapers, u"DC_PAPERS"},       {kDcPaperSize, u"DC_PAPERSIZE"},
    {kDcPaperNames, u"DC_PAPERNAMES"}, {kDcBins, u"DC_BINS"},
    {kDcBinNames, u"DC_BINNAMES"},   {kDcMinExtent, u"DC_MINEXTENT"},
    {kDcMaxExtent, u"DC_MAXEXTENT"}, {kDcDuplex, u"DC_DUPLEX"},
    {kDcEnumResolutions, u"DC_ENUMRESOLUTIONS"}, {kDcStaple, u"DC_STAPLE"},
    {kDcColorDevice, u"DC_COLORDEVICE"},
};

struct IndexNameRow {
  WORD index;
  const char* name;
};

constexpr IndexNameRow kIndexNames[] = {
    {kDcPapers, "DC_PAPERS"},         {kDcPaperSize, "DC_PAPERSIZE"},       {kDcMinExtent, "DC_MINEXTENT"},
    {kDcMaxExtent, "DC_MAXEXTENT"},   {kDcBins, "DC_BINS"},                 {kDcDuplex, "DC_DUPLEX"},
    {kDcBinNames, "DC_BINNAMES"},     {kDcEnumResolutions, "DC_ENUMRESOLUTIONS"}, {kDcTrueType, "DC_TRUETYPE"},
    {kDcPaperNames, "DC_PAPERNAMES"}, {kDcOrientation, "DC_ORIENTATION"},   {kDcCollate, "DC_COLLATE"},
    {kDcStaple, "DC_STAPLE"},         {kDcColorDevice, "DC_COLORDEVICE"},   {kDcNup, "DC_NUP"},
};

constexpr char16_t kLongSuffix[] = u"_LONGTIME";

}  // namespace

std::u16string DevCapsEntryName(WORD index) {
  for (const auto& row : kEntryNames)
    if (row.index == index) return row.name;
  return {};
}

WORD DevCapsIndexOfName(const std::string& name) {
  for (const auto& row : kIndexNames)
    if (name == row.name) return row.index;
  return 0;
}

std::vector<std::string> DevCapsNames() {
  std::vector<std::string> names;
  for (const auto& row : kIndexNames) names.emplace_back(row.name);
  return names;
}

bool CDevCaps::GetEntryName(WORD index, std::u16string& name) const {
  if (!cache_) return false;
  name = DevCapsEntryName(index);
  return !name.empty();
}

bool CDevCaps::Query(WORD index, int phase, void* output, DWORD oldValue, DWORD* result) {
  lastSource_ = Source::None;
  if (ReadLongEntry(index, output, oldValue, result, phase)) {
    if (lastSource_ == Source::None) lastSource_ = Source::LongEntry;
    return true;
  }
  if (UsesShortEntries(phase)) {
    std::u16string name;
    if (!GetEntryName(index, name) || !cache_->IsShortEntryFresh(name)) return false;
    if (!ReadShortEntry(index, output, oldValue, result)) return false;
    lastSource_ = Source::ShortEntry;
    return true;
  }
  if (!Compute(index, output, oldValue, result)) return false;
  lastSource_ = Source::Model;
  if (cache_) WriteShortEntry(index, output, *result);
  return true;
}

bool CDevCaps::ReadShortEntry(WORD index, void* output, DWORD, DWORD* result) {
  std::u16string name;
  if (!cache_ || !GetEntryName(index, name)) return false;
  DWORD size = 0;
  return cache_->ReadUserEntry(
      name, static_cast<BYTE*>(StoredOutput(output)), [&](DWORD count) { return StoredDataSize(index, count); }, size,
      *result);
}

bool CDevCaps::ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase) {
  const bool paper = index == kDcPapers || index == kDcPaperNames || index == kDcPaperSize;
  if (!UsesShortEntries(phase)) {
    if (!ComputeAndStore(index, output, oldValue, result, 2)) return false;
    lastSource_ = Source::Model;
    return true;
  }
  std::u16string name;
  if (!GetEntryName(index, name)) return false;
  name += kLongSuffix;
  const auto dataSize = [&](DWORD count) { return StoredDataSize(index, count); };
  auto* buffer = static_cast<BYTE*>(StoredOutput(output));
  DWORD size = 0;
  std::u16string userKey;
  if (cache_->GetUserKey(userKey)) {
    if (!cache_->IsUserLongEntryValid(userKey, name, paper)) return false;
    return cache_->ReadUserEntry(name, buffer, dataSize, size, *result);
  }
  if (paper && !cache_->IsPrinterFormsTimeValid()) return false;
  return cache_->ReadPrinterEntry(name, buffer, dataSize, size, *result);
}

void CDevCaps::WriteShortEntry(WORD index, const void* output, DWORD count) {
  std::u16string name;
  if (!cache_ || !GetEntryName(index, name)) return;
  if (!AnswersInOutput()) output = nullptr;
  const auto size = static_cast<DWORD>(GetDataSize(index, count));
  if (output && size == 0) return;
  // A count-only question of a list answer stores no data: it must not look fresh to the question
  // with a buffer that follows.
  const bool stamp = !(status_ == kDevCapsListStatus && !output);
  cache_->WriteUserEntry(name, static_cast<const BYTE*>(output), size, count, stamp);
}

bool CDevCaps::WriteLongEntry(WORD index, const void* output, DWORD count, int mode) {
  if (!AnswersInOutput()) output = nullptr;
  const auto size = static_cast<DWORD>(GetDataSize(index, count));
  std::u16string name;
  if ((output && size == 0) || !cache_ || !GetEntryName(index, name)) return false;
  name += kLongSuffix;
  const auto* data = static_cast<const BYTE*>(output);
  if (mode == 1) {
    if (!cache_->WritePrinterEntry(name, data, size, count)) return false;
    return cache_->StampPrinterEntry(name);
  }
  if (mode == 2) {
    if (!cache_->WriteUserEntry(name, data, size, count, false)) return false;
    cache_->StampUserEntry(name);
    return true;
  }
  return false;
}

bool CDevCaps::Refresh(WORD index, int mode, bool changedOnly) {
  if (changedOnly && !IsChanged(index, mode)) return true;
  DWORD result = 0;
  return ComputeAndStore(index, nullptr, 0, &result, mode);
}

bool CDevCaps::FeatureIsOn(const char* feature) const {
  std::string option;
  return model_ && model_->GetCurrentOption(feature, option) == S_OK && option == "On";
}

std::optional<std::uint64_t> CDevCaps::DescriptionOptionCount(const char* feature) const {
  CDeviceDescription_PlugIn* description = model_ ? model_->GetDescription() : nullptr;
  DxdNodeHandle node;
  std::vector<DxdNodeHandle> options;
  if (!description || description->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK ||
      description->EnumNodes(&node, "*Option:", options) != S_OK)
    return std::nullopt;
  return options.size();
}

bool CDevCaps::IsChanged(WORD, int) { return FeatureIsOn("CapsOtherChanged"); }

bool CDevCaps::ReadOption(const char* feature, std::string& option) const {
  LPCSTR text = nullptr;
  if (!model_ || model_->GetOptionFromDevmode(nullptr, 0, feature, &text) != S_OK || !text) return false;
  option = text;
  return true;
}

bool CDevCaps::ComputeAndStoreValue(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) {
  if (!Compute(index, output, oldValue, result)) return false;
  if (cache_) WriteLongEntry(index, output, *result, mode);
  return true;
}

bool CDevCap_Duplex::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  if (!ReadOption("DuplexOption", option)) return false;
  *result = option == "True" ? 1 : 0;
  return true;
}

// An unreadable feature still counts as answered, with the host's result word left as it was.
bool CDevCap_Staple::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  if (ReadOption("Finisher", option)) *result = option == "None" ? 0 : 1;
  return true;
}

bool CDevCap_ColorDevice::Compute(WORD, void*, DWORD, DWORD* result) {
  std::string option;
  if (ReadOption("pfsst_ImagerType", option)) *result = option == "Mono" ? 0 : 1;
  return true;
}

bool CDevCap_ColorDevice::ReadLongEntry(WORD index, void*, DWORD, DWORD* result, int phase) {
  if (!UsesShortEntries(phase)) return false;
  DWORD size = 0;
  return cache_->ReadPrinterEntry(DevCapsEntryName(index) + kLongSuffix, nullptr,
                                 [](DWORD) { return std::optional<std::uint64_t>(0); }, size,
                                  *result);
}

bool CDevCap_ColorDevice::Refresh(WORD index, int, bool) {
  DWORD value = 0;
  if (!Compute(index, nullptr, 0, &value)) return false;
  if (cache_) cache_->WritePrinterEntry(DevCapsEntryName(index) + kLongSuffix, nullptr, 0, value);
  return true;
}

bool CDevCap_TrueType::Compute(WORD, void*, DWORD, DWORD* result) {
  *result = 7;  // bitmap, download and device-substitution
  return true;
}

bool CDevCap_OrientationCaps::Compute(WORD, void*, DWORD, DWORD* result) {
  *result = 90;
  return true;
}

bool CDevCap_CollateCaps::Compute(WORD, void*, DWORD, DWORD* result) {
  *result = 1;
  return true;
}

bool CDevCap_CollateCaps_PS::Query(WORD index, int phase, void* output, DWORD oldValue, DWORD* result) {
  if (phase == 0) return false;
  return CDevCaps::Query(index, phase, output, oldValue, result);
}

bool CDevCap_CollateCaps_PS::Compute(WORD, void*, DWORD, DWORD* result) {
  // Collation needs the job spooled whole: in metafiles, or kept on the device's disk.
  const auto optionOr = [&](const char* feature, const char* fallback) {
    std::string option;
    return model_ && model_->GetCurrentOption(feature, option) == S_OK ? option : std::string(fallback);
  };
  const bool none = optionOr("%MetafileSpooling", "False") == "False" && optionOr("HardDisk", "True") == "False" &&
                    optionOr("RamDisk", "False") == "False";
  *result = none ? 0 : 1;
  return true;
}

bool CDevCap_NupCaps::Compute(WORD, void* output, DWORD, DWORD* result) {
  if (output) {
    const DWORD one = 1;
    std::memcpy(output, &one, sizeof one);
  }
  *result = 1;
  return true;
}

}  // namespace Qvpf
