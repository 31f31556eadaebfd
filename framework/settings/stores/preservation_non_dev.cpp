#include "framework/settings/stores/preservation_non_dev.h"

#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation_devmode.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

constexpr char16_t kSpecialPagesSummary[] = u"SpecialPagesSummary";
constexpr char16_t kSpecialPagesSummaryEx[] = u"SpecialPagesSummary_Ex";

}  // namespace

CPreservation_NonDev::~CPreservation_NonDev() = default;

bool CPreservation_NonDev::Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                                const char* featureType, const char* featureProperty, bool writeCache) {
  if (description && !IsFeatureDataCacheId(printer, description->GetCacheKey())) {
    SetPrinter(printer);
    std::vector<BYTE> binary;
    std::u16string text;
    const bool converted = GetPrinterDataBytes(printer, kNonDevSection, kSpecialPagesSummaryEx, &binary);
    if (GetPrinterDataString(printer, kNonDevSection, kSpecialPagesSummary, &text)) {
      // Only a text that converted may go: an undecodable one is left where it was. Beside a value
      // in the current form the text is obsolete.
      if (converted || WritePrinterDataValue(kNonDevSection, kSpecialPagesSummary, text)) {
        if (HANDLE full = OpenPrinterByNameWithAllAccess(printer)) {
          DeletePrinterDataValue(full, kNonDevSection, kSpecialPagesSummary);
          ClosePrinter(full);
        }
      }
    }
  }
  return CPreservation::Init(description, printer, oemDataType, featureType, featureProperty, writeCache);
}

void CPreservation_NonDev::PrepareLoad(HANDLE printer, int medium, int storeKind) {
  userValues_.clear();
  if (storeKind == 6) {
    ResetStates();
    SetLoadStatus(kLoadStatusNone);
  }
  CPreservation::PrepareLoad(printer, medium, storeKind);
}

bool CPreservation_NonDev::StoreValue(int medium, const std::string& feature, const std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  const std::u16string value = qv::Utf8ToUtf16(text);
  switch (medium) {
    case kMediumPrinterData:
      return NoteWrite(WritePrinterDataValue(kNonDevSection, name, value), "printer data NonDev\\" + feature);
    case kMediumUser:
      return NoteWrite(WriteUserValue(kNonDevSection, name, value), "per-user value NonDev\\" + feature);
    case kMediumFavorite: {
      std::u16string section;
      if (!FavoriteSectionOf(*this, section)) {
        NoteProblem(kNoSettingName);
        return false;
      }
      return NoteWrite(WriteUserValue(section, name, value), "saved setting " + feature);
    }
    case kMediumDocProp: return NoteWrite(WriteIniValue(kNonDevSection, name, value), "doc-property value " + feature);
    default: return false;
  }
}

bool CPreservation_NonDev::FetchValue(int medium, const std::string& feature, std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  bool found = false;
  switch (medium) {
    case kMediumPrinterData: found = ReadPrinterDataValue(kNonDevSection, name, value); break;
    case kMediumUser: found = ReadUserValue(kNonDevSection, name, value); break;
    case kMediumFavorite: {
      std::u16string section;
      found = FavoriteSectionOf(*this, section) && ReadFavoriteValue(section, name, value);
      break;
    }
    case kMediumDocProp: found = ReadIniValue(kNonDevSection, name, value); break;
    case kMediumDefault: found = ReadDefaultValue(name, value); break;
    default: return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

bool CPreservation_NonDev::LoadUserValues() {
  std::u16string path;
  if (!GetPerUserPrinterKeyPath(GetPrinter(), path)) return false;
  CCurrentUserRegAccess key(path + u"\\" + kNonDevSection);
  return key.EnumValues(userValues_);
}

bool CPreservation_NonDev::ReadUserValue(const std::u16string& section, const std::u16string& name,
                                         std::u16string& text) {
  std::u16string preference;
  if (GetContextValue(u"PrinterPreference", preference) && preference == u"True") {
    if (userValues_.empty()) LoadUserValues();
    auto it = userValues_.find(name);
    if (it != userValues_.end()) {
      text = it->second;
      return true;
    }
  }
  return ReadPrinterDataValue(section, name, text);
}

bool CPreservation_NonDev::ReadPrinterDataValue(const std::u16string& section, const std::u16string& name,
                                                std::u16string& text) {
  if (name == kSpecialPagesSummary) {
    std::vector<BYTE> bytes;
    if (GetPrinterDataBytes(GetPrinter(), section, kSpecialPagesSummaryEx, &bytes)) {
      text = qv::Utf8ToUtf16(BytesToHexA(bytes.data(), bytes.size()));
      return true;
    }
  }
  return CPreservation::ReadPrinterDataValue(section, name, text);
}

bool CPreservation_NonDev::WritePrinterDataValue(const std::u16string& section, const std::u16string& name,
                                                 const std::u16string& text) {
  if (name != kSpecialPagesSummary) return CPreservation::WritePrinterDataValue(section, name, text);
  const std::string hex = WideToUtf8(text);
  // First the size (an undecodable or empty text writes nothing), then the bytes.
  DWORD size = 0;
  if (HexToBytesA(hex, nullptr, &size) != E_OUTOFMEMORY || size == 0) return false;
  std::vector<BYTE> bytes(size);
  if (HexToBytesA(hex, bytes.data(), &size) != S_OK) return false;
  return SetPrinterDataBinary(GetPrinter(), section, kSpecialPagesSummaryEx, bytes.data(), size);
}

}  // namespace Qvpf
