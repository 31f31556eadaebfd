#include "framework/settings/stores/krw_info.h"

#include <algorithm>
#include <memory>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"

namespace Qvpf {

namespace {

constexpr char16_t kNoData[] = u"NoData";
// The size text is a decimal number of at most ten digits, hex-encoded: a small buffer holds it.
constexpr DWORD kMaxSizeTextChars = 256;

// True when the printer-data value "PrinterDriverData\<section>\<name>" is an empty REG_BINARY.
bool IsEmptyPrinterDataBinary(HANDLE printer, const std::u16string& section, const std::u16string& name) {
  const std::u16string key = u"PrinterDriverData\\" + section;
  DWORD type = 0;
  DWORD size = 0;
  return GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &size) == ERROR_SUCCESS &&
         type == REG_BINARY && size == 0;
}

}  // namespace

CKrwInfo::CKrwInfo(IKrwSettingReader* settings) : settings_(settings) {}

void CKrwInfo::SetData(const BYTE* bytes, DWORD size) {
  if (bytes && size) data_.assign(bytes, bytes + size);
  else data_.clear();
  set_ = true;
}

std::u16string CKrwInfo::DocPropFileName() {
  std::u16string name;
  if (settings_ && settings_->GetCurrentOptionW("DocPropFileName", name) != S_OK) name.clear();
  return name;
}

bool CKrwInfo::Load(HANDLE printer, int medium) {
  printer_ = printer;
  data_.clear();
  switch (medium) {
    case kKrwMediumPrinterData: return LoadPrinterData(printer);
    case kKrwMediumUser: return LoadUser(printer);
    case kKrwMediumDocProp:
    case kKrwMediumDocPropLoad: return LoadDocProp(printer);
    default: return true;
  }
}

bool CKrwInfo::LoadPrinterData(HANDLE printer) {
  data_.clear();
  DWORD size = 0;
  if (!GetPrinterDataDword(printer, sectionName_, sizeName_, &size)) return false;
  // An empty block is still stored: the size value alone does not make one.
  if (size == 0) return IsEmptyPrinterDataBinary(printer, sectionName_, dataName_);
  // The bytes must be exactly as many as the size says: a size from outside is never trusted to
  // size a buffer.
  std::vector<BYTE> bytes;
  if (!GetPrinterDataBytes(printer, sectionName_, dataName_, &bytes) || bytes.size() != size) return false;
  data_ = std::move(bytes);
  return true;
}

bool CKrwInfo::LoadUser(HANDLE printer) {
  data_.clear();
  DWORD size = 0;
  if (ReadPerUserDword(printer, sectionName_, sizeName_, size)) {
    // The data value must be there too, also when the size says the block is empty.
    DWORD stored = 0;
    std::unique_ptr<BYTE[]> bytes(ReadPerUserBinary(printer, sectionName_, dataName_, stored));
    if (bytes && stored == size) {
      data_.assign(bytes.get(), bytes.get() + stored);
      return true;
    }
  }
  return LoadPrinterData(printer);
}

bool CKrwInfo::LoadDocProp(HANDLE printer) {
  const std::u16string file = DocPropFileName();
  const DWORD fileSize = file.empty() ? 0 : GetFileSizeByName(file);
  if (fileSize != 0) {
    const DWORD chars = std::min(fileSize, kMaxSizeTextChars) + 1;
    std::u16string text(chars, u'\0');
    const std::u16string sizeKey = EncodeHexW(sizeName_);
    const DWORD got =
        GetPrivateProfileStringW(sectionName_.c_str(), sizeKey.c_str(), kNoData, text.data(), chars, file.c_str());
    text.resize(std::min(got, chars - 1));
    unsigned size = 0;
    // The bytes take at least two characters each in the file: a larger size cannot be there.
    if (text != kNoData && ParseUnsignedDecimalA(WideToUtf8(DecodeHexW(text)).c_str(), &size) && size <= fileSize) {
      std::vector<BYTE> bytes(size);
      const std::u16string dataKey = EncodeHexW(dataName_);
      BYTE empty = 0;
      if (GetPrivateProfileStructW(sectionName_.c_str(), dataKey.c_str(), size ? bytes.data() : &empty, size,
                                   file.c_str())) {
        data_ = std::move(bytes);
        return true;
      }
    }
  }
  return LoadUser(printer);
}

bool CKrwInfo::Save(HANDLE printer, int medium) {
  printer_ = printer;
  if (!set_) return true;
  const DWORD size = static_cast<DWORD>(data_.size());
  switch (medium) {
    case kKrwMediumPrinterData:
      return SetPrinterDataDword(printer, sectionName_, sizeName_, size) &&
             SetPrinterDataBytes(printer, sectionName_, dataName_, data_);
    case kKrwMediumUser:
      return WritePerUserDword(printer, sectionName_, sizeName_, size) &&
             WritePerUserBinary(printer, sectionName_, dataName_, data_);
    case kKrwMediumDocProp: return SaveDocProp();
    default: return true;
  }
}

bool CKrwInfo::SaveDocProp() {
  const std::u16string file = DocPropFileName();
  if (file.empty()) return false;
  const std::u16string sizeKey = EncodeHexW(sizeName_);
  const std::u16string sizeText = EncodeHexW(qv::Utf8ToUtf16(std::to_string(data_.size())));
  if (!WritePrivateProfileStringW(sectionName_.c_str(), sizeKey.c_str(), sizeText.c_str(), file.c_str())) return false;
  const std::u16string dataKey = EncodeHexW(dataName_);
  BYTE empty = 0;
  return WritePrivateProfileStructW(sectionName_.c_str(), dataKey.c_str(), data_.empty() ? &empty : data_.data(),
                                    static_cast<UINT>(data_.size()), file.c_str()) != FALSE;
}

}  // namespace Qvpf
