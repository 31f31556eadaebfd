// The two adapters that tell the security-marking library the paper sizes in its own numbering.
// Both read the settings from the DEVMODE they are given (none: the model's own settings).
#pragma once

#include "framework/settings/devmode/ddm_adapter.h"
#include "framework/settings/devmode/ddm_paper_adapters.h"

namespace Qvpf {

inline constexpr WORD kKrwPaperSizeId = 8;
inline constexpr WORD kKrwOutputPaperSizeId = 262;
inline constexpr LONG kKrwPaperSpecified = 256;
inline constexpr LONG kKrwOutputSameAsPaper = 267;
inline constexpr LONG kKrwOutputCustom = 262;
inline constexpr LONG kKrwLargestPaperNumber = 9999;

// Id 8: "PaperSize" by its first "*DdmMap:" value; 256 for "SpecifySize", for a paper that cannot be
// read or one without "*DdmMap:". A "*DdmMap:" value that is not a number fails the read.
class CDdmAdpt_PaperSizeForKRW : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperSizeForKRW(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
};

// Id 262: 267 when the output paper follows the paper (also when "FitToNewPage" is "Off" outside
// "QNT"); else the DEVMODE paper number of "OutputPaperSize", 262 for a number above 9999.
// It reads as the interface's output-paper adapter does; it changes nothing and lists nothing.
class CDdmAdpt_OutputPaperSizeForKRW : public CDdmAdpt_OutputPaperSize {
 public:
  explicit CDdmAdpt_OutputPaperSizeForKRW(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

}  // namespace Qvpf
