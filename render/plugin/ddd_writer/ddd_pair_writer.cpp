#include "render/plugin/ddd_writer/ddd_pair_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <type_traits>

namespace ddd::writer {

namespace {

class Out {
 public:
  std::string bytes;
  Out& Byte(std::uint8_t value) {
    bytes.push_back(static_cast<char>(value));
    return *this;
  }
  Out& Word(std::uint16_t value) { return Byte(value & 0xFF).Byte(value >> 8); }
  Out& Dword(std::uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
  Out& Bytes(std::string_view value) {
    bytes.append(value);
    return *this;
  }
  Out& Text(const CountedString& text) { return Word(Length(text.bytes.size())).Bytes(text.bytes); }
  Out& Value(const TypedValue& value) {
    return Byte(value.type).Word(value.storedLength.value_or(Length(value.bytes.size()))).Bytes(value.bytes);
  }
  Out& Setting(const writer::Setting& setting) {
    return Word(setting.id).Byte(setting.kind).Word(setting.word).Value(setting.value);
  }
  Out& Flagged(const FlaggedSetting& setting) { return Setting(setting.setting).Byte(setting.flag); }
  Out& Triple(const writer::Triple& triple) { return Word(triple[0]).Word(triple[1]).Word(triple[2]); }
  Out& Counted(std::string_view data) { return Word(Length(data.size())).Bytes(data); }

  // A list: dword length of what follows, word count, elements.
  template <class Element, class Write>
  Out& List(const std::vector<Element>& elements, Write write) {
    Out inner;
    inner.Word(Length(elements.size()));
    for (const Element& element : elements) write(inner, element);
    return Dword(Size(inner.bytes.size())).Bytes(inner.bytes);
  }
  Out& Numbers(const NumberList& list) {
    return List(list, [](Out& o, std::uint16_t n) { o.Word(n); });
  }
  Out& FlaggedList(const FlaggedSettingList& list) {
    return List(list, [](Out& o, const FlaggedSetting& s) { o.Flagged(s); });
  }

  static std::uint16_t Length(std::size_t size) {
    if (size > 0xFFFF) throw std::invalid_argument("a counted field longer than 65535 bytes");
    return static_cast<std::uint16_t>(size);
  }
  // A 32-bit length or offset; anything from 4 GiB on cannot be stored.
  static std::uint32_t Size(std::size_t size) {
    if (size > 0xFFFFFFFFu) throw std::invalid_argument("a length or offset of 4 GiB or more");
    return static_cast<std::uint32_t>(size);
  }
};

void Write(Out& out, const ChoiceList& b, std::uint32_t format) {
  out.Text(b.name).Byte(b.flags).Word(b.defaultPosition).Word(b.number);
  out.Numbers(b.items).Numbers(b.second).Numbers(b.third).Word(b.dataId);
  if (format >= kFormat1024) out.Text(b.secondText);
}
void Write(Out& out, const Feature& b, std::uint32_t format) {
  out.Text(b.name).Word(b.sizeId).Word(b.dataWord).Numbers(b.optionEntries).Numbers(b.optionValues);
  if (format >= kFormat512) out.Byte(b.settingByte);
  if (format >= kFormat1024) out.Text(b.secondText);
}
void Write(Out& out, const SettingGroup& b, std::uint32_t) {
  out.Setting(b.setting).Word(b.word).Text(b.text).FlaggedList(b.flaggedSettings);
  out.List(b.settings, [](Out& o, const Setting& s) { o.Setting(s); });
}
void Write(Out& out, const SettingSet& b, std::uint32_t) { out.FlaggedList(b.flaggedSettings).Triple(b.triple); }
void Write(Out& out, const Paper& b, std::uint32_t format) {
  out.Text(b.name).Byte(b.byte).Word(b.sizeA).Word(b.sizeC).Word(b.sizeB).Word(b.flags).Word(b.word);
  if (format >= kFormat512) out.Byte(b.extendedByte).Word(b.sizeD);
  if (format >= kFormat1280) out.Word(b.lateWord);
}
void WriteStringArray(Out& out, const std::vector<CountedString>& strings) {
  out.Word(Out::Length(strings.size()));
  for (const CountedString& s : strings) out.Word(Out::Length(s.bytes.size()));
  for (const CountedString& s : strings) out.Bytes(s.bytes);
}
void Write(Out& out, const DeviceFont& b, std::uint32_t format) {
  out.Text(b.name).Text(b.secondText);
  WriteStringArray(out, b.names);
  WriteStringArray(out, b.others);
  out.Counted(b.skipped).Dword(Out::Size(b.fontData.size())).Bytes(b.fontData).Word(b.word);
  if (format >= kFormat1024) {
    out.Word(Out::Length(b.values.size()));
    for (const TypedValue& v : b.values) out.Value(v);
  }
}
void Write(Out& out, const Image& b, std::uint32_t) {
  out.Byte(b.kind).Word(b.first).Word(b.second).Counted(b.skipped);
  out.Dword(Out::Size(b.imageData.size() + 14)).Bytes(std::string(14, '\0')).Bytes(b.imageData);
}
void Write(Out& out, const ChoiceValue& b, std::uint32_t) {
  out.Text(b.name).Word(b.targetType).Word(b.targetId).Word(b.number).Numbers(b.first).Numbers(b.second);
  out.Value(b.value).Word(b.dataId);
}
void Write(Out& out, const TextPair& b, std::uint32_t format) {
  out.Word(b.word).FlaggedList(b.flaggedSettings).Text(b.first).Text(b.second);
  if (format >= kFormat1280) out.Word(b.lateWord);
}
void Write(Out& out, const DataSet& b, std::uint32_t) {
  out.FlaggedList(b.flaggedSettings).Byte(b.first).Byte(b.second).Counted(b.data);
}
void Write(Out& out, const SizeObject& b, std::uint32_t) {
  for (const auto& block : b.blocks)
    for (std::int16_t v : block) out.Word(static_cast<std::uint16_t>(v));
}
void Write(Out& out, const DataObject& b, std::uint32_t) { out.Counted(b.data); }
void Write(Out& out, const NamedByte& b, std::uint32_t format) {
  out.Text(b.name).Byte(b.value);
  if (format >= kFormat1024) out.Text(b.secondText);
}
void Write(Out& out, const RowTable& b, std::uint32_t) {
  out.Word(b.word).Byte(b.byte).Word(b.rowSize).Dword(0).Word(b.rowCount).Bytes(b.rows);
}
void Write(Out& out, const KeyedValues& b, std::uint32_t) {
  out.Text(b.name).Dword(0).Word(Out::Length(b.entries.size()));
  for (const auto& [key, value] : b.entries) out.Word(key).Value(value);
}
void Write(Out& out, const ValueGroup& b, std::uint32_t) {
  out.Word(b.first).Word(b.second).Byte(b.kind).Word(b.width).Byte(b.byte).Word(b.third).Word(b.fourth);
  out.List(b.texts, [](Out& o, const CountedString& s) { o.Text(s); });
  out.List(b.values, [](Out& o, const TypedValue& v) { o.Value(v); });
}
void Write(Out& out, const SettingPairs& b, std::uint32_t) {
  out.FlaggedList(b.flaggedSettings).List(b.triples, [](Out& o, const Triple& t) { o.Triple(t); });
}
void Write(Out& out, const NamePair& b, std::uint32_t) { out.Text(b.name).Text(b.secondText); }

// The index in Body of the alternative each type takes, or -1.
int BodyIndexOfType(std::uint16_t type) {
  switch (type) {
    case 3:
    case 4: return 0;
    case 5:
    case 6: return 1;
    case 7:
    case 8: return 2;
    case 9: return 3;
    case 10: return 4;
    case 11: return 5;
    case 12: return 6;
    case 13:
    case 14: return 7;
    case 15: return 8;
    case 16: return 9;
    case 17: return 10;
    case 18: return 11;
    case 19: return 12;
    case 20: return 13;
    case 21:
    case 24: return 14;
    case 22: return 15;
    case 23: return 16;
    case 25: return 17;
    default: return -1;
  }
}

void PutDword(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

CountedString CountedString::Text(std::string_view ansi) {
  CountedString text;
  for (char c : ansi) text.bytes.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
  return text;
}

CountedString CountedString::Reference(std::uint16_t library, std::uint16_t id) {
  Out out;
  out.Byte(static_cast<std::uint8_t>(~'?')).Word(library).Word(id).Byte(0);
  return CountedString{out.bytes};
}

CountedString CountedString::Raw(std::string bytes) { return CountedString{std::move(bytes)}; }

TypedValue TypedValue::Bool(bool value) { return {kValueBool, std::string(1, value ? '\1' : '\0'), {}}; }
TypedValue TypedValue::Word(std::uint8_t type, std::uint16_t value) { return {type, Out().Word(value).bytes, {}}; }
TypedValue TypedValue::Dword(std::uint8_t type, std::uint32_t value) { return {type, Out().Dword(value).bytes, {}}; }
TypedValue TypedValue::Byte(std::uint8_t type, std::uint8_t value) {
  return {type, std::string(1, static_cast<char>(value)), {}};
}
TypedValue TypedValue::Text(const CountedString& text) { return {kValueText, text.bytes, {}}; }
TypedValue TypedValue::Raw(std::uint8_t type, std::string bytes, std::optional<std::uint16_t> storedLength) {
  return {type, std::move(bytes), storedLength};
}

bool BodyFitsType(const Body& body, std::uint16_t type) {
  return BodyIndexOfType(type) == static_cast<int>(body.index());
}

std::string SerializeBody(const Body& body, std::uint16_t record, std::uint32_t format) {
  Out fields;
  fields.Word(record);
  std::visit([&](const auto& b) { Write(fields, b, format); }, body);
  return Out().Dword(Out::Size(fields.bytes.size())).Bytes(fields.bytes).bytes;
}

void DddPairWriter::SetGlobalRaw(std::uint16_t id, std::string bytes) {
  if (id == 0 || id >= kGlobalEnd) throw std::invalid_argument("no such global field");
  globals_[id] = std::move(bytes);
}

void DddPairWriter::SetGlobalNumbers(std::uint16_t id, const std::vector<std::uint32_t>& values) {
  if (id == 0 || id >= kGlobalEnd || kGlobalFields[id].size == 0)
    throw std::invalid_argument("not a numeric global field");
  const GlobalField field = kGlobalFields[id];
  if (field.count != 0 && values.size() != field.count) throw std::invalid_argument("wrong number of values");
  Out out;
  if (field.count == 0) out.Word(Out::Length(values.size()));
  for (std::uint32_t value : values)
    for (int i = 0; i < field.size; ++i) out.Byte(static_cast<std::uint8_t>(value >> (8 * i)));
  globals_[id] = out.bytes;
}

void DddPairWriter::SetGlobalTexts(std::uint16_t id, const std::vector<CountedString>& texts) {
  if (id == 0 || id >= kGlobalEnd || kGlobalFields[id].size != 0)
    throw std::invalid_argument("not a text global field");
  const GlobalField field = kGlobalFields[id];
  if (field.count != 0 && texts.size() != field.count) throw std::invalid_argument("wrong number of texts");
  Out out;
  if (field.count == 0) out.Word(Out::Length(texts.size()));
  for (const CountedString& text : texts) out.Text(text);
  globals_[id] = out.bytes;
}

void DddPairWriter::Add(std::uint16_t type, std::uint16_t id, Body body, bool inCompanion, std::uint16_t record) {
  if (!BodyFitsType(body, type)) throw std::invalid_argument("the body does not fit the object type");
  objects_.push_back(Object{type, id, record, inCompanion, std::move(body)});
}

std::string DddPairWriter::Globals() const {
  Out out;
  for (std::uint16_t id = 1; id < kGlobalEnd; ++id) {
    if (auto it = globals_.find(id); it != globals_.end()) {
      out.Bytes(it->second);
      continue;
    }
    const GlobalField field = kGlobalFields[id];
    if (field.count == 0) out.Word(0);      // no elements
    else if (field.size == 0) out.Word(0);  // one element of length 0
    else out.Bytes(std::string(static_cast<std::size_t>(field.count) * field.size, '\0'));
  }
  return out.bytes;
}

std::string DddPairWriter::Header(std::uint32_t fileFormat, bool mainFile) const {
  if (fileFormat >= (1u << 28)) throw std::invalid_argument("a format number needs more than 28 bits");
  // The names keep their terminator inside their field; the version may fill its field.
  if (firstName.size() >= kNameSize || secondName.size() >= kNameSize)
    throw std::invalid_argument("a name longer than 63 bytes");
  if (version.size() > kVersionSize) throw std::invalid_argument("a version text longer than 24 bytes");
  std::string header(kHeaderSize, '\0');
  header.replace(kFirstNameOffset, firstName.size(), firstName);
  header.replace(kVersionOffset, version.size(), version);
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t stored = mainFile && formatBytes
                                    ? (*formatBytes)[static_cast<std::size_t>(i)]
                                    : static_cast<std::uint8_t>((fileFormat >> (7 * (3 - i))) & 0x7F);
    header[kFormatOffset + static_cast<std::size_t>(i)] = static_cast<char>(stored);
  }
  header.replace(kSecondNameOffset, secondName.size(), secondName);
  return header;
}

PairImage DddPairWriter::Build() const {
  PairImage pair;
  const std::string globals = Globals();
  auto container = [&](std::uint32_t fileFormat, bool mainFile) {
    Out out;
    out.Bytes(Header(fileFormat, mainFile)).Bytes(std::string(64, '\0'));
    out.Dword(Out::Size(globals.size())).Bytes(globals);
    out.Dword(kDirectoryEntrySize * kTypeOrder.size()).Word(static_cast<std::uint16_t>(kTypeOrder.size()));
    return out.bytes;
  };
  pair.main = container(format, true);
  pair.companion = container(companionFormat.value_or(format), false);
  pair.directoryOffset = static_cast<std::uint32_t>(pair.main.size());
  const std::string emptyDirectory(kDirectoryEntrySize * kTypeOrder.size(), '\0');
  pair.main += emptyDirectory;
  pair.companion += emptyDirectory;

  // Indexes, one per type in directory order, each followed by nothing; bodies come after all.
  std::vector<std::size_t> entryAt(objects_.size());
  for (std::size_t p = 0; p < kTypeOrder.size(); ++p) {
    const std::uint16_t type = kTypeOrder[p];
    const auto indexOffset = Out::Size(pair.main.size());
    pair.indexOffsets[type] = indexOffset;
    PutDword(pair.main, pair.directoryOffset + kDirectoryEntrySize * p + 3, indexOffset);
    std::size_t count = 0;
    for (const Object& object : objects_) count += object.type == type ? 1 : 0;
    if (count > 0xFFFF) throw std::invalid_argument("more than 65535 objects of one type");
    Out index;
    index.Dword(0).Word(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i].type != type) continue;
      entryAt[i] = pair.main.size() + index.bytes.size();
      index.Byte(objects_[i].inCompanion ? 1 : kSelectorMain).Word(objects_[i].id).Dword(0);
    }
    PutDword(index.bytes, 0, Out::Size(index.bytes.size() - 4));
    pair.main += index.bytes;
  }
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const Object& object = objects_[i];
    std::string& file = object.inCompanion ? pair.companion : pair.main;
    const auto bodyOffset = Out::Size(file.size());
    file += SerializeBody(object.body, object.record, format);
    PutDword(pair.main, entryAt[i] + 3, bodyOffset);
    pair.placements.push_back(Placement{object.type, object.id, object.inCompanion, Out::Size(entryAt[i]), bodyOffset});
  }
  return pair;
}

void DddPairWriter::WriteFiles(const std::filesystem::path& mainPath) const {
  const PairImage pair = Build();
  std::filesystem::path companionPath = mainPath;
  companionPath.replace_extension(".cdd");
  for (const auto& [path, bytes] : {std::pair{mainPath, &pair.main}, std::pair{companionPath, &pair.companion}}) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace ddd::writer
