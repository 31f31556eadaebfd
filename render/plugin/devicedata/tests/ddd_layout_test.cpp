// The file layout checked byte by byte: bodies, a global block and a directory written here field
// by field (not by the pair writer), read by the reader; and the pair writer's bodies compared with
// the same bytes. A reader and a writer that agreed on a wrong field order would pass a round trip
// but not these.
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using S = dw::CountedString;
using dw::TypedValue;

// Little-endian bytes put together field by field.
struct Bytes {
  // Each appending method returns the builder itself, so calls chain in file order. A chain that
  // starts from a temporary Bytes() is copied into the named variable, or its s is copied out,
  // before the temporary dies. Appending happens in place, so a shared prefix has to be copied
  // first, as Bytes(fontHead) does further down.
  std::string s;
  Bytes& b(std::uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  // Low byte first: w(0x8001) appends 01 80. The double word below is built from two such words,
  // low word first, so d(24) appends 18 00 00 00.
  Bytes& w(std::uint16_t v) { return b(v & 0xFF).b(v >> 8); }
  Bytes& d(std::uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  // The argument is a string_view, so a plain literal ends at its first zero byte. Data that holds
  // zeros must arrive as a std::string with an explicit length, as in std::string("\x05\x00", 2);
  // otherwise the bytes from the zero on would be lost and the stored length would be too small.
  Bytes& raw(std::string_view v) {
    s.append(v);
    return *this;
  }
  // Flips the bits of each character, one byte in and one byte out: 'A' (0x41) becomes 0xBE and
  // 'g' (0x67) becomes 0x98. The length of a text is therefore the same before and after, which
  // lets text() take it from the plain form.
  static std::string Inverted(std::string_view ansi) {
    std::string out;
    for (char c : ansi) out.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
    return out;
  }
  // Counted string of inverted ANSI text.
  Bytes& text(std::string_view ansi) { return w(static_cast<std::uint16_t>(ansi.size())).raw(Inverted(ansi)); }
  // Typed value: type byte, length word, bytes.
  Bytes& value(std::uint8_t type, std::string_view bytes) {
    // The length word counts the value bytes alone, not the type or itself: value(3, two bytes)
    // takes 1 + 2 + 2 = 5 bytes in the body.
    return b(type).w(static_cast<std::uint16_t>(bytes.size())).raw(bytes);
  }
  // List: dword length of what follows, word count, the elements.
  Bytes& list(std::uint16_t count, const Bytes& elements) {
    // The stored length includes the count word but not itself. Two word elements give 2 + 4 = 6,
    // then the count 2, then the four element bytes. A partial load relies on this length to step
    // over a list without reading its elements.
    return d(static_cast<std::uint32_t>(2 + elements.s.size())).w(count).raw(elements.s);
  }
};

// A body: record length (of the record number and the fields), record number, fields.
std::string Body(std::uint16_t record, const Bytes& fields) {
  // The record length leaves out its own four bytes. The row table below has 2 + 1 + 2 + 4 + 2 + 6
  // = 17 bytes of fields, so 19 is stored and the whole body is 23 bytes long.
  return Bytes().d(static_cast<std::uint32_t>(2 + fields.s.size())).w(record).raw(fields.s).s;
}

// Takes the size explicitly so that data with zero bytes inside, such as the font data, is
// compared whole and not just up to the first zero.
std::string Str(const void* data, std::size_t size) { return std::string(static_cast<const char*>(data), size); }

// The 160-byte header of a file of `format`, with junk where nothing is read.
std::string Header(std::uint32_t format) {
  std::string header(ddd::kHeaderSize, '\0');
  header.replace(0, 4, "Hand");
  header.replace(64, 10, "HAND:2.3.4");
  header.replace(88, 4, "\xCC\xCC\xCC\xCC");
  // The format is stored in four bytes of seven bits each, highest group first, unlike the
  // little-endian numbers elsewhere. For 8192 the groups are 0, 0, 64, 0, giving 00 00 40 00; for
  // 1279 they are 0, 0, 9, 127, giving 00 00 09 7F.
  for (int i = 0; i < 4; ++i)
    header[92 + static_cast<std::size_t>(i)] = static_cast<char>((format >> (7 * (3 - i))) & 0x7F);
  header.replace(96, 2, "HN");
  return header;
}

// ---- Object bodies ---------------------------------------------------------------------------

struct BodyCase {
  // Names the case in the failure trace. Both tests that walk the table depend on bytes and body
  // describing the same object, so a changed value has to be changed in the two places and in
  // check.
  const char* what;
  std::uint16_t type;
  std::uint32_t format;
  // Passed to the reader as its full or partial switch. The writer test ignores it, so the partial
  // choice value cases still compare complete bodies there.
  bool full;
  std::string bytes;                       // what the reader reads
  std::optional<std::string> writerBytes;  // what the writer writes, when it differs in unread bytes
  dw::Body body;                           // the same object for the writer
  // Runs after BodyCases() has returned, so a lambda that needs one of its locals captures it by
  // copy, as the font data and the format are. The object is freed straight after the call, so
  // nothing may keep a pointer into it.
  std::function<void(const DddObject*)> check;
};

// Its two bytes differ, so a record number read with its bytes swapped would come out as 0x0A0B
// and fail the comparison.
constexpr std::uint16_t kRecord = 0x0B0A;

std::vector<BodyCase> BodyCases() {
  std::vector<BodyCase> cases;
  // The sizes are stored in the order A, C, B, with D after the extended byte. The values 171,
  // 172, 173 and 174 are all different so that two swapped sizes show up in the checks.
  const Bytes paper1280 = Bytes().text("A4").b(3).w(171).w(172).w(173).w(0x8001).w(44).b(0x55).w(174).w(0x0707);
  cases.push_back({"paper, format 1280",
                   10,
                   1280,
                   true,
                   Body(kRecord, paper1280),
                   {},
                   dw::Paper{S::Text("A4"), 3, 171, 172, 173, 0x8001, 44, 0x55, 174, 0x0707},
                   [](const DddObject* o) {
                     const auto& p = *DddBodyAs<DddPaper>(o);
                     ExpectText(p.name, "A4");
                     EXPECT_EQ(p.byte, 3);
                     EXPECT_EQ(p.sizeA, 171);
                     EXPECT_EQ(p.sizeC, 172);
                     EXPECT_EQ(p.sizeB, 173);
                     EXPECT_EQ(p.flags, 0x8001);
                     EXPECT_EQ(p.word, 44);
                     EXPECT_EQ(p.extendedByte, 0x55);
                     EXPECT_EQ(p.sizeD, 174);
                     EXPECT_EQ(p.lateWord, 0x0707);
                   }});
  // At format 511 the body ends after the word. The extended byte, size D and the late word are
  // absent, and the reader must report them as 0. The writer is still handed 0x55, 174 and 0x0707
  // for them, so its test shows that it leaves them out at this format.
  const Bytes paper511 = Bytes().text("A5").b(4).w(1).w(2).w(3).w(0xFFFF).w(5);
  cases.push_back({"paper, format 511",
                   10,
                   511,
                   false,
                   Body(kRecord, paper511),
                   {},
                   dw::Paper{S::Text("A5"), 4, 1, 2, 3, 0xFFFF, 5, 0x55, 174, 0x0707},
                   [](const DddObject* o) {
                     const auto& p = *DddBodyAs<DddPaper>(o);
                     ExpectText(p.name, "A5");
                     EXPECT_EQ(p.sizeB, 3);
                     EXPECT_EQ(p.flags, 0xFFFF);
                     EXPECT_EQ(p.word, 5);
                     EXPECT_EQ(p.extendedByte, 0);
                     EXPECT_EQ(p.sizeD, 0);
                     EXPECT_EQ(p.lateWord, 0);
                   }});

  // The literal is split because a hex escape takes as many hex digits as follow: in "\x01font"
  // the f would become part of the escape. The explicit 7 keeps the leading zero byte, which would
  // otherwise end the string at once.
  const std::string fontData(
      "\x00\x01"
      "font\xFF",
      7);
  // Name lists in this body do not use text(): the count comes first, then the length words of the
  // names together, then their characters together. Here 2, 8, 5 is followed by the 8 bytes of
  // CourierA and the 5 of CourB. The four bytes "skip" carry a word length, whereas the font data
  // carries a double word length.
  const Bytes font = Bytes()
                         .text("Courier")
                         .text("Courier New")
                         .w(2)
                         .w(8)
                         .w(5)
                         .raw(Bytes::Inverted("CourierA"))
                         .raw(Bytes::Inverted("CourB"))
                         .w(1)
                         .w(5)
                         .raw(Bytes::Inverted("Other"))
                         .w(4)
                         .raw("skip")
                         .d(7)
                         .raw(fontData)
                         .w(0x3131)
                         .w(2)
                         .value(2, std::string("\x05\x00", 2))
                         .value(6, Bytes::Inverted("v"));
  cases.push_back({"device font, format 1024, full",
                   11,
                   1024,
                   true,
                   Body(kRecord, font),
                   {},
                   dw::DeviceFont{S::Text("Courier"),
                                  S::Text("Courier New"),
                                  {S::Text("CourierA"), S::Text("CourB")},
                                  {S::Text("Other")},
                                  "skip",
                                  fontData,
                                  0x3131,
                                  {TypedValue::Word(2, 5), TypedValue::Text(S::Text("v"))}},
                   [fontData](const DddObject* o) {
                     const auto& f = *DddBodyAs<DddDeviceFont>(o);
                     ExpectText(f.name, "Courier");
                     ExpectText(f.secondText, "Courier New");
                     ASSERT_EQ(f.nameCount, 2);
                     ExpectText(f.names[0], "CourierA");
                     ExpectText(f.names[1], "CourB");
                     ASSERT_EQ(f.otherCount, 1);
                     ExpectText(f.others[0], "Other");
                     ASSERT_EQ(f.fontDataSize, 7u);
                     EXPECT_EQ(Str(f.fontData, 7), fontData);
                     EXPECT_EQ(f.word, 0x3131);
                     ASSERT_EQ(f.valueCount, 2);
                     EXPECT_EQ(f.values[0].type, 2);
                     ASSERT_EQ(f.values[0].length, 2u);
                     EXPECT_EQ(Str(f.values[0].data, 2), std::string("\x05\x00", 2));
                     EXPECT_EQ(f.values[1].type, 6);
                     // A value of type 6 is loaded as wide text, so its data and length are
                     // wrapped in a DddString to be compared like an ordinary name. The length
                     // counts characters.
                     ExpectText(DddString{f.values[1].length, static_cast<LPWSTR>(f.values[1].data)}, "v");
                   }});

  // The 14 bytes after the image length are skipped: junk here, zeros from the writer.
  const auto image = [](char filler) {
    // The stored 24 covers the 14 skipped bytes and the 10 image bytes together, so the reader has
    // to report an image size of 24 - 14 = 10. If the filler length or the image text changes, the
    // 24 has to change with it.
    return Body(kRecord,
                Bytes().b(2).w(0x1111).w(0x2222).w(3).raw("xyz").d(24).raw(std::string(14, filler)).raw("IMAGEBYTES"));
  };
  cases.push_back({"image, full", 12, 8192, true, image('\xEE'), image('\0'),
                   dw::Image{2, 0x1111, 0x2222, "xyz", "IMAGEBYTES"}, [](const DddObject* o) {
                     const auto& i = *DddBodyAs<DddImage>(o);
                     EXPECT_EQ(i.kind, 2);
                     EXPECT_EQ(i.first, 0x1111);
                     EXPECT_EQ(i.second, 0x2222);
                     ASSERT_EQ(i.imageSize, 10u);
                     EXPECT_EQ(Str(i.imageData, 10), "IMAGEBYTES");
                   }});

  // Types 13 and 14 share this layout. The typed value and the last word come after the two lists,
  // so a partial load can get them right only if it steps over the lists correctly; their lengths
  // are 6 and 4.
  const Bytes choiceValue = Bytes()
                                .text("Plain")
                                .w(18)
                                .w(9)
                                .w(0x4444)
                                .list(2, Bytes().w(1).w(2))
                                .list(1, Bytes().w(3))
                                .value(3, std::string("\x09\x08", 2))
                                .w(6);
  const dw::ChoiceValue choiceValueBody{S::Text("Plain"), 18, 9, 0x4444, {1, 2}, {3}, TypedValue::Word(3, 0x0809), 6};
  for (const std::uint16_t type : {13, 14}) {
    cases.push_back({type == 13 ? "choice value 13, partial" : "choice value 14, partial",
                     type,
                     8192,
                     false,
                     Body(kRecord, choiceValue),
                     {},
                     choiceValueBody,
                     [](const DddObject* o) {
                       const auto& v = *DddBodyAs<DddChoiceValue>(o);
                       ExpectText(v.name, "Plain");
                       EXPECT_EQ(v.targetType, 18);
                       EXPECT_EQ(v.targetId, 9);
                       // The number 0x4444 and both lists are present in the bytes, yet a partial
                       // load reports them as zero and empty. The fields around them are still
                       // filled in.
                       EXPECT_EQ(v.number, 0);
                       EXPECT_EQ(v.first.count, 0);
                       EXPECT_EQ(v.second.count, 0);
                       EXPECT_EQ(v.value.type, 3);
                       ASSERT_EQ(v.value.length, 2u);
                       EXPECT_EQ(Str(v.value.data, 2), std::string("\x09\x08", 2));
                       EXPECT_EQ(v.dataId, 6);
                     }});
  }
  cases.push_back({"choice value 14, full",
                   14,
                   8192,
                   true,
                   Body(kRecord, choiceValue),
                   {},
                   choiceValueBody,
                   [](const DddObject* o) {
                     const auto& v = *DddBodyAs<DddChoiceValue>(o);
                     EXPECT_EQ(v.number, 0x4444);
                     ASSERT_EQ(v.first.count, 2);
                     EXPECT_EQ(DddListElements<DddNumberElement>(v.first)[1].value, 2);
                     ASSERT_EQ(v.second.count, 1);
                     EXPECT_EQ(DddListElements<DddNumberElement>(v.second)[0].value, 3);
                     EXPECT_EQ(v.dataId, 6);
                   }});

  // The double word between the row size and the row count is not used by the reader. The read
  // case puts 0xDEADBEEF there to prove it, and the writer is expected to put 0. The row bytes
  // have no length of their own: their size is 3 * 2 = 6.
  const auto rows = [](std::uint32_t unread) {
    return Body(kRecord, Bytes().w(0x2020).b(0x21).w(3).d(unread).w(2).raw("abcdef"));
  };
  cases.push_back({"row table", 20, 8192, true, rows(0xDEADBEEF), rows(0), dw::RowTable{0x2020, 0x21, 3, 2, "abcdef"},
                   [](const DddObject* o) {
                     const auto& r = *DddBodyAs<DddRowTable>(o);
                     EXPECT_EQ(r.word, 0x2020);
                     EXPECT_EQ(r.byte, 0x21);
                     EXPECT_EQ(r.rowSize, 3);
                     ASSERT_EQ(r.rowCount, 2);
                     EXPECT_EQ(Str(r.rows, 6), "abcdef");
                   }});

  // Types 21 and 24 share this layout as well. The double word after the name is ignored when read
  // and written as 0. Each entry is a key word followed by a typed value, and 0xFFFE checks that a
  // key is kept as an unsigned word.
  const auto keyed = [](std::uint32_t unread) {
    return Body(kRecord, Bytes()
                             .text("keys")
                             .d(unread)
                             .w(3)
                             .w(1)
                             .value(1, std::string("\x00", 1))
                             .w(2)
                             .value(6, Bytes::Inverted("two"))
                             .w(0xFFFE)
                             .value(5, std::string("\x01\x00\x00\x00", 4)));
  };
  const dw::KeyedValues keyedBody{S::Text("keys"),
                                  {{1, TypedValue::Bool(false)},
                                   {2, TypedValue::Text(S::Text("two"))},
                                   {0xFFFE, TypedValue::Raw(5, std::string("\x01\x00\x00\x00", 4))}}};
  for (const std::uint16_t type : {21, 24}) {
    cases.push_back(
        {type == 21 ? "keyed values 21" : "keyed values 24", type, 8192, true, keyed(0xDEADBEEF), keyed(0), keyedBody,
         [](const DddObject* o) {
           const auto& k = *DddBodyAs<DddKeyedValues>(o);
           ExpectText(k.name, "keys");
           ASSERT_EQ(k.count, 3);
           EXPECT_EQ(k.entries[0].key, 1);
           EXPECT_EQ(k.entries[0].value.type, 1);
           // A value of type 1 takes one byte in the file but is loaded as a DWORD, so the length
           // seen here is 4 and not the stored 1. The type 5 value below has four bytes in the
           // file too and is returned unchanged.
           ASSERT_EQ(k.entries[0].value.length, 4u);
           EXPECT_EQ(*static_cast<const DWORD*>(k.entries[0].value.data), 0u);
           EXPECT_EQ(k.entries[1].key, 2);
           ExpectText(DddString{k.entries[1].value.length, static_cast<LPWSTR>(k.entries[1].value.data)}, "two");
           EXPECT_EQ(k.entries[2].key, 0xFFFE);
           EXPECT_EQ(k.entries[2].value.type, 5);
           ASSERT_EQ(k.entries[2].value.length, 4u);
           EXPECT_EQ(Str(k.entries[2].value.data, 4), std::string("\x01\x00\x00\x00", 4));
         }});
  }

  // The width is stored as 99 although kind 1 does not use it. The reader replaces it, while the
  // writer has to put out the 99 as given, since the same bytes serve for both directions.
  const Bytes group = Bytes()
                          .w(1)
                          .w(2)
                          .b(1)
                          .w(99)
                          .b(3)
                          .w(4)
                          .w(5)
                          .list(2, Bytes().text("t1").text("t2"))
                          .list(2, Bytes().value(8, "\x07").value(6, Bytes::Inverted("x")));
  cases.push_back({"value group",
                   22,
                   8192,
                   true,
                   Body(kRecord, group),
                   {},
                   dw::ValueGroup{1,
                                  2,
                                  1,
                                  99,
                                  3,
                                  4,
                                  5,
                                  {S::Text("t1"), S::Text("t2")},
                                  {TypedValue::Byte(8, 7), TypedValue::Text(S::Text("x"))}},
                   [](const DddObject* o) {
                     const auto& g = *DddBodyAs<DddValueGroup>(o);
                     EXPECT_EQ(g.first, 1);
                     EXPECT_EQ(g.second, 2);
                     EXPECT_EQ(g.kind, 1);
                     EXPECT_EQ(g.width, 4);  // stored 99; kind 1 holds 4
                     EXPECT_EQ(g.byte, 3);
                     EXPECT_EQ(g.third, 4);
                     EXPECT_EQ(g.fourth, 5);
                     ASSERT_EQ(g.texts.count, 2);
                     ExpectText(DddListElements<DddTextElement>(g.texts)[1].text, "t2");
                     ASSERT_EQ(g.values.count, 2);
                     const auto* values = DddListElements<DddValueElement>(g.values);
                     // Inside a list a value of type 8 keeps its stored length of 1 and its byte
                     // is held in the element, while a value of type 6 is reached through the
                     // element's text member.
                     EXPECT_EQ(values[0].type, 8);
                     EXPECT_EQ(values[0].length, 1u);
                     EXPECT_EQ(values[0].bytes[0], 7);
                     EXPECT_EQ(values[1].type, 6);
                     ExpectText(values[1].text, "x");
                   }});

  // One list element: a setting (id, kind, word and typed value) with a flag byte after it. That
  // is 2 + 1 + 2 + 4 + 1 = 10 bytes, so the list around it stores the length 12.
  const Bytes flagged = Bytes().w(101).b(1).w(7).value(1, "\x01").b(0x80);
  // The two formats lie on either side of the point where the late word appears. At 1279 the body
  // ends after the second text and the reader gives 0; at 1280 the word 0x1280 follows. The writer
  // gets 0x1280 in both cases and must drop it at 1279.
  for (const std::uint32_t format : {1279u, 1280u}) {
    Bytes pair = Bytes().w(0x0F0F).list(1, flagged).text("left").text("right");
    if (format >= 1280) pair.w(0x1280);
    cases.push_back({format == 1280 ? "text pair, format 1280" : "text pair, format 1279",
                     15,
                     format,
                     true,
                     Body(kRecord, pair),
                     {},
                     dw::TextPair{0x0F0F,
                                  {{dw::Setting{101, 1, 7, TypedValue::Bool(true)}, 0x80}},
                                  S::Text("left"),
                                  S::Text("right"),
                                  0x1280},
                     [format](const DddObject* o) {
                       const auto& t = *DddBodyAs<DddTextPair>(o);
                       EXPECT_EQ(t.word, 0x0F0F);
                       ASSERT_EQ(t.flaggedSettings.count, 1);
                       const auto& s = DddListElements<DddFlaggedSettingElement>(t.flaggedSettings)[0];
                       EXPECT_EQ(s.setting.id, 101);
                       EXPECT_EQ(s.setting.kind, 1);
                       EXPECT_EQ(s.setting.word, 7);
                       EXPECT_EQ(s.setting.value.type, 1);
                       EXPECT_EQ(*static_cast<const DWORD*>(s.setting.value.data), 1u);
                       EXPECT_EQ(s.flag, 0x80);
                       ExpectText(t.first, "left");
                       ExpectText(t.second, "right");
                       EXPECT_EQ(t.lateWord, format >= 1280 ? 0x1280 : 0);
                     }});
  }
  return cases;
}

class DddLayoutTest : public DddTest {
 protected:
  // A pair whose only object, of `type` with id 1 in the main file, has exactly `body` as its bytes.
  WORD OpenWithBody(std::uint16_t type, std::uint32_t format, const dw::Body& placeholder, const std::string& body) {
    // The pair writer supplies the header, directory and index around the body, so just the body
    // bytes are made by hand. The placeholder has to be an object the writer accepts for this
    // type; its contents do not reach the reader.
    dw::DddPairWriter writer;
    writer.format = format;
    writer.Add(type, 1, placeholder);
    dw::PairImage pair = writer.Build();
    // Cuts off the placeholder body and whatever follows it, then puts the given bytes at the same
    // offset, so the index entry still points at them. The body is then the last thing in the main
    // file, and a count that runs past it also runs past the end of the image.
    pair.main.resize(pair.placements[0].bodyOffset);
    pair.main += body;
    return OpenImage(pair);
  }
  WORD ReadOnly(std::uint16_t type, bool full, DddObject** object) {
    DddFile* file = nullptr;
    BYTE selector = 0;
    // Locating also leaves the cursor of the chosen file at the body, which is where the read
    // starts, so nothing may move it between the two calls. If locating fails, its status is
    // returned and *object is left as the caller set it.
    const WORD status = DddLocateById(&main_, &companion_, type, 1, &file, &selector);
    return status == ddd::kOk ? DddReadObjectBody(file, type, full, selector, object) : status;
  }
};

TEST_F(DddLayoutTest, HandBuiltBodiesReadFieldForField) {
  for (const BodyCase& c : BodyCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenWithBody(c.type, c.format, c.body, c.bytes), ddd::kOk);
    DddObject* object = nullptr;
    ASSERT_EQ(ReadOnly(c.type, c.full, &object), ddd::kOk);
    EXPECT_EQ(object->record, kRecord);
    c.check(object);
    DddFreeObjectBody(object);
    // A full load reads the body to its last byte and no further; a partial load skips by lengths
    // and ends at the same place.
    EXPECT_EQ(main_.cursor, main_.size);
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
    // The pair is closed in each round because the next one opens a new image into the same main_
    // and companion_.
    DddClosePair(&main_, &companion_);
  }
}

TEST_F(DddLayoutTest, TheWriterSerialisesTheSameBytes) {
  for (const BodyCase& c : BodyCases()) {
    SCOPED_TRACE(c.what);
    // Bodies are compared as whole strings, lengths and record number included. Where a case has
    // no writerBytes, the writer must produce exactly what the reader was given.
    EXPECT_EQ(dw::SerializeBody(c.body, kRecord, c.format), c.writerBytes.value_or(c.bytes));
  }
}

// Counts of 65535 inside bodies that hold far fewer bytes: 1 and nothing left allocated.
TEST_F(DddLayoutTest, CountsOf65535InsideBodiesFailWithOne) {
  struct Case {
    const char* what;
    std::uint16_t type;
    std::string bytes;
  };
  // Two texts, the second of them empty, which is stored as a length word of 0 with no characters.
  // Each font case copies this head and adds its own counts after it.
  const Bytes fontHead = Bytes().text("F").text("");
  // Each body puts 65535 in one count and then holds at most a few bytes of elements, so a reader
  // must fail on the data and not trust the count. For the row table the product 65535 * 65535 is
  // 4294836225: it still fits in 32 unsigned bits but not in a signed int.
  const std::vector<Case> cases = {
      {"device font name count", 11, Body(1, Bytes(fontHead).w(65535).w(1).w(1).raw(Bytes::Inverted("a")))},
      {"device font other count", 11, Body(1, Bytes(fontHead).w(0).w(65535).w(1).raw(Bytes::Inverted("a")))},
      {"device font value count", 11,
       Body(1, Bytes(fontHead).w(0).w(0).w(0).d(0).w(0).w(65535).value(2, std::string("\x01\x00", 2)))},
      {"keyed values 21 entry count", 21, Body(1, Bytes().text("k").d(0).w(65535).w(1).value(1, "\x01"))},
      {"keyed values 24 entry count", 24, Body(1, Bytes().text("k").d(0).w(65535).w(1).value(1, "\x01"))},
      {"row table of 65535 rows of 65535 bytes", 20, Body(1, Bytes().w(0).b(0).w(65535).d(0).w(65535).raw("abc"))},
      {"list count", 9, Body(1, Bytes().d(6).w(65535).w(1).b(0).w(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each arm is wrapped in dw::Body because the object structs are different types and a
    // conditional needs one common type. Types 21 and 24 both use KeyedValues.
    const dw::Body placeholder = c.type == 11   ? dw::Body{dw::DeviceFont{}}
                                 : c.type == 20 ? dw::Body{dw::RowTable{}}
                                 : c.type == 9  ? dw::Body{dw::SettingSet{}}
                                                : dw::Body{dw::KeyedValues{}};
    ASSERT_EQ(OpenWithBody(c.type, 8192, placeholder, c.bytes), ddd::kOk);
    // Both kinds of load have to notice the count, as a partial load walks over the elements too.
    // ReadOnly locates the object anew each time, so the second read does not depend on where the
    // failed one left the cursor.
    for (const bool full : {true, false}) {
      DddObject* object = nullptr;
      EXPECT_EQ(ReadOnly(c.type, full, &object), ddd::kBad);
      EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
    DddClosePair(&main_, &companion_);
  }
}

// ---- The global block -------------------------------------------------------------------------

// Fields 1 to 41 as the format lays them out: a stored count or one element; elements of a fixed
// size or each with a stored length (size 0 here).
struct FieldShape {
  // When set, a count word stands before the elements; otherwise the field is a single element
  // with no count.
  bool storedCount;
  // Bytes per element: 1, 2 or 4 for numbers, and 0 for a text that brings its own length word.
  std::uint16_t size;
};
// Indexed by field id, so the row order is the file order. GlobalBlock() writes from this table
// and the tests read by it; a wrong entry would move the fields behind it away from where the
// reader looks.
const FieldShape kShapes[42] = {
    {false, 4},                                                  // 0: the block length
    {false, 2}, {false, 4}, {true, 2},  {false, 2}, {false, 1},  // 1-5
    {false, 4}, {false, 1}, {false, 4}, {false, 4}, {false, 2},  // 6-10
    {false, 4}, {false, 4}, {false, 0}, {true, 1},  {false, 4},  // 11-15
    {false, 2}, {false, 0}, {false, 0}, {false, 0}, {false, 0},  // 16-20
    {false, 0}, {false, 0}, {false, 1}, {false, 2}, {false, 2},  // 21-25
    {false, 4}, {true, 2},  {true, 0},  {false, 0}, {false, 0},  // 26-30
    {false, 0}, {false, 0}, {false, 0}, {true, 2},  {true, 0},   // 31-35
    {true, 0},  {false, 0}, {false, 0}, {true, 4},  {false, 2},  // 36-40
    {false, 2},                                                  // 41
};

// The marker of element k of field `id`, cut to the element size.
DWORD Marker(WORD id, WORD k, WORD size) {
  // Field 39, element 1 gives 0xA5002701. Cut to a word, field 3, element 1 gives 0x0301. A single
  // byte has room for the id alone, so the two elements of field 14 are both 14 and cannot be told
  // apart. The index must stay below 256 or it would run into the id.
  const DWORD full = 0xA5000000u | static_cast<DWORD>(id) << 8 | k;
  return size == 4 ? full : size == 2 ? (full & 0xFFFF) : id;
}
std::string MarkerText(WORD id, WORD k) { return "g" + std::to_string(id) + "." + std::to_string(k); }
// The 2 here has to match the count word that GlobalBlock() writes, because the tests use this
// function to know how many elements there are.
WORD ElementCount(WORD id) { return kShapes[id].storedCount ? 2 : 1; }

// Fields 1 to 41, two elements where the count is stored.
std::string GlobalBlock() {
  // Holds the fields alone. The block length, field 0, is added by MainFile(), so that a test can
  // declare a length that differs from the real one.
  Bytes block;
  for (WORD id = 1; id <= 41; ++id) {
    if (kShapes[id].storedCount) block.w(2);
    for (WORD k = 0; k < ElementCount(id); ++k) {
      if (kShapes[id].size == 0) {
        block.text(MarkerText(id, k));
        continue;
      }
      const DWORD marker = Marker(id, k, kShapes[id].size);
      // Writes the marker low byte first, one byte per round: 0x0301 becomes 01 03.
      for (WORD i = 0; i < kShapes[id].size; ++i) block.b(static_cast<std::uint8_t>(marker >> (8 * i)));
    }
  }
  return block.s;
}

// Main file: header, 64 unread bytes, the global block with `declared` as its length, six unread
// bytes, then the directory and whatever follows it.
std::string MainFile(const std::string& globals, std::uint32_t declared, const std::string& directoryAndAfter) {
  // With a header of 160 bytes, the length lands at 160 + 64 = 224 and the fields start at 228.
  // For a block of D bytes the directory then starts at 228 + D + 6 = 234 + D. These sums return
  // as 228 and 234 in the tests, so any change to the filler sizes has to be carried over there.
  return Bytes()
      .raw(Header(8192))
      .raw(std::string(64, '\x77'))
      .d(declared)
      .raw(globals)
      .raw("\xFF\xFF\xFF\xFF\xFF\xFF")
      .raw(directoryAndAfter)
      .s;
}

// Sets just the two images. The placements are not filled in, so tests that use such a pair have
// to work out their offsets themselves.
dw::PairImage HandPair(std::string main, std::string companion) {
  dw::PairImage pair;
  pair.main = std::move(main);
  pair.companion = std::move(companion);
  return pair;
}

TEST_F(DddLayoutTest, EveryGlobalFieldReadsFromAHandWrittenBlock) {
  // The directory in this test is 23 entries of 7 zero bytes, and the companion is a bare header.
  // That is enough, since the test reads global fields and seeks to the directory but looks up no
  // object.
  const std::string globals = GlobalBlock();
  const dw::PairImage pair =
      HandPair(MainFile(globals, static_cast<std::uint32_t>(globals.size()), std::string(23 * 7, '\0')), Header(8192));
  ASSERT_EQ(OpenImage(pair), ddd::kOk);
  // The header text "HAND:2.3.4" is packed as one byte for 2, one byte for 3 and a word for 4.
  EXPECT_EQ(main_.version, 0x02030004u);
  EXPECT_EQ(main_.format, 8192u);

  DWORD value = 0;
  // Field 0 is the block length itself, read as a number of four bytes from the position just
  // before the fields.
  ASSERT_EQ(DddReadGlobalNumber(&main_, 0, 4, 0, &value), ddd::kOk);
  EXPECT_EQ(value, globals.size());
  for (WORD id = 1; id <= 41; ++id) {
    SCOPED_TRACE("field " + std::to_string(id));
    const WORD size = kShapes[id].size;
    for (WORD k = 0; k <= ElementCount(id); ++k) {  // one past the count reads element 0
      // For field 3, which has two elements, index 2 is answered with element 0, so the marker
      // expected is 0x0300 and the status is still ok.
      const WORD expected = k < ElementCount(id) ? k : 0;
      if (size == 0) {
        DddString text{};
        if (k < ElementCount(id)) {
          ASSERT_EQ(DddReadGlobalString(&main_, id, k, &text), ddd::kOk);
          ExpectText(text, MarkerText(id, k));
        } else {
          // Text fields do not fall back to element 0: the same index one past the count is an
          // error for them.
          EXPECT_EQ(DddReadGlobalString(&main_, id, k, &text), ddd::kBad);
        }
        DddFreeString(&text);
        continue;
      }
      ASSERT_EQ(DddReadGlobalNumber(&main_, id, size, k, &value), ddd::kOk) << k;
      EXPECT_EQ(value, Marker(id, expected, size)) << k;
    }
  }
  // 41 is the last field, so id 42 has to be refused and not read from the bytes behind the block.
  EXPECT_EQ(DddReadGlobalNumber(&main_, 42, 2, 0, &value), ddd::kBad);
  EXPECT_EQ(DddScratchInUse(&main_), 0u);

  // Positioning: a field plus an offset, and the directory right after the block and six bytes.
  ASSERT_EQ(DddSeekGlobal(&main_, 13, 2), ddd::kOk);  // past the length of field 13's text
  BYTE first = 0;
  ASSERT_EQ(DddReadByte(&main_, &first), ddd::kOk);
  EXPECT_EQ(first, static_cast<BYTE>(~'g'));
  ASSERT_EQ(DddSeekGlobal(&main_, 41, 0), ddd::kOk);
  // Field 41 is one word and ends the block, so it starts two bytes before 228 + D. Offset 2 from
  // there is exactly the end and may still be sought; offset 3 is past it.
  EXPECT_EQ(main_.cursor, 228 + globals.size() - 2);
  EXPECT_EQ(DddSeekGlobal(&main_, 41, 2), ddd::kOk);  // the end of the block
  EXPECT_EQ(DddSeekGlobal(&main_, 41, 3), ddd::kBad);
  ASSERT_EQ(DddSeekDirectory(&main_), ddd::kOk);
  EXPECT_EQ(main_.cursor, 234 + globals.size());
}

// A block length shorter than the fields: a read that passes 228 + D fails with 1, while fields
// inside it still read; a length past the image answers nothing.
TEST_F(DddLayoutTest, GlobalReadsStopAtTheEndOfTheBlock) {
  const std::string globals = GlobalBlock();
  struct Case {
    const char* what;
    std::uint32_t declared;
    // The status expected when reading field 41, which is the last word of the block, and field 1,
    // which is the first.
    WORD field41, field1;
  };
  // The bytes of the fields are complete in each case; just the declared length is wrong. For the
  // last case 228 + 0xFFFFFF00 is 0xFFFFFFE4, which does not wrap in 32 bits but lies far past the
  // image. Opening still succeeds, and the bad length shows up when a field is read, even field 1.
  for (const Case& c : {Case{"one byte short", static_cast<std::uint32_t>(globals.size() - 1), ddd::kBad, ddd::kOk},
                        Case{"field 41 left out", static_cast<std::uint32_t>(globals.size() - 2), ddd::kBad, ddd::kOk},
                        Case{"past the image", 0xFFFFFF00u, ddd::kBad, ddd::kBad}}) {
    SCOPED_TRACE(c.what);
    const dw::PairImage pair = HandPair(MainFile(globals, c.declared, std::string(23 * 7, '\0')), Header(8192));
    ASSERT_EQ(OpenImage(pair), ddd::kOk);
    DWORD value = 99;
    EXPECT_EQ(DddReadGlobalNumber(&main_, 41, 2, 0, &value), c.field41);
    // The value starts as 99, so this also shows that a failed read sets the output to 0 and does
    // not leave it alone.
    EXPECT_EQ(value, c.field41 == ddd::kOk ? Marker(41, 0, 2) : 0u);
    EXPECT_EQ(DddReadGlobalNumber(&main_, 1, 2, 0, &value), c.field1);
    // The last text field, 38, still ends inside a block one or two bytes short.
    DddString text{};
    // After field 38 come 2 + 8 bytes of field 39 and two bytes each of fields 40 and 41, 14 in
    // all, so losing one or two bytes at the end does not touch it.
    EXPECT_EQ(DddReadGlobalString(&main_, 38, 0, &text), c.field1);
    DddFreeString(&text);
    DddClosePair(&main_, &companion_);
  }
}

// ---- The directory ----------------------------------------------------------------------------

// Index offsets placed by hand at their directory positions: type 17 at the fifth entry, type 10 at
// the ninth, type 25 at the last; every other entry points at an empty index.
TEST_F(DddLayoutTest, TheDirectoryHoldsTheTypesInItsFixedOrder) {
  const std::string globals = GlobalBlock();
  // The offsets below follow the order in which the parts are appended to `after`. An index takes
  // 4 unread bytes and a count word, 6 in all, plus 7 bytes for each entry, hence the steps of 6
  // and 6 + 7. Moving or resizing a part means changing the offsets of what follows it.
  const std::uint32_t directory = 234 + static_cast<std::uint32_t>(globals.size());
  const std::uint32_t emptyIndex = directory + 23 * 7;
  const std::uint32_t index17 = emptyIndex + 6;
  const std::uint32_t index10 = index17 + 6 + 7;
  const std::uint32_t index25 = index10 + 6 + 7;
  const std::uint32_t body17 = index25 + 6 + 7;
  // Two pairs of signed words. -100 is stored as 0xFF9C and 0x8000 has to come back as -32768, so
  // reading them as unsigned would fail.
  const std::string size17 = Body(17, Bytes().w(static_cast<std::uint16_t>(-100)).w(200).w(32767).w(0x8000));
  const std::uint32_t body10 = body17 + static_cast<std::uint32_t>(size17.size());
  const std::string paper = Body(10, Bytes().text("A4").b(1).w(2).w(3).w(4).w(5).w(6).b(7).w(8).w(9));
  // An offset into the companion, counted from the start of that file. It lies past the 160 header
  // bytes, and the gap is filled with zeros before the body is appended.
  const std::uint32_t body25 = 300;  // in the companion

  Bytes after;
  // Ascending apart from 17, which stands between 6 and 7. Types 7 to 16 are therefore one place
  // later than type - 3, while 3 to 6 and 18 to 25 are at type - 3. Each entry is three unread
  // bytes and the index offset, so the offset for type 17 is at directory + 4 * 7 + 3.
  const std::uint16_t order[23] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};
  for (const std::uint16_t type : order)
    after.raw("\xEE\xEE\xEE").d(type == 17 ? index17 : type == 10 ? index10 : type == 25 ? index25 : emptyIndex);
  after.d(0xDDDDDDDD).w(0);                      // the empty index
  after.d(0xDDDDDDDD).w(1).b(2).w(7).d(body17);  // type 17: id 7 in the main file
  after.d(0xDDDDDDDD).w(1).b(2).w(8).d(body10);  // type 10: id 8 in the main file
  after.d(0xDDDDDDDD).w(1).b(1).w(9).d(body25);  // type 25: id 9 in the companion
  after.raw(size17).raw(paper);
  std::string companion = Header(8192);
  companion.resize(body25, '\0');
  companion += Body(25, Bytes().text("left").text("right"));
  const dw::PairImage pair =
      HandPair(MainFile(globals, static_cast<std::uint32_t>(globals.size()), after.s), companion);
  // Checks the hand-made offsets against the bytes actually appended before anything is read, so a
  // slip in the sums above is not mistaken for a reader error.
  ASSERT_EQ(pair.main.size(), body10 + paper.size());
  ASSERT_EQ(OpenImage(pair), ddd::kOk);

  for (const std::uint16_t type : order) {
    WORD count = 99;
    ASSERT_EQ(DddTypeCount(&main_, type, &count), ddd::kOk);
    // Types that share the empty index must give 0, not an error. The count starts as 99 so that a
    // call that leaves it unset is noticed.
    EXPECT_EQ(count, type == 17 || type == 10 || type == 25 ? 1 : 0) << type;
  }
  DddFile* file = nullptr;
  BYTE selector = 0;
  DddObject* object = nullptr;
  ASSERT_EQ(DddLocateById(&main_, &companion_, 17, 7, &file, &selector), ddd::kOk);
  EXPECT_EQ(file, &main_);
  EXPECT_EQ(main_.cursor, body17);
  ASSERT_EQ(DddReadObjectBody(file, 17, TRUE, selector, &object), ddd::kOk);
  const auto& blocks = DddBodyAs<DddSizeObject>(object)->blocks;
  EXPECT_EQ(blocks[0][0], -100);
  EXPECT_EQ(blocks[0][1], 200);
  EXPECT_EQ(blocks[1][0], 32767);
  EXPECT_EQ(blocks[1][1], -32768);
  DddFreeObjectBody(object);

  // Positions count from 1, so position 1 is the single entry of this index, whose id is 8.
  ASSERT_EQ(DddLocateByPosition(&main_, &companion_, 10, 1, &file, &selector), ddd::kOk);
  EXPECT_EQ(main_.cursor, body10);
  ASSERT_EQ(DddReadObjectBody(file, 10, TRUE, selector, &object), ddd::kOk);
  ExpectText(DddBodyAs<DddPaper>(object)->name, "A4");
  EXPECT_EQ(DddBodyAs<DddPaper>(object)->sizeD, 8);
  DddFreeObjectBody(object);

  ASSERT_EQ(DddLocateById(&main_, &companion_, 25, 9, &file, &selector), ddd::kOk);
  // Selector 1 in the index entry leads to the companion, whereas the entries with 2 led to the
  // main file. The cursor that moves is that of the file returned, so the body has to be read
  // through `file`.
  EXPECT_EQ(file, &companion_);
  EXPECT_EQ(selector, 1);
  EXPECT_EQ(companion_.cursor, body25);
  ASSERT_EQ(DddReadObjectBody(file, 25, TRUE, selector, &object), ddd::kOk);
  ExpectText(DddBodyAs<DddNamePair>(object)->secondText, "right");
  DddFreeObjectBody(object);

  ASSERT_EQ(DddSeekDirectory(&main_), ddd::kOk);
  EXPECT_EQ(main_.cursor, directory);
  ASSERT_EQ(DddSeekTypeIndex(&main_, 17, 2), ddd::kOk);
  // The offset is counted from the count word, after the four unread bytes. An offset of 2 steps
  // over the count and lands on the first entry.
  EXPECT_EQ(main_.cursor, index17 + 4 + 2);
}

// ---- Writer limits ----------------------------------------------------------------------------

TEST_F(DddLayoutTest, TheWriterRefusesWhatTheFilesCannotHold) {
  struct Case {
    const char* what;
    std::function<void(dw::DddPairWriter&)> set;
    bool throws;
  };
  // The names must be shorter than 64 bytes, which leaves room for a terminator, but the version
  // may fill its 24 bytes completely: 8 + 16 passes and 8 + 17 does not. The object limit comes
  // from the count word of an index, whose largest value is 65535. The objects there share id 1,
  // so repeated ids are not what makes Build() throw.
  const std::vector<Case> cases = {
      {"first name of 63 bytes", [](dw::DddPairWriter& w) { w.firstName = std::string(63, 'n'); }, false},
      {"first name of 64 bytes", [](dw::DddPairWriter& w) { w.firstName = std::string(64, 'n'); }, true},
      {"second name of 64 bytes", [](dw::DddPairWriter& w) { w.secondName = std::string(64, 'n'); }, true},
      {"version of 24 bytes", [](dw::DddPairWriter& w) { w.version = "QV:1.2.3" + std::string(16, ' '); }, false},
      {"version of 25 bytes", [](dw::DddPairWriter& w) { w.version = "QV:1.2.3" + std::string(17, ' '); }, true},
      {"65535 objects of one type",
       [](dw::DddPairWriter& w) {
         for (int i = 0; i < 65535; ++i) w.Add(18, 1, dw::DataObject{});
       },
       false},
      {"65536 objects of one type",
       [](dw::DddPairWriter& w) {
         for (int i = 0; i < 65536; ++i) w.Add(18, 1, dw::DataObject{});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dw::DddPairWriter writer;
    // Runs outside the expectations below, so the exception has to come from Build() and not from
    // setting a member or adding an object.
    c.set(writer);
    if (c.throws) {
      EXPECT_THROW(writer.Build(), std::invalid_argument);
    } else {
      EXPECT_NO_THROW(writer.Build());
    }
  }
  // A name that fills its field but for the terminator is read back whole.
  dw::DddPairWriter writer;
  writer.firstName = std::string(63, 'n');
  writer.version = "QV:1.2.3" + std::string(16, ' ');
  ASSERT_EQ(Open(writer), ddd::kOk);
  DddHeaderObject* header = nullptr;
  ASSERT_EQ(DddReadHeaderObject(&main_, &header), ddd::kOk);
  EXPECT_EQ(std::u16string(header->firstName), std::u16string(63, u'n'));
  // The third number of "QV:1.2.3", read correctly although 16 spaces follow it up to the end of
  // the field.
  EXPECT_EQ(header->build, 3);
  // The header object is released through its embedded head, with the same call as the object
  // bodies.
  DddFreeObjectBody(&header->head);
}

}  // namespace
}  // namespace qv::test
