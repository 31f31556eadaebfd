// Every object type written by the pair writer and read back by the body readers, from the main
// file and from the companion, in formats on both sides of each format gate; full and partial
// loads; bodies that do not fit the image.
#include <cstring>
#include <string>
#include <vector>

#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using dw::CountedString;
using dw::TypedValue;
using S = CountedString;

// One list mixes values of several widths, a text, six raw bytes and an empty raw value, so the
// settings built from it don't share one value shape.
const std::vector<TypedValue> kValues = {TypedValue::Bool(true),
                                         TypedValue::Word(3, 0x1234),
                                         TypedValue::Dword(10, 0xA1B2C3D4),
                                         TypedValue::Text(S::Text("Tray 2")),
                                         TypedValue::Raw(9, "\x01\x02\x03\x04\x05\x06"),
                                         TypedValue::Raw(4, ""),
                                         TypedValue::Dword(7, 0x3F800000)};

// Each field follows from i, so a mixed-up field shows. SampleSetting(3) has id 103, kind 3, word
// 21 and kValues[3], the text "Tray 2". The modulo keeps the index inside kValues for a larger i.
dw::Setting SampleSetting(int i) {
  return dw::Setting{static_cast<std::uint16_t>(100 + i), static_cast<std::uint8_t>(i),
                     static_cast<std::uint16_t>(7 * i), kValues[static_cast<std::size_t>(i) % kValues.size()]};
}
// Settings count from 1 while flags count from 0x80. SampleFlagged(3) holds ids 101, 102 and 103
// with flags 0x80, 0x81 and 0x82, so a flag read from a neighbouring element fails the comparison.
dw::FlaggedSettingList SampleFlagged(int count) {
  dw::FlaggedSettingList list;
  for (int i = 0; i < count; ++i) list.push_back({SampleSetting(i + 1), static_cast<std::uint8_t>(0x80 | i)});
  return list;
}

// One body of each object type with every field set to something distinct.
dw::Body SampleBody(std::uint16_t type) {
  // The alternative returned for a type must be the one ExpectBody takes out with std::get for
  // that type; a mismatch throws std::bad_variant_access. Types that share a case share one body
  // layout.
  switch (type) {
    case 3:
    // The three number lists have three, one and no elements, so a single body covers both the
    // filled and the empty list in ExpectNumbers.
    case 4: return dw::ChoiceList{S::Text("MediaType"), 0x5A, 2, 77, {1, 2, 3}, {9}, {}, 5, S::Text("Media type")};
    case 5:
    case 6: return dw::Feature{S::Text("Duplex"), 17, 0xBEEF, {11, 12}, {21, 22, 23}, 0x42, S::Text("Two-sided")};
    case 7:
    case 8:
      return dw::SettingGroup{
          SampleSetting(3), 0x0102, S::Text("group"), SampleFlagged(2), {SampleSetting(1), SampleSetting(4)}};
    case 9: return dw::SettingSet{SampleFlagged(3), {7, 8, 9}};
    case 10: return dw::Paper{S::Text("A4"), 3, 171, 172, 173, 0x8001, 44, 0x55, 174, 0x0707};
    case 11:
      // The font data gets an explicit length because it starts with a zero byte; built from a
      // plain C string it would be empty. "skip" has no counterpart among the checks in
      // ExpectBody, but it still takes part in the written body.
      return dw::DeviceFont{S::Text("Courier"),
                            S::Text("Courier New"),
                            {S::Text("CourierA"), S::Text("CourB")},
                            {S::Text("Other")},
                            "skip",
                            std::string("\x00\x01font\xFF", 7),
                            0x3131,
                            {TypedValue::Word(2, 5), TypedValue::Text(S::Text("v"))}};
    // Kind 2 loads with its data in a full load, whereas BadBodiesFailWithOne expects kind 3 to be
    // refused there. Keep this kind loadable, or the round trips fail.
    case 12: return dw::Image{2, 0x1111, 0x2222, "xyz", "IMAGEBYTES"};
    case 13:
    case 14: return dw::ChoiceValue{S::Text("Plain"), 18, 9, 0x4444, {1, 2}, {3}, TypedValue::Word(3, 0x0909), 6};
    case 15: return dw::TextPair{0x0F0F, SampleFlagged(1), S::Text("left"), S::Text("right"), 0x1280};
    // As with the font data, the explicit length 3 preserves a leading zero byte.
    case 16: return dw::DataSet{SampleFlagged(2), 0xAA, 0xBB, std::string("\x00\x10\x20", 3)};
    // The second block holds the two limits of a signed 16-bit number, so a wrong sign or a
    // narrower field would show.
    case 17: return dw::SizeObject{{{{-100, 200}, {32767, -32768}}}};
    case 18: return dw::DataObject{"extra data"};
    case 19: return dw::NamedByte{S::Text("Staple"), 0x19, S::Text("Staple it")};
    // The row bytes must match the dimensions: 3 times 2 is 6, the length of "abcdef".
    case 20: return dw::RowTable{0x2020, 0x20, 3, 2, "abcdef"};
    case 21:
    case 24:
      return dw::KeyedValues{S::Text("keys"),
                             {{1, TypedValue::Bool(false)},
                              {2, TypedValue::Text(S::Text("two"))},
                              {3, TypedValue::Raw(5, "\x01\x00\x00\x00")}}};
    case 22:
      // The written width of 99 is deliberately not what comes back: ExpectBody expects 4 for a
      // group of kind 1. The values mix a text with one-byte, boolean and four-byte numbers, none
      // longer than four bytes.
      return dw::ValueGroup{1,
                            2,
                            1,
                            99,
                            3,
                            4,
                            5,
                            {S::Text("t1"), S::Text("t2")},
                            {TypedValue::Text(S::Text("val")), TypedValue::Byte(8, 0xFE), TypedValue::Bool(true),
                             TypedValue::Dword(10, 7)}};
    case 23: return dw::SettingPairs{SampleFlagged(2), {{1, 2, 3}, {4, 5, 6}}};
    // Type 25 has no case of its own and lands here, as would a number that is no known type.
    default: return dw::NamePair{S::Text("name"), S::Text("second")};
  }
}

// An empty list must come back with a null element pointer, and its kind is not checked. For a
// filled list the kind has to be the number kind.
void ExpectNumbers(const DddList& list, const dw::NumberList& written) {
  if (!written.empty()) {
    EXPECT_EQ(list.kind, ddd::kKindNumber);
  }
  // The assertion must come before the loop, which indexes by the written size and would run past
  // a shorter list. It leaves only this helper; the caller goes on with its other fields.
  ASSERT_EQ(list.count, written.size());
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(DddListElements<DddNumberElement>(list)[i].value, written[i]);
  if (written.empty()) {
    EXPECT_EQ(list.elements, nullptr);
  }
}

// Two different kinds are compared here: head.kind is the tag of the list element, while
// setting.kind is the byte that was written. The parameter exists because a setting inside a
// flagged element carries the flagged tag instead of the plain one.
void ExpectSetting(const DddSettingElement& setting, const dw::Setting& written, WORD kind = ddd::kKindSetting) {
  EXPECT_EQ(setting.head.kind, kind);
  EXPECT_NE(setting.head.file, nullptr);
  EXPECT_EQ(setting.id, written.id);
  EXPECT_EQ(setting.kind, written.kind);
  EXPECT_EQ(setting.word, written.word);
  ExpectValue(setting.value, written.value);
}

// The flag sits beside an embedded setting, so the setting part goes through ExpectSetting with
// the flagged tag. {SampleSetting(1), 0x80}, for instance, must give id 101 and flag 0x80.
void ExpectFlagged(const DddList& list, const dw::FlaggedSettingList& written) {
  ASSERT_EQ(list.count, written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto& element = DddListElements<DddFlaggedSettingElement>(list)[i];
    ExpectSetting(element.setting, written[i].setting, ddd::kKindFlaggedSetting);
    EXPECT_EQ(element.flag, written[i].flag);
  }
}

// The tag is checked on each element, and the caller names it because three-number elements come
// with different tags: type 23 lists use kKindTriple, the single triple in type 9 uses
// kKindTripleNumber.
void ExpectTriples(const DddList& list, WORD kind, const dw::TripleList& written) {
  ASSERT_EQ(list.count, written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto& element = DddListElements<DddTripleElement>(list)[i];
    EXPECT_EQ(element.head.kind, kind);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(element.values[k], written[i][static_cast<std::size_t>(k)]);
  }
}

// A text that the format does not store is expected as an empty string, so callers can use one
// ExpectText call on both sides of a gate.
std::string OnlyIf(bool present, const S& text) { return present ? PlainText(text) : std::string(); }

// What the reader holds against what was written, for a file of `format`.
void ExpectBody(const DddObject* object, const dw::Body& body, DWORD format, bool full) {
  // The formats at which fields join a body. Format 1023 sets f512 but not f1024, so a feature has
  // its setting byte there but no second text. The limits 512 and 8192 for whole types 19 and 25
  // are not handled here, because the round-trip test skips the refused types before calling this.
  const bool f512 = format >= 512, f1024 = format >= 1024, f1280 = format >= 1280;
  // The type held by the object picks both the view of the object and the alternative of the
  // written body, so the body passed in has to come from SampleBody for the same type.
  switch (object->type) {
    case 3:
    case 4: {
      const auto& w = std::get<dw::ChoiceList>(body);
      const auto& r = *DddBodyAs<DddChoiceList>(object);
      ExpectText(r.name, PlainText(w.name));
      EXPECT_EQ(r.flags, w.flags);
      EXPECT_EQ(r.defaultPosition, w.defaultPosition);
      EXPECT_EQ(r.number, w.number);
      ExpectNumbers(r.items, w.items);
      ExpectNumbers(r.second, w.second);
      ExpectNumbers(r.third, w.third);
      EXPECT_EQ(r.dataId, w.dataId);
      ExpectText(r.secondText, OnlyIf(f1024, w.secondText));
      break;
    }
    case 5:
    case 6: {
      const auto& w = std::get<dw::Feature>(body);
      const auto& r = *DddBodyAs<DddFeature>(object);
      ExpectText(r.name, PlainText(w.name));
      EXPECT_EQ(r.sizeId, w.sizeId);
      EXPECT_EQ(r.dataWord, w.dataWord);
      ExpectNumbers(r.optionEntries, w.optionEntries);
      ExpectNumbers(r.optionValues, w.optionValues);
      // Below its gate a number must read as zero, not as leftover memory or the bytes of the next
      // field.
      EXPECT_EQ(r.settingByte, f512 ? w.settingByte : 0);
      ExpectText(r.secondText, OnlyIf(f1024, w.secondText));
      break;
    }
    case 7:
    case 8: {
      const auto& w = std::get<dw::SettingGroup>(body);
      const auto& r = *DddBodyAs<DddSettingGroup>(object);
      ExpectSetting(r.setting, w.setting);
      EXPECT_EQ(r.word, w.word);
      ExpectText(r.text, PlainText(w.text));
      ExpectFlagged(r.flaggedSettings, w.flaggedSettings);
      ASSERT_EQ(r.settings.count, w.settings.size());
      for (std::size_t i = 0; i < w.settings.size(); ++i)
        ExpectSetting(DddListElements<DddSettingElement>(r.settings)[i], w.settings[i]);
      break;
    }
    case 9: {
      const auto& w = std::get<dw::SettingSet>(body);
      const auto& r = *DddBodyAs<DddSettingSet>(object);
      ExpectFlagged(r.flaggedSettings, w.flaggedSettings);
      // This triple is embedded in the set and is no list element, yet it still has a head whose
      // kind must be filled in.
      EXPECT_EQ(r.triple.head.kind, ddd::kKindTripleNumber);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(r.triple.values[k], w.triple[static_cast<std::size_t>(k)]);
      break;
    }
    case 10: {
      const auto& w = std::get<dw::Paper>(body);
      const auto& r = *DddBodyAs<DddPaper>(object);
      ExpectText(r.name, PlainText(w.name));
      EXPECT_EQ(r.byte, w.byte);
      EXPECT_EQ(r.sizeA, w.sizeA);
      EXPECT_EQ(r.sizeC, w.sizeC);
      EXPECT_EQ(r.sizeB, w.sizeB);
      EXPECT_EQ(r.flags, w.flags);
      EXPECT_EQ(r.word, w.word);
      // This type has two gates: the extended byte and sizeD come with format 512, the late word
      // only with 1280. At 1279 the first two are compared with the sample while the late word
      // must be 0.
      EXPECT_EQ(r.extendedByte, f512 ? w.extendedByte : 0);
      EXPECT_EQ(r.sizeD, f512 ? w.sizeD : 0);
      EXPECT_EQ(r.lateWord, f1280 ? w.lateWord : 0);
      break;
    }
    case 11: {
      const auto& w = std::get<dw::DeviceFont>(body);
      const auto& r = *DddBodyAs<DddDeviceFont>(object);
      ExpectText(r.name, PlainText(w.name));
      ExpectText(r.secondText, PlainText(w.secondText));
      ASSERT_EQ(r.nameCount, w.names.size());
      for (std::size_t i = 0; i < w.names.size(); ++i) ExpectText(r.names[i], PlainText(w.names[i]));
      ASSERT_EQ(r.otherCount, w.others.size());
      for (std::size_t i = 0; i < w.others.size(); ++i) ExpectText(r.others[i], PlainText(w.others[i]));
      // Only a full load brings the font data. A partial load must leave size 0 and a null
      // pointer, while the fields checked after it, the word and the values, still have to read
      // correctly.
      if (full) {
        ASSERT_EQ(r.fontDataSize, w.fontData.size());
        EXPECT_EQ(std::memcmp(r.fontData, w.fontData.data(), w.fontData.size()), 0);
      } else {
        EXPECT_EQ(r.fontDataSize, 0u);
        EXPECT_EQ(r.fontData, nullptr);
      }
      EXPECT_EQ(r.word, w.word);
      // Before format 1024 the count must be 0 although the sample has two values. The loop
      // therefore runs to the count read, not to the count written.
      ASSERT_EQ(r.valueCount, f1024 ? w.values.size() : 0u);
      for (std::size_t i = 0; i < r.valueCount; ++i) ExpectValue(r.values[i], w.values[i]);
      break;
    }
    case 12: {
      const auto& w = std::get<dw::Image>(body);
      const auto& r = *DddBodyAs<DddImage>(object);
      EXPECT_EQ(r.kind, w.kind);
      EXPECT_EQ(r.first, w.first);
      EXPECT_EQ(r.second, w.second);
      // Image data comes only with a full load. For a partial load just the null pointer is
      // checked; unlike the font case, nothing is said about the size.
      if (full) {
        ASSERT_EQ(r.imageSize, w.imageData.size());
        EXPECT_EQ(std::memcmp(r.imageData, w.imageData.data(), w.imageData.size()), 0);
      } else {
        EXPECT_EQ(r.imageData, nullptr);
      }
      break;
    }
    case 13:
    case 14: {
      const auto& w = std::get<dw::ChoiceValue>(body);
      const auto& r = *DddBodyAs<DddChoiceValue>(object);
      ExpectText(r.name, PlainText(w.name));
      EXPECT_EQ(r.targetType, w.targetType);
      EXPECT_EQ(r.targetId, w.targetId);
      // A partial load leaves the number at zero and both lists empty, but still delivers the
      // name, the target, the value and the data id. The empty NumberList makes ExpectNumbers
      // demand count 0 and a null pointer.
      EXPECT_EQ(r.number, full ? w.number : 0);
      ExpectNumbers(r.first, full ? w.first : dw::NumberList{});
      ExpectNumbers(r.second, full ? w.second : dw::NumberList{});
      ExpectValue(r.value, w.value);
      EXPECT_EQ(r.dataId, w.dataId);
      break;
    }
    case 15: {
      const auto& w = std::get<dw::TextPair>(body);
      const auto& r = *DddBodyAs<DddTextPair>(object);
      EXPECT_EQ(r.word, w.word);
      ExpectFlagged(r.flaggedSettings, w.flaggedSettings);
      ExpectText(r.first, PlainText(w.first));
      ExpectText(r.second, PlainText(w.second));
      EXPECT_EQ(r.lateWord, f1280 ? w.lateWord : 0);
      break;
    }
    case 16: {
      const auto& w = std::get<dw::DataSet>(body);
      const auto& r = *DddBodyAs<DddDataSet>(object);
      ExpectFlagged(r.flaggedSettings, w.flaggedSettings);
      EXPECT_EQ(r.first, w.first);
      EXPECT_EQ(r.second, w.second);
      ASSERT_EQ(r.dataSize, w.data.size());
      EXPECT_EQ(std::memcmp(r.data, w.data.data(), w.data.size()), 0);
      break;
    }
    case 17: {
      const auto& w = std::get<dw::SizeObject>(body);
      const auto& r = *DddBodyAs<DddSizeObject>(object);
      for (int b = 0; b < 2; ++b)
        for (int v = 0; v < 2; ++v)
          EXPECT_EQ(r.blocks[b][v], w.blocks[static_cast<std::size_t>(b)][static_cast<std::size_t>(v)]);
      break;
    }
    case 18: {
      const auto& w = std::get<dw::DataObject>(body);
      const auto& r = *DddBodyAs<DddDataObject>(object);
      ASSERT_EQ(r.size, w.data.size());
      EXPECT_EQ(std::memcmp(r.data, w.data.data(), w.data.size()), 0);
      break;
    }
    case 19: {
      const auto& w = std::get<dw::NamedByte>(body);
      const auto& r = *DddBodyAs<DddNamedByte>(object);
      ExpectText(r.name, PlainText(w.name));
      EXPECT_EQ(r.value, w.value);
      ExpectText(r.secondText, OnlyIf(f1024, w.secondText));
      break;
    }
    case 20: {
      const auto& w = std::get<dw::RowTable>(body);
      const auto& r = *DddBodyAs<DddRowTable>(object);
      EXPECT_EQ(r.word, w.word);
      EXPECT_EQ(r.byte, w.byte);
      EXPECT_EQ(r.rowSize, w.rowSize);
      EXPECT_EQ(r.rowCount, w.rowCount);
      // The object is not asked for a byte count, so the comparison relies on the row size and row
      // count checked above giving the length of the written rows.
      EXPECT_EQ(std::memcmp(r.rows, w.rows.data(), w.rows.size()), 0);
      break;
    }
    case 21:
    case 24: {
      const auto& w = std::get<dw::KeyedValues>(body);
      const auto& r = *DddBodyAs<DddKeyedValues>(object);
      ExpectText(r.name, PlainText(w.name));
      ASSERT_EQ(r.count, w.entries.size());
      for (std::size_t i = 0; i < w.entries.size(); ++i) {
        EXPECT_EQ(r.entries[i].key, w.entries[i].first);
        ExpectValue(r.entries[i].value, w.entries[i].second);
      }
      break;
    }
    case 22: {
      const auto& w = std::get<dw::ValueGroup>(body);
      const auto& r = *DddBodyAs<DddValueGroup>(object);
      EXPECT_EQ(r.first, w.first);
      EXPECT_EQ(r.second, w.second);
      EXPECT_EQ(r.kind, w.kind);
      // A kind of 1 means a width of 4 whatever was written. The sample writes 99, so a reader
      // that passed the stored width through would fail here.
      EXPECT_EQ(r.width, w.kind == 1 ? 4 : w.width);
      EXPECT_EQ(r.byte, w.byte);
      EXPECT_EQ(r.third, w.third);
      EXPECT_EQ(r.fourth, w.fourth);
      ASSERT_EQ(r.texts.count, w.texts.size());
      for (std::size_t i = 0; i < w.texts.size(); ++i)
        ExpectText(DddListElements<DddTextElement>(r.texts)[i].text, PlainText(w.texts[i]));
      ASSERT_EQ(r.values.count, w.values.size());
      for (std::size_t i = 0; i < w.values.size(); ++i) {
        const auto& element = DddListElements<DddValueElement>(r.values)[i];
        const TypedValue& written = w.values[i];
        EXPECT_EQ(element.type, written.type);
        // A value element holds either a text or up to four bytes in place, so the type checked
        // above decides which member may be looked at.
        if (written.type == ddd::kValueText) {
          ExpectText(element.text, PlainText(S{written.bytes}));
        } else {
          // A boolean must come back as exactly 0 or 1. Other numbers are compared as full 32-bit
          // values, so the bytes above a short one must be zero: the byte 0xFE has to read as
          // 0x000000FE.
          const DWORD expected =
              written.type == ddd::kValueBool ? (written.bytes[0] ? 1u : 0u) : LittleEndian(written.bytes);
          DWORD held = 0;
          std::memcpy(&held, element.bytes, sizeof(held));
          EXPECT_EQ(held, expected);
        }
      }
      break;
    }
    case 23: {
      const auto& w = std::get<dw::SettingPairs>(body);
      const auto& r = *DddBodyAs<DddSettingPairs>(object);
      ExpectFlagged(r.flaggedSettings, w.flaggedSettings);
      ExpectTriples(r.triples, ddd::kKindTriple, w.triples);
      break;
    }
    case 25: {
      const auto& w = std::get<dw::NamePair>(body);
      const auto& r = *DddBodyAs<DddNamePair>(object);
      ExpectText(r.name, PlainText(w.name));
      ExpectText(r.secondText, PlainText(w.secondText));
      break;
    }
    // Type 25 has its own case above, so a type without one is reported here instead of passing
    // unchecked.
    default: FAIL() << "type " << object->type;
  }
}

// inCompanion says where the first object of each type goes; the second goes to the other file, so
// both files hold bodies in each case.
struct RoundTripCase {
  DWORD format;
  bool inCompanion;
  bool full;
};

class DddRoundTripTest : public DddTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Each type has two objects, ids 10 and 20, so that lookups by id and by position differ.
TEST_P(DddRoundTripTest, EveryTypeReadsBackWhatWasWritten) {
  const RoundTripCase c = GetParam();
  dw::DddPairWriter writer;
  writer.format = c.format;
  for (std::uint16_t type : ddd::kTypeOrder) {
    // The last argument is the record number the reader must report. Type 7 gets 21 for id 10 and
    // 35 for id 20, which tells the two objects apart although their bodies are equal.
    writer.Add(type, 10, SampleBody(type), c.inCompanion, static_cast<std::uint16_t>(type * 3));
    writer.Add(type, 20, SampleBody(type), !c.inCompanion, static_cast<std::uint16_t>(type * 5));
  }
  ASSERT_EQ(Open(writer), ddd::kOk);
  EXPECT_EQ(main_.format, c.format);
  EXPECT_EQ(DddLastMainFormat(), c.format);

  for (std::uint16_t type : ddd::kTypeOrder) {
    SCOPED_TRACE("type " + std::to_string(type));
    // Type 19 needs format 512 and type 25 needs 8192. Locating such an object still succeeds; it
    // is the body read that must fail and leave the object pointer null.
    const bool refused = (type == 19 && c.format < 512) || (type == 25 && c.format < 8192);
    DddFile* file = nullptr;
    BYTE selector = 0;
    ASSERT_EQ(DddLocateById(&main_, &companion_, type, 10, &file, &selector), ddd::kOk);
    EXPECT_EQ(file, c.inCompanion ? &companion_ : &main_);
    EXPECT_EQ(selector == ddd::kSelectorMain, !c.inCompanion);
    DddObject* object = nullptr;
    if (refused) {
      EXPECT_EQ(DddReadObjectBody(file, type, c.full, selector, &object), ddd::kBad);
      EXPECT_EQ(object, nullptr);
      // This also skips the second object, which the same format would refuse.
      continue;
    }
    ASSERT_EQ(DddReadObjectBody(file, type, c.full, selector, &object), ddd::kOk);
    EXPECT_EQ(object->type, type);
    EXPECT_EQ(object->record, type * 3);
    EXPECT_EQ(object->selector, selector);
    EXPECT_EQ(object->file, file);
    ExpectBody(object, SampleBody(type), c.format, c.full);
    DddFreeObjectBody(object);

    // The second object by position, from the other file.
    ASSERT_EQ(DddLocateByPosition(&main_, &companion_, type, 2, &file, &selector), ddd::kOk);
    // Position 2 is the object with id 20, written to the opposite file. Its record, type * 5,
    // proves that the position was used; the body is not compared again.
    EXPECT_EQ(file, c.inCompanion ? &main_ : &companion_);
    ASSERT_EQ(DddReadObjectBody(file, type, c.full, selector, &object), ddd::kOk);
    EXPECT_EQ(object->record, type * 5);
    DddFreeObjectBody(object);
    // Text buffers are borrowed from the main file's scratch area even when the body lies in the
    // companion, so a count other than 0 here means one was not given back.
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
  }
}

// Each gate is tested on its last format without the fields and its first with them, such as 511
// and 512. Each format has one case per file, one full and the other partial, and the pairing
// flips across a gate: 511 reads the main file in full, 512 partially.
INSTANTIATE_TEST_SUITE_P(Formats, DddRoundTripTest,
                         ::testing::Values(RoundTripCase{511, false, true}, RoundTripCase{511, true, false},
                                           RoundTripCase{512, false, false}, RoundTripCase{512, true, true},
                                           RoundTripCase{1023, false, false}, RoundTripCase{1023, true, true},
                                           RoundTripCase{1024, false, true}, RoundTripCase{1024, true, false},
                                           RoundTripCase{1279, false, true}, RoundTripCase{1279, true, false},
                                           RoundTripCase{1280, false, false}, RoundTripCase{1280, true, true},
                                           RoundTripCase{8191, false, false}, RoundTripCase{8191, true, true},
                                           RoundTripCase{8192, false, true}, RoundTripCase{8192, true, false}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique within the suite. The first case becomes "Format511MainFull".
                           return "Format" + std::to_string(info.param.format) +
                                  (info.param.inCompanion ? "Companion" : "Main") +
                                  (info.param.full ? "Full" : "Partial");
                         });

TEST_F(DddTest, Format1023ReadsAChoiceListWithoutItsSecondText) {
  dw::DddPairWriter writer;
  writer.format = 1023;
  writer.Add(3, 4100, SampleBody(3));
  writer.Add(5, 1, SampleBody(5));  // right behind the list: a second text read there would succeed
  ASSERT_EQ(Open(writer), ddd::kOk);
  DddFile* file = nullptr;
  BYTE selector = 0;
  DddObject* object = nullptr;
  ASSERT_EQ(DddLocateById(&main_, &companion_, 3, 4100, &file, &selector), ddd::kOk);
  ASSERT_EQ(DddReadObjectBody(file, 3, FALSE, selector, &object), ddd::kOk);
  EXPECT_EQ(DddBodyAs<DddChoiceList>(object)->secondText.text, nullptr);
  EXPECT_EQ(DddBodyAs<DddChoiceList>(object)->dataId, 5);
  DddFreeObjectBody(object);
  // The reader stopped right after the data id, the last field of a format-1023 list.
  const std::size_t body1023 = dw::SerializeBody(SampleBody(3), 0, 1023).size();
  // Guards the cursor check below: if both formats gave the same size, stopping at the right place
  // would prove nothing about the second text.
  ASSERT_LT(body1023, dw::SerializeBody(SampleBody(3), 0, 1024).size());
  EXPECT_EQ(file->cursor, image_.placements[0].bodyOffset + body1023);
  // The next body starts exactly where the list ends. Without that adjacency, a wrongly read
  // second text might fail for lack of data instead of being caught.
  EXPECT_EQ(file->cursor, image_.placements[1].bodyOffset);
}

TEST_F(DddTest, ChoiceItemLocatesTheValueObjectItNames) {
  dw::DddPairWriter writer;
  dw::ChoiceList list = std::get<dw::ChoiceList>(SampleBody(4));
  // The order differs from that of the value objects on purpose. Item 1 names id 30, which is the
  // third value object; taking the item number as a position would find id 10 instead.
  list.items = {30, 10};
  writer.Add(4, 282, list);
  for (std::uint16_t id : {10, 20, 30}) {
    dw::ChoiceValue value = std::get<dw::ChoiceValue>(SampleBody(14));
    value.name = S::Text("value " + std::to_string(id));
    // Only id 30 goes to the companion, so following items 1 and 2 leads to different files.
    writer.Add(14, id, value, id == 30);
  }
  ASSERT_EQ(Open(writer), ddd::kOk);
  struct Case {
    WORD type, id, item, status;
    const char* name;
  };
  // Items count from 1, so 0 is a bad argument while 3, past the two entries, is merely not found.
  // The same split holds for the list: id 999 does not exist, but type 5 is no choice list at all.
  for (const Case& c : {Case{4, 282, 1, ddd::kOk, "value 30"}, Case{4, 282, 2, ddd::kOk, "value 10"},
                        Case{4, 282, 3, ddd::kNotFound, ""}, Case{4, 282, 0, ddd::kBad, ""},
                        Case{4, 999, 1, ddd::kNotFound, ""}, Case{5, 282, 1, ddd::kBad, ""}}) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.id) + "/" + std::to_string(c.item));
    DddFile* file = nullptr;
    BYTE selector = 0;
    ASSERT_EQ(DddLocateChoiceItem(&main_, &companion_, c.type, c.id, c.item, &file, &selector), c.status);
    if (c.status != ddd::kOk) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    DddObject* object = nullptr;
    ASSERT_EQ(DddReadObjectBody(file, 14, FALSE, selector, &object), ddd::kOk);
    ExpectText(DddBodyAs<DddChoiceValue>(object)->name, c.name);
    DddFreeObjectBody(object);
  }
}

// A body cut anywhere fails with 1 and leaves nothing allocated (the sanitizer's leak check sees
// every block of a failed read).
TEST_F(DddTest, EveryBodyCutShortFailsWithoutLeftovers) {
  for (std::uint16_t type : ddd::kTypeOrder) {
    SCOPED_TRACE("type " + std::to_string(type));
    dw::DddPairWriter writer;
    writer.Add(type, 1, SampleBody(type));
    dw::PairImage pair = writer.Build();
    const std::uint32_t body = pair.placements[0].bodyOffset;
    // The single body is the last thing in the main file, so whatever follows its offset belongs
    // to it. Cuts run from 0, no body at all, to one byte short of complete.
    const std::size_t bodySize = pair.main.size() - body;
    for (std::size_t cut = 0; cut < bodySize; ++cut) {
      dw::PairImage shortPair = pair;
      shortPair.main.resize(body + cut);
      // Opening must still work, because the cut removes only bytes of the body and leaves what
      // lies before it untouched.
      ASSERT_EQ(OpenImage(shortPair), ddd::kOk);
      DddFile* file = nullptr;
      BYTE selector = 0;
      DddObject* object = nullptr;
      // The failure may come from locating the object or from reading it; both must report kBad,
      // so one status carries either result.
      WORD status = DddLocateById(&main_, &companion_, type, 1, &file, &selector);
      if (status == ddd::kOk) status = DddReadObjectBody(file, type, TRUE, selector, &object);
      EXPECT_EQ(status, ddd::kBad) << "cut at " << cut;
      EXPECT_EQ(object, nullptr);
      EXPECT_EQ(DddScratchInUse(&main_), 0u);
      // The fixture's two files are reused for the next cut, so they have to be closed inside the
      // loop.
      DddClosePair(&main_, &companion_);
    }
  }
}

TEST_F(DddTest, BadBodiesFailWithOne) {
  struct Case {
    const char* what;
    std::uint16_t type;
    dw::Body body;
  };
  const dw::Body imageKind3 = dw::Image{3, 0, 0, "", "data"};
  // The table claims 200 times 200, or 40000, bytes of rows but has five, so the size must be
  // checked against the image before the rows are taken.
  const dw::Body rowsPastEnd = dw::RowTable{0, 0, 200, 200, "short"};
  // Five bytes do not fit the four-byte store of a value list element. The limit belongs to the
  // list: a setting reads back a raw value of six bytes in the round trips.
  const dw::Body bigValueInGroup = dw::ValueGroup{0, 0, 0, 0, 0, 0, 0, {}, {TypedValue::Raw(9, "12345")}};
  for (const Case& c : {Case{"image kind 3", 12, imageKind3}, Case{"rows past the end", 20, rowsPastEnd},
                        Case{"value of five bytes in a value list", 22, bigValueInGroup}}) {
    SCOPED_TRACE(c.what);
    dw::DddPairWriter writer;
    writer.Add(c.type, 1, c.body);
    ASSERT_EQ(Open(writer), ddd::kOk);
    DddFile* file = nullptr;
    BYTE selector = 0;
    DddObject* object = nullptr;
    // The index entry is sound, so locating succeeds and the failure is pinned on the body.
    ASSERT_EQ(DddLocateById(&main_, &companion_, c.type, 1, &file, &selector), ddd::kOk);
    EXPECT_EQ(DddReadObjectBody(file, c.type, TRUE, selector, &object), ddd::kBad);
    EXPECT_EQ(object, nullptr);
    DddClosePair(&main_, &companion_);
  }
}

TEST_F(DddTest, AnImageOfAnyKindReadsWithoutItsDataInAPartialLoad) {
  dw::DddPairWriter writer;
  // The same kind that a full load refuses. A partial load doesn't need the data, so the kind must
  // be returned as written without an error.
  writer.Add(12, 1, dw::Image{3, 1, 2, "", "data"});
  ASSERT_EQ(Open(writer), ddd::kOk);
  DddFile* file = nullptr;
  BYTE selector = 0;
  DddObject* object = nullptr;
  ASSERT_EQ(DddLocateById(&main_, &companion_, 12, 1, &file, &selector), ddd::kOk);
  ASSERT_EQ(DddReadObjectBody(file, 12, FALSE, selector, &object), ddd::kOk);
  EXPECT_EQ(DddBodyAs<DddImage>(object)->kind, 3);
  DddFreeObjectBody(object);
}

TEST_F(DddTest, TypesWithoutBodyReaderAreRefused) {
  dw::DddPairWriter writer;
  ASSERT_EQ(Open(writer), ddd::kOk);
  // 517 is 0x0205, whose low byte is 5, a readable type. A reader that narrowed the type to a byte
  // would accept it.
  for (WORD type : {0, 1, 2, 26, 517}) {
    DddObject* object = nullptr;
    // The cursor is put back to a valid place before each read, so a refusal comes from the type
    // and not from where the previous read stopped.
    ASSERT_EQ(DddSeek(&main_, ddd::kHeaderSize), ddd::kOk);
    EXPECT_EQ(DddReadObjectBody(&main_, type, TRUE, 2, &object), ddd::kBad) << type;
    EXPECT_EQ(object, nullptr);
  }
}

}  // namespace
}  // namespace qv::test
