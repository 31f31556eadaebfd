// Device attributes of the render engine over a scripted model: the order cache, model, built-in
// defaults and fallback; the overrides and applicability rules, also as the job sees them; the
// cache; the capability keywords; the setter; and the small mapping functions.
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/tests/render_attribute_fixture.h"

namespace qv::test {
namespace {

// Reads, stores and maps numbered device attributes through a render record and checks which
// source answers. The fixture supplies the two sources the tests fill: a scripted model, reached
// through Model(), and the built-in defaults in defaults_. A typical test fills one or both, reads
// an id back and compares value, type, width and source. Both sources outlive a single read, so
// the table-driven tests that reuse ids rebuild the defaults and empty the model's values before
// each row. Traced reads land in a buffer prefilled with the guard byte below, which shows how far
// a read has written.
constexpr BYTE kGuard = 0xEE;

class DeviceAttributeTest : public RenderAttributeTest {
 protected:
  // One traced read. The type and size go in as the caller's request and come back as the answer;
  // the 128 bytes are more than any size asked for here, so that a write past the answer lands on
  // guard bytes and is seen.
  struct Read {
    WORD status;
    WORD type;
    WORD size;
    std::array<BYTE, 128> bytes;
    AttributeSource source;
    // Copies at most four bytes into a zeroed DWORD, so guard bytes beyond the answer never leak
    // into the number. Narrow values are zero-extended: a two-byte -2 comes back as 0xFFFE, not as
    // a negative number.
    DWORD Number() const {
      DWORD value = 0;
      std::memcpy(&value, bytes.data(), std::min<WORD>(size, 4));
      return value;
    }
  };
  // A type and size of 0 leave both to the attribute's own definition; other values are the
  // caller's request. The guard fill has to come before the call, or the checks for untouched
  // bytes would prove nothing.
  Read Get(WORD id, WORD type = 0, WORD size = 0) {
    Read read{};
    read.bytes.fill(kGuard);
    read.type = type;
    read.size = size;
    read.status = GetDeviceAttributeTraced(id, Record(), &read.type, &read.size, read.bytes.data(), &read.source);
    return read;
  }
};

// One row of the read table: what to put into the sources, what the caller asks for, and what must
// come back. The set-up gets the test as well as the model, because the built-in defaults belong
// to the fixture.
struct ReadCase {
  const char* name;
  std::function<void(DeviceAttributeTest&, AttributeModel&)> setUp;
  WORD id;
  WORD callerType;
  WORD callerSize;
  WORD status;
  WORD type;
  WORD size;
  DWORD value;
  AttributeSource source;
};

// Covers the order of the sources and the rules laid over them. With 17 set to 3 in the model and
// 1 in the defaults the read gives 3 from the model. A rule can discard a value that is there:
// with 270 = 1 the model's 7 for 392 is ignored and the answer is a zero marked Fallback. An
// override replaces the value but keeps the source: 346 at resolution 1200 reads 0 and still
// counts as Default.
TEST_F(DeviceAttributeTest, ReadsFromModelDefaultsAndFallbackWithOverridesAndRules) {
  using S = AttributeSource;
  // For rows whose ids get their answer without help from the model or a default set by the test.
  auto none = [](DeviceAttributeTest&, AttributeModel&) {};
  // The numbers in a row are id, caller type, caller size, then the expected status, type, size
  // and value. The two caller-size rows show the cut: type 3 is two bytes wide, so a request for
  // 100 bytes of 0x12345 gives 0x2345, and a request for one byte of 0x1234 gives the low byte
  // 0x34. Both keep the caller's type 3 although 17 itself is of type 2.
  const std::vector<ReadCase> cases = {
      {"346 at resolution 1200 reads 0",
       [](auto& t, auto& m) { m.values[20] = 1200; t.Default(346, 1); }, 346, 0, 0, 0, 8, 1, 0, S::Default},
      {"346 at 600 keeps its value",
       [](auto& t, auto& m) { m.values[20] = 600; t.Default(346, 1); }, 346, 0, 0, 0, 8, 1, 1, S::Default},
      {"8205 with 336 = 1", [](auto& t, auto&) { t.Default(336, 1); t.Default(8205, 7); }, 8205, 0, 0, 0, 5, 4,
       0x1010802, S::Default},
      {"8205 with 336 = 0", [](auto& t, auto&) { t.Default(8205, 7); }, 8205, 0, 0, 0, 5, 4, 7, S::Default},
      {"1307 with 271 = 8", [](auto& t, auto&) { t.Default(271, 8); t.Default(1307, 5); }, 1307, 0, 0, 0, 1, 4, 5,
       S::Default},
      {"1307 with 271 = 1 is zero", [](auto& t, auto&) { t.Default(271, 1); t.Default(1307, 5); }, 1307, 0, 0, 0, 1,
       4, 0, S::Fallback},
      {"unknown id with caller type 2", none, 30000, 2, 2, 0, 2, 2, 0, S::Fallback},
      {"unknown id without caller type", none, 30000, 0, 0, 0, 3, 2, 0, S::Fallback},
      {"unknown id of an unknown type", none, 30000, 11, 4, 16, 11, 4, 0, S::Fallback},
      {"29245 falls back to 10000", none, 29245, 1, 4, 0, 1, 4, 10000, S::Fallback},
      {"the model before the default", [](auto& t, auto& m) { m.values[17] = 3; t.Default(17, 1); }, 17, 0, 0, 0, 2,
       2, 3, S::Model},
      {"a default of the small table", [](auto& t, auto&) { t.Default(1335, 0x01020304); }, 1335, 0, 0, 0, 1, 4,
       0x01020304, S::Default},
      {"id 14 has no built-in default", [](auto& t, auto&) { t.Default(14, 5); }, 14, 0, 0, 0, 1, 4, 0, S::Fallback},
      {"311 while the fixed words differ",
       [](auto& t, auto&) { t.defaults_.fixedWords[1] = 2; t.Default(311, 9); }, 311, 0, 0, 0, 1, 4, 0,
       S::Fallback},
      {"311 while they agree", [](auto& t, auto&) { t.Default(311, 9); }, 311, 0, 0, 0, 1, 4, 9, S::Default},
      {"392 with 270 = 1 does not apply",
       [](auto& t, auto& m) { t.Default(270, 1); m.values[392] = 7; }, 392, 0, 0, 0, 1, 4, 0, S::Fallback},
      {"392 with 270 = 2 applies", [](auto& t, auto& m) { t.Default(270, 2); m.values[392] = 7; }, 392, 0, 0, 0, 1,
       4, 7, S::Model},
      {"454 with 270 = 1 applies", [](auto& t, auto& m) { t.Default(270, 1); m.values[454] = 3; }, 454, 0, 0, 0, 8,
       1, 3, S::Model},
      {"454 with 270 = 2 does not", [](auto& t, auto& m) { t.Default(270, 2); m.values[454] = 3; }, 454, 0, 0, 0, 8,
       1, 0, S::Fallback},
      {"278 with 270 = 2 and 293 = 4",
       [](auto& t, auto& m) { t.Default(270, 2); t.Default(293, 4); m.values[278] = 5; }, 278, 0, 0, 0, 2, 2, 5,
       S::Model},
      {"278 with 293 = 3", [](auto& t, auto& m) { t.Default(270, 2); t.Default(293, 3); m.values[278] = 5; }, 278,
       0, 0, 0, 2, 2, 0, S::Fallback},
      {"278 with 270 = 1", [](auto& t, auto& m) { t.Default(270, 1); t.Default(293, 2); m.values[278] = 5; }, 278,
       0, 0, 0, 2, 2, 0, S::Fallback},
      {"caller size 100 takes the type's width", [](auto&, auto& m) { m.values[17] = 0x12345; }, 17, 3, 100, 0, 3, 2,
       0x2345, S::Model},
      {"caller size 1 takes one byte", [](auto&, auto& m) { m.values[17] = 0x1234; }, 17, 3, 1, 0, 3, 1, 0x34,
       S::Model},
      {"type 9 zero-fills the caller's size", none, 30001, 9, 16, 0, 9, 16, 0, S::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from fresh defaults and an empty model. Otherwise a 270 = 1 left by one row
    // would decide whether 392, 454 or 278 applies in a later one.
    defaults_ = NewAttributeDefaults("Test Model");
    Model().values.clear();
    c.setUp(*this, Model());
    const Read read = Get(c.id, c.callerType, c.callerSize);
    EXPECT_EQ(read.status, c.status);
    // For a failing row only the status and the first guard byte are compared; the type, size,
    // value and source written in that row are not looked at.
    if (c.status != 0) {
      EXPECT_EQ(read.bytes[0], kGuard) << "nothing written on failure";
      continue;
    }
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.Number(), c.value);
    EXPECT_EQ(read.source, c.source);
    // Every byte after the reported size must still hold the guard, so a two-byte answer is
    // checked from byte 2 up to byte 127.
    for (std::size_t i = read.size; i < read.bytes.size(); ++i) ASSERT_EQ(read.bytes[i], kGuard) << "byte " << i;
  }
}

// The type, size and value pointers are all required, and leaving out any one gives the same
// bad-argument status. The second half takes the model away and shows what still works without it.
TEST_F(DeviceAttributeTest, MissingOutputsAndAMissingModel) {
  WORD type = 0, size = 0;
  DWORD value = 0;
  EXPECT_EQ(GetDeviceAttribute(17, Record(), nullptr, &size, &value), kAttrBadArgument);
  EXPECT_EQ(GetDeviceAttribute(17, Record(), &type, nullptr, &value), kAttrBadArgument);
  EXPECT_EQ(GetDeviceAttribute(17, Record(), &type, &size, nullptr), kAttrBadArgument);
  // Without a model, or without a record, the defaults answer.
  Default(17, 2);
  // The model holds 5 while the default is 2, so an answer of 2 proves that the model was passed
  // over.
  Model().values[17] = 5;
  pdev_.withModel = false;
  EXPECT_EQ(GetDeviceAttributeShort(Record(), 17), 2);
  EXPECT_EQ(GetDeviceAttributeShort(nullptr, 17), 2);
  // Reading has the defaults to fall back on, but storing has not: without a model there is
  // nowhere to put the value.
  EXPECT_EQ(StoreDeviceAttribute(17, Record(), 9), kAttrNotFound);
  // Bit 0x2000000 depends on a text in the printer's description, which is reached through the
  // model, so it turns unsupported here. Bit 0x10 is answered without the description and stays
  // supported.
  EXPECT_FALSE(IsCapSupported(Record(), 0x2000000));
  EXPECT_TRUE(IsCapSupported(Record(), 0x10));
}

// The last argument of SetDefaultAttributeValue picks the block that is written. The record reads
// block 2 until its qntVersion is set to 1, so 20 changes from 600 to 300 with no change to the
// stored values.
TEST_F(DeviceAttributeTest, QntVersionChoosesTheBlock) {
  ASSERT_TRUE(SetDefaultAttributeValue(defaults_, 20, 300, 1));
  ASSERT_TRUE(SetDefaultAttributeValue(defaults_, 20, 600, 2));
  // Written to block 1 only, so the read is 0 while block 2 is in use and 1 after the switch.
  ASSERT_TRUE(SetDefaultAttributeValue(defaults_, 4359, 1, 1));
  EXPECT_EQ(GetDeviceAttributeShort(Record(), 20), 600);
  EXPECT_EQ(GetDeviceAttributeEnum(Record(), 4359), 0);
  Record()->qntVersion = 1;
  EXPECT_EQ(GetDeviceAttributeShort(Record(), 20), 300);
  EXPECT_EQ(GetDeviceAttributeEnum(Record(), 4359), 1);
  // The model name leads blocks A and B.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(defaults_.blockA.data())), "Test Model");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(SampleAttributeDefaults().blockB.data())),
            "QV Office MFP C4500");
}

// The cache is a snapshot: after loading, changes in the model stay unseen for cached ids until
// the cache is reset or loaded again.
TEST_F(DeviceAttributeTest, TheCacheAnswersUntilReloaded) {
  Model().values[20] = 600;
  // The two bytes differ so that a one-byte read can be told apart: the low byte of 0x0302 is
  // 0x02.
  Model().values[17] = 0x0302;
  Default(270, 2);
  LoadDeviceAttributeCache(Record(), TRUE);
  EXPECT_TRUE(Record()->flags & kAttributeCacheLoaded);
  // Changed after the load on purpose. An answer of 1200 for 20, or of 1 for 17, would mean that
  // the read had gone past the cache.
  Model().values[20] = 1200;
  Model().values[17] = 1;
  auto read = Get(20);
  EXPECT_EQ(read.source, AttributeSource::Cache);
  EXPECT_EQ(read.type, 2);
  EXPECT_EQ(read.Number(), 600u);
  // A caller size of 2 copies two bytes of the cached value, whatever its type.
  read = Get(270, 0, 2);
  EXPECT_EQ(read.size, 2);
  EXPECT_EQ(read.bytes[0], 2);
  EXPECT_EQ(read.bytes[1], 0);
  EXPECT_EQ(read.bytes[2], kGuard);
  EXPECT_EQ(Get(17, 0, 1).Number(), 0x02u);
  // An id not in the list reads through.
  EXPECT_EQ(Get(16).source, AttributeSource::Default);
  // Reset without loading: every entry invalid, the flag cleared, the model answers.
  LoadDeviceAttributeCache(Record(), FALSE);
  EXPECT_FALSE(Record()->flags & kAttributeCacheLoaded);
  read = Get(20);
  EXPECT_EQ(read.source, AttributeSource::Model);
  EXPECT_EQ(read.Number(), 1200u);
  // Resetting does not wipe the list of ids: entry 11 holds 291 and entry 12 holds id 0 after it.
  EXPECT_EQ(Record()->attributeCache[11].id, 291);
  EXPECT_EQ(Record()->attributeCache[12].id, 0);
}

// A text attribute answers with the address of a text instead of a number, and the model's text
// wins over the built-in one. The second half stores numbers, which go to the model and never into
// the defaults.
TEST_F(DeviceAttributeTest, TextsAndTheSetter) {
  defaults_.texts = {u"Built in"};
  // The default of a text attribute is a number that picks one of the built-in texts. Counting
  // starts at 1, so 1 gives the first entry of the list set above.
  Default(259, 1);
  WORD type = 0, size = 0;
  LPCWSTR text = nullptr;
  ASSERT_EQ(GetDeviceAttribute(259, Record(), &type, &size, &text), kAttrOk);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(std::u16string(text), u"Built in");
  // The size counts the bytes of the text with its terminator, not those of the address: (8 + 1)
  // characters of 2 bytes are 18.
  EXPECT_EQ(size, 18);
  Model().texts[259] = u"From the model";
  EXPECT_EQ(std::u16string(GetDeviceAttributeString(Record(), 259)), u"From the model");
  // Attribute 17 is a number, so asking for it as a text gives null.
  EXPECT_EQ(GetDeviceAttributeString(Record(), 17), nullptr);
  // A caller's buffer too small for the text's address is refused and left alone.
  WORD small = 0xEEEE;
  type = 6;
  size = 2;
  EXPECT_EQ(GetDeviceAttribute(259, Record(), &type, &size, &small), kAttrBadArgument);
  EXPECT_EQ(small, 0xEEEE);
  // A text neither the model nor the defaults hold fails and leaves the outputs as they were.
  const Read missing = Get(30000, 6, sizeof(LPCWSTR));
  EXPECT_EQ(missing.status, kAttrNotFound);
  EXPECT_EQ(missing.type, 6);
  EXPECT_EQ(missing.size, sizeof(LPCWSTR));
  for (BYTE b : missing.bytes) ASSERT_EQ(b, kGuard);

  // A text or block type is left alone and answered 0; the model is not asked.
  EXPECT_EQ(StoreDeviceAttribute(259, Record(), 5), kAttrOk);
  // The status of the store above is a success, so only the empty map shows that nothing was
  // written.
  EXPECT_TRUE(Model().values.empty());
  EXPECT_EQ(std::u16string(GetDeviceAttributeString(Record(), 259)), u"From the model");
  EXPECT_EQ(StoreDeviceAttribute(30000, Record(), 5), kAttrNotFound);
  // The sign survives the 16-bit setter: the model holds -3 as a LONG, not 65533.
  EXPECT_EQ(SetDeviceAttributeShort(Record(), 17, -3), kAttrOk);
  EXPECT_EQ(Model().values.at(17), -3);
  EXPECT_EQ(GetDeviceAttributeShort(Record(), 17), -3);
  // When the model refuses an id, the store reports the same status as for an id that is not
  // defined.
  Model().refusedIds.insert(16);
  EXPECT_EQ(StoreDeviceAttribute(16, Record(), 2), kAttrNotFound);
  // The copy count that enable and the copy-count escape store.
  EXPECT_EQ(StoreDeviceAttribute(12, Record(), 3), kAttrOk);
  EXPECT_EQ(Model().values.at(12), 3);
  WORD type12 = 0, size12 = 0;
  SHORT copies = 0;
  ASSERT_EQ(GetDeviceAttribute(12, Record(), &type12, &size12, &copies), kAttrOk);
  EXPECT_EQ(type12, 2);
  EXPECT_EQ(size12, 2);
  EXPECT_EQ(copies, 3);
}

// The profile paths are numbers in the table (non-zero when a path is set) and texts in the model:
// the engine's text read through the device seam must reach the model's text all the same.
TEST_F(DeviceAttributeTest, TheEngineReadsProfilePathsAsTexts) {
  defaults_.texts = {u"Built in"};
  Default(259, 1);
  Model().texts[1832] = u"C:\\icc\\monitor.icc";
  qv::render::IRenderDevice* device = pdev_.device;
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetDeviceAttributeText(1832), u"C:\\icc\\monitor.icc");
  // No text anywhere reads as an empty string here, where the lower-level string read gives null.
  EXPECT_EQ(device->GetDeviceAttributeText(1833), u"");
  // A text attribute keeps its default when the model has none, and the model's text over it.
  EXPECT_EQ(device->GetDeviceAttributeText(259), u"Built in");
  Model().texts[259] = u"From the model";
  EXPECT_EQ(device->GetDeviceAttributeText(259), u"From the model");
  pdev_.withModel = false;
  EXPECT_EQ(device->GetDeviceAttributeText(1832), u"");
}

// GetEffectiveDeviceAttribute applies the same rules and returns the value directly as a signed
// LONG. Its type and size arguments must fit the attribute: the 16-bit -2 comes back as -2 because
// type 2 is extended with its sign. Since there is no separate status, -1 stands for an attribute
// that cannot be read and also for a text.
TEST_F(DeviceAttributeTest, EffectiveValuesAsTheJobSeesThem) {
  struct Case {
    const char* name;
    std::function<void(DeviceAttributeTest&, AttributeModel&)> setUp;
    WORD id;
    WORD type;
    WORD size;
    LONG value;
  };
  const std::vector<Case> cases = {
      {"392 with 270 = 1", [](auto& t, auto& m) { t.Default(270, 1); m.values[392] = 7; }, 392, 1, 4, 0},
      {"454 with 270 = 1", [](auto& t, auto& m) { t.Default(270, 1); m.values[454] = 3; }, 454, 8, 1, 3},
      {"454 with 270 = 2", [](auto& t, auto& m) { t.Default(270, 2); m.values[454] = 3; }, 454, 8, 1, 0},
      {"346 at 1200", [](auto& t, auto& m) { m.values[20] = 1200; t.Default(346, 1); }, 346, 8, 1, 0},
      {"8205 with 336 = 1", [](auto& t, auto&) { t.Default(336, 1); }, 8205, 5, 4, 0x1010802},
      {"an unlisted id applies", [](auto& t, auto&) { t.Default(17, 4); }, 17, 2, 2, 4},
      {"a signed 16-bit value", [](auto&, auto& m) { m.values[17] = -2; }, 17, 2, 2, -2},
      {"an unreadable attribute", [](auto&, auto&) {}, 30000, 11, 4, -1},
      {"a text is no number", [](auto&, auto&) {}, 259, 6, 4, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_ = NewAttributeDefaults("Test Model");
    Model().values.clear();
    c.setUp(*this, Model());
    EXPECT_EQ(GetEffectiveDeviceAttribute(Record(), c.id, c.type, c.size), c.value);
  }
  // Receives the width of the zero that takes the place of an attribute that does not apply. It is
  // filled in when the attribute applies too, as the 2 for 291 shows, and is 0 for an id that has
  // no rule, such as 17.
  WORD zero = 0;
  EXPECT_EQ(AttributeApplies(Record(), 273, &zero), 0);
  EXPECT_EQ(zero, 4);
  // The rules look at other attributes of the same record, so these are set before 291 is asked
  // about.
  Default(270, 2);
  Default(293, 2);
  EXPECT_EQ(AttributeApplies(Record(), 291, &zero), 1);
  EXPECT_EQ(zero, 2);
  EXPECT_EQ(AttributeApplies(Record(), 17, &zero), 1);
  EXPECT_EQ(zero, 0);
}

// Some capability bits have a fixed answer and others are decided by a keyword text in the
// description. Of the four texts set here only the exact "True" makes a bit supported; the
// lower-case one, the one with a trailing space and the 40-character one do not.
TEST_F(DeviceAttributeTest, CapabilitiesFromTheDescriptionOnlyWhenNeeded) {
  Model().deviceAttributes["*CapSupport_JBA:"] = "True";
  Model().deviceAttributes["*CapSupport_RYOBI_FONT:"] = "true";
  Model().deviceAttributes["*CapSupport_HEISEI_FONT:"] = "True ";
  Model().deviceAttributes["*CapSupport_QJCL_BKTP:"] = std::string(40, 'T');
  struct Case {
    DWORD bit;
    BOOL supported;
    // How many description look-ups the query may cost: 0 for a fixed answer, 1 for a bit that
    // depends on a text.
    int reads;
  };
  const Case cases[] = {{0x2000, FALSE, 0},     {0x10, TRUE, 0},      {0x10000, TRUE, 0},  {0x40000, TRUE, 0},
                        {0x2000000, TRUE, 1},   {0x800, FALSE, 1},    {0x1000, FALSE, 1},  {0x4000000, FALSE, 1},
                        {0x20000000, FALSE, 1}, {0xFFFF002A, FALSE, 1}, {0x8, FALSE, 0}};
  for (const auto& c : cases) {
    // The model's counter runs on over all rows, so each row compares the difference made by its
    // own query.
    const int before = Model().keywordReads;
    EXPECT_EQ(IsCapSupported(Record(), c.bit), c.supported) << std::hex << c.bit;
    EXPECT_EQ(Model().keywordReads - before, c.reads) << std::hex << c.bit;
  }
  // Missing device data gives no support at all, even for a bit with a fixed yes. With data
  // present, the answers match those of the plain query.
  EXPECT_FALSE(IsCapSupportedWithData(Record(), nullptr, 0x10));
  const DeviceDataRecord deviceData{};
  EXPECT_TRUE(IsCapSupportedWithData(Record(), &deviceData, 0x10));
  EXPECT_TRUE(IsCapSupportedWithData(Record(), &deviceData, 0x2000000));
  EXPECT_FALSE(IsCapSupportedWithData(Record(), &deviceData, 0x2000));
}

TEST_F(DeviceAttributeTest, MappingsAndSizes) {
  WORD attribute = 0;
  // The last argument selects the mapping in use: 448 means 1307 under 0x5002 and is unknown under
  // 0x5230.
  EXPECT_TRUE(MapExternalIdToAttributeId(448, &attribute, 0x5002));
  EXPECT_EQ(attribute, 1307);
  attribute = 0;
  EXPECT_FALSE(MapExternalIdToAttributeId(448, &attribute, 0x5230));
  // Zeroed before the call, so the 0 shows that a failed mapping leaves the output alone.
  EXPECT_EQ(attribute, 0);
  EXPECT_TRUE(MapExternalIdToAttributeId(0x101, &attribute, 0x5002));
  EXPECT_EQ(attribute, 20);
  EXPECT_FALSE(MapExternalIdToAttributeId(0x1FF, &attribute, 0x5230));
  EXPECT_FALSE(MapExternalIdToAttributeId(0x101, nullptr, 0x5230));
  // The marking library's two paper settings, which its stand-in asks for by default.
  for (WORD id : {WORD{8}, WORD{262}}) {
    attribute = 0;
    EXPECT_TRUE(MapExternalIdToAttributeId(id, &attribute, 0x5230)) << id;
    EXPECT_EQ(attribute, id);
  }
  EXPECT_FALSE(MapExternalIdToAttributeId(7, &attribute, 0x5230));

  const std::pair<WORD, WORD> sizes[] = {{1, 4}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4},
                                         {7, 0}, {8, 1}, {9, 4}, {10, 4}, {11, 0}, {0, 0}};
  for (const auto& [type, size] : sizes) {
    WORD answer = 0;
    // A width of 0 marks the types without a fixed size, 0, 7 and 11, and the function returns
    // false for exactly those.
    EXPECT_EQ(GetAttributeValueSize(type, &answer), size != 0) << type;
    EXPECT_EQ(answer, size) << type;
  }

  struct Mapping {
    WORD id, optional, type, outId;
  };
  // Three outcomes appear here. Ids 0x8001 and 0x800B take the optional value as their id, so
  // 0x8001 with 7 becomes 7 of type 10. Ids 276 and 281 are folded onto 274 and 278. The rest keep
  // their id and only get a type.
  const Mapping records[] = {{4129, 0, 4, 4129}, {4364, 0, 4, 4364}, {259, 0, 1, 259},    {276, 0, 4, 274},
                            {281, 0, 4, 278},   {4200, 0, 3, 4200}, {0x8001, 7, 10, 7},  {0x800B, 9, 19, 9},
                            {0x8002, 0, 5, 0x8002}, {500, 0, 4, 500}};
  for (const auto& r : records) {
    WORD id = 0, type = 0;
    // The outputs come first, then the optional value, and the id last, which is not the order of
    // the fields in the table.
    MapDeviceDataRecordType(&id, &type, r.optional, r.id);
    EXPECT_EQ(type, r.type) << r.id;
    EXPECT_EQ(id, r.outId) << r.id;
  }

  // Only the address matters: the function wants two non-null pointers and answers 0 when either
  // is missing. With both present the answer is 2, or 1 once the model holds 1 for 8206.
  const int marker = 1;
  EXPECT_EQ(ReadSecondaryModeFlag(nullptr, Record(), &marker), 0);
  EXPECT_EQ(ReadSecondaryModeFlag(&marker, Record(), nullptr), 0);
  EXPECT_EQ(ReadSecondaryModeFlag(&marker, Record(), &marker), 2);
  Model().values[8206] = 1;
  EXPECT_EQ(ReadSecondaryModeFlag(&marker, Record(), &marker), 1);

  // Two records that were never opened can be closed together, and the call still reports 1.
  DddFile main{}, companion{};
  EXPECT_EQ(CloseDeviceDataPair(&main, &companion), 1);
}

// The colour pipeline's switches read in their own widths, from the settings or, without one, from
// the model's built-in defaults.
TEST_F(DeviceAttributeTest, TheColourSwitchesReadInTheirOwnWidths) {
  struct Case {
    WORD id;
    WORD type, size;
  };
  const Case cases[] = {{1305, 3, 2}, {1314, 3, 2}, {1326, 3, 2}, {1327, 3, 2}, {1862, 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Default(c.id, 1);
    Read read = Get(c.id);
    EXPECT_EQ(read.status, kAttrOk);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.Number(), 1u);
    EXPECT_EQ(read.source, AttributeSource::Default);
    Model().values[c.id] = 0x10002;  // wider than the attribute: only its own width is read
    read = Get(c.id);
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.Number(), 2u);
    EXPECT_EQ(read.source, AttributeSource::Model);
    // The byte just past the value. Copying the whole 0x10002, stored as 02 00 01 00, would put 01
    // here for a two-byte attribute and 00 for the one-byte one.
    EXPECT_EQ(read.bytes[c.size], kGuard);
  }
}

// An id used by a rule or preset but absent from the definition table could not be read with a
// proper type, so an id newly named by one belongs in this list too.
TEST_F(DeviceAttributeTest, EveryIdTheRulesAndPresetsNameIsDefined) {
  const WORD named[] = {12,   14,   16,   17,   20,   21,   259,  270,  271,  273,  278,  288,  291,  292,  293,
                        311,  320,  332,  334,  336,  341,  346,  392,  400,  403,  454,  455,  458,  467,
                        1303, 1307, 1308, 1311, 1317, 1318, 1333, 1335, 1832, 1833, 4098, 4099, 4103, 4108,
                        4110, 4113, 4121, 4122, 4125, 4126, 4127, 4129, 4142, 4143, 4144, 4355, 4356, 4357,
                        4358, 4359, 4362, 4363, 4368, 4369, 5153, 5163, 5164, 5165, 8205, 8206};
  for (WORD id : named) EXPECT_TRUE(FindAttributeDefinition(id, nullptr, nullptr)) << id;
  // Ids that must stay undefined, among them 0 and 29244, the direct neighbour of the defined
  // 29245.
  for (WORD id : {WORD{0}, WORD{26}, WORD{256}, WORD{29244}, WORD{36905}})
    EXPECT_FALSE(FindAttributeDefinition(id, nullptr, nullptr)) << id;
}

}  // namespace
}  // namespace qv::test
