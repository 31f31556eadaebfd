// Objects of a written pair: loading by position and id, the size blocks copied into features and
// papers, the accessors, freeing by type code, and the data blocks of choice lists and values.
#include "render/plugin/devicedata/ddd_object.h"

#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using S = dw::CountedString;
using dw::TypedValue;

// A null name turns into "<null>", so a missing text shows up as a failed comparison and not as a
// string built from a null pointer.
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : u"<null>"; }

// The four numbers form two pairs, so Size(900, 1480, 2970, 4318) holds the blocks {900, 1480} and
// {2970, 4318}. The accessors hand out these pairs one block at a time.
dw::SizeObject Size(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  dw::SizeObject size;
  size.blocks = {{{a, b}, {c, d}}};
  return size;
}

// Sizes 1 to 4, a paper with A=1, B=2, C=3, D=4 (in the companion), a paper without flag word and
// D, a feature of each type, choice lists with values, a data object and a device font.
dw::DddPairWriter RichPair(std::uint32_t format = ddd::kFormat8192) {
  dw::DddPairWriter w;
  w.format = format;
  // The numbers differ between the four size objects, so a block copied from the wrong object
  // shows in the comparison.
  w.Add(17, 1, Size(900, 1480, 2970, 4318));
  w.Add(17, 2, Size(40, 41, 42, 43));
  w.Add(17, 3, Size(50, 51, 2900, 4200));
  w.Add(17, 4, Size(-1, 7, 8, -9));
  dw::Paper paper;
  paper.name = S::Text("Custom");
  paper.sizeA = 1, paper.sizeB = 2, paper.sizeC = 3, paper.sizeD = 4;
  paper.flags = 0x0102;
  paper.extendedByte = 0x5A;
  // The last two arguments place the paper in the companion and give it record number 77; the
  // paper test reads both back from the loaded object.
  w.Add(10, 262, paper, true, 77);
  dw::Paper plain;
  plain.name = S::Text("Plain");
  // D is not set here, unlike in the paper above, and the tests expect zero extended blocks for
  // it.
  plain.sizeA = 2, plain.sizeB = 2, plain.sizeC = 2;
  plain.flags = 0xFFFF;
  w.Add(10, 9, plain);
  dw::Feature source;
  source.name = S::Text("Tray");
  source.sizeId = 3;
  source.dataWord = 0x1234;
  // Entries and values run in parallel: position 1 stands for entry 11 and value 21, position 3
  // for entry 13 and value 23.
  source.optionEntries = {11, 12, 13};
  source.optionValues = {21, 22, 23};
  source.settingByte = 0x7E;
  w.Add(5, 257, source, false, 5);
  // Copying the tray leaves the type and the name as the differences, so accessors that treat
  // types 5 and 6 differently do so because of the type.
  dw::Feature media = source;
  media.name = S::Text("Media");
  w.Add(6, 2, media);
  dw::ChoiceValue value;
  value.name = S::Text("Long");
  // The value points at paper 9, "Plain", which the choice target test loads through this pair of
  // type and id.
  value.targetType = 10;
  value.targetId = 9;
  value.value = TypedValue::Word(3, 2);
  value.dataId = 1;
  w.Add(14, 1, value);
  dw::ChoiceList list;
  list.name = S::Text("Duplex");
  list.defaultPosition = 1;
  // The list names value object 1 of type 14 as its first item, so loading list 16 with item 1
  // ends at "Long", and item 2 lies past the list.
  list.items = {1};
  list.dataId = 1;
  w.Add(4, 16, list);
  // The explicit length 3 is needed because the middle byte is zero; built from the literal alone,
  // the string would end after the first byte.
  w.Add(18, 1, dw::DataObject{std::string("\x01\x00\x02", 3)});
  dw::DeviceFont font;
  font.name = S::Text("QV Sans");
  font.names = {S::Text("Arial"), S::Text("Helvetica")};
  font.fontData = "FONTDATA";
  w.Add(11, 1, font, true);
  return w;
}

// Loads through the pair that Open left in main_ and companion_. The test owns what these helpers
// return and must free it, because the base fixture compares the count of live global blocks at
// the end.
class DddObjectTest : public DddTest {
 protected:
  // Positions count from 1. A failed load is recorded without stopping the test, so callers that
  // go on to use the object check it for null first.
  DddObject* Load(WORD type, WORD position, BOOL full = FALSE) {
    DddObject* object = nullptr;
    EXPECT_EQ(DddLoadObject(full, &main_, &companion_, type, position, &object), ddd::kOk);
    return object;
  }
  // The 0 passed after the id asks for the object itself; a number above 0 there would ask for
  // that item of a choice list.
  DddObject* LoadId(WORD type, WORD id, BOOL full = FALSE) {
    DddObject* object = nullptr;
    EXPECT_EQ(DddLoadObjectDirect(full, &main_, &companion_, type, id, 0, &object), ddd::kOk);
    return object;
  }
};

// The null check leaves this helper alone, before the block is read; the calling test goes on with
// its next line.
void ExpectBlock(const SHORT* block, SHORT first, SHORT second) {
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], first);
  EXPECT_EQ(block[1], second);
}

// Follows each size id of the paper to its accessors. Size A gives the smallest and largest paper,
// B the two margin blocks, C the smallest and largest imageable area, and D the extended blocks.
// The paper lies in the companion while "Plain" lies in the main file, so both places are read.
TEST_F(DddObjectTest, PaperCarriesTheBlocksOfItsFourSizeObjects) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* paper = LoadId(10, 262);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->record, 77);
  EXPECT_NE(paper->selector, ddd::kSelectorMain);
  EXPECT_EQ(paper->file, &companion_);
  EXPECT_EQ(Text(DddObjectName(paper)), u"Custom");
  ExpectBlock(DddPaperMinSize(paper), 900, 1480);
  ExpectBlock(DddPaperMaxSize(paper), 2970, 4318);
  const SHORT* first = nullptr;
  const SHORT* second = nullptr;
  ASSERT_EQ(DddPaperMargins(paper, &first, &second), ddd::kOk);
  ExpectBlock(first, 40, 41);
  ExpectBlock(second, 42, 43);
  ExpectBlock(DddPaperImageableMin(paper), 50, 51);
  ExpectBlock(DddPaperImageableMax(paper), 2900, 4200);
  BYTE byte = 0;
  ASSERT_EQ(DddPaperExtendedInfo(paper, &byte, &first, &second), ddd::kOk);
  EXPECT_EQ(byte, 0x5A);
  // The negative numbers of size 4 show that the blocks keep their sign on the way through the
  // file.
  ExpectBlock(first, -1, 7);
  ExpectBlock(second, 8, -9);
  EXPECT_EQ(DddPaperFlags(paper), 0x0102);

  // A paper without flag word keeps 0xFFFF; a paper with D = 0 has zero extended blocks.
  DddObject* plain = LoadId(10, 9);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->selector, ddd::kSelectorMain);
  EXPECT_EQ(DddPaperFlags(plain), 0xFFFF);
  ASSERT_EQ(DddPaperExtendedInfo(plain, &byte, &first, &second), ddd::kOk);
  ExpectBlock(first, 0, 0);

  // Accessors of another type answer null, 0 or 1.
  DddObject* feature = LoadId(5, 257);
  EXPECT_EQ(DddPaperMinSize(feature), nullptr);
  EXPECT_EQ(DddPaperFlags(feature), 0);
  EXPECT_EQ(DddPaperMargins(feature, &first, &second), ddd::kBad);
  // The pointer still held a block of the plain paper from the call above, so null here shows that
  // a refused call clears its output.
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(DddPaperExtendedInfo(nullptr, &byte, &first, &second), ddd::kBad);
  // Freeing with the own-type code lets one loop release papers and features alike.
  for (DddObject** object : {&paper, &plain, &feature}) EXPECT_EQ(DddFreeObject(object, kDddOwnType), ddd::kOk);
}

// The feature is loaded by position 1 although its id is 257. Its size id 3 leads to the blocks
// {50, 51} and {2900, 4200}, which the feature then answers as block 0 and block 1.
TEST_F(DddObjectTest, FeatureCopiesItsSizeBlocksAndAnswersItsOptionsByPosition) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* feature = Load(5, 1);
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(Text(DddObjectName(feature)), u"Tray");
  ExpectBlock(DddFeatureSizeBlock(feature, 0), 50, 51);
  ExpectBlock(DddFeatureSizeBlock(feature, 1), 2900, 4200);
  // Position 0 is a bad request, while position 4 is a valid question about a list of three and
  // gets "not found".
  struct Case {
    WORD n;
    WORD status;
    WORD value;  // of the value list
    WORD entry;  // of the entry list
  } cases[] = {{0, ddd::kBad, 0, 0}, {1, ddd::kOk, 21, 11}, {3, ddd::kOk, 23, 13}, {4, ddd::kNotFound, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The start value 99 differs from every expected answer, so the 0 expected for a failed call
    // must have been written by the call.
    WORD value = 99;
    EXPECT_EQ(DddOptionValueByIndex(feature, c.n, &value), c.status);
    EXPECT_EQ(value, c.value);
    // The made-up address 1 serves the same end: a null pointer afterwards shows that the call
    // cleared it. It is not read through, because the value is looked at after a successful call.
    const DddNumberElement* entry = reinterpret_cast<const DddNumberElement*>(1);
    EXPECT_EQ(DddOptionRecordOffset(feature, c.n, &entry), c.status);
    if (c.status == ddd::kOk) {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->value, c.entry);
    } else {
      EXPECT_EQ(entry, nullptr);
    }
  }
  WORD word = 0;
  EXPECT_EQ(DddFeatureDataWord(feature, &word), ddd::kOk);
  EXPECT_EQ(word, 0x1234);
  BYTE byte = 0;
  EXPECT_EQ(DddFeatureDataByte(feature, &byte), ddd::kOk);
  EXPECT_EQ(byte, 0x7E);

  // The data word belongs to type 5 only; the setting byte to both feature types.
  DddObject* media = Load(6, 1);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(DddFeatureDataWord(media, &word), ddd::kBad);
  EXPECT_EQ(DddFeatureDataByte(media, &byte), ddd::kOk);
  DddObject* paper = LoadId(10, 9);
  WORD value = 0;
  EXPECT_EQ(DddOptionValueByIndex(paper, 1, &value), ddd::kBad);
  EXPECT_EQ(DddFeatureDataByte(paper, &byte), ddd::kBad);
  for (DddObject** object : {&feature, &media, &paper}) EXPECT_EQ(DddFreeObject(object, kDddOwnType), ddd::kOk);
}

// Whether an object's extended fields can be read depends on state shared by all open pairs and
// not just on the object. The test reads a field, opens a second pair of an older format, and asks
// the same object again.
TEST_F(DddObjectTest, ExtendedFieldsFollowTheMainFileOpenedLast) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* feature = LoadId(5, 257);
  DddObject* paper = LoadId(10, 262);
  ASSERT_NE(feature, nullptr);
  ASSERT_NE(paper, nullptr);
  BYTE byte = 0;
  // The same call succeeds before the second pair is opened, so the refusal further down comes
  // from that opening and not from the object.
  ASSERT_EQ(DddFeatureDataByte(feature, &byte), ddd::kOk);

  // Another pair of format 511 opened after it: the first pair's objects lose their extended fields.
  const dw::PairImage old = RichPair(511).Build();
  WriteMachineFile(kDriverFolder + u"OLD.ddd", old.main);
  WriteMachineFile(kDriverFolder + u"OLD.cdd", old.companion);
  // The second pair gets its own file records; reusing main_ and companion_ would overwrite the
  // first pair while its objects are still in use.
  DddFile oldMain{}, oldCompanion{};
  ASSERT_EQ(DddOpenFilePair((kDriverFolder + u"OLD.ddd").c_str(), &oldMain, &oldCompanion), ddd::kOk);
  EXPECT_EQ(DddFeatureDataByte(feature, &byte), ddd::kBad);
  // The byte held 0x7E from the first read, so 0 shows that the refused call reset it.
  EXPECT_EQ(byte, 0);
  const SHORT* first = nullptr;
  const SHORT* second = nullptr;
  EXPECT_EQ(DddPaperExtendedInfo(paper, &byte, &first, &second), ddd::kBad);
  // Its own papers read without D.
  DddObject* oldPaper = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(FALSE, &oldMain, &oldCompanion, 10, 262, 0, &oldPaper), ddd::kOk);
  ExpectBlock(DddPaperMinSize(oldPaper), 900, 1480);
  EXPECT_EQ(DddFreeObject(&oldPaper, 10), ddd::kOk);
  // The fixture closes main_ and companion_ at the end and knows nothing of this pair, so it is
  // closed here.
  DddClosePair(&oldMain, &oldCompanion);
  // The first pair's objects can still be freed after their extended fields stopped being
  // readable.
  for (DddObject** object : {&feature, &paper}) EXPECT_EQ(DddFreeObject(object, kDddOwnType), ddd::kOk);
}

// Separates the two kinds of failure. Something that is not in the file, such as position 3 of two
// papers or id 8, gives "not found"; a request that makes no sense, such as an item of a paper or
// position 0, gives "bad".
TEST_F(DddObjectTest, PositionsIdsAndChoiceItems) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  struct Case {
    const char* what;
    WORD type, position, id, item;  // position 0: load by id
    WORD status;
    WORD loadedType;
  } cases[] = {
      {"first paper by position", 10, 1, 0, 0, ddd::kOk, 10},
      {"second paper by position", 10, 2, 0, 0, ddd::kOk, 10},
      {"past the index", 10, 3, 0, 0, ddd::kNotFound, 0},
      {"no such id", 10, 0, 8, 0, ddd::kNotFound, 0},
      {"type without entries", 9, 1, 0, 0, ddd::kNotFound, 0},
      {"type without directory entry", 2, 1, 0, 0, ddd::kNotFound, 0},
      {"choice item 1", 4, 0, 16, 1, ddd::kOk, 14},
      {"choice item past the list", 4, 0, 16, 2, ddd::kNotFound, 0},
      {"item of a paper", 10, 0, 9, 1, ddd::kBad, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a non-null address makes the null check after a failure meaningful.
    DddObject* object = reinterpret_cast<DddObject*>(1);
    const WORD status = c.position ? DddLoadObject(FALSE, &main_, &companion_, c.type, c.position, &object)
                                   : DddLoadObjectDirect(FALSE, &main_, &companion_, c.type, c.id, c.item, &object);
    EXPECT_EQ(status, c.status);
    if (status != ddd::kOk) {
      EXPECT_EQ(object, nullptr);
      // A failed load hands out nothing, so there is nothing to free for this case.
      continue;
    }
    ASSERT_NE(object, nullptr);
    // For a choice item this is the type of the item and not the one asked for: type 4, id 16,
    // item 1 gives an object of type 14.
    EXPECT_EQ(object->type, c.loadedType);
    EXPECT_EQ(DddFreeObject(&object, kDddOwnType), ddd::kOk);
  }
  DddObject* object = nullptr;
  // Position 0, a missing output pointer and a missing main file are refused as bad arguments.
  EXPECT_EQ(DddLoadObject(FALSE, &main_, &companion_, 10, 0, &object), ddd::kBad);
  EXPECT_EQ(DddLoadObject(FALSE, &main_, &companion_, 10, 1, nullptr), ddd::kBad);
  EXPECT_EQ(DddLoadObject(FALSE, nullptr, &companion_, 10, 1, &object), ddd::kBad);
}

// Size object 1 is the one that exists. Each paper breaks a single reference, so every one of the
// four size fields is shown to be checked by itself. An id of 0 is accepted for D, as other papers
// here show, but the last paper shows that it is not accepted for A.
TEST_F(DddObjectTest, SizeObjectsThatDoNotExistFailTheLoad) {
  dw::DddPairWriter w;
  w.Add(17, 1, Size(1, 2, 3, 4));
  const struct { WORD a, b, c, d; } papers[] = {{5, 1, 1, 0}, {1, 5, 1, 0}, {1, 1, 5, 0}, {1, 1, 1, 5}, {0, 1, 1, 0}};
  // After five papers the id stands at 6, which makes it the end of the loop over positions 1 to 5
  // below.
  WORD id = 1;
  for (const auto& p : papers) {
    dw::Paper paper;
    paper.name = S::Text("Broken");
    paper.sizeA = p.a, paper.sizeB = p.b, paper.sizeC = p.c, paper.sizeD = p.d;
    w.Add(10, id++, paper);
  }
  dw::Feature feature;
  feature.name = S::Text("Broken");
  feature.sizeId = 6;
  w.Add(5, 1, feature);
  ASSERT_EQ(Open(w), ddd::kOk);
  for (WORD position = 1; position < id; ++position) {
    SCOPED_TRACE(position);
    DddObject* object = reinterpret_cast<DddObject*>(1);
    EXPECT_EQ(DddLoadObject(TRUE, &main_, &companion_, 10, position, &object), ddd::kNotFound);
    EXPECT_EQ(object, nullptr);
  }
  DddObject* object = nullptr;
  EXPECT_EQ(DddLoadObject(TRUE, &main_, &companion_, 5, 1, &object), ddd::kNotFound);
  // A load that fails halfway must give back the scratch memory it took from the file; what it
  // allocated globally is covered by the fixture's block count.
  EXPECT_EQ(DddScratchInUse(&main_), 0u);
}

// Walks through the rules of the type code: the object's own code or the own-type code frees it,
// another served code refuses, and a code without a routine still frees. The reference is cleared
// in the refused case too, so a caller that wants to try again must keep a second pointer.
TEST_F(DddObjectTest, FreeingByTypeCode) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* paper = LoadId(10, 262);
  ASSERT_NE(paper, nullptr);
  // This second pointer is needed because the refused call below clears the first one while the
  // object lives on.
  DddObject* saved = paper;

  // The wrong code frees nothing and clears the reference; the object stays readable.
  EXPECT_EQ(DddFreeObject(&paper, 11), ddd::kBad);
  EXPECT_EQ(paper, nullptr);
  ExpectBlock(DddPaperMinSize(saved), 900, 1480);
  EXPECT_EQ(DddFreeObject(&paper, 10), ddd::kBad);  // a cleared reference: nothing to free
  EXPECT_EQ(DddFreeObject(nullptr, 10), ddd::kBad);
  paper = saved;
  std::size_t blocks = LiveLocalGlobalBlocks();
  EXPECT_EQ(DddFreeObject(&paper, kDddOwnType), ddd::kOk);
  EXPECT_EQ(paper, nullptr);
  // Less than, and not an exact difference, since the number of blocks a paper consists of is not
  // this test's concern.
  EXPECT_LT(LiveLocalGlobalBlocks(), blocks);

  // The own-type code passed as a 16-bit word frees the same as -1; a code without a free
  // routine releases the object with everything it holds.
  for (int code : {kDddOwnTypeWord, 98, 600}) {
    SCOPED_TRACE(code);
    // The count is taken before the load and must be reached again after the free, which fails if
    // the paper's name or another part is left behind.
    blocks = LiveLocalGlobalBlocks();
    paper = LoadId(10, 262);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(DddFreeObject(&paper, code), ddd::kOk);
    EXPECT_EQ(paper, nullptr);
    EXPECT_EQ(LiveLocalGlobalBlocks(), blocks);
  }

  // Each served code frees its own type.
  DddObject* font = LoadId(11, 1, TRUE);
  DddObject* list = LoadId(4, 16);
  DddObject* feature = LoadId(6, 2);
  EXPECT_EQ(DddFreeObject(&font, 11), ddd::kOk);
  EXPECT_EQ(DddFreeObject(&list, 4), ddd::kOk);
  // Code 5 is refused for a type 6 object and clears the reference, so the pointer is kept here
  // and put back before the matching code is tried.
  saved = feature;
  EXPECT_EQ(DddFreeObject(&feature, 5), ddd::kBad);  // type 6 is not 5
  feature = saved;
  EXPECT_EQ(DddFreeObject(&feature, 6), ddd::kOk);

  // A block of a type without a free routine is released bare.
  // A block of a type without a free routine is released bare, by its own type or any code
  // without a routine; a served code of another type leaves it to the caller.
  blocks = LiveLocalGlobalBlocks();
  for (int code : {kDddOwnType, kDddOwnTypeWord, 98}) {
    SCOPED_TRACE(code);
    // GPTR gives zeroed memory, so the block holds no pointers and the type set below is its one
    // filled field.
    auto* bare = static_cast<DddObject*>(GlobalAlloc(GPTR, sizeof(DddObject)));
    ASSERT_NE(bare, nullptr);
    bare->type = 99;
    EXPECT_EQ(DddFreeObject(&bare, code), ddd::kOk);
    EXPECT_EQ(bare, nullptr);
    EXPECT_EQ(LiveLocalGlobalBlocks(), blocks);
  }
  auto* bare = static_cast<DddObject*>(GlobalAlloc(GPTR, sizeof(DddObject)));
  ASSERT_NE(bare, nullptr);
  bare->type = 99;
  DddObject* kept = bare;
  // Code 10 has a free routine of its own and the block is of type 99, so the call refuses. The
  // count stays one higher, and the test frees the block itself through the kept pointer.
  EXPECT_EQ(DddFreeObject(&bare, 10), ddd::kBad);
  EXPECT_EQ(bare, nullptr);
  EXPECT_EQ(LiveLocalGlobalBlocks(), blocks + 1);
  GlobalFree(kept);
}

// Loads the same font twice. The names are there in a full load, while the font data depends on
// the full flag: the partial object answers size 0 and null, the full one the eight bytes.
TEST_F(DddObjectTest, DeviceFontNamesAndFontDataOfFullLoads) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* partial = LoadId(11, 1);
  DddObject* full = LoadId(11, 1, TRUE);
  ASSERT_NE(partial, nullptr);
  ASSERT_NE(full, nullptr);
  LPCWSTR name = nullptr;
  EXPECT_EQ(DddDeviceFontName(full, 2, &name), ddd::kOk);
  EXPECT_EQ(Text(name), u"Helvetica");
  // Names count from 1 and the font has two, so 3 is past the end and clears the name, while 0 is
  // a bad position.
  EXPECT_EQ(DddDeviceFontName(full, 3, &name), ddd::kNotFound);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(DddDeviceFontName(full, 0, &name), ddd::kBad);
  EXPECT_EQ(DddFontListSize(partial), 0u);
  EXPECT_EQ(DddFontListData(partial), nullptr);
  ASSERT_EQ(DddFontListSize(full), 8u);
  // The size of 8 counts no terminator, so the text is built from the pointer and the length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DddFontListData(full)), 8), "FONTDATA");
  EXPECT_EQ(Text(DddObjectName(full)), u"QV Sans");
  EXPECT_EQ(DddFreeObject(&partial, 11), ddd::kOk);
  EXPECT_EQ(DddFreeObject(&full, 11), ddd::kOk);
}

// Follows a choice from list to item to target: list 16, item 1 gives the value "Long", whose
// target 10:9 gives the paper "Plain". The value's data id 1 leads to the three-byte data object
// in the same way.
TEST_F(DddObjectTest, ChoiceTargetsExtraDataAndDataBlockCopies) {
  ASSERT_EQ(Open(RichPair()), ddd::kOk);
  DddObject* value = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(TRUE, &main_, &companion_, 4, 16, 1, &value), ddd::kOk);
  EXPECT_EQ(Text(DddObjectName(value)), u"Long");
  WORD type = 0;
  DddObject* target = nullptr;
  ASSERT_EQ(DddLoadChoiceTarget(FALSE, &main_, &companion_, value, &type, &target), ddd::kOk);
  EXPECT_EQ(type, 10);
  EXPECT_EQ(Text(DddObjectName(target)), u"Plain");
  DddObject* none = reinterpret_cast<DddObject*>(1);
  // The target is a paper and not a choice value, so it has no target of its own. The refused call
  // resets both outputs, including the type that held 10.
  EXPECT_EQ(DddLoadChoiceTarget(FALSE, &main_, &companion_, target, &type, &none), ddd::kBad);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(DddFreeObject(&target, 10), ddd::kOk);

  DddDataBlock* block = nullptr;
  ASSERT_EQ(DddLoadExtraData(&main_, &companion_, value, &block), ddd::kOk);
  ASSERT_EQ(block->size, 3u);
  // Compared as memory because the bytes contain a zero, at which a text comparison would stop.
  EXPECT_EQ(std::memcmp(block->bytes, "\x01\x00\x02", 3), 0);
  DddDataBlock* copy = nullptr;
  ASSERT_EQ(DddCopyDataBlock(block, &copy), ddd::kOk);
  ASSERT_NE(copy, block);
  EXPECT_EQ(copy->size, 3u);
  // The copy has bytes of its own, so the two blocks can be freed in either order without one
  // losing its data.
  EXPECT_NE(copy->bytes, block->bytes);
  EXPECT_EQ(std::memcmp(copy->bytes, "\x01\x00\x02", 3), 0);
  // The free call takes a reference to an object, so the address of the block's head is kept. It
  // must be taken before the next call, which sets copy to null.
  DddObject* copyObject = &copy->head;
  EXPECT_EQ(DddCopyDataBlock(nullptr, &copy), ddd::kBad);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(DddFreeObject(&copyObject, kDddOwnType), ddd::kOk);
  DddObject* blockObject = &block->head;
  EXPECT_EQ(DddFreeObject(&blockObject, kDddTypeSummary), ddd::kBad);  // not a summary
  // The refused call cleared blockObject but not block, so the head can be taken from it again.
  blockObject = &block->head;
  EXPECT_EQ(DddFreeObject(&blockObject, kDddTypeDataBlock), ddd::kOk);

  // A paper has no extra data; a choice list has its own.
  DddObject* paper = LoadId(10, 9);
  EXPECT_EQ(DddLoadExtraData(&main_, &companion_, paper, &block), ddd::kBad);
  DddObject* list = LoadId(4, 16);
  ASSERT_EQ(DddLoadExtraData(&main_, &companion_, list, &block), ddd::kOk);
  blockObject = &block->head;
  EXPECT_EQ(DddFreeObject(&blockObject, kDddOwnType), ddd::kOk);
  for (DddObject** object : {&value, &paper, &list}) EXPECT_EQ(DddFreeObject(object, kDddOwnType), ddd::kOk);
}

}  // namespace
}  // namespace qv::test
