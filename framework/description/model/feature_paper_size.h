// The paper-size feature "PaperSize" and the custom-size features "CustomPageWidth" and
// "CustomPageLength".
//
// The options of "PaperSize" join three sources: the description's paper sizes that the spooler has
// a form for (Fixed), the forms database's common and local forms (CForm), and the custom size
// "SpecifySize". Each option is described by a FormRecord: the id written to dmPaperSize, the size
// and imageable area in micrometres, the kind and the names. The feature answers the records'
// attributes, writes an option into a DEVMODE as its kind demands (a form id, a user size 256, or
// the core driver's custom page size) and recognises the option again from a DEVMODE.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "framework/description/model/feature.h"
#include "framework/description/model/form_record.h"
#include "framework/settings/devmode/form.h"

namespace Qvpf {

// The custom-size limits in micrometres.
struct CustomSizeLimits {
  LONG maxWidth = 0;
  LONG minWidth = 0;
  LONG maxLength = 0;
  LONG minLength = 0;
  bool Contains(LONG width, LONG length) const {
    return minWidth <= width && width <= maxWidth && minLength <= length && length <= maxLength;
  }
};
// "*MaxValue:" and "*MinValue:" of "CustomPageLength", then of "CustomPageWidth" (tenths of a
// millimetre, times 100). False when any of the four cannot be read.
bool GetCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits);

// The locale's default paper: "Letter" for the countries of the Americas that use it (1 to 2, 50 to
// 54, 56 to 59, 500 to 592, 594 to 599), "A4" for every other country and when the country is unknown.
const char* LocaleDefaultPaperForCountry(bool known, DWORD country);
// Tenths of a millimetre (v × 10 / divisor) to points, signed, optionally rounded.
LONG TenthsMmToPoints(LONG value, LONG divisor, bool rounding);
// Points to tenths of a millimetre, times `multiplier` / 10, signed, optionally rounded.
LONG PointsToTenthsMm(LONG value, LONG multiplier, bool rounding);
// The PScript5 "%CustomPageSize" text of a size in micrometres: "w l 0 0 ShortEdge" in points.
std::string CustomPageSizeText(LONG width, LONG length);

// The base of the paper-size family: adds the locale default.
class CFeature_PaperSize_Common : public CFeature_PlugIn {
 public:
  CFeature_PaperSize_Common(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                            const DxdNodeHandle& entry);
  // "DefaultOption" is the locale default; other keywords as any plug-in feature.
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  // From the user's country (GetLocaleInfoW LOCALE_ICOUNTRY as a number).
  virtual const char* GetLocaleDefaultOption();
};

class CFeature_PaperSize : public CFeature_PaperSize_Common {
 public:
  // Bits of GetOptionList.
  static constexpr int kListFixed = 0x01;
  static constexpr int kListCustom = 0x02;
  static constexpr int kListCommon = 0x04;
  static constexpr int kListLocal = 0x08;
  static constexpr int kListRegistered = 0x10;
  static constexpr int kListNoMacroFilter = 0x20;

  CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                     const DxdNodeHandle& entry);

  // Rebuilt on every call; the names stay valid until the next call.
  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flags) override;
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

  virtual HRESULT WriteCustomSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length,
                                           DWORD* result) = 0;
  virtual HRESULT GetOptionPaperDimension(LPCSTR option, LONG& width, LONG& length) = 0;
  virtual bool GetOptionFormName(LPCSTR option, std::u16string& name) = 0;
  virtual DWORD GetOptionDmPaperSize(LPCSTR option);
  // The index of the spooler form of the option, or `count` when none matches.
  virtual DWORD FindSpoolerForm(LPCSTR option, const std::vector<SpoolerForm>& forms, DWORD count);
  virtual const FormRecord* FindRecordBySelectedForm(const DEVMODEW* devmode, DWORD size);
  virtual std::u16string GetSelectedFormName(const DEVMODEW* devmode, DWORD size);
  virtual bool IsSelectedFormLocal();
  virtual HRESULT ReadOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD size, LPCSTR* option);
  virtual void ExchangeTopBottom(std::array<std::int32_t, 4>& rectangle);
  virtual bool IsOversizedPaperHidden();
  virtual LONG ReadDmPaperSize(const DEVMODEW* devmode, DWORD size);
  virtual HRESULT ReadDmPaperLength(const DEVMODEW* devmode, DWORD size, LONG& out);
  virtual HRESULT ReadDmPaperWidth(const DEVMODEW* devmode, DWORD size, LONG& out);
  virtual std::u16string ReadDmFormName();
  virtual bool HasCustomArea();
  virtual bool LoadCustomSize();
  virtual bool ComputeCustomArea() = 0;
  virtual bool ComputeCustomRecordArea(FormRecord&) { return true; }
  virtual bool ComputeFixedRecordArea(FormRecord&) { return true; }
  virtual bool ApplyNoMargins(FormRecord&) { return true; }
  virtual bool ApplySpecifiedMargins(FormRecord&) { return true; }
  virtual bool ReadCustomSizeFromDevmode(LONG& width, LONG& length);
  virtual bool ReadCustomSizeFromFeatures(LONG& width, LONG& length);
  virtual HRESULT WriteUserSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length);
  virtual LONG GetUserPaperId() { return 256; }
  virtual LONG GetCustomPaperId() = 0;

  // Whether DEVMODE emulation keeps the forms database's registered common forms: the manager's
  // answer from "DevmodeEmulation" and its emulation table.
  virtual bool IsDevmodeEmulationOn();

  // The record of an option: the description's first, then the database's; null when none.
  const FormRecord* FindRecordByOption(LPCSTR option);
  const std::vector<FormRecord>& DescriptionForms();
  // The current custom size and its area (x1, y1, x2, y2), micrometres.
  LONG CustomWidth() const { return customWidth_; }
  LONG CustomLength() const { return customLength_; }
  const std::array<std::int32_t, 4>& CustomArea() const { return customArea_; }

 protected:
  void EnsureDescriptionForms();
  void BuildDatabaseForms();
  void EnsureDatabaseForms();
  void AddRecordsOfType(const std::vector<FormRecord>& list, std::int32_t type, bool withinLimits, bool registered,
                        std::vector<LPCSTR>& out);
  // Fixed records get their own area, all others the custom rules; then the margins.
  void ApplyRecordAreaRules(FormRecord& record);
  const FormRecord* FindRecordForDevmode(const DEVMODEW* devmode, DWORD size);
  bool RecordMatchesDevmode(const FormRecord& record, const DEVMODEW* devmode, DWORD size);
  // Changes the bits of "DMFields" in the DEVMODE; skipped when the field cannot be read.
  void ChangeDmFields(DEVMODEW* devmode, DWORD size, DWORD set, DWORD clear);
  // An attribute answer, kept by the feature until it answers the same option and keyword again.
  HRESULT Keep(const std::string& key, std::vector<BYTE> bytes, DWORD kind, DWORD* type, BYTE** data, DWORD* size);

  bool written_ = false;
  LONG customWidth_ = 0;
  LONG customLength_ = 0;
  std::array<std::int32_t, 4> customArea_{};
  std::vector<FormRecord> DatabaseFormList;
  // Set by a list that skipped the forms' rebuild: the next look-up rebuilds them first.
  bool databaseFormsStale_ = false;
  std::vector<FormRecord> DescriptionFormList;

 private:
  std::vector<LPCSTR> listNames_;
  std::vector<std::string> listStore_;
  std::map<std::string, std::vector<BYTE>> answers_;
  std::string readOption_;
};

class CFeature_PaperSize_Uni : public CFeature_PaperSize {
 public:
  CFeature_PaperSize_Uni(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                         const DxdNodeHandle& entry);
  HRESULT WriteCustomSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD* result) override;
  HRESULT GetOptionPaperDimension(LPCSTR option, LONG& width, LONG& length) override;
  bool GetOptionFormName(LPCSTR option, std::u16string& name) override;
  HRESULT ReadOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  bool ComputeCustomArea() override;
  bool ComputeCustomRecordArea(FormRecord& record) override;
  bool ComputeFixedRecordArea(FormRecord& record) override;
  bool ApplyNoMargins(FormRecord& record) override;
  bool ApplySpecifiedMargins(FormRecord& record) override;
  LONG GetCustomPaperId() override { return GetUserPaperId(); }
  virtual LONG GetCustomOriginX();
  virtual LONG GetCustomOriginY();
  virtual LONG GetMaxPrintableWidth();
  // The "SpecifySize" attribute in micrometres; 0 when missing.
  virtual LONG GetSpecifySizeValue(const char* keyword);
  virtual std::string GetMarginsPrefix(const FormRecord& record);
  // "*MasterUnits:"'s first number, read once; 1200 when missing.
  DWORD GetMasterUnits();

 private:
  bool ReadSpecifySizeValue(const char* keyword, DWORD& micrometres);
  void CustomAreaOf(LONG width, LONG length, DWORD ox, DWORD oy, DWORD mw, std::array<std::int32_t, 4>& area);
  DWORD masterUnits_ = 0;
};

class CFeature_PaperSize_PS : public CFeature_PaperSize {
 public:
  CFeature_PaperSize_PS(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                        const DxdNodeHandle& entry);
  HRESULT WriteCustomSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length, DWORD* result) override;
  HRESULT GetOptionPaperDimension(LPCSTR option, LONG& width, LONG& length) override;
  bool GetOptionFormName(LPCSTR option, std::u16string& name) override;
  DWORD FindSpoolerForm(LPCSTR option, const std::vector<SpoolerForm>& forms, DWORD count) override;
  bool ComputeCustomArea() override;
  bool ComputeCustomRecordArea(FormRecord& record) override;
  bool ComputeFixedRecordArea(FormRecord& record) override;
  LONG GetCustomPaperId() override { return 0x7FFF; }

 private:
  bool ReadHWMargins(std::array<LONG, 4>& margins);
};

// "CustomPageWidth" and "CustomPageLength": their "*MinValue:" and "*MaxValue:" come from the
// description on Unidrv and on PScript5 descriptions of version 1.2 and later, otherwise from the
// PPD's custom page parameters.
class CFeature_CustomSize : public CFeature_PlugIn {
 public:
  CFeature_CustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                      const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  // A size outside "*MinValue:".."*MaxValue:" is refused (E_INVALIDARG) and nothing is written.
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  // A stored size outside the limits reads as the nearest limit.
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;

 private:
  HRESULT LoadLimits();
  HRESULT LoadLimitsFromDescription();
  HRESULT LoadLimitsFromPpd();
  bool Limits(LONG& minimum, LONG& maximum);
  bool IsInRange(LPCSTR option);
  HRESULT HeldToRange(HRESULT hr, LPCSTR* option);
  std::string minText_;
  std::string maxText_;
  std::string heldText_;
};

}  // namespace Qvpf
