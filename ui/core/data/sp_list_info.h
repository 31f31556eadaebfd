// The special-pages list objects the page resets reach: a process-wide map of list objects by key,
// each holding the covers, inserts and exceptions of "SpecialPagesSummary".
//
// Here in their least form: the special pages themselves are not built, so a list binds to no
// data manager (Bind answers false) and hands out an empty summary; a reset of
// "SpecialPagesSummary" therefore changes nothing.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr_UI;

class CSP_ListViewDisplayInfo {
 public:
  virtual ~CSP_ListViewDisplayInfo() = default;
  // Stores the value in the list's first field.
  virtual void SetFirstField(const DWORD* value);
  // Loads the list from the data manager's "SpecialPagesSummary" and binds it; false while the
  // special pages are not built.
  virtual bool Bind(IDataMgr_UI* dataMgr);
  // The serialised summary and its length.
  virtual const BYTE* GetSummary(DWORD* length);

  DWORD FirstField() const { return firstField_; }

 private:
  DWORD firstField_ = 0;
  std::vector<BYTE> summary_;
};

class CSPListInfoMap {
 public:
  // The list stored under `key`, made and kept when missing; the map owns it.
  CSP_ListViewDisplayInfo* GetListInfo(const void* key, const void* dataMgrValue);

 private:
  std::mutex lock_;
  std::map<const void*, std::unique_ptr<CSP_ListViewDisplayInfo>> lists_;
};

// The process-wide map, made on first use.
CSPListInfoMap* GetSPListInfoMap();

}  // namespace Qvpf
