#include "framework/settings/stores/feature_on_devmode.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/base/byte_order.h"

using Qvpf::BytesToHexA;
using Qvpf::HexToBytesA;
using Qvpf::ParseSignedDecimalA;
using Qvpf::ParseUnsignedDecimalA;
using Qvpf::WideToUtf8;

namespace {

constexpr FeatureDataTypeInfo kDataTypes[] = {
    {"CHAR", kFeatureTypeChar, 1},   {"SHORT", kFeatureTypeShort, 2},   {"LONG", kFeatureTypeLong, 4},
    {"FLOAT", kFeatureTypeFloat, 4}, {"DOUBLE", kFeatureTypeDouble, 8}, {"BOOL", kFeatureTypeBool, 1},
    {"BIT", kFeatureTypeBit, 0},     {"BYTE", kFeatureTypeByte, 1},     {"WORD", kFeatureTypeWord, 2},
    {"DWORD", kFeatureTypeDword, 4}, {"STR", kFeatureTypeStr, 2},
};

// The longest CHAR value read back as text.
constexpr DWORD kMaxCharText = 1024;

bool IsSignedType(BYTE type) {
  return type == kFeatureTypeChar || type == kFeatureTypeShort || type == kFeatureTypeLong;
}

bool IsUnsignedType(BYTE type) {
  return type == kFeatureTypeBool || type == kFeatureTypeByte || type == kFeatureTypeWord || type == kFeatureTypeDword;
}

// Bytes of one element of an integer type.
DWORD IntegerWidth(BYTE type) {
  switch (type) {
    case kFeatureTypeShort:
    case kFeatureTypeWord: return 2;
    case kFeatureTypeLong:
    case kFeatureTypeDword: return 4;
    default: return 1;
  }
}

}  // namespace

int FeatureDataTypeElementSize(BYTE code) {
  for (const auto& row : kDataTypes)
    if (row.code == code) return row.elementSize;
  return -1;
}

const FeatureDataTypeInfo* FindFeatureDataType(const char* name) {
  if (!name) return nullptr;
  for (const auto& row : kDataTypes)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

CFeatureOnDevmode::CFeatureOnDevmode(CDeviceDescription_PlugIn* description, const FeatureStoreEntry& entry)
    : description_(description), entry_(entry) {}

bool CFeatureOnDevmode::WriteBytes(std::span<BYTE> area, const BYTE* bytes, DWORD length) {
  if (area.empty() || !bytes || length == 0) return false;
  const std::size_t size = GetByteSize();
  if (std::size_t{entry_.offset} > area.size() || size > area.size() - entry_.offset) return false;
  BYTE* target = area.data() + entry_.offset;
  std::memset(target, 0, size);
  std::memcpy(target, bytes, std::min<std::size_t>(length, size));
  return true;
}

bool CFeatureOnDevmode::ReadBytes(std::span<const BYTE> area, BYTE* buffer, DWORD length) {
  if (!buffer || length == 0) return false;
  std::memset(buffer, 0, length);
  const std::size_t size = GetByteSize();
  if (area.empty() || std::size_t{entry_.offset} > area.size() || size > area.size() - entry_.offset) return false;
  std::memcpy(buffer, area.data() + entry_.offset, std::min<std::size_t>(length, size));
  return true;
}

bool CFeatureOnDevmode::SetString(std::span<BYTE> area, const WCHAR* text, DWORD byteLength) {
  if (GetDataType() != kFeatureTypeStr || !text) return false;
  // WCHAR is 16-bit; the bytes go out little-endian, unit by unit.
  std::vector<BYTE> bytes(byteLength);
  for (DWORD i = 0; i + 1 < byteLength; i += 2) qv::StoreLE<WORD>(bytes.data() + i, text[i / 2]);
  if (byteLength % 2) bytes[byteLength - 1] = static_cast<BYTE>(text[byteLength / 2]);
  return WriteBytes(area, bytes.data(), byteLength);
}

bool CFeatureOnDevmode::SetReal(std::span<BYTE> area, double value) {
  if (!IsScalar()) return false;
  BYTE bytes[8];
  if (GetDataType() == kFeatureTypeFloat) {
    qv::StoreLE<std::uint32_t>(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    return WriteBytes(area, bytes, 4);
  }
  if (GetDataType() == kFeatureTypeDouble) {
    qv::StoreLE<std::uint64_t>(bytes, std::bit_cast<std::uint64_t>(value));
    return WriteBytes(area, bytes, 8);
  }
  return false;
}

bool CFeatureOnDevmode::SetUnsigned(std::span<BYTE> area, DWORD value) {
  if (!IsScalar() || !IsUnsignedType(GetDataType())) return false;
  BYTE bytes[4];
  qv::StoreLE<DWORD>(bytes, value);
  return WriteBytes(area, bytes, IntegerWidth(GetDataType()));
}

bool CFeatureOnDevmode::SetSigned(std::span<BYTE> area, LONG value) {
  if (!IsScalar() || !IsSignedType(GetDataType())) return false;
  BYTE bytes[4];
  qv::StoreLE<LONG>(bytes, value);
  return WriteBytes(area, bytes, IntegerWidth(GetDataType()));
}

bool CFeatureOnDevmode::GetString(std::span<const BYTE> area, WCHAR* buffer, DWORD byteLength) {
  if (GetDataType() != kFeatureTypeStr || !buffer || byteLength == 0) return false;
  std::vector<BYTE> bytes(byteLength);
  const bool read = ReadBytes(area, bytes.data(), byteLength);
  for (DWORD i = 0; i + 1 < byteLength; i += 2) buffer[i / 2] = qv::LoadLE<WORD>(bytes.data() + i);
  return read;
}

bool CFeatureOnDevmode::GetReal(std::span<const BYTE> area, double* value) {
  if (!value || !IsScalar()) return false;
  BYTE bytes[8];
  if (GetDataType() == kFeatureTypeFloat) {
    if (!ReadBytes(area, bytes, 4)) return false;
    *value = std::bit_cast<float>(qv::LoadLE<std::uint32_t>(bytes));
    return true;
  }
  if (GetDataType() == kFeatureTypeDouble) {
    if (!ReadBytes(area, bytes, 8)) return false;
    *value = std::bit_cast<double>(qv::LoadLE<std::uint64_t>(bytes));
    return true;
  }
  return false;
}

bool CFeatureOnDevmode::GetUnsigned(std::span<const BYTE> area, DWORD* value) {
  if (!value || !IsScalar() || !IsUnsignedType(GetDataType())) return false;
  BYTE bytes[4];
  const DWORD width = IntegerWidth(GetDataType());
  if (!ReadBytes(area, bytes, width)) return false;
  *value = width == 1 ? bytes[0] : width == 2 ? qv::LoadLE<WORD>(bytes) : qv::LoadLE<DWORD>(bytes);
  return true;
}

bool CFeatureOnDevmode::GetSigned(std::span<const BYTE> area, LONG* value) {
  if (!value || !IsScalar() || !IsSignedType(GetDataType())) return false;
  BYTE bytes[4];
  const DWORD width = IntegerWidth(GetDataType());
  if (!ReadBytes(area, bytes, width)) return false;
  *value = width == 1   ? static_cast<std::int8_t>(bytes[0])
           : width == 2 ? qv::LoadLE<SHORT>(bytes)
                        : qv::LoadLE<LONG>(bytes);
  return true;
}

const std::string& CFeatureOnDevmode::GetDefaultOptionName() {
  if (defaultOptionName_.empty() && description_) {
    const DxdNodeHandle node = Node();
    const DWORD first = description_->GetFirstChildIndex(&node);
    if (first != 0)
      if (const char* name = description_->GetValueAt(first + entry_.defaultPosition)) defaultOptionName_ = name;
  }
  return defaultOptionName_;
}

// ---- CFeatureOnDevmode_any ----

const char* CFeatureOnDevmode_any::Keep(std::string text) { return answers_.insert(std::move(text)).first->c_str(); }

bool CFeatureOnDevmode_any::SetValue(std::span<BYTE> area, const char* text) {
  if (area.empty() || !text) return false;
  switch (GetDataType()) {
    case kFeatureTypeChar: {
      if (GetCount() == 0) return false;
      std::string value;
      for (const char* c = text; *c && value.size() < std::size_t{GetCount()} - 1; ++c) value.push_back(*c);
      value.push_back('\0');
      return WriteBytes(area, reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size()));
    }
    case kFeatureTypeShort:
    case kFeatureTypeLong: {
      int value = 0;
      if (!ParseSignedDecimalA(text, &value)) return false;
      return SetSigned(area, value);
    }
    case kFeatureTypeFloat:
    case kFeatureTypeDouble: {
      double value = 0.0;
      if (std::sscanf(text, "%lf", &value) != 1) value = 0.0;
      return SetReal(area, value);
    }
    case kFeatureTypeBool: return SetUnsigned(area, std::strcmp(text, "False") == 0 ? 0 : 1);
    case kFeatureTypeStr: {
      if (GetCount() == 0) return false;
      std::u16string wide = qv::Utf8ToUtf16(text);
      if (const std::size_t zero = wide.find(u'\0'); zero != std::u16string::npos) wide.resize(zero);
      const bool cut = wide.size() > std::size_t{GetCount()} - 1;
      if (cut) wide.resize(GetCount() - 1);
      const DWORD units = static_cast<DWORD>(wide.size()) + (cut ? 0 : 1);
      // One spare unit so that the byte length (units × 2 + 2) never reads past the text.
      wide.resize(std::size_t{units} + 1, u'\0');
      return SetString(area, wide.data(), units * 2 + 2);
    }
    default: break;
  }
  if (IsByteArray()) {
    std::vector<BYTE> bytes(GetByteSize());
    DWORD size = static_cast<DWORD>(bytes.size());
    if (HexToBytesA(text, bytes.data(), &size) != S_OK) return false;
    return WriteBytes(area, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  unsigned value = 0;
  if (!ParseUnsignedDecimalA(text, &value)) return false;
  return SetUnsigned(area, value);
}

bool CFeatureOnDevmode_any::GetValue(std::span<const BYTE> area, const char** text) {
  if (area.empty() || !text) return false;
  char number[64];
  switch (GetDataType()) {
    case kFeatureTypeChar: {
      const DWORD length = std::min<DWORD>(GetCount(), kMaxCharText);
      if (length == 0) return false;
      char bytes[kMaxCharText];
      if (!ReadBytes(area, reinterpret_cast<BYTE*>(bytes), length)) return false;
      bytes[length - 1] = '\0';
      *text = Keep(bytes);
      return true;
    }
    case kFeatureTypeShort:
    case kFeatureTypeLong: {
      LONG value = 0;
      if (!GetSigned(area, &value)) return false;
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(value));
      *text = Keep(number);
      return true;
    }
    case kFeatureTypeFloat:
    case kFeatureTypeDouble: {
      double value = 0.0;
      if (!GetReal(area, &value)) return false;
      std::snprintf(number, sizeof number, "%lf", value);
      *text = Keep(number);
      return true;
    }
    case kFeatureTypeBool: {
      DWORD value = 0;
      const bool read = GetUnsigned(area, &value);
      *text = Keep(read && value != 0 ? "True" : "False");
      return read;
    }
    case kFeatureTypeStr: {
      std::u16string units(std::size_t{GetCount()} + 1, u'\0');
      if (!GetString(area, units.data(), static_cast<DWORD>(units.size() * 2))) return false;
      units.resize(std::char_traits<char16_t>::length(units.c_str()));
      *text = Keep(WideToUtf8(units));
      return true;
    }
    default: break;
  }
  if (IsByteArray()) {
    std::vector<BYTE> bytes(GetByteSize());
    if (!ReadBytes(area, bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
    byteArrayText_ = BytesToHexA(bytes.data(), bytes.size());
    *text = byteArrayText_.c_str();
    return true;
  }
  DWORD value = 0;
  if (!GetUnsigned(area, &value)) return false;
  std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value));
  *text = Keep(number);
  return true;
}

// ---- CFeatureOnDevmode_pickOne ----

const std::vector<std::pair<std::string, LONG>>& CFeatureOnDevmode_pickOne::OptionNumbers() {
  if (optionsBuilt_ || !Description()) return options_;
  optionsBuilt_ = true;
  const DxdNodeHandle feature = Node();
  std::vector<DxdNodeHandle> nodes;
  if (FAILED(Description()->EnumNodes(&feature, "*Option:", nodes))) return options_;
  LONG previous = 0;
  for (const DxdNodeHandle& node : nodes) {
    const char* name = Description()->GetValueOf(&node);
    if (!name) continue;
    const char* value = nullptr;
    DWORD size = 0;
    int number = 0;
    const bool hasValue = SUCCEEDED(Description()->FindValue(&node, &value, &size, "*Value:", 0)) && value && *value &&
                          ParseSignedDecimalA(value, &number);
    previous = hasValue ? number : static_cast<LONG>(static_cast<DWORD>(previous) + 1);
    options_.emplace_back(name, previous);
  }
  return options_;
}

bool CFeatureOnDevmode_pickOne::SetValue(std::span<BYTE> area, const char* optionName) {
  if (area.empty() || !optionName) return false;
  for (const auto& [name, number] : OptionNumbers()) {
    if (name != optionName) continue;
    if (IsSignedType(GetDataType())) return SetSigned(area, number);
    return SetUnsigned(area, static_cast<DWORD>(number));
  }
  return false;
}

bool CFeatureOnDevmode_pickOne::GetValue(std::span<const BYTE> area, const char** optionName) {
  if (area.empty() || !optionName) return false;
  LONG number = 0;
  if (IsSignedType(GetDataType())) {
    if (!GetSigned(area, &number)) return false;
  } else {
    DWORD value = 0;
    if (!GetUnsigned(area, &value)) return false;
    number = static_cast<LONG>(value);
  }
  for (const auto& [name, optionNumber] : OptionNumbers())
    if (optionNumber == number) {
      *optionName = name.c_str();
      return true;
    }
  return false;
}
