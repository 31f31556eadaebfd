/*
 * Answers questions about a layout by searching the description's node tree from the node that the
 * layout's CLayoutInfo carries. A keyword is looked up on the node itself first and then inside
 * its "*Switch:" blocks, where the model's current options choose the branch; listing features
 * visits every branch instead. Resource references take a second lookup through the "RESDLL"
 * feature, which turns an option into a library name. The root interpreter adds the queries that
 * start from the whole description, and the IsMine overrides decide by a row's type or pass which
 * interpreter claims a layout.
 */
#include "ui/core/data/dxd_interpreter.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/number_parse.h"
#include "platform/base/utf.h"

namespace Qvpf {
namespace {

constexpr char kSwitch[] = "*Switch:";
constexpr char kCase[] = "*Case:";
constexpr char kDefault[] = "*Default:";
constexpr char kFeature[] = "*Feature:";
constexpr char kResourceMarker[] = "RESDLL.";

struct ResourceAttribute {
  const char* name;
  const char* keyword;
};
// Maps the attribute names callers use to description keywords. "Name" is the irregular one: it
// reads "*rcNameID:".
constexpr ResourceAttribute kResourceAttributes[] = {
    {"Resource", "*Resource:"},         {"Title", "*Title:"}, {"Name", "*rcNameID:"}, {"SubResource", "*SubResource:"},
    {"FavoriteName", "*FavoriteName:"},
};

// std::unique drops only neighbouring equals, so the sort has to come first.
template <typename Container>
void SortUnique(Container& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

void SortUniqueList(std::list<std::string>& values) {
  values.sort();
  values.unique();
}

bool IsKnownSheet(const std::string& sheet) { return sheet == "DOCPROP" || sheet == "DEVPROP"; }

}  // namespace

bool CDXDInterpreter::EnumLayout(const CLayoutInfo& info, std::list<std::string>& names, bool documentOrder) {
  return access_->GetValuesOfKind(&info.GetNode(), 2, names, true, documentOrder);
}

// Throws for an attribute outside the table; a missing value, a malformed reference or an unknown
// option answers false.
bool CDXDInterpreter::GetResource(const CLayoutInfo& info, const std::string& attribute, std::u16string& library,
                                  UINT& id) {
  const char* keyword = nullptr;
  for (const auto& known : kResourceAttributes)
    if (attribute == known.name) keyword = known.keyword;
  if (!keyword) throw std::invalid_argument("CDXDInterpreter::GetResource");

  std::string value;
  if (!access_->FindValue(&info.GetNode(), keyword, 0, value)) return false;
  // "<anything>RESDLL.<option>.<id>"
  const std::size_t marker = value.find(kResourceMarker);
  if (marker == std::string::npos) return false;
  // sizeof counts the terminator, hence the minus 1. In "@RESDLL.Main.120" the marker is at 1, the
  // option starts at 8 and the next dot is at 12, giving option "Main" and id text "120".
  const std::size_t optionStart = marker + sizeof kResourceMarker - 1;
  const std::size_t dot = value.find('.', optionStart);
  if (dot == std::string::npos) return false;
  const std::string option = value.substr(optionStart, dot - optionStart);
  const std::string idText = value.substr(dot + 1);

  DxdNodeHandle feature{};
  if (!access_->FindNodeByValue(nullptr, kFeature, "RESDLL", &feature)) return false;
  DxdNodeHandle optionNode{};
  if (!access_->FindNodeByValue(&feature, "*Option:", option, &optionNode)) return false;
  std::string name;
  if (access_->FindValue(&optionNode, "*Name:", 0, name)) {
    // A library name that is not UTF-8 names no file; answering true would pair the id with
    // whatever library the caller held before.
    std::u16string wide;
    if (!qv::TryUtf8ToUtf16(name, wide)) return false;
    library = std::move(wide);
  }
  unsigned number = 0;
  if (!ParseUnsignedDecimalA(idText.c_str(), &number)) return false;
  id = number;
  return true;
}

// A value on the node itself wins over any switch. Otherwise the switches are tried in order and
// the first whose chosen branch yields the keyword, directly or through nested switches, supplies
// the value.
bool CDXDInterpreter::ResolveAttribute(const DxdNodeHandle& node, const std::string& keyword, std::string& value,
                                       int depth) {
  if (access_->FindValue(&node, keyword, 0, value)) return true;
  // The depth limit bounds the recursion; a node at the limit still has its own values read.
  // Without a model manager no branch can be chosen, so only direct values count.
  if (depth >= kMaxSwitchDepth || !manager_) return false;
  DxdNodeHandle switchNode{};
  for (DWORD n = 0; access_->FindNode(&node, kSwitch, n, &switchNode); ++n) {
    std::string feature;
    if (!access_->GetNodeValue(&switchNode, feature)) continue;
    std::string option;
    // A switch on a feature without a current option is passed over entirely; its "*Default:" is
    // not used.
    if (manager_->GetCurrentOption(feature, option) != S_OK) continue;
    DxdNodeHandle branch{};
    // "*Default:" serves only when no case matches the current option. A matching case that lacks
    // the keyword does not fall back to it; the next switch is tried.
    if (!access_->FindNodeByValue(&switchNode, kCase, option, &branch) &&
        !access_->FindNode(&switchNode, kDefault, 0, &branch))
      continue;
    if (ResolveAttribute(branch, keyword, value, depth + 1)) return true;
  }
  return false;
}

bool CDXDInterpreter::GetFeature(const CLayoutInfo& info, std::string& feature) {
  std::string value;
  if (!ResolveAttribute(info.GetNode(), kFeature, value, 0)) return false;
  feature = std::move(value);
  return true;
}

// On failure the value is emptied, whereas GetFeature leaves its output as it was.
bool CDXDInterpreter::GetLayoutAttrID(std::string& value, const std::string& keyword, const CLayoutInfo& info) {
  std::string found;
  const bool resolved = ResolveAttribute(info.GetNode(), keyword, found, 0);
  value = resolved ? std::move(found) : std::string();
  return resolved;
}

// Ignores the current options, so the result covers the features of every case and default,
// whichever is active.
void CDXDInterpreter::CollectFeatures(const DxdNodeHandle& node, std::vector<std::string>& features, int depth) {
  const std::size_t before = features.size();
  access_->GetValues(&node, kFeature, features, false);
  // The vector already holds finds from other branches, so growth, not emptiness, shows that this
  // node names features itself. Such a node's switches are not searched.
  if (features.size() != before || depth >= kMaxSwitchDepth) return;
  DxdNodeHandle switchNode{};
  for (DWORD n = 0; access_->FindNode(&node, kSwitch, n, &switchNode); ++n) {
    DxdNodeHandle branch{};
    for (DWORD c = 0; access_->FindNode(&switchNode, kCase, c, &branch); ++c)
      CollectFeatures(branch, features, depth + 1);
    for (DWORD d = 0; access_->FindNode(&switchNode, kDefault, d, &branch); ++d)
      CollectFeatures(branch, features, depth + 1);
  }
}

// Sorts the whole vector, including entries the caller passed in, and answers true even when no
// feature is found.
bool CDXDInterpreter::EnumFeatures(const CLayoutInfo& info, std::vector<std::string>& features) {
  CollectFeatures(info.GetNode(), features, 0);
  SortUnique(features);
  return true;
}

bool CDXDInterpreter::IsMine(const CLayoutInfo&) const { return false; }

// Counts the layout itself, so one without a parent is level 1 and its child level 2.
int CDXDInterpreter::GetLevel(const CLayoutInfo& info) const {
  int level = 0;
  for (const CLayoutInfo* at = &info; at; at = at->GetParent()) ++level;
  return level;
}

bool CRootInterpreter::IsMine(const CLayoutInfo& info) const { return info.GetRow()->type == 0; }

bool CRootInterpreter::EnumResourceDlls(std::list<std::string>& libraries) {
  DxdNodeHandle feature{};
  if (!Access()->FindNodeByValue(nullptr, kFeature, "RESDLL", &feature)) return false;
  std::vector<std::string> options;
  Access()->GetValues(&feature, "*Option:", options, false);
  std::list<std::string> names;
  for (const auto& option : options) {
    DxdNodeHandle optionNode{};
    std::string name;
    if (Access()->FindNodeByValue(&feature, "*Option:", option, &optionNode) &&
        Access()->FindValue(&optionNode, "*Name:", 0, name))
      names.push_back(std::move(name));
  }
  // Only the new names are sorted and made unique; they then go behind whatever the caller's list
  // already held.
  SortUniqueList(names);
  libraries.splice(libraries.end(), names);
  return true;
}

bool CRootInterpreter::GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries) {
  // The qualification is needed: the plain name would find this member and hide the namespace
  // function.
  return Qvpf::GetDefaultResourceDll(Access()->Description(), kind, libraries);
}

bool CRootInterpreter::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  if (!IsKnownSheet(sheet)) throw std::invalid_argument("CRootInterpreter::EnumTopLevels");
  DxdNodeHandle hierarchy{};
  if (!Access()->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet, &hierarchy)) return false;
  // The list grows while it is walked, so every nesting level is reached. Two children with the
  // same keyword and value name one node; it is walked once.
  std::list<DxdNodeHandle> nodes;
  Access()->GetNodesOfKind(&hierarchy, 1, nodes, false);
  std::list<std::string> found;
  std::set<DWORD> walked;
  // Appending to a std::list keeps iterators valid, so the loop also reaches nodes added during
  // the walk. The set of walked indexes ends it even if a node turns up again beneath itself.
  for (const auto& node : nodes) {
    if (node.index == 0 || !walked.insert(node.index).second) continue;
    std::string value;
    if (Access()->GetNodeValue(&node, value)) found.push_back(std::move(value));
    Access()->GetNodesOfKind(&node, 1, nodes, false);
  }
  SortUniqueList(found);
  names.splice(names.end(), found);
  return true;
}

// Unlike EnumTopLevels, this queries the hierarchy node alone and does not sort the names.
bool CRootInterpreter::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  if (!IsKnownSheet(sheet)) throw std::invalid_argument("CRootInterpreter::EnumTabs");
  DxdNodeHandle hierarchy{};
  if (!Access()->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet, &hierarchy)) return false;
  return Access()->GetValueList(&hierarchy, "*Tab:", names, false);
}

bool CDlgInterpreter::IsMine(const CLayoutInfo& info) const {
  const int type = info.GetRow()->type;
  return type >= 1 && type <= 4;
}

// The pass counts whatever the type, so a row of type 1 to 4 with a pass above 1 meets both this
// test and the dialog interpreter's.
bool CCtrlInterpreter::IsMine(const CLayoutInfo& info) const {
  const auto* row = info.GetRow();
  return row->type == 24 || row->type == 27 || row->pass > 1;
}

}  // namespace Qvpf
