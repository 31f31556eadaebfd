#include "framework/description/dxd/device_description_plug_in.h"

#include <atomic>
#include <cstring>
#include <string>

using Qvpf::DxdHash;

namespace {

constexpr char kFeatureKeyword[] = "*Feature:";

// The array handed out when nothing matches; callers never free it.
const char* const kEmptyValueArray[1] = {nullptr};

}  // namespace

CDeviceDescription_PlugIn::~CDeviceDescription_PlugIn() = default;

// A description that cannot list its children in one pass lists none: node lookups never fall back
// to a lookup per value.
HRESULT CDeviceDescription_PlugIn::EnumNodes(const DxdNodeHandle*, const char*, std::vector<DxdNodeHandle>&) {
  return E_NOTIMPL;
}

DWORD CDeviceDescription_PlugIn::GetFirstChildIndex(const DxdNodeHandle*) { return 0; }

const char* CDeviceDescription_PlugIn::GetValueAt(DWORD) { return nullptr; }

const char* CDeviceDescription_PlugIn::GetValueOf(const DxdNodeHandle*) { return nullptr; }

bool CDeviceDescription_PlugIn::SplitList(const char* text, std::vector<std::string>& items) {
  if (!text) return false;
  const std::string s(text);
  constexpr const char* kBlanks = " \n";
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = s.find_first_not_of(kBlanks, pos);
    if (start == std::string::npos) start = pos;
    const std::size_t sep = s.find_first_of("(,)", start);
    // Trim backwards from just before the separator (from the end when there is none, or when the
    // separator opens the text).
    const std::size_t from = (sep == std::string::npos || sep == 0) ? std::string::npos : sep - 1;
    const std::size_t last = s.find_last_not_of(kBlanks, from);
    if (last != std::string::npos && last >= start) items.push_back(s.substr(start, last - start + 1));
    else items.push_back(sep == std::string::npos ? s.substr(start) : s.substr(start, sep - start + 1));
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  return true;
}

std::uint64_t CDeviceDescription_PlugIn::NextInstanceId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void CDeviceDescription_PlugIn::SetFolder(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  folder_ = slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin(CDxdImage image) : image_(std::move(image)) {}

CDeviceDescription_PlugIn_bin::~CDeviceDescription_PlugIn_bin() = default;

DWORD CDeviceDescription_PlugIn_bin::GetFirstChildIndex(const DxdNodeHandle* parent) {
  if (!parent) return 1;
  if (parent->index == 0) return 0;
  return image_.Node(parent->index).child;  // an index outside the image reads as no block
}

template <typename Visit>
void CDeviceDescription_PlugIn_bin::ForEachMatch(const DxdNodeHandle* parent, const char* keyword, bool prefix,
                                                 Visit visit) const {
  ForEachMatchFrom(!parent ? 1 : parent->index == 0 ? 0 : image_.Node(parent->index).child, keyword, prefix, visit);
}

template <typename Visit>
void CDeviceDescription_PlugIn_bin::ForEachMatchFrom(DWORD index, const char* keyword, bool prefix,
                                                     Visit visit) const {
  if (index == 0 || !keyword) return;
  const std::string_view wanted(keyword);
  const std::uint16_t hash = DxdHash(wanted);
  // A validated image ends every run with a terminator inside the table.
  for (DxdImageNode node = image_.Node(index); node.keywordId != 0; node = image_.Node(++index)) {
    const char* text = image_.String(node.keywordId);
    const bool match =
        prefix ? std::strncmp(text, keyword, wanted.size()) == 0 : node.keywordHash == hash && wanted == text;
    if (match && !visit(index, node)) return;
  }
}

HRESULT CDeviceDescription_PlugIn_bin::EnumNodes(const DxdNodeHandle* parent, const char* keyword,
                                                 std::vector<DxdNodeHandle>& nodes) {
  CSectionLock lock(section_);
  ForEachMatch(parent, keyword, false, [&](DWORD index, const DxdImageNode&) {
    nodes.push_back({0, index});
    return true;
  });
  return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::EnumValues(const DxdNodeHandle* parent, std::vector<std::string>& values,
                                                  const char* keyword, bool prefix) {
  CSectionLock lock(section_);
  ForEachMatch(parent, keyword, prefix, [&](DWORD, const DxdImageNode& node) {
    values.emplace_back(image_.String(node.valueId));
    return true;
  });
  return S_OK;
}

DWORD CDeviceDescription_PlugIn_bin::CollectValues(const DxdNodeHandle* parent, std::unique_ptr<const char*[]>* values,
                                                   const char* keyword, bool prefix) {
  if (!keyword || !*keyword) return 0;
  DWORD count = 0;
  ForEachMatch(parent, keyword, prefix, [&](DWORD, const DxdImageNode&) {
    ++count;
    return true;
  });
  if (count == 0 || !values) return count;
  auto array = std::make_unique<const char*[]>(count + 1);
  DWORD i = 0;
  ForEachMatch(parent, keyword, prefix, [&](DWORD, const DxdImageNode& node) {
    array[i++] = image_.String(node.valueId);
    return true;
  });
  array[count] = nullptr;
  *values = std::move(array);
  return count;
}

HRESULT CDeviceDescription_PlugIn_bin::GetValueArray(const DxdNodeHandle* parent, const char* const** values,
                                                     DWORD* count, const char* keyword, bool prefix) {
  if (!keyword) return E_FAIL;
  CSectionLock lock(section_);
  auto answer = [&](const char* const* array, DWORD n) {
    if (values) *values = array;
    if (count) *count = n;
    return S_OK;
  };
  const DWORD first = GetFirstChildIndex(parent);
  if (first == 0) return answer(kEmptyValueArray, 0);
  std::string key = std::to_string(first) + "%%" + keyword;
  if (prefix) key += "%%true";
  if (auto hit = valueArrays_.find(key); hit != valueArrays_.end())
    return answer(hit->second.values.get(), hit->second.count);
  ValueArray entry;
  entry.count = CollectValues(parent, &entry.values, keyword, prefix);
  if (entry.count == 0) return answer(kEmptyValueArray, 0);
  auto& stored = valueArrays_.emplace(std::move(key), std::move(entry)).first->second;
  return answer(stored.values.get(), stored.count);
}

void CDeviceDescription_PlugIn_bin::BuildFeatureTable() {
  featuresBuilt_ = true;
  ForEachMatch(nullptr, kFeatureKeyword, false, [&](DWORD index, const DxdImageNode& node) {
    features_.emplace(std::string_view(image_.String(node.valueId), image_.StringLength(node.valueId)), index);
    return true;
  });
}

HRESULT CDeviceDescription_PlugIn_bin::FindNodeByValue(const DxdNodeHandle* parent, DxdNodeHandle* node,
                                                       const char* keyword, const char* value) {
  if (!node || !keyword || !value) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  CSectionLock lock(section_);
  if (std::strcmp(keyword, kFeatureKeyword) == 0) {
    // Features are looked up by name over the top level, whatever the parent.
    if (!featuresBuilt_) BuildFeatureTable();
    const auto found = features_.find(value);
    if (found == features_.end()) return E_FAIL;
    *node = {0, found->second};
    return S_OK;
  }
  const DWORD first = !parent ? 1 : parent->index == 0 ? 0 : image_.Node(parent->index).child;
  if (first == 0) return E_INVALIDARG;
  const auto& index = ValueIndex(first, keyword);
  const auto found = index.find(std::string_view(value));
  if (found == index.end()) return E_INVALIDARG;
  *node = {0, found->second};
  return S_OK;
}

const std::unordered_map<std::string_view, DWORD>& CDeviceDescription_PlugIn_bin::ValueIndex(DWORD first,
                                                                                               const char* keyword) {
  std::string key = std::to_string(first) + "%%" + keyword;
  if (auto hit = valueIndexes_.find(key); hit != valueIndexes_.end()) return hit->second;
  std::unordered_map<std::string_view, DWORD> index;
  ForEachMatchFrom(first, keyword, false, [&](DWORD at, const DxdImageNode& entry) {
    index.emplace(std::string_view(image_.String(entry.valueId), image_.StringLength(entry.valueId)), at);
    return true;
  });
  return valueIndexes_.emplace(std::move(key), std::move(index)).first->second;
}

HRESULT CDeviceDescription_PlugIn_bin::FindNode(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword,
                                                DWORD n) {
  if (!node || !keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  CSectionLock lock(section_);
  HRESULT result = E_INVALIDARG;
  DWORD seen = 0;
  ForEachMatch(parent, keyword, false, [&](DWORD index, const DxdImageNode&) {
    if (seen++ != n) return true;
    *node = {0, index};
    result = S_OK;
    return false;
  });
  return result;
}

const char* CDeviceDescription_PlugIn_bin::GetValueAt(DWORD index) {
  if (index >= image_.NodeCount()) return nullptr;
  return image_.Value(index);
}

const char* CDeviceDescription_PlugIn_bin::GetValueOf(const DxdNodeHandle* node) {
  return node ? GetValueAt(node->index) : nullptr;
}

HRESULT CDeviceDescription_PlugIn_bin::GetValue(const DxdNodeHandle* node, const char** value, DWORD* size) {
  CSectionLock lock(section_);
  if (!node || !value) return S_OK;
  const char* text = GetValueAt(node->index);
  if (!text) return E_INVALIDARG;  // not a node of this image
  *value = text;
  if (size) *size = static_cast<DWORD>(std::strlen(text)) + 1;
  return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::FindValue(const DxdNodeHandle* parent, const char** value, DWORD* size,
                                                 const char* keyword, DWORD n) {
  if (!value || !keyword || !*keyword) return E_INVALIDARG;
  CSectionLock lock(section_);
  DxdNodeHandle node;
  const HRESULT found = FindNode(parent, &node, keyword, n);
  if (found != S_OK) return found;
  return GetValue(&node, value, size);
}

bool CDeviceDescription_PlugIn_bin::GetTopNode(DxdNodeHandle* node) {
  if (node) *node = {0, 1};
  return true;
}

bool CDeviceDescription_PlugIn_bin::GetFirstChild(const DxdNodeHandle* parent, DxdNodeHandle* node) {
  if (!parent) return GetTopNode(node);
  if (parent->index == 0) return false;
  const DWORD first = image_.Node(parent->index).child;
  if (first == 0) return false;
  if (node) *node = {0, first};
  return true;
}
