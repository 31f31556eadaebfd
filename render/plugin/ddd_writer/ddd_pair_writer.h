// Writes a device-data file pair (".ddd" main file and ".cdd" companion) from objects held in
// memory: the header, every global field, the type directory, the per-type indexes and the bodies
// of every object type with the optional fields of the chosen format. Tests build exactly the pair
// they need with it, and build-time tools make the driver's pair with it. It never reads a pair.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "render/plugin/devicedata/ddd_format.h"

namespace ddd::writer {

// The stored bytes of a counted string (the 16-bit length is written in front of them).
struct CountedString {
  std::string bytes;

  // ANSI text stored bit-inverted.
  static CountedString Text(std::string_view ansi);
  // A string-resource reference: one filler byte (an inverted '?', what a reader that does not
  // follow the reference shows first), the 16-bit library number, the 16-bit string id and a zero
  // byte.
  static CountedString Reference(std::uint16_t library, std::uint16_t id);
  static CountedString Raw(std::string bytes);
};

// A typed value: type byte, 16-bit length (the byte count unless `storedLength` says otherwise),
// then the bytes.
struct TypedValue {
  std::uint8_t type = 0;
  std::string bytes;
  std::optional<std::uint16_t> storedLength;

  static TypedValue Bool(bool value);                               // type 1, one byte
  static TypedValue Word(std::uint8_t type, std::uint16_t value);   // two bytes
  static TypedValue Dword(std::uint8_t type, std::uint32_t value);  // four bytes
  static TypedValue Byte(std::uint8_t type, std::uint8_t value);
  static TypedValue Text(const CountedString& text);  // type 6
  static TypedValue Raw(std::uint8_t type, std::string bytes, std::optional<std::uint16_t> storedLength = {});
};

struct Setting {  // element 517
  std::uint16_t id = 0;
  std::uint8_t kind = 0;
  std::uint16_t word = 0;
  TypedValue value;
};
struct FlaggedSetting {  // element 521
  Setting setting;
  std::uint8_t flag = 0;
};
using Triple = std::array<std::uint16_t, 3>;  // elements 518 and 526

using NumberList = std::vector<std::uint16_t>;           // 515
using SettingList = std::vector<Setting>;                // 517
using FlaggedSettingList = std::vector<FlaggedSetting>;  // 521
using TripleList = std::vector<Triple>;                  // 526
using TextList = std::vector<CountedString>;             // 520
using ValueList = std::vector<TypedValue>;               // 527

// Object bodies, field for field; fields of later formats are written only in those formats.
struct ChoiceList {  // types 3, 4
  CountedString name;
  std::uint8_t flags = 0;
  std::uint16_t defaultPosition = 0;
  std::uint16_t number = 0;
  NumberList items, second, third;
  std::uint16_t dataId = 0;
  CountedString secondText;  // 1024+
};
struct Feature {  // types 5, 6
  CountedString name;
  std::uint16_t sizeId = 0;
  std::uint16_t dataWord = 0;
  NumberList optionEntries, optionValues;
  std::uint8_t settingByte = 0;  // 512+
  CountedString secondText;      // 1024+
};
struct SettingGroup {  // types 7, 8
  Setting setting;
  std::uint16_t word = 0;
  CountedString text;
  FlaggedSettingList flaggedSettings;
  SettingList settings;
};
struct SettingSet {  // type 9
  FlaggedSettingList flaggedSettings;
  Triple triple{};
};
struct Paper {  // type 10
  CountedString name;
  std::uint8_t byte = 0;
  std::uint16_t sizeA = 0, sizeC = 0, sizeB = 0, flags = 0, word = 0;
  std::uint8_t extendedByte = 0;  // 512+
  std::uint16_t sizeD = 0;        // 512+
  std::uint16_t lateWord = 0;     // 1280+
};
struct DeviceFont {  // type 11
  CountedString name, secondText;
  std::vector<CountedString> names, others;
  std::string skipped;
  std::string fontData;
  std::uint16_t word = 0;
  std::vector<TypedValue> values;  // 1024+
};
struct Image {  // type 12
  std::uint8_t kind = 1;
  std::uint16_t first = 0, second = 0;
  std::string skipped;
  std::string imageData;  // written after 14 filler bytes
};
struct ChoiceValue {  // types 13, 14
  CountedString name;
  std::uint16_t targetType = 0, targetId = 0, number = 0;
  NumberList first, second;
  TypedValue value;
  std::uint16_t dataId = 0;
};
struct TextPair {  // type 15
  std::uint16_t word = 0;
  FlaggedSettingList flaggedSettings;
  CountedString first, second;
  std::uint16_t lateWord = 0;  // 1280+
};
struct DataSet {  // type 16
  FlaggedSettingList flaggedSettings;
  std::uint8_t first = 0, second = 0;
  std::string data;
};
struct SizeObject {  // type 17
  std::array<std::array<std::int16_t, 2>, 2> blocks{};
};
struct DataObject {  // type 18
  std::string data;
};
struct NamedByte {  // type 19 (written in any format; readers refuse it before 512)
  CountedString name;
  std::uint8_t value = 0;
  CountedString secondText;  // 1024+
};
struct RowTable {  // type 20
  std::uint16_t word = 0;
  std::uint8_t byte = 0;
  std::uint16_t rowSize = 0, rowCount = 0;
  std::string rows;
};
struct KeyedValues {  // types 21, 24
  CountedString name;
  std::vector<std::pair<std::uint16_t, TypedValue>> entries;
};
struct ValueGroup {  // type 22
  std::uint16_t first = 0, second = 0;
  std::uint8_t kind = 0;
  std::uint16_t width = 0;
  std::uint8_t byte = 0;
  std::uint16_t third = 0, fourth = 0;
  TextList texts;
  ValueList values;
};
struct SettingPairs {  // type 23
  FlaggedSettingList flaggedSettings;
  TripleList triples;
};
struct NamePair {  // type 25 (written in any format; readers refuse it before 8192)
  CountedString name, secondText;
};

using Body =
    std::variant<ChoiceList, Feature, SettingGroup, SettingSet, Paper, DeviceFont, Image, ChoiceValue, TextPair,
                 DataSet, SizeObject, DataObject, NamedByte, RowTable, KeyedValues, ValueGroup, SettingPairs, NamePair>;

// The body kind each type takes.
bool BodyFitsType(const Body& body, std::uint16_t type);

// Where an object landed: its index entry in the main file and its body in the file that holds it.
struct Placement {
  std::uint16_t type = 0;
  std::uint16_t id = 0;
  bool inCompanion = false;
  std::uint32_t entryOffset = 0;
  std::uint32_t bodyOffset = 0;
};

struct PairImage {
  std::string main;
  std::string companion;
  std::uint32_t directoryOffset = 0;                    // first directory entry in both files
  std::map<std::uint16_t, std::uint32_t> indexOffsets;  // per type, in the main file
  std::vector<Placement> placements;                    // in the order objects were added
};

class DddPairWriter {
 public:
  std::string firstName = "QV device data";      // at most 63 bytes (the terminator stays in the field)
  std::string secondName = "QV";                 // at most 63 bytes
  std::string version = "QV:1.0.0";              // written as is into the 24-byte field, at most 24 bytes
  std::uint32_t format = kFormat8192;            // below 2^28: written as four bytes of seven bits
  std::optional<std::uint32_t> companionFormat;  // the main file's format unless set
  // The four stored format bytes of the main file as given, in place of `format`'s (bodies still
  // follow `format`).
  std::optional<std::array<std::uint8_t, 4>> formatBytes;

  // Raw bytes of a global field, with its stored count and lengths as the table asks.
  void SetGlobalRaw(std::uint16_t id, std::string bytes);
  // Numbers of a field of fixed-size elements (one number for a field of count 1).
  void SetGlobalNumbers(std::uint16_t id, const std::vector<std::uint32_t>& values);
  // Texts of a field of stored-length elements (one text for a field of count 1).
  void SetGlobalTexts(std::uint16_t id, const std::vector<CountedString>& texts);

  // Adds an object of `type` (3 to 25) with index id `id`; its body goes to the companion when
  // `inCompanion`. Throws std::invalid_argument for a body that does not fit the type.
  void Add(std::uint16_t type, std::uint16_t id, Body body, bool inCompanion = false, std::uint16_t record = 0);

  // Throws std::invalid_argument for what the files cannot hold: a name or version longer than its
  // field, more than 65535 objects of one type, a counted field over 65535 bytes, a length or offset
  // of 4 GiB or more.
  PairImage Build() const;
  // Writes the main file to `mainPath` and the companion beside it with the extension ".cdd".
  void WriteFiles(const std::filesystem::path& mainPath) const;

 private:
  struct Object {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t record;
    bool inCompanion;
    Body body;
  };
  std::string Globals() const;
  std::string Header(std::uint32_t fileFormat, bool mainFile) const;

  std::map<std::uint16_t, std::string> globals_;
  std::vector<Object> objects_;
};

// The bytes of one body (record length, record number and the fields) in a format.
std::string SerializeBody(const Body& body, std::uint16_t record, std::uint32_t format);

}  // namespace ddd::writer
