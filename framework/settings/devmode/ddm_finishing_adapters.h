// The DDM adapters of finishing: punching, stapling (also in mixed-size printing) and the binding
// edge. Positions are codes: 0 none; 0x101, 0x202, 0x303, 0x404 two staples or holes along the top,
// bottom, left and right edge ("2Staple"); 0x306, 0x103, 0x104, 0x203, 0x204 one staple
// ("1Staple"); 0x909, 0xA0A, 0xB0B, 0xC0C four staples along an edge; 0x606 and 0x707 finishing
// of mixed-size jobs.
#pragma once

#include <vector>

#include "framework/settings/devmode/ddm_adapter.h"

namespace Qvpf {

// 0x1BD "PunchHoleInMenu": 0 two holes, 1 four, 2 three, 3 coil punching (with tabs when id 0x550
// is not 0).
class CDdmAdpt_PunchHoleSetting : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PunchHoleSetting(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x550: coil punching with tab paper ("PunchHoleInMenu" "CoilPunchTab").
class CDdmAdpt_UseTabCoatPaper : public CDdmAdapter {
 public:
  explicit CDdmAdpt_UseTabCoatPaper(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x157: punching in mixed-size printing; read only.
class CDdmAdpt_MixPunch : public CDdmAdapter {
 public:
  explicit CDdmAdpt_MixPunch(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x156: stapling in mixed-size printing, 0 off, 1 "Staple1", 2 any other staple option.
class CDdmAdpt_MixStaple : public CDdmAdapter {
 public:
  explicit CDdmAdpt_MixStaple(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x158: the punch position.
class CDdmAdpt_PunchEdge : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PunchEdge(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x146: the staple position ("StapleInMenu" with "1Staple" or "2Staple").
class CDdmAdpt_StapleEdge : public CDdmAdapter {
 public:
  explicit CDdmAdpt_StapleEdge(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x145: the binding edge 0 to 4, kept as the position code of id 0x10B, which depends on the
// orientation (id 7) and the layout (id 0x127).
class CDdmAdpt_MarginEdge : public CDdmAdapter {
 public:
  explicit CDdmAdpt_MarginEdge(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

}  // namespace Qvpf
