// CDdmFeature: the DDM ids that the device description gives its features with "*DdmMap:", and
// CDdmAdapter_SimpleMap, the adapter that serves them.
//
// A feature's "*DdmMap:" (decimal, or hexadecimal after "0x") is its id, kept as 16 bits; its
// "*InputType:" ("PickOne", "Integer", "Text", "Logfont"; absent means "PickOne", anything else
// leaves the feature out) the value type; its "*DataType:" the size in bytes (absent: 4). Under the
// options of a "PickOne" feature, "*DdmMap:" is the number that stands for the option ("FormID"
// for "PaperSize"). The first feature of an id keeps it; an id that reads as 0 is no id; with the
// page-description language "PS" the id 0x2012 is left out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/settings/devmode/ddm_adapter.h"

namespace Qvpf {

struct DdmMapEntry {
  std::string feature;
  int valueType = kDdmTypePickOne;
  DWORD size = 0;  // bytes
};

class CDdmFeature {
 public:
  // Reads the current "PDLKind" now; the ids are read on first use (and again while none is found).
  explicit CDdmFeature(CDeviceModelMgr* manager);
  CDdmFeature(const CDdmFeature&) = delete;
  CDdmFeature& operator=(const CDdmFeature&) = delete;
  virtual ~CDdmFeature();

  // Appends, in ascending order, the ids of the value type (every id for type 4).
  virtual void GetIdsOfType(std::vector<WORD>& ids, int valueType);
  // "PickOne": the numbers of the options in option order (true when the options could be read);
  // "Integer": "*MinValue:" then "*MaxValue:" (both needed); false for other types.
  virtual bool GetValueList(WORD id, std::vector<LONG>& values);
  virtual bool GetEntryInfo(WORD id, std::string& feature, int* valueType, DWORD* size);
  // The first option in option order whose number is the value.
  virtual bool FindOptionForValue(WORD id, LONG value, std::string& option);
  virtual bool GetOptionValue(WORD id, const std::string& option, LONG* value);

 private:
  void Load();
  const DdmMapEntry* Find(WORD id);
  bool OptionNumber(const DdmMapEntry& entry, const std::string& option, LONG* value);

  CDeviceModelMgr* manager_;
  std::string pdlKind_;
  std::map<WORD, DdmMapEntry> map_;
};

// Serves every id of the manager's `CDdmFeature` (value type 4: each id has its own).
class CDdmAdapter_SimpleMap : public CDdmAdapter {
 public:
  CDdmAdapter_SimpleMap(CDeviceModelMgr* manager, CDdmFeature* reader);

  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) override;
  DWORD GetValueSize(WORD id, int* valueClass) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
  // "PickOne": the option that stands for the value; "Integer": the value as decimal text.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
  // "Logfont" ids: the feature's data of the entry's size. At most the 92 bytes of a LOGFONTW are
  // copied either way; the rest of the feature's data, or of the LOGFONTW, is zero.
  HRESULT SetFontW(WORD id, LOGFONTW font) override;
  HRESULT GetFontW(WORD id, LOGFONTW* font) override;
  HRESULT SetFontA(WORD id, LOGFONTA font) override;
  HRESULT GetFontA(WORD id, LOGFONTA* font) override;

 private:
  CDdmFeature* reader_;
};

}  // namespace Qvpf
