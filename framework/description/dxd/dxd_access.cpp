#include "framework/description/dxd/dxd_access.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/description/dxd/dxd_children.h"

template <typename Container>
bool CDXDAccess::AppendValues(const DxdNodeHandle* parent, const std::string& keyword, Container& values, bool prefix) {
  if (!description_) return false;
  const char* const* array = nullptr;
  DWORD count = 0;
  if (description_->GetValueArray(parent, &array, &count, keyword.c_str(), prefix) != S_OK) return false;
  for (DWORD i = 0; array && i < count; ++i) values.emplace_back(array[i]);
  return true;
}

bool CDXDAccess::GetValues(const DxdNodeHandle* parent, const std::string& keyword, std::vector<std::string>& values,
                           bool prefix) {
  return AppendValues(parent, keyword, values, prefix);
}

bool CDXDAccess::GetValueList(const DxdNodeHandle* parent, const std::string& keyword, std::list<std::string>& values,
                              bool prefix) {
  return AppendValues(parent, keyword, values, prefix);
}

template <typename Container>
int CDXDAccess::AppendNodes(const DxdNodeHandle* parent, const std::string& keyword, Container& nodes) {
  if (!description_) return 0;
  // Features are found by name over the top level whatever the parent, through the description's
  // index of them.
  if (keyword == "*Feature:") {
    std::vector<std::string> values;
    GetValues(parent, keyword, values, false);
    for (const auto& value : values) {
      DxdNodeHandle node;
      FindNodeByValue(parent, keyword, value, &node);
      nodes.push_back(node);
    }
    return static_cast<int>(values.size());
  }
  // One pass over the children; an entry whose value repeats an earlier one's stands for that one,
  // as a lookup by value finds the first.
  std::vector<DxdNodeHandle> matches;
  description_->EnumNodes(parent, keyword.c_str(), matches);
  // Most layout levels name a keyword once or not at all; the layout index asks every level for
  // every keyword, so those answers skip the table of values.
  if (matches.size() <= 1) {
    for (const DxdNodeHandle& match : matches) nodes.push_back(match);
    return static_cast<int>(matches.size());
  }
  std::unordered_map<std::string_view, DxdNodeHandle> first;
  first.reserve(matches.size());
  for (const DxdNodeHandle& match : matches) {
    const char* value = description_->GetValueOf(&match);
    nodes.push_back(value ? first.try_emplace(value, match).first->second : match);
  }
  return static_cast<int>(matches.size());
}

int CDXDAccess::GetNodes(const DxdNodeHandle* parent, const std::string& keyword, std::vector<DxdNodeHandle>& nodes) {
  return AppendNodes(parent, keyword, nodes);
}

int CDXDAccess::GetNodeList(const DxdNodeHandle* parent, const std::string& keyword, std::list<DxdNodeHandle>& nodes) {
  return AppendNodes(parent, keyword, nodes);
}

bool CDXDAccess::FindNodeByValue(const DxdNodeHandle* parent, const std::string& keyword, const std::string& value,
                                 DxdNodeHandle* node) {
  return description_ && description_->FindNodeByValue(parent, node, keyword.c_str(), value.c_str()) == S_OK;
}

bool CDXDAccess::FindNode(const DxdNodeHandle* parent, const std::string& keyword, DWORD n, DxdNodeHandle* node) {
  return description_ && description_->FindNode(parent, node, keyword.c_str(), n) == S_OK;
}

bool CDXDAccess::GetNodeValue(const DxdNodeHandle* node, std::string& value) {
  if (!description_) return false;
  const char* text = nullptr;
  if (description_->GetValue(node, &text, nullptr) != S_OK || !text) return false;
  value = text;
  return true;
}

bool CDXDAccess::FindValue(const DxdNodeHandle* parent, const std::string& keyword, DWORD n, std::string& value) {
  if (!description_) return false;
  const char* text = nullptr;
  DWORD size = 0;
  if (description_->FindValue(parent, &text, &size, keyword.c_str(), n) != S_OK || !text) return false;
  value = text;
  return true;
}

namespace {
bool LevelMatches(int rowLevel, int level, bool orAbove) { return rowLevel == level || (orAbove && rowLevel > level); }
}  // namespace

int CDXDLayoutAccess::GetNodesOfKind(const DxdNodeHandle* parent, int level, std::list<DxdNodeHandle>& nodes,
                                     bool orAbove) {
  int total = 0;
  for (const auto& row : LayoutKeywords())
    if (LevelMatches(row.pass, level, orAbove)) total += GetNodeList(parent, row.keyword, nodes);
  return total;
}

bool CDXDLayoutAccess::GetValuesOfKind(const DxdNodeHandle* parent, int level, std::list<std::string>& values,
                                       bool orAbove, bool descriptionOrder) {
  // One pass over the children serves every keyword of the table: a layout with many items is not
  // read once per keyword.
  std::vector<DxdChildEntry> children;
  if (!EnumDxdChildren(Description(), parent, children)) {
    std::list<std::string> ofKind;
    for (const auto& row : LayoutKeywords())
      if (LevelMatches(row.pass, level, orAbove)) GetValueList(parent, row.keyword, ofKind, false);
    if (!descriptionOrder) {
      values.splice(values.end(), ofKind);
      return true;
    }
    const std::unordered_set<std::string> wanted(ofKind.begin(), ofKind.end());
    std::list<std::string> all;
    GetValueList(parent, "*", all, true);
    for (auto& value : all)
      if (wanted.count(value)) values.push_back(std::move(value));
    return true;
  }
  std::unordered_map<std::string_view, std::vector<const char*>> byKeyword;
  for (const auto& child : children) byKeyword[child.keyword].push_back(child.value);
  std::vector<const char*> ofKind;
  for (const auto& row : LayoutKeywords()) {
    if (!LevelMatches(row.pass, level, orAbove)) continue;
    const auto found = byKeyword.find(row.keyword);
    if (found != byKeyword.end()) ofKind.insert(ofKind.end(), found->second.begin(), found->second.end());
  }
  if (!descriptionOrder) {
    values.insert(values.end(), ofKind.begin(), ofKind.end());
    return true;
  }
  const std::unordered_set<std::string_view> wanted(ofKind.begin(), ofKind.end());
  for (const auto& child : children)
    if (child.keyword[0] == '*' && wanted.count(child.value)) values.emplace_back(child.value);
  return true;
}
