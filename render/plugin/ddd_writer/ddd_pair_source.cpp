#include "render/plugin/ddd_writer/ddd_pair_source.h"

#include "render/plugin/ddd_writer/ddd_font_record_builder.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ddd::writer {

namespace {

// Splits a line at blanks outside double quotes; quotes stay in the tokens.
std::vector<std::string> Tokens(const std::string& line, std::size_t number) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) tokens.push_back(current);
      current.clear();
      any = false;
      continue;
    }
    current.push_back(c);
    any = true;
  }
  if (quoted) throw SourceError("line " + std::to_string(number) + ": a text without its closing quote");
  if (any) tokens.push_back(current);
  return tokens;
}

class Parser {
 public:
  DddPairWriter Run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
      ++line_;
      const auto tokens = Tokens(line, line_);
      if (tokens.empty() || tokens[0][0] == '#') continue;
      Statement(tokens);
    }
    CheckReferences();
    return std::move(writer_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw SourceError("line " + std::to_string(line_) + ": " + what);
  }

  static bool IsText(const std::string& token) {
    return token.size() >= 2 && token.front() == '"' && token.back() == '"';
  }
  std::string Text(const std::string& token) const {
    if (!IsText(token)) Fail("expected a text in double quotes, found " + token);
    return token.substr(1, token.size() - 2);
  }
  long long Number(const std::string& token, long long low, long long high) const {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 0);
    if (token.empty() || *end || errno || value < low || value > high)
      Fail("not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + token);
    return value;
  }
  std::uint16_t Word(const std::string& token) const { return static_cast<std::uint16_t>(Number(token, 0, 0xFFFF)); }
  std::uint8_t Byte(const std::string& token) const { return static_cast<std::uint8_t>(Number(token, 0, 0xFF)); }

  // Splits at commas outside quotes.
  static std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    for (char c : text) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        items.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    items.push_back(current);
    return items;
  }
  NumberList Numbers(const std::string& text) const {
    NumberList list;
    if (text.empty()) return list;
    for (const auto& item : Items(text)) list.push_back(Word(item));
    return list;
  }
  std::vector<CountedString> Texts(const std::string& text) const {
    std::vector<CountedString> list;
    for (const auto& item : Items(text)) list.push_back(CountedString::Text(Text(item)));
    return list;
  }
  TypedValue Value(const std::string& text) const {
    const auto colon = text.find(':');
    if (colon == std::string::npos) Fail("a typed value is TYPE:VALUE: " + text);
    const std::uint8_t type = Byte(text.substr(0, colon));
    const std::string value = text.substr(colon + 1);
    switch (type) {
      case 1: return TypedValue::Bool(Number(value, 0, 1) != 0);
      case 2:
      case 3: return TypedValue::Word(type, Word(value));
      case 4:
      case 5:
      case 10: return TypedValue::Dword(type, static_cast<std::uint32_t>(Number(value, 0, 0xFFFFFFFFll)));
      case 6: return TypedValue::Text(CountedString::Text(Text(value)));
      case 8: return TypedValue::Byte(type, Byte(value));
      default: Fail("no typed value of type " + std::to_string(type) + " is written here");
    }
  }

  // The fields after the fixed tokens: name=value pairs and a final "companion".
  struct Fields {
    std::map<std::string, std::string> values;
    bool companion = false;
  };
  Fields Named(const std::vector<std::string>& tokens, std::size_t first, std::set<std::string> allowed,
               std::set<std::string> required) const {
    Fields fields;
    for (std::size_t i = first; i < tokens.size(); ++i) {
      if (tokens[i] == "companion" && i + 1 == tokens.size()) {
        fields.companion = true;
        continue;
      }
      const auto equals = tokens[i].find('=');
      if (equals == std::string::npos) Fail("expected name=value, found " + tokens[i]);
      const std::string name = tokens[i].substr(0, equals);
      if (!allowed.count(name)) Fail("no field " + name + " here");
      if (!fields.values.emplace(name, tokens[i].substr(equals + 1)).second) Fail("field " + name + " twice");
    }
    for (const auto& name : required)
      if (!fields.values.count(name)) Fail("field " + name + " is missing");
    return fields;
  }
  std::uint16_t WordOr(const Fields& fields, const char* name, std::uint16_t otherwise = 0) const {
    auto it = fields.values.find(name);
    return it == fields.values.end() ? otherwise : Word(it->second);
  }
  NumberList ListOr(const Fields& fields, const char* name) const {
    auto it = fields.values.find(name);
    return it == fields.values.end() ? NumberList{} : Numbers(it->second);
  }

  std::vector<long long> SignedList(const Fields& fields, const char* name, long long low, long long high) const {
    std::vector<long long> list;
    auto it = fields.values.find(name);
    if (it == fields.values.end() || it->second.empty()) return list;
    for (const auto& item : Items(it->second)) list.push_back(Number(item, low, high));
    return list;
  }
  // The font data of a device font (ddd_font_record.h) from its fields; "face" gives it one.
  std::string FontRecord(const Fields& f) const {
    font::FontRecordFields fields;
    fields.face = Text(f.values.at("face"));
    if (auto it = f.values.find("alt"); it != f.values.end()) fields.alternative = Text(it->second);
    fields.fixedPitch = WordOr(f, "fixed") != 0;
    fields.charSet = static_cast<std::uint8_t>(WordOr(f, "charset"));
    fields.family = static_cast<std::uint8_t>(WordOr(f, "family"));
    fields.weight = WordOr(f, "weight");
    fields.first = static_cast<std::uint8_t>(WordOr(f, "first", 32));
    fields.last = static_cast<std::uint8_t>(WordOr(f, "last", 126));
    fields.defaultSlot = WordOr(f, "default");
    fields.breakSlot = WordOr(f, "break");
    fields.averageWidth = WordOr(f, "average");
    fields.maximumWidth = WordOr(f, "maximum");
    fields.pitchWidth = WordOr(f, "pitch");
    fields.heightUnits = WordOr(f, "height", 1000);
    fields.ascent = WordOr(f, "ascent");
    fields.widthValue = WordOr(f, "value");
    const auto metrics = SignedList(f, "metrics", -32768, 32767);
    if (metrics.size() > 3) Fail("metrics takes at most three values");
    for (std::size_t i = 0; i < metrics.size(); ++i) fields.metricValues[i] = static_cast<std::int16_t>(metrics[i]);
    for (auto w : SignedList(f, "widths", -32768, 32767)) fields.widths.push_back(static_cast<std::int16_t>(w));
    const auto kern = SignedList(f, "kern", -32768, 0xFFFF);
    if (kern.size() % 3) Fail("kern takes first,second,amount triples");
    for (std::size_t i = 0; i < kern.size(); i += 3)
      fields.kerning.push_back({static_cast<std::uint16_t>(kern[i]), static_cast<std::uint16_t>(kern[i + 1]),
                              static_cast<std::int16_t>(kern[i + 2])});
    const auto block = SignedList(f, "block", 0, 0xFFFFFFFFll);
    if (block.size() > 13) Fail("block takes at most 13 words");
    for (std::size_t i = 0; i < block.size(); ++i) fields.metrics[i] = static_cast<std::uint32_t>(block[i]);
    if (auto it = f.values.find("symbols"); it != f.values.end()) fields.symbolSet = Text(it->second);
    // "direct": the glyph of each character of first..last is its place in that range.
    if (auto it = f.values.find("glyphs"); it != f.values.end()) {
      if (it->second != "direct") Fail("glyphs takes the value direct");
      for (int c = fields.first; c <= fields.last; ++c) fields.directGlyphs.push_back(static_cast<std::uint16_t>(c - fields.first));
    }
    try {
      return font::BuildFontRecord(fields);
    } catch (const std::invalid_argument& e) {
      Fail(e.what());
    }
  }

  void Need(std::size_t count, const std::vector<std::string>& tokens) const {
    if (tokens.size() < count) Fail(tokens[0] + " needs " + std::to_string(count - 1) + " values");
  }
  void Add(std::uint16_t type, std::uint16_t id, Body body, bool companion) {
    if (!objects_.insert({type, id}).second)
      Fail("object " + std::to_string(id) + " of type " + std::to_string(type) + " twice");
    if (type == 13 || type == 14) {
      if (id != ++valueCount_[type]) Fail("the value objects of each type take the ids 1, 2, 3 ... in order");
    }
    writer_.Add(type, id, std::move(body), companion, id);  // the record number is the id
  }
  // Remembers a reference to check once the whole source is read.
  void Refer(std::uint16_t type, std::uint16_t id) {
    if (id) references_.push_back({line_, {type, id}});
  }

  void Statement(const std::vector<std::string>& t) {
    const std::string& kind = t[0];
    if (kind == "first-name" || kind == "second-name" || kind == "version") {
      if (t.size() != 2) Fail(kind + " takes one text");
      (kind == "first-name"    ? writer_.firstName
       : kind == "second-name" ? writer_.secondName
                               : writer_.version) = Text(t[1]);
    } else if (kind == "format") {
      if (t.size() != 2) Fail("format takes one number");
      writer_.format = static_cast<std::uint32_t>(Number(t[1], 0, (1 << 28) - 1));
    } else if (kind == "global") {
      Need(3, t);
      const std::uint16_t field = Word(t[1]);
      if (field == 0 || field >= kGlobalEnd) Fail("no global field " + t[1]);
      if (IsText(t[2])) {
        std::vector<CountedString> texts;
        for (std::size_t i = 2; i < t.size(); ++i) texts.push_back(CountedString::Text(Text(t[i])));
        if (kGlobalFields[field].size != 0) Fail("global field " + t[1] + " holds numbers");
        writer_.SetGlobalTexts(field, texts);
      } else {
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 2; i < t.size(); ++i)
          numbers.push_back(static_cast<std::uint32_t>(Number(t[i], 0, 0xFFFFFFFFll)));
        if (kGlobalFields[field].size == 0) Fail("global field " + t[1] + " holds texts");
        writer_.SetGlobalNumbers(field, numbers);
      }
    } else if (kind == "size") {
      if (t.size() != 6 && !(t.size() == 7 && t[6] == "companion")) Fail("size takes an id and four numbers");
      SizeObject size;
      for (int i = 0; i < 4; ++i)
        size.blocks[i / 2][i % 2] = static_cast<std::int16_t>(Number(t[2 + i], -32768, 32767));
      Add(17, Word(t[1]), size, t.size() == 7);
    } else if (kind == "paper") {
      Need(3, t);
      const auto f = Named(t, 3, {"a", "b", "c", "d", "flags", "byte", "word", "ext-byte", "late"}, {"a", "b", "c"});
      Paper paper;
      paper.name = CountedString::Text(Text(t[2]));
      paper.sizeA = WordOr(f, "a");
      paper.sizeB = WordOr(f, "b");
      paper.sizeC = WordOr(f, "c");
      paper.sizeD = WordOr(f, "d");
      paper.flags = WordOr(f, "flags", 0xFFFF);
      paper.byte = static_cast<std::uint8_t>(WordOr(f, "byte"));
      paper.word = WordOr(f, "word");
      paper.extendedByte = static_cast<std::uint8_t>(WordOr(f, "ext-byte"));
      paper.lateWord = WordOr(f, "late");
      for (auto size : {paper.sizeA, paper.sizeB, paper.sizeC, paper.sizeD}) Refer(17, size);
      Add(10, Word(t[1]), paper, f.companion);
    } else if (kind == "choice") {
      Need(4, t);
      const std::uint16_t type = Word(t[1]);
      if (type != 3 && type != 4) Fail("a choice list is of type 3 or 4");
      const auto f = Named(t, 4, {"items", "default", "number", "flags", "data"}, {"items", "default"});
      ChoiceList list;
      list.name = CountedString::Text(Text(t[3]));
      list.items = ListOr(f, "items");
      list.defaultPosition = WordOr(f, "default");
      list.number = WordOr(f, "number");
      list.flags = static_cast<std::uint8_t>(WordOr(f, "flags"));
      list.dataId = WordOr(f, "data");
      for (auto item : list.items) Refer(type == 3 ? 13 : 14, item);
      Refer(18, list.dataId);
      Add(type, Word(t[2]), list, f.companion);
    } else if (kind == "value") {
      Need(4, t);
      const std::uint16_t type = Word(t[1]);
      if (type != 13 && type != 14) Fail("a choice value is of type 13 or 14");
      const auto f = Named(t, 4, {"value", "target", "data"}, {"value"});
      ChoiceValue value;
      value.name = CountedString::Text(Text(t[3]));
      value.value = Value(f.values.at("value"));
      if (auto it = f.values.find("target"); it != f.values.end()) {
        const auto colon = it->second.find(':');
        if (colon == std::string::npos) Fail("target is TYPE:ID");
        value.targetType = Word(it->second.substr(0, colon));
        value.targetId = Word(it->second.substr(colon + 1));
        Refer(value.targetType, value.targetId);
      }
      value.dataId = WordOr(f, "data");
      Refer(18, value.dataId);
      Add(type, Word(t[2]), value, f.companion);
    } else if (kind == "feature") {
      Need(4, t);
      const std::uint16_t type = Word(t[1]);
      if (type != 5 && type != 6) Fail("a feature is of type 5 or 6");
      const auto f = Named(t, 4, {"size", "word", "entries", "values", "byte"}, {"size"});
      Feature feature;
      feature.name = CountedString::Text(Text(t[3]));
      feature.sizeId = WordOr(f, "size");
      feature.dataWord = WordOr(f, "word");
      feature.optionEntries = ListOr(f, "entries");
      feature.optionValues = ListOr(f, "values");
      feature.settingByte = static_cast<std::uint8_t>(WordOr(f, "byte"));
      Refer(17, feature.sizeId);
      Add(type, Word(t[2]), feature, f.companion);
    } else if (kind == "font") {
      Need(3, t);
      std::size_t first = 3;
      DeviceFont font;
      font.name = CountedString::Text(Text(t[2]));
      if (t.size() > 3 && IsText(t[3])) font.secondText = CountedString::Text(Text(t[first++]));
      const auto f = Named(t, first,
                           {"names", "others", "face", "alt", "fixed", "charset", "family", "weight", "first", "last",
                            "default", "break", "average", "maximum", "pitch", "metrics", "height", "ascent",
                            "widths", "kern", "symbols", "block", "value", "glyphs"},
                           {});
      if (auto it = f.values.find("names"); it != f.values.end()) font.names = Texts(it->second);
      if (auto it = f.values.find("others"); it != f.values.end()) font.others = Texts(it->second);
      if (f.values.count("face")) font.fontData = FontRecord(f);
      Add(11, Word(t[1]), font, f.companion);
    } else if (kind == "data") {
      if (t.size() != 3 && !(t.size() == 4 && t[3] == "companion")) Fail("data takes an id and a text");
      Add(18, Word(t[1]), DataObject{Text(t[2])}, t.size() == 4);
    } else {
      Fail("unknown statement " + kind);
    }
  }

  void CheckReferences() {
    for (const auto& [line, object] : references_) {
      if (!objects_.count(object)) {
        line_ = line;
        Fail("no object " + std::to_string(object.second) + " of type " + std::to_string(object.first));
      }
    }
  }

  DddPairWriter writer_;
  std::size_t line_ = 0;
  std::set<std::pair<std::uint16_t, std::uint16_t>> objects_;
  std::map<std::uint16_t, std::uint16_t> valueCount_;
  std::vector<std::pair<std::size_t, std::pair<std::uint16_t, std::uint16_t>>> references_;
};

}  // namespace

DddPairWriter ParsePairSource(std::istream& in) { return Parser().Run(in); }

}  // namespace ddd::writer
