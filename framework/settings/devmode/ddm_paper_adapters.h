// The DDM adapters of paper: the output paper size as a paper-size code, the paper loaded in each
// tray (120 ids over six tray attributes), the custom forms of the forms database (read only), and
// the positions of the tray-module and memory options.
//
// Paper-size codes are DEVMODE paper-size numbers, with a few codes of their own: 0x10B the output
// size is the paper size, 0x100 an output size without a number, 0x111 a tray without a defined
// size, 0x113 a custom size, 0x106-0x10A and 0x11F-0x12D the forms at positions 0-19 of the forms
// list, 0x137/0x138 the long sizes, 0 no tray.
#pragma once

#include <string>
#include <vector>

#include "framework/description/model/form_record.h"
#include "framework/settings/devmode/ddm_adapter.h"

namespace Qvpf {

inline constexpr LONG kDdmPaperSameAsPaper = 0x10B;
inline constexpr LONG kDdmPaperNoNumber = 0x100;
inline constexpr LONG kDdmPaperUndefined = 0x111;
inline constexpr LONG kDdmPaperCustom = 0x113;
inline constexpr LONG kDdmPaperLongA = 0x137;
inline constexpr LONG kDdmPaperLongB = 0x138;

// The forms that paper-size codes count positions in: the printer's common forms, then the local
// forms.
std::vector<FormRecord> DdmFormsList(CDeviceModelMgr* manager);
// The code of the form at `position` of the forms list; 0 past position 19.
LONG DdmFormPositionCode(std::size_t position);
// The position a code stands for; false for a code that is no form position.
bool DdmFormPositionOfCode(LONG code, std::size_t* position);

// 0x106 on hosts other than PostScript: "OutputPaperSize", or "FitToNewPage" "Off" on PCL.
class CDdmAdpt_OutputPaperSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_OutputPaperSize(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // A code that no paper size carries answers E_FAIL and changes nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x106 on PostScript: "OutputPaperSize" under "FitToNewPage", or the booklet's output size.
class CDdmAdpt_OutputPaperSize_PS : public CDdmAdapter {
 public:
  explicit CDdmAdpt_OutputPaperSize_PS(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  // Always S_OK: 0x10B unless a fit flag is "On" and its size can be read.
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // A code that no option carries answers E_FAIL and changes nothing.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x1801 to 0x18AA: size, feed direction, type, width, length and colour of the paper in each
// tray, kept in the features "<attribute>_Tray1" to "_Tray8". When a high-capacity feeder is fitted
// ("HCFTray") some ids stand for another tray's.
class CDdmAdpt_PaperInDevice : public CDdmAdapter {
 public:
  enum Attribute { kSize = 1, kDirection, kType, kWidth, kLength, kColor };
  // The attribute and tray feature of an id (feature empty for ids without a tray); false for an
  // id outside the table.
  static bool LookUp(WORD id, Attribute* attribute, std::string& feature);

  explicit CDdmAdpt_PaperInDevice(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // True with an empty list.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  // 0 without a feeder, 2 for a feeder with the "HCF2"/"HCF2A3" options, else 1.
  int FeederKind();
  // The id that the feeder option in the DEVMODE makes of the caller's id.
  WORD Exchange(DEVMODEW* devmode, DWORD size, WORD id);
  // The "pfsst_FeedDirection" flag: 0 for "FB", else 1.
  bool FeedFlag(DEVMODEW* devmode, DWORD size);
  HRESULT GetSize(DEVMODEW* devmode, DWORD size, WORD id, const std::string& feature, int feeder, bool fourTrayHc,
                  LONG* value);
  HRESULT SetSize(DEVMODEW* devmode, DWORD size, WORD callerId, const std::string& feature, LONG value);
  // The first option of `feature` whose first "*DdmMap:" number is `value`.
  bool FindOptionByNumber(const char* feature, LONG value, std::string& option, bool skipSameAsPaper = false);
};

// 0x1701 + i and 0x1715 + i: width and length (tenths of a millimetre) of form i of the forms
// list; read only.
class CDdmAdpt_CustomPaperSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperSize(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x1729 + i: the form name of form i of the forms list; read only.
class CDdmAdpt_CustomPaperName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperName(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// One id standing for the position of a feature's current option in its option list. A position
// outside the list answers E_FAIL and changes nothing.
class CDdmOptionPosition : public CDdmAdapter {
 public:
  CDdmOptionPosition(CDeviceModelMgr* manager, WORD id, const char* feature);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  WORD id_;
  const char* feature_;
};

// 0x1105: the position of the "TrayComposition" option.
class CDdmAdpt_TrayModuleSelect : public CDdmOptionPosition {
 public:
  explicit CDdmAdpt_TrayModuleSelect(CDeviceModelMgr* manager);
};

// 0x1103: the position of the "InstalledMemory" option.
class CDdmAdpt_MemorySelect : public CDdmOptionPosition {
 public:
  explicit CDdmAdpt_MemorySelect(CDeviceModelMgr* manager);
};

// 0x1105 on the devices of device-code group 1: 1 four trays, 2 four trays with the high-capacity
// feeder ("4TrayHC"); the devices 0x7C0 and 0x860 have only the four trays.
class CDdmAdpt_TrayModuleSelect_Kisyu : public CDdmAdapter {
 public:
  explicit CDdmAdpt_TrayModuleSelect_Kisyu(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

}  // namespace Qvpf
