#include "framework/description/dxd/dxd_tree_dump.h"

#include <algorithm>
#include <sstream>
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

void Qvpf::DumpDxdTree(const CParseNode* root, std::ostream& out) {
  if (!root) return;
  static const std::string kSpaces(256, ' ');
  // Explicit stack: trees may nest far deeper than the call stack would allow.
  std::vector<std::pair<const CParseNode*, std::size_t>> pending{{root, 0}};
  std::string line;
  while (!pending.empty()) {
    auto [node, level] = pending.back();
    pending.pop_back();
    if (const CParseNode* next = node->GetNextSibling()) pending.emplace_back(next, level);
    if (const CParseNode* child = node->GetFirstChild()) pending.emplace_back(child, level + 1);
    if (node->GetKeyword().empty()) continue;
    for (std::size_t indent = 2 * level; indent > 0;) {
      const std::size_t chunk = std::min(indent, kSpaces.size());
      out.write(kSpaces.data(), static_cast<std::streamsize>(chunk));
      indent -= chunk;
    }
    line = node->GetKeyword();
    line.push_back(' ');
    line += EscapeDxdValue(node->GetValue());
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

std::string Qvpf::DumpDxdTree(const CParseNode* root) {
  std::ostringstream out;
  DumpDxdTree(root, out);
  return std::move(out).str();
}
