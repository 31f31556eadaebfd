// Features of the driver's own description whose value the description cannot hold: a default
// that depends on the user's locale, on the administrator's pre-configuration or on other settings,
// a current option derived from other features or from the Windows registry, a binary value with a
// built-in default, or a feature that follows the core driver's paper source. Each class is a
// CFeature_PlugIn that replaces only the operations named in its comment; everything else is the
// plug-in feature's behaviour. Defaults that do not change while a feature lives are computed on
// their first request and kept; derived current options are computed on every request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/model/feature.h"
#include "platform/gdi/gdi_objects.h"

namespace Qvpf {

// The outside accounting tool's COM class and the interface asked of it.
extern const CLSID kAccountToolClsid;  // {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}
extern const IID kAccountToolIid;      // {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}

// Asks on a thread of its own whether the accounting tool's class can be created in process and
// waits for that thread at most `waitMs` milliseconds. False when the thread cannot start, when it
// has not finished in time (its late answer is ignored; the flag it writes is shared with this
// call and lives until both are done), or when the class cannot be created.
bool IsAccountToolAvailable(DWORD waitMs);

// "AccountingSystem": GetFeatureAttribute. While "pfsst_FeatureSet" reads exactly "QV" and the
// accounting tool is available, the description's default stands; when "pfsst_FeatureSet" reads
// anything else, or the tool is missing, the default is "Standard". The tool is asked once per
// feature, and only when "pfsst_FeatureSet" is "QV".
class CFeature_AccountingSystem : public CFeature_PlugIn {
 public:
  static constexpr DWORD kDefaultProbeWaitMs = 60000;

  CFeature_AccountingSystem(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                            const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;

  // How long the probe waits for its thread (tests shorten it).
  void SetProbeWaitMs(DWORD waitMs) { probeWaitMs_ = waitMs; }
  // How many times the tool was asked for (0 or 1).
  int ProbeCount() const { return probeCount_; }

 private:
  bool ToolAvailable();

  char standard_[9] = "Standard";
  DWORD probeWaitMs_ = kDefaultProbeWaitMs;
  int probeCount_ = 0;
  bool probed_ = false;
  bool toolAvailable_ = false;
};

// "WarningDisplaying": ReadCurrentOption and WriteCurrentOption (the DEVMODE forms call these two
// and leave the DEVMODE alone). The option mirrors the user's do-not-show-again answer for this
// printer in HKCU "...\Explorer\DontShowMeThisDialogAgain": a value named by the printer's identity
// means "NotShow". Without a printer identity both answer E_FAIL.
class CFeature_WarningDisplaying : public CFeature_PlugIn {
 public:
  static constexpr const char16_t* kShellKey =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

  CFeature_WarningDisplaying(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                             const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;
};

// "FunctionSettings": ReadCurrentOption. A summary of the finishing settings ("FS_HCStacker",
// "FS_Punch_Offset", ... "FS_Default"); the first test that holds wins.
class CFeature_FunctionSettings : public CFeature_PlugIn {
 public:
  CFeature_FunctionSettings(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                            const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;

 private:
  // True when the manager's current option of `feature` reads and is `text`.
  bool CurrentIs(const char* feature, const char* text);
  // True when it reads and is not `text`.
  bool CurrentIsNot(const char* feature, const char* text);
};

// "TrueTypeFont" (Unidrv core only) and "TTOption" (either core): GetFeatureAttribute. While
// "PDLKind" is "PCL" the default is the administrator's "default" pre-configuration of "TrueTypeFont"
// (for "TTOption" in its own option names), else its "enforced" one, else the locale's default;
// computed once.
class CFeature_TrueTypeFont : public CFeature_PlugIn {
 public:
  CFeature_TrueTypeFont(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                        const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  // By the user's country: 7, 30 and 359 print TrueType fonts as such ("Bitmap" / "UseTrueTypeFont"),
  // every other country, or an unknown one, lets device fonts stand in ("SubDev" /
  // "UseTrueTypeFontReplacePrinterFont").
  virtual const char* GetLocaleDefaultOption();

 private:
  std::string default_;
  bool defaultBuilt_ = false;
};

// "SpecifyZoomValue": ReadCurrentOption and ReadOptionFromDevmode. While "ApplicationZoom" is "Off"
// the value is the zoom that fits "PaperSize" onto "OutputPaperSize", in decimal.
class CFeature_SpecifyZoomValue : public CFeature_PlugIn {
 public:
  CFeature_SpecifyZoomValue(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                            const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;

 private:
  // S_FALSE when the zoom is not derived ("ApplicationZoom" is not "Off").
  HRESULT DerivedZoom(LPCSTR* option);
  char zoom_[16] = {};
};

// "IndependentScaling": ReadCurrentOption and ReadOptionFromDevmode. Only when the administrator's
// pre-configuration shows the feature ("display" exactly "SHOW") is the stored value read; else "Off".
// The pre-configuration is read once per printer handle: a new handle (a new model) sees an edited file.
class CFeature_IndependentScaling : public CFeature_PlugIn {
 public:
  CFeature_IndependentScaling(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                              const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;

 private:
  bool IsShown();

  std::optional<bool> shown_;
  HANDLE shownFor_ = nullptr;
};

// "wmPreviewInColor": GetFeatureAttribute. The default is "Off" when "ColorSwitch" is "Mono" or
// "OutputColor" is "Gray", else "On"; computed on every call.
class CFeature_PreviewInColor : public CFeature_PlugIn {
 public:
  CFeature_PreviewInColor(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                          const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
};

// "Units": GetFeatureAttribute. "Millimeter" when the user's measurement system is metric, else
// "Inches"; computed once.
class CFeature_Units : public CFeature_PlugIn {
 public:
  CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                 const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;

 private:
  std::string default_;
};

// "RegionalPaperSetting": GetFeatureAttribute. The "default" pre-configuration of the feature, else
// its "enforced" one, else the paper family of the user's country; computed once.
class CFeature_RegionalPaperSetting : public CFeature_PlugIn {
 public:
  CFeature_RegionalPaperSetting(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;

 protected:
  // The value when the pre-configuration names none.
  virtual std::string RegionalValue();

 private:
  std::string default_;
};

// "SwitchPaperSize": as "RegionalPaperSetting", with the Kai type of the user's country.
class CFeature_SwitchPaperSize : public CFeature_RegionalPaperSetting {
 public:
  CFeature_SwitchPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                           const DxdNodeHandle& entry);

 protected:
  std::string RegionalValue() override;
};

// "MarginShiftPosition": GetCurrentOption and SetCurrentOption go straight to the reads and writes,
// so a customisation lock never holds its current option (the DEVMODE forms still are held).
class CFeature_MarginShiftPosition : public CFeature_PlugIn {
 public:
  CFeature_MarginShiftPosition(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                               const DxdNodeHandle& entry);
  HRESULT GetCurrentOption(LPCSTR* option) override;
  HRESULT SetCurrentOption(LPCSTR option, DWORD* result) override;
};

// "InputBin": ReadCurrentOption, ReadOptionFromDevmode, WriteOptionInDevmode, WriteCurrentOption.
// On the PScript5 core the feature and the core's "InputSlot" follow each other through the
// feature's option map (each option's "*PPDKeywordMap:" names the slot it stands for); on Unidrv
// these are the plug-in operations.
class CFeature_InputBin : public CFeature_PlugIn {
 public:
  CFeature_InputBin(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                    const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

 private:
  bool OnPScript() const;
  // The slot an option stands for; false when the map has none.
  bool SlotOf(LPCSTR option, std::string& slot) const;
  // The first option in map order that stands for `slot` and that the device macro
  // "@CM_InputBin_CannotSelectWhen_HCFTray" does not exclude; false when there is none.
  bool OptionForSlot(const std::string& slot, std::string& option);

  std::string readOption_;
};

// "FormFolder": GetFeatureAttribute. The default is the shared documents folder joined with
// resource strings 20836 and 26105, as UTF-8; computed once.
class CFeature_FormFolder : public CFeature_PlugIn {
 public:
  CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                      const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;

 private:
  std::string default_;
  bool built_ = false;
};

// "wmLogfont": the value is a 92-byte LOGFONTW; an all-zero value stands for the default font
// (72 high, weight 400, proof quality, character set and face name from the resource library).
// The data value is exactly 92 bytes: a read or write of another size is refused with E_INVALIDARG
// and touches neither the caller's buffer nor the stores. Option texts are the font as hexadecimal
// text (184 digits); a text of only "0" digits, or an empty one, stands for the default font.
class CFeature_LogFont : public CFeature_PlugIn {
 public:
  static constexpr DWORD kValueSize = 92;

  CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                   const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT ReadFeatureData(void* buffer, DWORD size) override;
  HRESULT WriteFeatureData(const void* data, DWORD size) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;

  // The default font, built on first need.
  const LOGFONTW& DefaultFont();
  const std::string& DefaultFontText();

 private:
  static bool IsZeroText(LPCSTR text);

  bool built_ = false;
  DWORD valueSize_ = kValueSize;
  LOGFONTW font_{};
  std::string fontText_;
};

// "SpecialPagesSummary": GetFeatureAttribute. The default is a zero-filled blob whose size is the
// second item of the feature's "*DataType:" list (8283 when it is missing, 0, not a number or
// larger than a DEVMODE's driver area can hold).
class CFeature_SpecialPageSummary : public CFeature_PlugIn {
 public:
  static constexpr DWORD kDefaultBlobSize = 8283;
  static constexpr DWORD kMaxBlobSize = 0xFFFF;

  CFeature_SpecialPageSummary(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                              const DxdNodeHandle& entry);
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  DWORD BlobSize() const { return blobSize_; }

 private:
  DWORD blobSize_ = kDefaultBlobSize;
  std::unique_ptr<BYTE[]> blob_;
};

// "DefaultSource": ReadCurrentOption and ReadOptionFromDevmode. A DEVMODE (for the current option:
// the manager's public DEVMODE) whose dmDefaultSource is 15 (DMBIN_FORMSOURCE) reads "FormSource".
class CFeature_DefaultSource : public CFeature_PlugIn {
 public:
  CFeature_DefaultSource(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                         const DxdNodeHandle& entry);
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;

 private:
  char formSource_[16] = "FormSource";
};

}  // namespace Qvpf
