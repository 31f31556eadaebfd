// Features that choose a paper size from the options of "PaperSize" instead of from options of
// their own: the output paper size of scaled printing ("OutputPaperSize"), the paper size of each
// print-margins entry ("MarginsEntry1_PaperSize" to "MarginsEntry6_PaperSize") and the paper size of
// the watermark preview ("wmPreviewPaperSize"). Each builds its option list from the "PaperSize"
// list (copying the names, since that list is rebuilt on every call), answers attribute questions
// by asking "PaperSize" about the same option, and stores its choice in its own way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/description/model/feature_paper_size.h"

namespace Qvpf {

// Copies of option names and the pointer list handed out for them; valid until the next Set.
class OptionNameList {
 public:
  void Set(const std::vector<std::string>& names);
  LPCSTR* Data() { return pointers_.data(); }
  DWORD Count() const { return static_cast<DWORD>(pointers_.size()); }

 private:
  std::vector<std::string> names_;
  std::vector<LPCSTR> pointers_;
};

// "OutputPaperSize": "SameAsPaperSize" (the current paper size), the fixed sizes that can be
// output, and the forms within the custom-size limits. A value chosen in the feature named by
// "*InheritFrom:" moves into it once; a local form is shown as "SpecifySize" with the form's size
// kept in "SelectedLocalFormWidth"/"SelectedLocalFormLength"; a form whose name changed behind the
// stored option (its checksum differs from "SelectedOutputFormCRC") falls back to the factory default.
class CFeature_OutputPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_OutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                           const DxdNodeHandle& entry);

  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag) override;
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

 private:
  // "QVL_" names a local form only while the manager's init mode is 0.
  bool IsLocalFormOption(const std::string& option);
  // The form-name checksum of an option; 0 when its "FormName" cannot be read.
  WORD OptionFormChecksum(LPCSTR option);
  // "SelectedOutputFormCRC", and for a local form its size, after a write of `option`.
  void UpdateFormBookkeeping(const std::string& option);
  // The inheritance step: a value chosen in the "*InheritFrom:" feature moves here once.
  void InheritFromSource();
  // "SameAsPaperSize" or an option "PaperSize" knows (of any group); a write of anything else is
  // refused, so a name that is no paper never replaces the stored choice.
  bool IsPaperOption(LPCSTR option);

  std::u16string sameAsDisplayName_;
  bool sameAsDisplayNameRead_ = false;
  bool inheriting_ = false;
  std::int32_t localFormSize_[2] = {0, 0};
  std::string readOption_;
  OptionNameList list_;
};

// "MarginsEntry<n>_PaperSize": "NotDefined", the fixed sizes and the common forms within the
// custom-size limits. The stored value is a number: 0 for "NotDefined", a fixed size's "*DdmMap:"
// value, or a common form's id (20000 to 65535) from the checksum of its display name.
class CFeature_MarginsPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_MarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                            const DxdNodeHandle& entry);

  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag) override;
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

  // A "*DdmMap:" text as a number: hexadecimal after "0x" or "0X", else decimal; 0 when not a number.
  static DWORD ParseDdmMap(const std::string& text);
  // A common form's id from its display name: the checksum of the text before its last "(" (with a
  // terminating NUL), plus 20000 when below 20000; 0 when the name has no such prefix.
  static DWORD FormIdFromDisplayName(const std::u16string& displayName);

 private:
  // The fixed sizes (flags 0x21, then this feature's device macro) and the common forms within the
  // limits. False when "PaperSize" cannot list its options or the limits cannot be read.
  bool ReadFixedOptions(std::vector<std::string>& fixed);
  bool ReadCommonForms(std::vector<std::string>& forms);
  DWORD FirstDdmMap(const std::string& option);
  DWORD FormIdOf(const std::string& option);
  // The number stored for an option; false for an option this feature does not offer, a fixed size
  // without a "*DdmMap:" number below 20000, or a common form whose display text gives no id.
  bool OptionToNumber(LPCSTR option, std::string& number);

  std::u16string notDefinedDisplayName_;
  bool notDefinedDisplayNameRead_ = false;
  std::string readOption_;
  OptionNameList list_;
};

// "wmPreviewPaperSize": the "PaperSize" options of every group but the registered common forms,
// less those of device macro "@CM_PaperSize_LONGX", never "SpecifySize".
class CFeature_wmPreviewPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_wmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                              const DxdNodeHandle& entry);

  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag) override;
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  // The plug-in writes, refusing "SpecifySize" and names "PaperSize" does not know, so that a name
  // that is no paper never replaces the stored choice.
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

 private:
  bool IsPreviewPaper(LPCSTR option);

  OptionNameList list_;
};

}  // namespace Qvpf
