// The generated description set both description benchmarks parse, so that their figures compare:
// a main file of features with options, comments, quoted and parenthesised values and constraints,
// and a second file of the set that merges into every feature.
#pragma once

#include <cstddef>
#include <string>

namespace qv::bench {

struct GeneratedSet {
  std::string main;
  std::string merge;
  std::size_t Size() const { return main.size() + merge.size(); }
};

// A set of about `bytes` bytes: three quarters main file, one quarter merged on top of it.
inline GeneratedSet GenerateDescriptionSet(std::size_t bytes) {
  GeneratedSet set;
  set.main = "*% generated description\r\n#DEFINE STR RESDLL.StringRes\r\n*ModelName: \"Generated\"\r\n";
  int feature = 0;
  while (set.main.size() + set.merge.size() < bytes) {
    const std::string name = "Feature" + std::to_string(feature);
    std::string& m = set.main;
    m += "*Feature: " + name + "\r\n{\r\n";
    m += "    *rcNameID: STR." + std::to_string(1000 + feature % 500) + "  *% display name\r\n";
    m += "    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n    *DMOrder: " + std::to_string(feature) + "\r\n";
    for (int option = 0; option < 8; ++option) {
      const std::string optionName = "Option" + std::to_string(option);
      m += "    *Option: " + optionName + "\r\n    {\r\n";
      m += "        *Name: \"" + name + " option " + std::to_string(option) + " %\"quoted%\"\"\r\n";
      m += "        *PageDimensions: (" + std::to_string(9000 + option) + ", " + std::to_string(14000 + option) +
           ")\r\n";
      m += "        *GPDKeywordMap: OPT" + std::to_string(option) + " // core option\r\n";
      m += "    }\r\n";
    }
    m += "}\r\n*ConstraintsArray: Rule" + std::to_string(feature) + "\r\n{\r\n";
    m += "    *Constraint: (" + name + ".LIST(Option1, Option2), NORMAL, NONE)\r\n";
    m += "    *Constraint: (" + name + ".Option3, NOTALLOW, " + name + ".Option0, MSG_Rule)\r\n}\r\n";

    std::string& t = set.merge;
    t += "*Feature: " + name + "\r\n{\r\n    *DefaultOption: Option1\r\n";
    t += "    *Option: Option8 { *Name: \"Added\" }\r\n    *Option: Option2\r\n    {\r\n";
    t += "        *Name: \"Replaced\"\r\n    }\r\n}\r\n";
    ++feature;
  }
  return set;
}

}  // namespace qv::bench
