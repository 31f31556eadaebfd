// The customised build of the driver: a device description that presets or fixes the defaults of
// chosen features for one customer.
//
// CCustomizeState holds one feature's "*CustomizeFlag:" bits; CCustomizeInfo answers questions about
// one feature's customisation through the device model manager or, where there is none, the light
// DEVMODE accessor; CDriverCustomizeInfo decides whether the driver as a whole is a customised build,
// from the description ("*PDCTID:", "*CustomizedDriver:") or, without one, from the printer-data
// value "CustomizedDriver".
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDeviceModelMgr;

// What the questions read where there is no manager: the light DEVMODE accessor (CDMLiteAccess)
// answers them. Declared here because the accessor asks these questions in turn.
class ICustomizeReader {
 public:
  virtual ~ICustomizeReader() = default;
  // "*DefaultOption:" is asked by that name.
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                            std::vector<std::string>& values) = 0;
  virtual HRESULT GetRootKeywordValue(const std::string& keyword, std::string& value) = 0;
};

class CCustomizeState {
 public:
  static constexpr WORD kNone = 0x1;           // the flag was read and says "None"
  static constexpr WORD kCustomDefault = 0x2;  // the feature has a customised default
  static constexpr WORD kLocked = 0x4;         // the feature is locked to that default

  CCustomizeState() = default;
  virtual ~CCustomizeState() = default;

  // "None" makes the flags exactly 1; "DefaultOption" adds bit 1; "NotChange" adds bits 1 and 2.
  // 0 for one of these words (exact case), non-zero (flags unchanged) for any other text.
  int SetFromKeyword(const std::string& text);
  bool IsLocked() const { return (flags_ & kLocked) != 0; }
  bool HasCustomDefault() const { return (flags_ & kCustomDefault) != 0; }
  bool IsSet() const { return flags_ != 0; }
  WORD Flags() const { return flags_; }

 private:
  WORD flags_ = 0;
};

// Built on the stack for one question; owns neither the manager nor the accessor.
class CCustomizeInfo {
 public:
  explicit CCustomizeInfo(IDeviceModelMgr* manager, ICustomizeReader* accessor = nullptr)
      : manager_(manager), accessor_(accessor) {}
  virtual ~CCustomizeInfo() = default;

  // The attribute's values through the manager, else through the accessor (which knows the plain
  // word "DefaultOption" as "*DefaultOption:"); E_FAIL with neither.
  HRESULT GetFeatureValues(const std::string& feature, const std::string& keyword, std::vector<std::string>& values);
  // The first value of "*CustomizeFlag:" / "DefaultOption"; true when read.
  bool GetCustomizeFlag(const std::string& feature, std::string& flag);
  bool GetDefaultOption(const std::string& feature, std::string& option);
  // GetCustomizeFlag into the state; true when the flag could be read.
  bool ReadState(const std::string& feature, CCustomizeState& state);
  bool IsNotChangeFeature(const std::string& feature);
  bool HasCustomizedDefault(const std::string& feature);
  // Locked, and the option is the customised default.
  bool IsFixedToOption(const std::string& feature, const std::string& option);
  // The option is both the current option and the default; needs a manager.
  bool IsDefaultAndCurrentOption(const std::string& feature, const std::string& option);

 private:
  IDeviceModelMgr* manager_;
  ICustomizeReader* accessor_;
};

class CDriverCustomizeInfo {
 public:
  // Build kinds.
  static constexpr DWORD kNotCustomized = 0;
  static constexpr DWORD kByProductId = 1;        // "*PDCTID:" not empty
  static constexpr DWORD kByDescriptionFlag = 2;  // "*CustomizedDriver:" "True"

  CDriverCustomizeInfo(IDeviceModelMgr* manager, HANDLE printer, ICustomizeReader* accessor = nullptr)
      : manager_(manager), accessor_(accessor), printer_(printer) {}
  virtual ~CDriverCustomizeInfo() = default;

  // A root keyword of the description through the manager, else the accessor; E_FAIL with neither.
  HRESULT ReadRootKeyword(const std::string& keyword, std::string& value);
  // Kind from the description; false when there is neither manager nor accessor to ask.
  bool DetectFromDescription();
  // Kind from the description, else from printer data; false (undecided) when neither answers.
  bool Detect();
  // Detects once; `decided` (optional) tells whether the kind is known. True for a customised build.
  bool IsCustomized(DWORD* decided = nullptr);
  // Writes the kind as the printer-data DWORD "CustomizedDriver"; false when undecided or refused.
  bool WriteCustomizedDriverFlag();
  DWORD GetKind() const { return kind_; }

 private:
  IDeviceModelMgr* manager_;
  ICustomizeReader* accessor_;
  HANDLE printer_;
  DWORD decided_ = 0;
  DWORD kind_ = kNotCustomized;
};

}  // namespace Qvpf
