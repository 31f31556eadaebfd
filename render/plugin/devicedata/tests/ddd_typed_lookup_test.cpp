// Lookups by description key on a written pair: the key table, default values with their locale
// and language overrides, searches of choice lists by value, lookups by position, value summaries
// and numbered global fields.
#include "render/plugin/devicedata/ddd_typed_lookup.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/modules.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using S = dw::CountedString;
using dw::TypedValue;

// Copies the float as it lies in memory, so the pair stores exactly the bytes a later comparison
// against a float in memory needs. On a little-endian machine 1.5f gives 00 00 C0 3F.
std::string FloatBytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Value objects of types 14 and 13 take the ids 1, 2, 3 ... in the order added, so that finding
// a value by id and by index position agree.
class PairBuilder {
 public:
  // Open to callers, which add records of other types under ids they pick. A value object of type
  // 13 or 14 has to go through Value instead, or count_ falls out of step with the ids in the
  // pair.
  dw::DddPairWriter writer;

  // Writes the numbered global fields the tests read back. 0x00400001 has bits 22 and 0 set and
  // 0x00000001 only bit 0, so the two settings differ in bit 22 alone, the one that permits the
  // letter-country overrides.
  PairBuilder(bool letterDefaults) {
    writer.secondName = "QV Model";
    writer.SetGlobalNumbers(7, {1});
    writer.SetGlobalNumbers(ddd::kGlobalFlags, {letterDefaults ? 0x00400001u : 0x00000001u});
    // A field with two elements and a text field, for the reads by index in the last test: index 0
    // is 11 and index 1 is 12.
    writer.SetGlobalNumbers(27, {11, 12});
    writer.SetGlobalTexts(28, {S::Text("qvsample.raw")});
  }
  // Adds one value object and returns its id, which the caller puts in the items of a list. Every
  // value points at type 10, id 9, the paper that LookupPair adds; a dataId of 0 means no data
  // object.
  WORD Value(WORD type, const char* name, TypedValue value, WORD dataId = 0) {
    dw::ChoiceValue object;
    object.name = S::Text(name);
    object.value = std::move(value);
    object.dataId = dataId;
    object.targetType = 10;
    object.targetId = 9;
    // Types 13 and 14 are numbered apart, and the increment comes before the use, so the first of
    // either gets id 1. In LookupPair "A4" becomes 14/1, "Letter" 14/2 and the first "off" 13/1.
    const WORD id = ++count_[type == 13 ? 0 : 1];
    writer.Add(type, id, object);
    return id;
  }
  // The items are ids returned by Value, while defaultPosition counts places in the list from 1.
  // Nothing is checked here, so a list can be written with a default of 0 or past its end.
  void List(WORD type, WORD id, const char* name, dw::NumberList items, WORD defaultPosition, WORD dataId = 0) {
    dw::ChoiceList list;
    list.name = S::Text(name);
    list.items = std::move(items);
    list.defaultPosition = defaultPosition;
    list.dataId = dataId;
    writer.Add(type, id, list);
  }

 private:
  // Last id given out: element 0 for type 13, element 1 for type 14. Both start at 0, the id no
  // object gets.
  WORD count_[2] = {};
};

// A list for each key with one value, and the lists the cases below ask for.
dw::DddPairWriter LookupPair(bool letterDefaults = true) {
  PairBuilder b(letterDefaults);
  // Kept in variables because several lists share these two. A4 holds the 16-bit number 9 and
  // names data object 1, Letter holds 1 and has no data, so one list gives summaries with and
  // without data.
  const WORD a4 = b.Value(14, "A4", TypedValue::Word(3, 9), 1);
  const WORD letter = b.Value(14, "Letter", TypedValue::Word(3, 1));
  b.List(4, 8, "Default paper", {a4, letter}, 1, 1);
  // Keys 1824 and 327 store 2 and 5, which differ from the 1 and 3 that a letter country gives, so
  // an override can be told from the stored value.
  b.List(4, 1824, "Other paper", {b.Value(14, "two", TypedValue::Word(3, 2))}, 1);
  b.List(4, 327, "Three", {b.Value(14, "five", TypedValue::Word(3, 5))}, 1);
  b.List(4, 1804, "Byte", {b.Value(14, "zero", TypedValue::Byte(8, 0))}, 1);
  // The key table sends these keys to type 3, whose items are value objects of type 13 and not 14.
  b.List(3, 4356, "Unit", {b.Value(13, "off", TypedValue::Word(3, 0))}, 1);
  b.List(3, 4358, "Unit 2", {b.Value(13, "off", TypedValue::Word(3, 0))}, 1);
  // Default positions just outside a list of two items: 0 lies before the first and 3 after the
  // last.
  b.List(4, 16, "Default 0", {a4, letter}, 0);
  b.List(4, 17, "Default past", {a4, letter}, 3);
  // This list and two of the next three hold values whose length does not fit their type: 3 bytes
  // for a 16-bit type, 2 for a byte and 2 for a 32-bit type. "No value" carries no typed value at
  // all.
  b.List(4, 30, "Short word", {b.Value(14, "w", TypedValue::Raw(3, "\x01\x02\x03"))}, 1);
  b.List(4, 31, "Long byte", {b.Value(14, "b", TypedValue::Raw(8, "\x01\x02"))}, 1);
  b.List(4, 32, "No value", {b.Value(14, "n", TypedValue{})}, 1);
  b.List(4, 33, "Short dword", {b.Value(14, "d", TypedValue::Raw(4, "\x01\x02"))}, 1);
  const WORD text = b.Value(14, "Text", TypedValue::Text(S::Text("Hello")));
  const WORD real = b.Value(14, "Float", TypedValue::Raw(7, FloatBytes(1.5f)));
  const WORD byte = b.Value(14, "Byte", TypedValue::Byte(8, 7));
  const WORD boolean = b.Value(14, "Bool", TypedValue::Bool(true));
  const WORD dword = b.Value(14, "Dword", TypedValue::Dword(5, 70000));
  // The tests treat type 9 as a wildcard that counts only as the first item, hence one list that
  // begins with it and one that ends with it.
  const WORD any = b.Value(14, "Any", TypedValue::Raw(9, "xyz"));
  b.List(4, 34, "Text", {text}, 1);
  // The order matters: a search compares from the first item on, and that one is 16 bits wide. A
  // wanted value of a single byte is refused there before the byte item is reached, which is why
  // list 44 puts the byte first.
  b.List(4, 40, "Mixed", {a4, text, real, byte, boolean, dword}, 1);
  b.List(4, 41, "Any first", {any, a4}, 1);
  b.List(4, 42, "Any later", {a4, any}, 1);
  // Names data object 5, while the pair holds only number 1, so the list itself reads well and its
  // data cannot be found.
  b.List(4, 43, "Missing data", {a4}, 1, 5);
  b.List(4, 44, "Byte first", {byte, a4}, 1);
  b.writer.Add(18, 1, dw::DataObject{"DATA"});
  b.writer.Add(17, 1, dw::SizeObject{{{{2100, 2970}, {2100, 2970}}}});
  dw::Paper paper;
  paper.name = S::Text("A4");
  paper.sizeA = paper.sizeB = paper.sizeC = 1;
  // The paper has id 9 but is the only one of its type, so its position is 1; the tests use this
  // to tell the two kinds of lookup apart. The 42 comes back as its 16-bit value, bytes 2A 00.
  b.writer.Add(10, 9, paper, true, 42);
  return b.writer;
}

// Helpers around the open pair in main_ and companion_. Read checks what a failed call leaves
// behind, Number turns a successful read into a number, and Reopen followed by UseStringLibrary
// sets the country and the language that the overrides depend on.
class DddTypedLookupTest : public DddTest {
 protected:
  struct Default {
    WORD status;
    BYTE type;
    std::string bytes;
  };
  // Value, type and length start with junk, so a failed call that leaves them untouched is caught.
  // The bytes are copied out, so callers of Read have nothing to free.
  Default Read(WORD key) {
    void* value = reinterpret_cast<void*>(1);
    BYTE type = 99;
    DWORD length = 99;
    // The members of a braced list are evaluated from left to right, so type is read after the
    // call has filled it. With the call in a later place the result would carry the 99.
    Default result{DddGetDefaultValue(&main_, &companion_, key, &value, &type, &length), type, {}};
    if (result.status != ddd::kOk) {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(type, 0);
      EXPECT_EQ(length, 0u);
      return result;
    }
    // The copy has to come before the free, because the block belongs to the caller and length is
    // the only measure of its size.
    result.bytes.assign(static_cast<const char*>(value), length);
    GlobalFree(value);
    return result;
  }
  // Takes the low 16 bits of the value, so a 32-bit value loses its upper half here. A failed read
  // is reported with its key and then counts as 0.
  WORD Number(WORD key) {
    const Default d = Read(key);
    EXPECT_EQ(d.status, ddd::kOk) << key;
    WORD value = 0;
    if (d.bytes.size() >= 2) std::memcpy(&value, d.bytes.data(), 2);
    else if (d.bytes.size() == 1) value = static_cast<BYTE>(d.bytes[0]);
    return value;
  }
  // A fresh plug-in in a locale of that country, with the pair opened again.
  void Reopen(const dw::DddPairWriter& writer, const char* country) {
    // The open pair is closed before the plug-in is reset, and the country is set before the new
    // pair is opened, so nothing read under the old locale carries over.
    DddClosePair(&main_, &companion_);
    ResetRenderPluginForTest();
    machine().SetKnob("locale.LOCALE_ICOUNTRY", country);
    // A failed ASSERT leaves only this helper; the calling test runs on with its own checks.
    ASSERT_EQ(Open(writer), ddd::kOk);
  }
  // The resource-string library the render side loaded, with its language code.
  void UseStringLibrary(const char* name) {
    // Call this after Reopen, whose reset would otherwise drop the library again. The flag maps
    // the DLL without running its entry point or loading its imports, which is enough for reading
    // resources.
    WriteMachineFile(kDriverFolder + u"strings.dll", ReadHostFile(RenderTestData(name)));
    HMODULE library = LoadLibraryExW((kDriverFolder + u"strings.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(library, nullptr);
    qvrender::State().stringLibrary = library;  // freed by the plug-in's reset
    qvrender::State().stringLibraryLoads = 1;
  }
};

// The rows sit at the edges of the key ranges: 274 and 277 both give 274, while 278 starts the
// next group. Keys 0x8001, 0x8002, 0x8003 and 0x800B take the caller's id, here 7, but 0x8004 is
// no such key and becomes a type-4 list with the key itself as id.
TEST(DddKeyTable, KeysNameTypesAndIds) {
  struct Case {
    WORD key, callerId, type, id;
  } cases[] = {
      {1, 7, 1, 1},       {259, 7, 1, 259},   {274, 7, 4, 274},   {277, 7, 4, 274},       {278, 7, 4, 278},
      {281, 7, 4, 278},   {282, 7, 4, 282},   {285, 7, 4, 282},   {286, 7, 4, 286},       {273, 7, 4, 273},
      {4096, 7, 4, 4096}, {4097, 7, 3, 4097}, {4129, 7, 4, 4129}, {4130, 7, 3, 4130},     {4363, 7, 4, 4363},
      {4365, 7, 4, 4365}, {4366, 7, 3, 4366}, {4371, 7, 3, 4371}, {4372, 7, 4, 4372},     {0x8001, 7, 10, 7},
      {0x8002, 7, 5, 7},  {0x8003, 7, 6, 7},  {0x800B, 7, 19, 7}, {0x8004, 7, 4, 0x8004}, {8, 7, 4, 8},
      {0, 7, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    WORD type = 0, id = 0;
    DddMapKey(c.key, c.callerId, &type, &id);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(DddTypedLookupTest, DefaultValuesAndWhatIsRefused) {
  // The pair has bit 22 set, so the country alone decides here. With 49 no letter override
  // applies, and key 8 reads its stored 9.
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "49");
  ASSERT_EQ(Open(LookupPair()), ddd::kOk);
  using std::string;
  // Texts are given with their length because the bytes contain zeros: "Hello" and its terminator
  // are 6 units, 12 bytes. kNotFound stands for a list that is absent; kBad for a key that names
  // no list at all, a default outside the items, or a value whose length does not fit its type.
  struct Case {
    const char* what;
    WORD key;
    Default expected;
  } cases[] = {
      {"first item", 8, {ddd::kOk, 3, string("\x09\x00", 2)}},
      {"type-3 list of type-13 values", 4356, {ddd::kOk, 3, string("\x00\x00", 2)}},
      {"byte value", 1804, {ddd::kOk, 8, string("\x00", 1)}},
      {"text value", 34, {ddd::kOk, 6, string("H\0e\0l\0l\0o\0\0\0", 12)}},
      {"default position 0", 16, {ddd::kBad, 0, {}}},
      {"default past the items", 17, {ddd::kBad, 0, {}}},
      {"16-bit value of 3 bytes", 30, {ddd::kBad, 0, {}}},
      {"byte value of 2 bytes", 31, {ddd::kBad, 0, {}}},
      {"no value", 32, {ddd::kBad, 0, {}}},
      {"32-bit value of 2 bytes", 33, {ddd::kBad, 0, {}}},
      {"no such list", 999, {ddd::kNotFound, 0, {}}},
      {"key 0", 0, {ddd::kNotFound, 0, {}}},
      {"paper key", 0x8001, {ddd::kBad, 0, {}}},
      {"header key", 1, {ddd::kBad, 0, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Default d = Read(c.key);
    EXPECT_EQ(d.status, c.expected.status);
    EXPECT_EQ(d.type, c.expected.type);
    EXPECT_EQ(d.bytes, c.expected.bytes);
  }
  void* value = nullptr;
  // Key 8 was read without trouble above, so the refusal comes from the missing output pointers
  // and not from the data.
  EXPECT_EQ(DddGetDefaultValue(&main_, &companion_, 8, &value, nullptr), ddd::kBad);
  // Neither the successful reads nor the refused ones may leave scratch memory taken.
  EXPECT_EQ(DddScratchInUse(&main_), 0u);
}

// Each condition is tried without the other. With bit 22 and country 1 the stored 9, 2 and 5 read
// as 1, 1 and 3; without the bit, or in country 49, the stored numbers come through.
TEST_F(DddTypedLookupTest, LetterCountryOverridesNeedBit22AndALetterCountry) {
  struct Case {
    bool bit22;
    const char* country;
    WORD key8, key1824, key327;
  } cases[] = {
      {true, "1", 1, 1, 3},   // United States
      {true, "52", 1, 1, 3},  // Mexico
      {true, "49", 9, 2, 5},  // Germany: A4
      {true, "81", 9, 2, 5},  // Japan
      {false, "1", 9, 2, 5}, {false, "49", 9, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.country) + (c.bit22 ? " with bit 22" : " without bit 22"));
    Reopen(LookupPair(c.bit22), c.country);
    EXPECT_EQ(Number(8), c.key8);
    EXPECT_EQ(Number(1824), c.key1824);
    EXPECT_EQ(Number(327), c.key327);
    EXPECT_EQ(Number(4356), 0);  // never overridden
    EXPECT_EQ(Number(4358), 0);
    EXPECT_EQ(Number(1804), 0);  // no resource-string library
  }
}

// An override changes the number but not the type or length of what is stored. For 0x12345678 all
// four bytes have to be written: setting just the low two would leave 0x12340001 instead of 1.
TEST_F(DddTypedLookupTest, OverridesKeepTheWidthOfTheStoredValue) {
  PairBuilder b(true);
  b.List(4, 8, "Byte paper", {b.Value(14, "byte", TypedValue::Byte(8, 9))}, 1);
  b.List(4, 1824, "Dword paper", {b.Value(14, "dword", TypedValue::Dword(5, 0x12345678))}, 1);
  b.List(4, 327, "Text", {b.Value(14, "text", TypedValue::Text(S::Text("A4")))}, 1);
  b.List(4, 1804, "Text", {b.Value(14, "text", TypedValue::Text(S::Text("A4")))}, 1);
  Reopen(b.writer, "1");
  // With this library key 1804 is overridden too, so its text stays because it is a text and not
  // because no language is known.
  UseStringLibrary("qvrus.dll");
  EXPECT_EQ(Read(8).bytes, std::string("\x01", 1));
  EXPECT_EQ(Read(1824).bytes, std::string("\x01\x00\x00\x00", 4));
  // The literal is split after the zero because "\04" would be read as a single octal escape.
  EXPECT_EQ(Read(327).bytes, std::string("A\0"
                                         "4\0\0\0",
                                         6));  // a text keeps its value
  EXPECT_EQ(Read(1804).bytes, std::string("A\0"
                                          "4\0\0\0",
                                          6));
}

// The country stays 1 in both passes, so only the library changes. Key 8 reads 1 both times, which
// shows that its override depends on the country and not on the language.
TEST_F(DddTypedLookupTest, Key1804ReadsOneUnlessTheLanguageIsJapanese) {
  struct Case {
    const char* library;
    WORD key1804;
  } cases[] = {{"qvrstr.dll", 0}, {"qvrus.dll", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    Reopen(LookupPair(), "1");
    // Has to follow Reopen, which resets the plug-in and with it the library of the pass before.
    UseStringLibrary(c.library);
    EXPECT_EQ(Number(1804), c.key1804);
    EXPECT_EQ(Number(4356), 0);
    EXPECT_EQ(Number(8), 1);
  }
}

// The stored 0x0100 lies in memory as 00 01. Writing only the low byte would give 0x0101, so a
// result of 1 proves that both bytes were replaced.
TEST_F(DddTypedLookupTest, Key1804WritesTheWholeWidthOfA16BitValue) {
  struct Case {
    const char* library;
    WORD key1804;
  } cases[] = {{"qvrstr.dll", 0x0100}, {"qvrus.dll", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    PairBuilder b(true);
    b.List(4, 1804, "Word", {b.Value(14, "high", TypedValue::Word(3, 0x0100))}, 1);
    Reopen(b.writer, "1");
    UseStringLibrary(c.library);
    const Default d = Read(1804);
    EXPECT_EQ(d.status, ddd::kOk);
    EXPECT_EQ(d.bytes.size(), 2u);
    EXPECT_EQ(Number(1804), c.key1804);
  }
}

TEST_F(DddTypedLookupTest, ReadTypedValueByKeyAndBySearch) {
  ASSERT_EQ(Open(LookupPair()), ddd::kOk);
  // Both keys map to type 1, where the result is the model name as a plain text and not an object,
  // so GlobalFree releases it.
  for (WORD key : {1, 259}) {
    WORD type = 0;
    void* result = nullptr;
    ASSERT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, key, 0, nullptr, &type, &result), ddd::kOk);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(result)), u"QV Model");
    GlobalFree(result);
  }
  const std::u16string hello = u"Hello";
  const std::u16string hell = u"Hell";
  // The matches below hold pointers to these variables and not copies, so they must outlive the
  // table.
  WORD word9 = 9, word1 = 1, word7 = 7;
  float real = 1.5f;
  BYTE seven = 7;
  DWORD one = 1, big = 70000, nine = 9;
  // A match is given as type, length in bytes and pointer. The items are tried in order and the
  // first that fits wins; an item that cannot be compared, because its own length is wrong or the
  // wanted value is too short, ends the search with kBad. "Hell" is 10 bytes against the 12 of
  // "Hello", so a prefix does not match.
  struct Case {
    const char* what;
    WORD key;
    DddValue match;
    WORD status;
    const char16_t* name;
  } cases[] = {
      {"16-bit", 40, {3, 2, &word9, FALSE}, ddd::kOk, u"A4"},
      {"text", 40, {6, 12, const_cast<char16_t*>(hello.c_str()), FALSE}, ddd::kOk, u"Text"},
      {"text prefix", 40, {6, 10, const_cast<char16_t*>(hell.c_str()), FALSE}, ddd::kNotFound, nullptr},
      {"float", 40, {7, 4, &real, FALSE}, ddd::kOk, u"Float"},
      {"byte", 44, {8, 1, &seven, FALSE}, ddd::kOk, u"Byte"},
      {"boolean", 40, {1, 4, &one, FALSE}, ddd::kOk, u"Bool"},
      {"32-bit", 40, {5, 4, &big, FALSE}, ddd::kOk, u"Dword"},
      {"no match", 8, {3, 2, &word7, FALSE}, ddd::kNotFound, nullptr},
      {"second item", 8, {3, 2, &word1, FALSE}, ddd::kOk, u"Letter"},
      {"type 9 first", 41, {3, 2, &word7, FALSE}, ddd::kOk, u"Any"},
      {"type 9 later", 42, {3, 2, &word7, FALSE}, ddd::kNotFound, nullptr},
      {"wanted value too short", 8, {3, 1, &seven, FALSE}, ddd::kBad, nullptr},
      // The stored type chooses the comparison, whatever the wanted value's own type says.
      {"byte type read as 16 bits", 8, {8, 2, &word9, FALSE}, ddd::kOk, u"A4"},
      {"32-bit type read as 16 bits", 8, {5, 4, &nine, FALSE}, ddd::kOk, u"A4"},
      {"shorter than the stored width", 40, {8, 1, &seven, FALSE}, ddd::kBad, nullptr},
      {"number against a text", 34, {3, 2, &word9, FALSE}, ddd::kNotFound, nullptr},
      {"stored value of the wrong length", 30, {3, 2, &word9, FALSE}, ddd::kBad, nullptr},
      {"no such list", 999, {3, 2, &word9, FALSE}, ddd::kNotFound, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Junk again, to show that a search without a result clears both the type and the pointer.
    WORD type = 99;
    void* result = reinterpret_cast<void*>(1);
    EXPECT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, c.key, 0, &c.match, &type, &result), c.status);
    if (c.status != ddd::kOk) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(type, 0);
      continue;
    }
    // A search returns the value object found, so the type is 14 and not the 4 of the list
    // searched.
    EXPECT_EQ(type, 14);
    auto* object = static_cast<DddObject*>(result);
    EXPECT_EQ(std::u16string(DddObjectName(object)), c.name);
    EXPECT_EQ(DddFreeObject(&object, 14), ddd::kOk);
  }
  // Without a value to match, the key's own object: the list, or the paper the caller names.
  WORD type = 0;
  void* result = nullptr;
  ASSERT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, 8, 0, nullptr, &type, &result), ddd::kOk);
  EXPECT_EQ(type, 4);
  auto* object = static_cast<DddObject*>(result);
  EXPECT_EQ(std::u16string(DddObjectName(object)), u"Default paper");
  EXPECT_EQ(DddFreeObject(&object, 4), ddd::kOk);
  // For 0x8001 the caller's id picks the paper: 9 exists and 8 does not. Key 8 above needs no such
  // id and passes 0.
  ASSERT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, 0x8001, 9, nullptr, &type, &result), ddd::kOk);
  EXPECT_EQ(type, 10);
  object = static_cast<DddObject*>(result);
  EXPECT_EQ(DddFreeObject(&object, 10), ddd::kOk);
  EXPECT_EQ(DddReadTypedValue(FALSE, &main_, &companion_, 0x8001, 8, nullptr, &type, &result), ddd::kNotFound);
}

// Positions count from 1, so 0 is refused while one past the end is merely not found. For 0x8001
// position 1 finds the paper with id 9, since the lookup goes by place among the papers and not by
// id.
TEST_F(DddTypedLookupTest, LookupByPosition) {
  ASSERT_EQ(Open(LookupPair()), ddd::kOk);
  struct Case {
    WORD key, position, status, type;
    const char16_t* name;
  } cases[] = {
      {8, 2, ddd::kOk, 14, u"Letter"},         {8, 3, ddd::kNotFound, 0, nullptr},
      {8, 0, ddd::kBad, 0, nullptr},           {4356, 1, ddd::kOk, 13, u"off"},
      {0x8001, 1, ddd::kOk, 10, u"A4"},        {0x8001, 2, ddd::kNotFound, 0, nullptr},
      {0x800B, 1, ddd::kNotFound, 0, nullptr}, {1, 1, ddd::kNotFound, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Puts key and position into one number for the trace: key 8, position 2 shows as 802.
    SCOPED_TRACE(c.key * 100 + c.position);
    WORD type = 99;
    DddObject* object = nullptr;
    EXPECT_EQ(DddLookupByPosition(FALSE, &main_, &companion_, c.key, 0, c.position, &type, &object), c.status);
    EXPECT_EQ(type, c.type);
    if (c.status != ddd::kOk) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    EXPECT_EQ(std::u16string(DddObjectName(object)), c.name);
    // The cases return objects of types 14, 13 and 10; this code lets one call free them all by
    // the type each carries.
    EXPECT_EQ(DddFreeObject(&object, kDddOwnType), ddd::kOk);
  }
}

// Position 0 summarises the record that the key and id name; a higher one takes that item of the
// list, or that paper. A list has no value of its own, so its value type is 0 and its length 0.
TEST_F(DddTypedLookupTest, SummariesCopyNameValueAndData) {
  ASSERT_EQ(Open(LookupPair()), ddd::kOk);
  struct Case {
    const char* what;
    WORD key, id, position;
    const char16_t* name;
    BYTE valueType;
    std::string value;
    std::string data;  // "-" for none
  } cases[] = {
      {"choice value", 8, 0, 1, u"A4", 3, std::string("\x09\x00", 2), "DATA"},
      {"choice value without data", 8, 0, 2, u"Letter", 3, std::string("\x01\x00", 2), "-"},
      {"choice list", 8, 0, 0, u"Default paper", 0, "", "DATA"},
      {"data object missing", 43, 0, 0, u"Missing data", 0, "", "-"},
      {"paper by id", 0x8001, 9, 0, u"A4", 3, std::string("\x2A\x00", 2), "-"},
      {"paper by position", 0x8001, 0, 1, u"A4", 3, std::string("\x2A\x00", 2), "-"},
      {"text value", 34, 0, 1, u"Text", 6, std::string("H\0e\0l\0l\0o\0\0\0", 12), "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DddValueSummary* summary = nullptr;
    ASSERT_EQ(DddGetValueSummary(&main_, &companion_, c.key, c.id, c.position, &summary), ddd::kOk);
    EXPECT_EQ(summary->head.type, kDddTypeSummary);
    EXPECT_EQ(std::u16string(summary->name.text), c.name);
    // The length counts bytes with the terminator: "A4" gives (2 + 1) * 2 = 6.
    EXPECT_EQ(summary->name.length, (std::char_traits<char16_t>::length(c.name) + 1) * 2);
    EXPECT_EQ(summary->value.type, c.valueType);
    EXPECT_EQ(std::string(static_cast<const char*>(summary->value.data), summary->value.length), c.value);
    // A data object that cannot be found, as for key 43, does not fail the summary; it only leaves
    // the data pointer null.
    if (c.data == "-") {
      EXPECT_EQ(summary->data, nullptr);
    } else {
      ASSERT_NE(summary->data, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary->data->bytes), summary->data->size), c.data);
    }
    DddObject* object = &summary->head;
    EXPECT_EQ(DddFreeObject(&object, kDddTypeDataBlock), ddd::kBad);  // the wrong code frees nothing
    // Set again because the call takes the address of the pointer and may have changed it.
    object = &summary->head;
    EXPECT_EQ(DddFreeObject(&object, kDddTypeSummary), ddd::kOk);
  }
  // The junk pointer has to come back null from a refused call. Key 1 is the header and is
  // refused, key 999 names no list, and position 5 lies beyond the two items of list 8.
  DddValueSummary* summary = reinterpret_cast<DddValueSummary*>(1);
  EXPECT_EQ(DddGetValueSummary(&main_, &companion_, 1, 0, 0, &summary), ddd::kBad);
  EXPECT_EQ(summary, nullptr);
  EXPECT_EQ(DddGetValueSummary(&main_, &companion_, 999, 0, 0, &summary), ddd::kNotFound);
  EXPECT_EQ(DddGetValueSummary(&main_, &companion_, 8, 0, 5, &summary), ddd::kNotFound);
}

// The size must fit the width of the field: field 26 answers to 4 bytes and gives 0 for 3. An
// index past the end falls back to element 0, so index 2 of field 27 gives 11. An absent field
// also gives 0, which the result cannot tell from a stored 0.
TEST_F(DddTypedLookupTest, IndexedGlobalValuesAndStrings) {
  ASSERT_EQ(Open(LookupPair()), ddd::kOk);
  struct Case {
    WORD field, size, index;
    DWORD value;
  } cases[] = {
      {7, 1, 0, 1},   {7, 1, 5, 1},  // a field of count 1 answers element 0 for any index
      {27, 2, 1, 12}, {27, 2, 0, 11}, {27, 2, 2, 11}, {26, 4, 0, 0x00400001}, {26, 3, 0, 0}, {50, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field * 100 + c.index);
    EXPECT_EQ(DddGetIndexedValue(&main_, c.field, c.size, c.index), c.value);
  }
  EXPECT_EQ(DddGetIndexedValue(nullptr, 7, 1, 0), 0u);
  LPWSTR text = DddGetIndexedString(&main_, 28, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"qvsample.raw");
  GlobalFree(text);
  // Texts have no fallback to element 0: an index past the end gives null, and so does a field of
  // numbers.
  EXPECT_EQ(DddGetIndexedString(&main_, 28, 1), nullptr);
  EXPECT_EQ(DddGetIndexedString(&main_, 27, 0), nullptr);
  LPWSTR name = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(LookupHbDllName(&main_, &name), ddd::kBad);
  EXPECT_EQ(name, nullptr);
}

}  // namespace
}  // namespace qv::test
