#include "ui/core/data/sp_list_info.h"

namespace Qvpf {

void CSP_ListViewDisplayInfo::SetFirstField(const DWORD* value) {
  if (value) firstField_ = *value;
}

bool CSP_ListViewDisplayInfo::Bind(IDataMgr_UI*) { return false; }

const BYTE* CSP_ListViewDisplayInfo::GetSummary(DWORD* length) {
  if (length) *length = static_cast<DWORD>(summary_.size());
  return summary_.data();
}

CSP_ListViewDisplayInfo* CSPListInfoMap::GetListInfo(const void* key, const void*) {
  std::lock_guard<std::mutex> guard(lock_);
  auto& list = lists_[key];
  if (!list) list = std::make_unique<CSP_ListViewDisplayInfo>();
  return list.get();
}

CSPListInfoMap* GetSPListInfoMap() {
  static CSPListInfoMap map;
  return &map;
}

}  // namespace Qvpf
