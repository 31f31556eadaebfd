// The Unidrv stand-in's view of a GPD file: a small reader for the part of the GPD language the
// core's feature calls need (features, options, display names, defaults, constraints, includes).
// Entries are "*Keyword: value" lines; "{" opens the block of the entry before it; "*%" starts a
// comment. Blocks the stand-in does not interpret (*Switch/*Case, commands, fonts) are skipped.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/coredriver/core_description.h"

namespace qv::coredriver {
namespace {

constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxBlockDepth = 64;
// Bounds of one GPD load with everything it includes: files opened, bytes read, entries kept (every
// included entry is a copy, so a file included many times counts each time).
constexpr int kMaxFiles = 1024;
constexpr std::uintmax_t kMaxBytes = std::uintmax_t{32} << 20;
constexpr std::size_t kMaxEntries = 200000;

struct GpdEntry {
  std::string keyword;  // without '*' and ':'
  std::string value;
  std::vector<GpdEntry> block;
};

std::string Trim(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

class GpdParser {
 public:
  std::vector<GpdEntry> ParseFile(const std::filesystem::path& file, int includeDepth) {
    if (includeDepth > kMaxIncludeDepth) throw std::invalid_argument(file.string() + ": includes nested too deeply");
    if (++files_ > kMaxFiles)
      throw std::invalid_argument(file.string() + ": the load opens more than " + std::to_string(kMaxFiles) + " files");
    std::istringstream in(ReadBounded(file));
    std::vector<GpdEntry> top;
    std::vector<std::vector<GpdEntry>*> stack{&top};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
      throw std::invalid_argument(file.string() + ":" + std::to_string(lineNo) + ": " + why);
    };
    while (std::getline(in, line)) {
      ++lineNo;
      // `line` always holds what is left of the physical line.
      while (true) {
        std::string text = Trim(line);
        if (text.empty() || text.rfind("*%", 0) == 0) break;
        if (text[0] == '{') {
          if (stack.back()->empty()) fail("a block without an entry");
          if (stack.size() > kMaxBlockDepth) fail("blocks nested too deeply");
          stack.push_back(&stack.back()->back().block);
          line = text.substr(1);
          continue;
        }
        if (text[0] == '}') {
          if (stack.size() == 1) fail("too many close braces");
          stack.pop_back();
          line = text.substr(1);
          continue;
        }
        if (text[0] != '*') fail("an entry must start with '*'");
        std::size_t colon = text.find(':');
        if (colon == std::string::npos) fail("an entry without ':'");
        GpdEntry entry;
        entry.keyword = text.substr(1, colon - 1);
        std::string value = text.substr(colon + 1);
        bool opens = false;
        // A value in quotes may hold braces; outside quotes a '{' or '}' ends the value.
        std::size_t cut = std::string::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (value[i] == '"') quoted = !quoted;
          if (!quoted && (value[i] == '{' || value[i] == '}')) {
            cut = i;
            break;
          }
          if (!quoted && value.compare(i, 2, "*%") == 0) {
            value.resize(i);
            break;
          }
        }
        std::string tail;
        if (cut != std::string::npos) {
          opens = value[cut] == '{';
          tail = value.substr(cut + 1);
          value.resize(cut);
        }
        entry.value = Trim(value);
        if (++entries_ > kMaxEntries) fail("the load holds more than " + std::to_string(kMaxEntries) + " entries");
        if (entry.keyword == "Include") {
          auto included = ParseFile(file.parent_path() / Unquote(entry.value), includeDepth + 1);
          for (auto& e : included) stack.back()->push_back(std::move(e));
        } else {
          stack.back()->push_back(std::move(entry));
        }
        if (opens) {
          if (stack.size() > kMaxBlockDepth) fail("blocks nested too deeply");
          stack.push_back(&stack.back()->back().block);
        }
        if (cut == std::string::npos) break;
        if (!opens) {  // a '}' after the value
          if (stack.size() == 1) fail("too many close braces");
          stack.pop_back();
        }
        line = tail;
      }
    }
    if (stack.size() != 1) throw std::invalid_argument(file.string() + ": lack of close brace");
    return top;
  }

 private:
  // The file's bytes, within what the load may still read.
  std::string ReadBounded(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) throw std::invalid_argument(file.string() + ": is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument(file.string() + ": cannot be read");
    const std::uintmax_t left = kMaxBytes - bytes_;
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(left, 1 << 20) + 1), '\0');
    std::size_t got = 0;
    for (;;) {
      in.read(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
      got += static_cast<std::size_t>(in.gcount());
      if (got > left)
        throw std::invalid_argument(file.string() + ": the load reads more than " + std::to_string(kMaxBytes >> 20) +
                                    " MiB");
      if (!in) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(left) + 1));
    }
    if (in.bad()) throw std::invalid_argument(file.string() + ": cannot be read");
    bytes.resize(got);
    bytes_ += got;
    return bytes;
  }

  int files_ = 0;
  std::uintmax_t bytes_ = 0;
  std::size_t entries_ = 0;
};

std::u16string Latin1ToUtf16(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

// "PAIR(600, 600)" -> {600, 600}
std::optional<std::pair<long, long>> ParsePair(const std::string& value) {
  long a = 0, b = 0;
  if (std::sscanf(value.c_str(), "PAIR(%ld , %ld)", &a, &b) == 2 ||
      std::sscanf(value.c_str(), "PAIR(%ld,%ld)", &a, &b) == 2)
    return std::make_pair(a, b);
  return std::nullopt;
}

// "LIST(Duplex.VERTICAL, Staple.ON)" or "Duplex.VERTICAL" -> {{"Duplex","VERTICAL"}, ...}
std::vector<std::pair<std::string, std::string>> ParseFeatureOptions(const std::string& value) {
  std::string body = value;
  if (body.rfind("LIST(", 0) == 0 && body.back() == ')') body = body.substr(5, body.size() - 6);
  std::vector<std::pair<std::string, std::string>> out;
  std::stringstream items(body);
  std::string item;
  while (std::getline(items, item, ',')) {
    item = Trim(item);
    std::size_t dot = item.find('.');
    if (dot != std::string::npos) out.emplace_back(item.substr(0, dot), item.substr(dot + 1));
  }
  return out;
}

}  // namespace

CoreDescription ReadGpd(const std::string& hostPath) {
  std::vector<GpdEntry> entries = GpdParser().ParseFile(hostPath, 0);
  CoreDescription out;
  out.kind = CoreKind::Unidrv;
  long masterX = 1200, masterY = 1200;
  for (const auto& entry : entries)
    if (entry.keyword == "MasterUnits")
      // Plain pairs rather than optionals: GCC 12 at -O2 sees optionals of pairs as maybe unset.
      if (auto [x, y] = ParsePair(entry.value).value_or(std::pair<long, long>{0, 0}); x > 0 && y > 0) {
        masterX = x;
        masterY = y;
      }
  auto toMicronsX = [&](long units) { return static_cast<LONG>(units * 25400 / masterX); };
  auto toMicronsY = [&](long units) { return static_cast<LONG>(units * 25400 / masterY); };

  for (const auto& entry : entries) {
    if (entry.keyword == "ModelName" || entry.keyword == "GPDFileName")
      out.baseAttributes[entry.keyword] = Unquote(entry.value);
    if (entry.keyword == "InvalidCombination") {
      auto items = ParseFeatureOptions(entry.value);
      for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
          out.constraints.push_back({items[i].first, items[i].second, items[j].first, items[j].second});
    }
    if (entry.keyword != "Feature") continue;
    CoreFeature feature;
    feature.name = entry.value;
    feature.uiType = "PickOne";
    for (const auto& item : entry.block) {
      if (item.keyword == "Name") feature.displayName = Latin1ToUtf16(Unquote(item.value));
      if (item.keyword == "DefaultOption") feature.defaultOption = item.value;
      if (item.keyword == "Installable?" && item.value == "TRUE") feature.groupType = "InstallableOptions";
      if (item.keyword != "Option") continue;
      CoreOption option;
      option.name = item.value;
      std::pair<long, long> dims{}, area{}, origin{};
      bool haveDims = false, haveArea = false, haveOrigin = false;
      auto take = [](const std::string& value, std::pair<long, long>& into, bool& have) {
        auto parsed = ParsePair(value);
        have = parsed.has_value();
        if (have) into = *parsed;
      };
      for (const auto& sub : item.block) {
        if (sub.keyword == "Name") option.displayName = Latin1ToUtf16(Unquote(sub.value));
        if (sub.keyword == "PageDimensions") take(sub.value, dims, haveDims);
        if (sub.keyword == "PrintableArea") take(sub.value, area, haveArea);
        if (sub.keyword == "PrintableOrigin") take(sub.value, origin, haveOrigin);
        if (sub.keyword == "DPI")
          if (auto [x, y] = ParsePair(sub.value).value_or(std::pair<long, long>{0, 0});
              x > 0 && y > 0 && x <= 0x7FFF && y <= 0x7FFF)
            option.dpi = std::pair<SHORT, SHORT>{static_cast<SHORT>(x), static_cast<SHORT>(y)};
        if (sub.keyword == "Color?") option.colour = sub.value == "TRUE";
        if (sub.keyword == "Constraints")
          for (auto& [f, o] : ParseFeatureOptions(sub.value))
            out.constraints.push_back({feature.name, option.name, f, o});
      }
      if (option.displayName.empty()) option.displayName = Latin1ToUtf16(option.name);
      if (haveDims) {
        option.paperSize = SIZE{toMicronsX(dims.first), toMicronsY(dims.second)};
        if (haveArea && haveOrigin)
          option.imageableArea = RECT{toMicronsX(origin.first), toMicronsY(origin.second),
                                      toMicronsX(origin.first + area.first), toMicronsY(origin.second + area.second)};
      }
      feature.options.push_back(std::move(option));
    }
    if (feature.displayName.empty()) feature.displayName = Latin1ToUtf16(feature.name);
    if (feature.options.empty())
      throw std::invalid_argument(hostPath + ": feature " + feature.name + " has no options");
    if (feature.defaultOption.empty() || feature.FindOption(feature.defaultOption) < 0)
      feature.defaultOption = feature.options.front().name;
    out.features.push_back(std::move(feature));
  }
  if (out.features.empty()) throw std::invalid_argument(hostPath + ": the GPD has no features");
  return out;
}

}  // namespace qv::coredriver
