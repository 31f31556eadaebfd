// Description sets shaped as real ones are: the sample printer's own set, and sets of other sizes
// made of the sample's own text (its comments, #DEFINE references, include and long option lists),
// so that the parser is timed on what a driver package holds rather than on one repeated pattern.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
// GCC 12 takes a std::function inside std::regex's own compiler for maybe uninitialised when it
// inlines it at -O1 with the sanitizers: a false report about its library's code, kept out of the
// build's warnings here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace qv::bench {

struct DescriptionFiles {
  // Loaded in this order (main file, model file, site file); `included` are reached by include lines.
  std::vector<std::pair<std::string, std::string>> loaded;
  std::vector<std::pair<std::string, std::string>> included;
  std::size_t Size() const {
    std::size_t bytes = 0;
    for (const auto* list : {&loaded, &included})
      for (const auto& [name, text] : *list) bytes += text.size();
    return bytes;
  }
};

inline std::string ReadHostText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files the sample's main file includes, named and read from `folder` in the order its include
// lines give them; empty when one of them is missing or empty.
inline std::vector<std::pair<std::string, std::string>> SampleIncludedFiles(const std::filesystem::path& folder,
                                                                            const std::string& main) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::regex line(R"(\*INCLUDE:[ \t]*([A-Za-z0-9_.]+))");
  for (auto it = std::sregex_iterator(main.begin(), main.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    std::string text = ReadHostText(folder / name);
    if (text.empty()) return {};
    files.emplace_back(name, std::move(text));
  }
  return files;
}

// The sample printer's set as it is, from `folder`; empty when its main file is missing.
inline DescriptionFiles SampleDescriptionSet(const std::filesystem::path& folder) {
  DescriptionFiles set;
  const std::string main = ReadHostText(folder / "qvsample.dxd");
  if (main.empty()) return set;
  set.loaded.emplace_back("qvsample.dxd", main);
  for (const char* name : {"qvsample.dxdt", "qvsample.dxds"})
    if (std::filesystem::exists(folder / name)) set.loaded.emplace_back(name, ReadHostText(folder / name));
  set.included = SampleIncludedFiles(folder, main);
  return set;
}

// About `bytes` of the sample's text: the main file's top-level entries and blocks in turn (each with
// the comments before it), copy after copy, each copy's features, rule sets and pages renamed so
// that they are its own and its include lines reaching renamed copies of the included files; then the
// sample's model and site files. Empty when the sample's files are missing.
inline DescriptionFiles RealShapedDescriptionSet(const std::filesystem::path& folder, std::size_t bytes) {
  DescriptionFiles set;
  const std::string main = ReadHostText(folder / "qvsample.dxd");
  const auto includedFiles = SampleIncludedFiles(folder, main);
  if (main.empty() || includedFiles.empty()) return set;
  // Top-level pieces: a piece starts at an unindented line that is not a comment, outside blocks.
  std::vector<std::string> pieces;
  std::string pending;
  int depth = 0;
  for (std::size_t at = 0; at < main.size();) {
    std::size_t end = main.find('\n', at);
    end = end == std::string::npos ? main.size() : end + 1;
    const std::string line = main.substr(at, end - at);
    at = end;
    const bool starts = depth == 0 && !line.empty() && (line[0] == '*' || line[0] == '#' || line[0] == '{') &&
                        line.rfind("*%", 0) != 0 && line[0] != '{';
    if (starts) {
      pieces.push_back(pending);
      pending.clear();
    }
    pending += line;
    for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
  }
  pieces.push_back(pending);
  const std::regex names(R"((\*(?:Feature|ConstraintsArray|Tab|PropSheet|Dialog):[ \t]*)([A-Za-z0-9_]+))");
  std::string text;
  std::size_t total = 0;
  for (int copy = 0; total < bytes; ++copy) {
    const std::string suffix = copy == 0 ? "" : "_" + std::to_string(copy);
    for (const auto& piece : pieces) {
      if (total >= bytes) break;
      std::string renamed = copy == 0 ? piece : std::regex_replace(piece, names, "$1$2" + suffix);
      // Only include lines reach the included files (a comment may name one too); each copy's
      // include line names that copy's own file, counted once where it is included.
      for (std::size_t at = renamed.find("*INCLUDE:"); at != std::string::npos; at = renamed.find("*INCLUDE:", at + 1)) {
        if (at != 0 && renamed[at - 1] != '\n') continue;
        std::size_t start = at + 9;
        while (start < renamed.size() && (renamed[start] == ' ' || renamed[start] == '\t')) ++start;
        std::size_t end = start;
        while (end < renamed.size() && renamed[end] != '\r' && renamed[end] != '\n' && renamed[end] != ' ') ++end;
        const std::string original = renamed.substr(start, end - start);
        const auto file = std::find_if(includedFiles.begin(), includedFiles.end(),
                                       [&](const auto& entry) { return entry.first == original; });
        if (file == includedFiles.end()) continue;
        // A copy's include is named after the original without its "qvsample_" and ".inc".
        std::string stem = original.substr(0, original.size() - 4);
        if (stem.rfind("qvsample_", 0) == 0) stem.erase(0, 9);
        const std::string name = copy == 0 ? original : stem + suffix + ".inc";
        renamed.replace(start, original.size(), name);
        std::string includedText = copy == 0 ? file->second : std::regex_replace(file->second, names, "$1$2" + suffix);
        total += includedText.size();
        set.included.emplace_back(name, std::move(includedText));
      }
      total += renamed.size();
      text += renamed;
    }
  }
  set.loaded.emplace_back("real.dxd", std::move(text));
  for (const char* name : {"qvsample.dxdt", "qvsample.dxds"})
    if (std::filesystem::exists(folder / name)) set.loaded.emplace_back(name, ReadHostText(folder / name));
  return set;
}

}  // namespace qv::bench

#pragma GCC diagnostic pop
