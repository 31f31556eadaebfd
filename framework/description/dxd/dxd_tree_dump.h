// A readable text form of a parse tree, for qvhost and for tests: depth first, one line per node
// with a keyword, two spaces of indent per block level, the keyword, one space and the value with
// every byte outside 0x20-0x7E (and the backslash) escaped as \\, \n, \r, \t or \xhh.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

class CParseNode;

namespace Qvpf {

// Writes the dump line by line as the walk goes, so that memory stays linear in the tree however
// deep it nests (the indent alone of a deep tree outgrows the tree by far).
void DumpDxdTree(const CParseNode* root, std::ostream& out);
// The whole dump as one string, for small trees.
std::string DumpDxdTree(const CParseNode* root);
// The value part of a dump line.
std::string EscapeDxdValue(std::string_view value);

}  // namespace Qvpf
