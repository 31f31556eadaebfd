// CDeviceModel_public: model 2, eighteen fields of the public DEVMODE presented as features with
// options. Numbers read as decimal texts, the form name as text, enumerated fields by option name.
// Every read and write stays inside the DEVMODE's public part (dmSize, and the size the caller
// gives): a field outside it answers E_FAIL.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/model/device_model.h"

namespace Qvpf {

// How a public-DEVMODE field is held.
enum class PublicFieldKind { Short = 0, Long = 1, Text = 2, Enumerated = 3 };

struct PublicFieldOption {
  const char* name;
  DWORD value;
};

struct PublicDevmodeField {
  const char* feature;
  PublicFieldKind kind;
  WORD offset;  // byte offset in DEVMODEW
  WORD size;    // bytes; for text, UTF-16 units
  const char* defaultText;
  std::span<const PublicFieldOption> options;
  std::span<const LPCSTR> optionNames;  // the same names, as EnumOptions hands them out

  // Bytes the field takes in the DEVMODE.
  std::size_t ByteSize() const { return kind == PublicFieldKind::Text ? size * sizeof(WCHAR) : size; }
};

inline constexpr std::size_t kPublicDevmodeFieldCount = 18;

// The fields in their fixed order, the order of EnumFeatures.
std::span<const PublicDevmodeField> PublicDevmodeFields();
// The field of a feature name (byte for byte), or null.
const PublicDevmodeField* FindPublicDevmodeField(std::string_view feature);

class CDeviceModel_public : public CDeviceModel {
 public:
  explicit CDeviceModel_public(DEVMODEW* devmode);
  ~CDeviceModel_public() override;

  HRESULT EnumFeatures(LPCSTR** names, DWORD* count) override;
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) override;
  HRESULT GetOption(LPCSTR feature, LPCSTR* option) override;
  // `size`, when not 0, is the number of bytes the caller's DEVMODE buffer holds.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                     DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  bool SaveFavoriteOptions(HANDLE printer, std::u16string settingName) override;
  void LoadFavoriteOptions(HANDLE printer, std::u16string settingName) override;

  DEVMODEW* Devmode() const { return devmode_; }

 private:
  // A new wide buffer that the model keeps until it is destroyed.
  const WCHAR* KeepWide(const std::u16string& text);

  DEVMODEW* devmode_;
  std::map<std::string, std::string> texts_;
  std::vector<std::unique_ptr<WCHAR[]>> displayNames_;
};

}  // namespace Qvpf
