#include "framework/settings/stores/preservation_user_info.h"

#include "framework/description/support/device_codes.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation_non_dev.h"

namespace Qvpf {

namespace {

// Both user-information stores write a value the same way.
bool StoreUserInfo(CPreservation& store, int medium, const std::string& feature, const std::string& text,
                   bool& written) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  const std::u16string value = qv::Utf8ToUtf16(text);
  switch (medium) {
    case kMediumPrinterData: written = store.WritePrinterDataValue(kUserInfoSection, name, value); return true;
    case kMediumUser: written = store.WriteUserValue(kUserInfoSection, name, value); return true;
    default: return false;
  }
}

}  // namespace

bool CPreservation_UserInfo_DocProp::StoreValue(int medium, const std::string& feature, const std::string& text) {
  bool written = false;
  if (!StoreUserInfo(*this, medium, feature, text, written)) return false;
  return NoteWrite(written,
                   (medium == kMediumUser ? "per-user value UserInfo\\" : "printer data UserInfo\\") + feature);
}

bool CPreservation_UserInfo_DocProp::FetchValue(int medium, const std::string& feature, std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  bool found = false;
  const WORD code = static_cast<WORD>(GetDescriptionModelId(GetDescription()));
  const bool olderPlaces = feature == "MailNotify" && (IsDeviceCodeGroup1(code) || IsDeviceCodeGroup2(code));
  switch (medium) {
    case kMediumPrinterData:
      if (!olderPlaces) {
        found = ReadPrinterDataValue(kUserInfoSection, name, value);
      } else {
        found = GetPrinterDataString(GetPrinter(), kUserInfoSection, name, &value) ||
                GetPrinterDataString(GetPrinter(), kNonDevSection, name, &value) || ReadDefaultValue(name, value);
      }
      break;
    case kMediumUser:
      if (!olderPlaces) {
        found = ReadUserValue(kUserInfoSection, name, value);
      } else {
        found = ReadPerUserString(GetPrinter(), kUserInfoSection, name, value) ||
                ReadPerUserString(GetPrinter(), kNonDevSection, name, value) ||
                GetPrinterDataString(GetPrinter(), kUserInfoSection, name, &value) ||
                GetPrinterDataString(GetPrinter(), kNonDevSection, name, &value) || ReadDefaultValue(name, value);
      }
      break;
    case kMediumDefault: found = ReadDefaultValue(name, value); break;
    default: return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

bool CPreservation_UserInfo_UserOnly::StoreValue(int medium, const std::string& feature, const std::string& text) {
  bool written = false;
  if (!StoreUserInfo(*this, medium, feature, text, written)) return false;
  return NoteWrite(written,
                   (medium == kMediumUser ? "per-user value UserInfo\\" : "printer data UserInfo\\") + feature);
}

bool CPreservation_UserInfo_UserOnly::FetchValue(int medium, const std::string& feature, std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  bool found = false;
  switch (medium) {
    case kMediumUser: found = ReadUserValue(kUserInfoSection, name, value); break;
    case kMediumDefault: found = ReadDefaultValue(name, value); break;
    default: return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

}  // namespace Qvpf
