// A readable text form of a parse tree, for qvhost and for tests: depth first, one line per node
// with a keyword, two spaces of indent per block level, the keyword, one space and the value with
// every byte outside 0x20-0x7E (and the backslash) escaped as \\, \n, \r, \t or \xhh.
#pragma once

#include <string>
#include <string_view>

class CParseNode;

namespace Qvpf {

std::string DumpDxdTree(const CParseNode* root);
// The value part of a dump line.
std::string EscapeDxdValue(std::string_view value);

}  // namespace Qvpf
