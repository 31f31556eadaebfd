// The DDM adapters of features whose options stand for numbers: numbers kept inside option texts,
// options mapped to numbers by a table, features whose options stand for two ids at once, and the
// fixed or computed read-only answers. Reads take the option in the caller's DEVMODE
// (`GetOptionFromDevmode`), writes put it there (`SetOptionInDevmode`).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/settings/devmode/ddm_adapter.h"

namespace Qvpf {

// --- numbers kept in option texts ---

// 0x181 "FontSetupNotAppFontSize": tenths of a point ("10.5" is 105).
class CDdmAdpt_DefaultFontSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DefaultFontSize(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// A feature whose option text is a number: decimal (0x167 "HFFontSize") or, scaled by ten, any
// number text (0x740 "wmScale").
class CDdmNumberText : public CDdmAdapter {
 public:
  CDdmNumberText(CDeviceModelMgr* manager, WORD id, const char* feature, LONG scale);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;

 private:
  WORD id_;
  const char* feature_;
  LONG scale_;
};
class CDdmAdpt_HeaderLFHeight : public CDdmNumberText {
 public:
  explicit CDdmAdpt_HeaderLFHeight(CDeviceModelMgr* manager);
};
class CDdmAdpt_StampScale : public CDdmNumberText {
 public:
  explicit CDdmAdpt_StampScale(CDeviceModelMgr* manager);
};

// 0x1C3 hour, 0x1C4 minute of "DelayedPrintTime" (hour x 256 + minute).
class CDdmAdpt_DelayedPrintTime : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DelayedPrintTime(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x188 to 0x193: the density features, -3 to 3 as one bit of 1 to 64 shifted by 0, 8 or 16.
class CDdmAdpt_FixedQuality : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FixedQuality(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// --- options that stand for numbers ---

struct DdmOptionNumber {
  const char* option;
  LONG value;
};

// An option <-> number table. An option not in the rows reads as `otherValue` when `hasOtherValue`,
// else fails; a value not in the rows writes `otherOption` when given, else fails.
struct DdmOptionMap {
  std::span<const DdmOptionNumber> rows;
  bool hasOtherValue;
  LONG otherValue;
  const char* otherOption;
  std::span<const LONG> valueList;
};

// One id over one feature (which the subclass may choose per call) through an option table.
class CDdmOptionTable : public CDdmAdapter {
 public:
  CDdmOptionTable(CDeviceModelMgr* manager, WORD id);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  // The feature to read or write; E_FAIL-worthy when null.
  virtual const char* Feature(DEVMODEW* devmode, DWORD size) = 0;
  virtual const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) = 0;
  WORD Id() const { return id_; }

 private:
  WORD id_;
};

// 0x11F: "RGBColorTemperature" with "PDLKind" "PS" in the DEVMODE, else "ProColorTemperature".
class CDdmAdpt_ColorTemperature : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_ColorTemperature(CDeviceModelMgr* manager);

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;
};

// 0x120: "RGBGammaCorrection" with "PS", else "ProGammaCorrection".
class CDdmAdpt_GammaCorrection : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_GammaCorrection(CDeviceModelMgr* manager);

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;
};

// 0x721F "NegativeImage", declared only while "pfsst_ImagerType" is "Mono" when made.
class CDdmAdpt_NegativeImage : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_NegativeImage(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;

 private:
  bool declared_ = false;
};

// 0x556 "GradationCorrection": "On" is 0 on the devices of the device-code groups, else 1.
class CDdmAdpt_GradationEnhance : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_GradationEnhance(CDeviceModelMgr* manager);

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;
};

// 0x148 "MixPageOrientation": "Landscape" is 0 on the devices of the groups, else 2.
class CDdmAdpt_MixPageOrientation : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_MixPageOrientation(CDeviceModelMgr* manager);
  // From "*ModelID:", not from a DEVMODE.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;
};

// 0x144F: "BiDirectionalCommunication" when "pfsst_FeatureSet" is "MN", else "GetTrayInfomation".
class CDdmAdpt_ConfigEnableBidi : public CDdmOptionTable {
 public:
  explicit CDdmAdpt_ConfigEnableBidi(CDeviceModelMgr* manager);
  // Sets the value to 0 first; fails when "pfsst_FeatureSet" cannot be read.
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;

 protected:
  const char* Feature(DEVMODEW* devmode, DWORD size) override;
  const DdmOptionMap& Map(DEVMODEW* devmode, DWORD size) override;
};

// 0x14E (the job kind) and 0x150 (a form job or not) of "JobType".
class CDdmAdpt_PrintType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PrintType(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x141: "PageLayout" with "BookletLayout": 0 none, 1 poster, 2 booklet.
class CDdmAdpt_PageComposeType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PageComposeType(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x125: "GraphicsMode" with "ImageAdjustmentMode".
class CDdmAdpt_ICMMode : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ICMMode(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x528 (on or off) and 0x720F (the level) of "TonerSave".
class CDdmAdpt_TonerSave : public CDdmAdapter {
 public:
  explicit CDdmAdpt_TonerSave(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x108: "MultipleUp" with "ImageOrder"; a write sets only "ImageOrder". Declared when made if
// "PDLKind" is not "PS", or is "PS" with "OSType" "WindowsVista".
class CDdmAdpt_NupType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NupType(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  bool declared_ = false;
};

// --- fixed and computed answers (read only) ---

// 0x1421, 0x1406.
class CDdmAdpt_FewColorPrint : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FewColorPrint(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x111: which colour adjustments ids 0x112 to 0x11D hold.
class CDdmAdpt_AdjustObject : public CDdmAdapter {
 public:
  explicit CDdmAdpt_AdjustObject(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// Fixed answers for 8, 0x10E, 0x10F, 0x17F, 0x526 and 0x54B, each declared only while its feature
// gives no "*DdmMap:" (asked when made).
class CDdmAdpt_RequisiteFeatures : public CDdmAdapter {
 public:
  explicit CDdmAdpt_RequisiteFeatures(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
  virtual bool HasIds();

 private:
  std::vector<WORD> ids_;
};

// --- features whose options stand for two ids ---

// 0x14B (per job or set) and 0x1DA (per page or collate) of "OffsetStacking".
class CDdmAdpt_OffsetCatch : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_OffsetCatch(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x521, 0x1B9 of "SeparatorOptions".
class CDdmAdpt_SeparatorOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_SeparatorOptions(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x50B, 0x50C of "CenterMargin".
class CDdmAdpt_CenterMargin : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_CenterMargin(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x518, 0x519 of "ProfileInputImage".
class CDdmAdpt_ProfileInputImage : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_ProfileInputImage(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x1453, 0x1442 of "AccountingSystem".
class CDdmAdpt_EnableJBA : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_EnableJBA(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x1C0 (fold kind) and 0x1C2 (side, 0 inside or 1 outside) of "FoldingType". A side other than
// 0 or 1 answers E_FAIL.
class CDdmAdpt_FoldingType : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_FoldingType(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};
// 0x507, 0x53A of "WatermarkOptions".
class CDdmAdpt_WatermarkOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_WatermarkOptions(CDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

}  // namespace Qvpf
