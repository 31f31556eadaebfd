/*
 * Translates numeric setting ids for hole punching, stapling and the binding edge to and from
 * named printer options held in a DEVMODE. GetValue reads option text and looks it up in the
 * constant tables; SetValue goes the other way and writes option text or hands a number on to
 * another id. Several adapters share "PunchHoleInMenu", "StapleInMenu" or "2Staple", so writing
 * one id can change what another one reads. They reach each other by id, through ReadId and the
 * manager's DdmSetValue, and the classes keep no state of their own.
 */
#include "framework/settings/devmode/ddm_finishing_adapters.h"

#include <array>
#include <string>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

constexpr WORD kMixStapleId = 0x156;
constexpr WORD kMixPunchId = 0x157;
constexpr WORD kTabPaperId = 0x550;
constexpr WORD kPositionCodeId = 0x10B;
// The mixed-size codes have no row in kStaplePositions, so getters and setters must deal with them
// before they search that table.
constexpr LONG kMixedSizeFirst = 0x606;
constexpr LONG kMixedSizeSecond = 0x707;

// One staple position: the code, the "StapleInMenu" option and the position feature's option.
struct StaplePosition {
  LONG code;
  const char* menu;
  // "Staple4" rows also keep their position in "2Staple". A position text alone therefore cannot
  // tell two staples from four; the menu has to be compared as well.
  const char* feature;
  const char* position;
};
// For each menu option its rows; the last row of a menu is what an unknown position reads as.
constexpr StaplePosition kStaplePositions[] = {
    {0x306, "Staple1", "1Staple", "P_TL_L_TL"}, {0x103, "Staple1", "1Staple", "P_TL_L_TR"},
    {0x104, "Staple1", "1Staple", "P_TR_L_BR"}, {0x203, "Staple1", "1Staple", "P_BL_L_TL"},
    {0x204, "Staple1", "1Staple", "P_BR_L_BL"},

    {0x101, "Staple2", "2Staple", "P_T_L_R"},   {0x202, "Staple2", "2Staple", "P_B_L_L"},
    {0x303, "Staple2", "2Staple", "P_L_L_T"},   {0x404, "Staple2", "2Staple", "P_R_L_B"},

    {0x909, "Staple4", "2Staple", "P_T_L_R"},   {0xA0A, "Staple4", "2Staple", "P_B_L_L"},
    {0xB0B, "Staple4", "2Staple", "P_L_L_T"},   {0xC0C, "Staple4", "2Staple", "P_R_L_B"},
};
constexpr LONG kStapleList[] = {0, 0x306, 0x103, 0x104, 0x204, 0x203, 0x101, 0x202, 0x303, 0x404};
// Kept apart from kStapleList because these codes are offered only when the model has the
// "Staple4" option.
constexpr LONG kFourStapleList[] = {0x909, 0xA0A, 0xB0B, 0xC0C};

// Each code occurs in one row, so the first match is the only one. The result is null for 0 and
// for the mixed-size codes too, not just for unknown numbers.
const StaplePosition* StapleOfCode(LONG code) {
  for (const auto& row : kStaplePositions)
    if (row.code == code) return &row;
  return nullptr;
}

// Punch positions are the two-staple rows.
const StaplePosition* PunchOfCode(LONG code) {
  const StaplePosition* row = StapleOfCode(code);
  return row && std::string(row->menu) == "Staple2" ? row : nullptr;
}

struct HoleOption {
  const char* option;
  LONG value;
};
// Both "None" and "2Hole" read as 0, and both coil options read as 3. Id 0x158 is the one that
// reports "None" separately.
constexpr HoleOption kHoleOptions[] = {{"None", 0}, {"2Hole", 0},     {"4Hole", 1},
                                       {"3Hole", 2}, {"CoilPunch", 3}, {"CoilPunchTab", 3}};
// The options that values 0 to 2 write; 3 depends on id 0x550.
constexpr const char* kHoleWrites[] = {"2Hole", "4Hole", "3Hole"};

// Binding edge by position code 0 to 8.
constexpr std::array<LONG, 9> kEdgeOfCode = {0, 3, 4, 3, 2, 1, 1, 4, 2};
// Position codes of edges 1 to 4: X for portrait with a layout of class A or landscape with class
// B, Z for the other two.
struct EdgeCodes {
  LONG x;
  LONG z;
};
// Indexed by edge minus 1, and the reverse of kEdgeOfCode: edge 1 has codes 6 and 5, and entries 6
// and 5 of that table both hold 1. Change the two tables together.
constexpr EdgeCodes kCodesOfEdge[] = {{6, 5}, {8, 4}, {1, 3}, {2, 7}};

}  // namespace

// --- punching ---

CDdmAdpt_PunchHoleSetting::CDdmAdpt_PunchHoleSetting(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_PunchHoleSetting::GetIds(std::vector<WORD>& ids) { ids.push_back(0x1BD); }

// An option without a row fails and leaves *value untouched; "3Hole" gives 2.
HRESULT CDdmAdpt_PunchHoleSetting::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string option;
  if (!value || ReadOption(devmode, size, "PunchHoleInMenu", option) != S_OK) return E_FAIL;
  for (const auto& row : kHoleOptions)
    if (option == row.option) {
      *value = row.value;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT CDdmAdpt_PunchHoleSetting::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  const char* option = nullptr;
  if (value >= 0 && value < 3) {
    option = kHoleWrites[value];
  } else if (value == 3) {
    LONG tabs = 0;
    // Value 3 stands for both coil options, so the current tab setting is read first. Writing 3
    // while "CoilPunchTab" is set keeps the tabs instead of falling back to "CoilPunch".
    if (ReadId(devmode, size, kTabPaperId, &tabs) != S_OK) return E_FAIL;
    option = tabs != 0 ? "CoilPunchTab" : "CoilPunch";
  } else {
    return E_FAIL;
  }
  // A write the model refuses changed nothing: that is no success.
  return WriteOption(devmode, size, "PunchHoleInMenu", option);
}

bool CDdmAdpt_PunchHoleSetting::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != 0x1BD) return false;
  values.insert(values.end(), {0, 2, 1});
  return true;
}

CDdmAdpt_UseTabCoatPaper::CDdmAdpt_UseTabCoatPaper(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_UseTabCoatPaper::GetIds(std::vector<WORD>& ids) { ids.push_back(kTabPaperId); }

HRESULT CDdmAdpt_UseTabCoatPaper::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  std::string option;
  if (!value || ReadOption(devmode, size, "PunchHoleInMenu", option) != S_OK) return E_FAIL;
  *value = option == "CoilPunchTab" ? 1 : 0;
  return S_OK;
}

// Any value but 1 removes the tabs, and only if they are in use: "CoilPunchTab" becomes
// "CoilPunch", while "2Hole" or "None" stays as it is and the call succeeds.
HRESULT CDdmAdpt_UseTabCoatPaper::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  if (value == 1) return WriteOption(devmode, size, "PunchHoleInMenu", "CoilPunchTab");
  LONG current = 0;
  if (ReadId(devmode, size, kTabPaperId, &current) != S_OK) return E_FAIL;
  return current == 1 ? WriteOption(devmode, size, "PunchHoleInMenu", "CoilPunch") : S_OK;
}

bool CDdmAdpt_UseTabCoatPaper::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), {0, 1});
  return true;
}

CDdmAdpt_MixPunch::CDdmAdpt_MixPunch(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_MixPunch::GetIds(std::vector<WORD>& ids) { ids.push_back(kMixPunchId); }

// Outside mixed-size printing the answer is 0 whatever the punch option says, and that option is
// not even read. An unreadable option passes its error on, unlike the stapling counterpart, which
// answers 0.
HRESULT CDdmAdpt_MixPunch::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  std::string mixed, punch;
  HRESULT hr = ReadOption(devmode, size, "EnableMixSizePrint", mixed);
  if (hr != S_OK) return hr;
  if (mixed != "True") {
    *value = 0;
    return S_OK;
  }
  hr = ReadOption(devmode, size, "PunchHoleInMenu", punch);
  if (hr != S_OK) return hr;
  *value = punch != "None" ? 1 : 0;
  return S_OK;
}

// Reports success without changing anything, which is why the punch position adapter reads the id
// back after setting it.
HRESULT CDdmAdpt_MixPunch::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

bool CDdmAdpt_MixPunch::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), {0, 1});
  return true;
}

CDdmAdpt_PunchEdge::CDdmAdpt_PunchEdge(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_PunchEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(0x158); }

// The order of the checks decides the answer: "None" wins over everything, then mixed-size
// punching, and only then the position in "2Staple". That position can still hold a value while
// punching is off, so it must not be consulted first.
HRESULT CDdmAdpt_PunchEdge::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  std::string punch, position;
  if (ReadOption(devmode, size, "PunchHoleInMenu", punch) == S_OK && punch == "None") {
    *value = 0;
    return S_OK;
  }
  LONG mixed = 0;
  if (ReadId(devmode, size, kMixPunchId, &mixed) == S_OK && mixed == 1) {
    *value = kMixedSizeFirst;
    return S_OK;
  }
  if (ReadOption(devmode, size, "2Staple", position) != S_OK) return E_FAIL;
  // The menu test is needed because "P_T_L_R" belongs to 0x101 as well as to the four-staple code
  // 0x909.
  for (const auto& row : kStaplePositions)
    if (std::string(row.menu) == "Staple2" && position == row.position) {
      *value = row.code;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT CDdmAdpt_PunchEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  if (value == 0) return WriteOption(devmode, size, "PunchHoleInMenu", "None");
  if (value == kMixedSizeFirst) {
    // Mixed-size punching (0x157) is read only: the code is taken only where the settings already
    // make it so; elsewhere nothing could change, which is no success.
    const HRESULT hr = Manager()->DdmSetValue(devmode, size, kMixPunchId, 1);
    if (hr != S_OK) return hr;
    LONG mixed = 0;
    return ReadId(devmode, size, kMixPunchId, &mixed) == S_OK && mixed == 1 ? S_OK : E_FAIL;
  }
  // A plain position writes just the "2Staple" feature, for example 0x303 writes "P_L_L_T".
  // "PunchHoleInMenu" is left alone, and one-staple or four-staple codes fail.
  const StaplePosition* row = PunchOfCode(value);
  return row ? WriteOption(devmode, size, row->feature, row->position) : E_FAIL;
}

bool CDdmAdpt_PunchEdge::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), {0, 0x101, 0x202, 0x303, 0x404, kMixedSizeFirst});
  return true;
}

// --- stapling ---

CDdmAdpt_MixStaple::CDdmAdpt_MixStaple(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_MixStaple::GetIds(std::vector<WORD>& ids) { ids.push_back(kMixStapleId); }

// Starts from 0 and never fails once value is non-null: an unreadable option counts as no
// mixed-size stapling. "Staple4" reads as 2, like "Staple2".
HRESULT CDdmAdpt_MixStaple::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  *value = 0;
  std::string mixed, staple;
  if (ReadOption(devmode, size, "EnableMixSizePrint", mixed) == S_OK && mixed == "True" &&
      ReadOption(devmode, size, "StapleInMenu", staple) == S_OK)
    *value = staple == "Staple1" ? 1 : staple == "Off" ? 0 : 2;
  return S_OK;
}

// Writes the staple menu without checking that mixed-size printing is on. Values other than 1 and
// 2 turn stapling off.
HRESULT CDdmAdpt_MixStaple::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  return WriteOption(devmode, size, "StapleInMenu", value == 1 ? "Staple1" : value == 2 ? "Staple2" : "Off");
}

bool CDdmAdpt_MixStaple::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), {0, 1, 2});
  return true;
}

CDdmAdpt_StapleEdge::CDdmAdpt_StapleEdge(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_StapleEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(0x146); }

// Mixed-size stapling is asked first, since it replaces any position. Otherwise the menu option
// selects the rows and the position feature selects one among them: "Staple2" with "P_B_L_L" gives
// 0x202, "Staple4" with the same text gives 0xA0A.
HRESULT CDdmAdpt_StapleEdge::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  LONG mixed = 0;
  if (ReadId(devmode, size, kMixStapleId, &mixed) == S_OK && (mixed == 1 || mixed == 2)) {
    *value = mixed == 1 ? kMixedSizeFirst : kMixedSizeSecond;
    return S_OK;
  }
  std::string menu;
  if (ReadOption(devmode, size, "StapleInMenu", menu) != S_OK) {
    *value = 0;
    return S_OK;
  }
  const StaplePosition* last = nullptr;
  std::string position;
  for (const auto& row : kStaplePositions) {
    if (menu != row.menu) continue;
    // The position is read once, at the menu's first row. This relies on all rows of one menu
    // naming the same feature.
    if (!last && ReadOption(devmode, size, row.feature, position) != S_OK) return E_FAIL;
    if (position == row.position) {
      *value = row.code;
      return S_OK;
    }
    last = &row;
  }
  // "Off" and options without positions read 0; an unknown position reads as the menu's last row.
  *value = last ? last->code : 0;
  return S_OK;
}

// Code 0x202 writes "Staple2" to the menu and then "P_B_L_L" to "2Staple". The mixed-size codes
// become 1 or 2 on id 0x156, and an unknown code fails before anything is written.
HRESULT CDdmAdpt_StapleEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  if (value == 0) return WriteOption(devmode, size, "StapleInMenu", "Off");
  if (value == kMixedSizeFirst || value == kMixedSizeSecond)
    return Manager()->DdmSetValue(devmode, size, kMixStapleId, value == kMixedSizeFirst ? 1 : 2);
  const StaplePosition* row = StapleOfCode(value);
  if (!row) return E_FAIL;
  if (std::string(row->menu) != "Staple4") {
    // A refused menu leaves the position as it was.
    const HRESULT menu = WriteOption(devmode, size, "StapleInMenu", row->menu);
    if (menu != S_OK) return menu;
    return WriteOption(devmode, size, row->feature, row->position);
  }
  // Four staples, only on a model that has them (else stapling would be turned off for nothing):
  // mixed-size stapling off first; the position's failure counts most.
  if (!HasOption("StapleInMenu", "Staple4")) return E_FAIL;
  // Setting id 0x156 to 0 writes "Off" to "StapleInMenu", so this must come before the menu is set
  // to "Staple4"; the other way round it would undo the choice.
  const HRESULT mixed = Manager()->DdmSetValue(devmode, size, kMixStapleId, 0);
  const HRESULT menu = WriteOption(devmode, size, "StapleInMenu", row->menu);
  const HRESULT position = WriteOption(devmode, size, row->feature, row->position);
  // All three writes have been tried by now; the first failure in this order is returned.
  for (HRESULT hr : {position, menu, mixed})
    if (hr != S_OK) return hr;
  return S_OK;
}

bool CDdmAdpt_StapleEdge::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), std::begin(kStapleList), std::end(kStapleList));
  if (HasOption("StapleInMenu", "Staple4"))
    values.insert(values.end(), std::begin(kFourStapleList), std::end(kFourStapleList));
  values.insert(values.end(), {kMixedSizeFirst, kMixedSizeSecond});
  return true;
}

// --- binding edge ---

CDdmAdpt_MarginEdge::CDdmAdpt_MarginEdge(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_MarginEdge::GetIds(std::vector<WORD>& ids) { ids.push_back(0x145); }

// Only the stored position code is needed to find the edge, not orientation or layout, because
// every code belongs to one edge. Codes outside 0 to 8 fail before they can index the table.
HRESULT CDdmAdpt_MarginEdge::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  LONG code = 0;
  if (!value || ReadId(devmode, size, kPositionCodeId, &code) != S_OK) return E_FAIL;
  if (code < 0 || code >= static_cast<LONG>(kEdgeOfCode.size())) return E_FAIL;
  *value = kEdgeOfCode[static_cast<std::size_t>(code)];
  return S_OK;
}

// An edge has two possible codes, and orientation and layout choose between them. Edge 0 is
// written as code 0 without that check. Unreadable settings count as 1, but a readable value
// outside the known ones fails for edges 1 to 4.
HRESULT CDdmAdpt_MarginEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  if (value < 0 || value > 4) return E_FAIL;
  LONG orientation = 1, layout = 1;
  if (ReadId(devmode, size, 7, &orientation) != S_OK) orientation = 1;
  if (ReadId(devmode, size, 0x127, &layout) != S_OK) layout = 1;
  LONG code = 0;
  if (value != 0) {
    const bool classA = layout == 1 || layout == 4 || layout == 9 || layout == 16;
    const bool classB = layout == 2 || layout == 8 || layout == 32;
    if ((orientation != 1 && orientation != 2) || (!classA && !classB)) return E_FAIL;
    const EdgeCodes& codes = kCodesOfEdge[value - 1];
    // True for orientation 1 with class A and for orientation 2 with class B. Edge 1 in
    // orientation 1 gives code 6 for layout 1 but code 5 for layout 2.
    code = (orientation == 1) == classA ? codes.x : codes.z;
  }
  return Manager()->DdmSetValue(devmode, size, kPositionCodeId, code);
}

bool CDdmAdpt_MarginEdge::GetValueList(WORD, std::vector<LONG>& values) {
  values.insert(values.end(), {0, 1, 2, 3, 4});
  return true;
}

}  // namespace Qvpf
