#include "framework/description/dxd/dxd_access.h"

#include <algorithm>
#include <unordered_set>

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

int CDXDAccess::GetNodes(const DxdNodeHandle* parent, const std::string& keyword, std::vector<DxdNodeHandle>& nodes) {
  std::vector<std::string> values;
  GetValues(parent, keyword, values, false);
  for (const auto& value : values) {
    DxdNodeHandle node;
    FindNodeByValue(parent, keyword, value, &node);
    nodes.push_back(node);
  }
  return static_cast<int>(values.size());
}

int CDXDAccess::GetNodeList(const DxdNodeHandle* parent, const std::string& keyword, std::list<DxdNodeHandle>& nodes) {
  std::list<std::string> values;
  GetValueList(parent, keyword, values, false);
  for (const auto& value : values) {
    DxdNodeHandle node;
    FindNodeByValue(parent, keyword, value, &node);
    nodes.push_back(node);
  }
  return static_cast<int>(values.size());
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
