// CPreConfigInfo's two lookups that compare the administrator's value with the data manager's
// current value. They sit in the model library because the data manager belongs to the layer of the
// device model; the rest of the class lives with the description load.
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/dxd/pre_config_info.h"

namespace Qvpf {

namespace {

bool MatchesCurrent(const std::string& feature, const std::string& text, IDataMgr* dataMgr,
                    const std::map<std::string, std::string>& map) {
  if (!dataMgr) return false;
  std::string current;
  if (dataMgr->GetValue(feature, current) != S_OK) return false;
  const auto found = map.find(feature);
  return found != map.end() && text == found->second && text == current;
}

}  // namespace

bool CPreConfigInfo::MatchesDefault(const std::string& feature, const std::string& text, IDataMgr* dataMgr) const {
  return MatchesCurrent(feature, text, dataMgr, defaults_);
}

bool CPreConfigInfo::MatchesEnforced(const std::string& feature, const std::string& text, IDataMgr* dataMgr) const {
  return MatchesCurrent(feature, text, dataMgr, enforced_);
}

}  // namespace Qvpf
