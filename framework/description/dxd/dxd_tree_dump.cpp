#include "framework/description/dxd/dxd_tree_dump.h"

#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_tree.h"

std::string Qvpf::EscapeDxdValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(value.size());
  for (unsigned char c : value) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          escaped.push_back(static_cast<char>(c));
        } else {
          escaped += "\\x";
          escaped.push_back(kHex[c >> 4]);
          escaped.push_back(kHex[c & 0xF]);
        }
    }
  }
  return escaped;
}

std::string Qvpf::DumpDxdTree(const CParseNode* root) {
  std::string out;
  if (!root) return out;
  // Explicit stack: trees may nest far deeper than the call stack would allow.
  std::vector<std::pair<const CParseNode*, std::size_t>> pending{{root, 0}};
  while (!pending.empty()) {
    auto [node, level] = pending.back();
    pending.pop_back();
    if (const CParseNode* next = node->GetNextSibling()) pending.emplace_back(next, level);
    if (const CParseNode* child = node->GetFirstChild()) pending.emplace_back(child, level + 1);
    if (node->GetKeyword().empty()) continue;
    out.append(2 * level, ' ');
    out += node->GetKeyword();
    out.push_back(' ');
    out += EscapeDxdValue(node->GetValue());
    out.push_back('\n');
  }
  return out;
}
