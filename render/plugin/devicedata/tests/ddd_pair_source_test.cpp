// The text source of a pair: a small source packed and read back, and faults reported with their
// line before any file is written.
#include "render/plugin/ddd_writer/ddd_pair_source.h"

#include <sstream>
#include <string>

#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

// The comment on the first line counts as a line of the source. The choice names data 3 before the
// statement that defines it, so such a reference may point forward. The two blanks between the
// library names show that the spacing between fields is free.
const char* const kSource = R"(# a comment
first-name "First"
second-name "Model 7"
version "X:2.3.4"
format 1280
global 26 0x400000
global 35 "lib.dll"  "other.dll"
size 1 10 20 30 40
paper 9 "A4" a=1 b=1 c=1 flags=0x0009 companion
value 14 1 "On" value=3:2 target=10:9
choice 4 16 "Duplex" items=1 default=1 data=3
data 3 "xyz"
feature 5 7 "Auto" size=1 word=5 entries=1,2 values=7,8 byte=1
font 1 "Sans" "Second" names="Arial","Helvetica"
)";

// Runs the source through the parser, the writer and the reader in turn, then checks fields that
// can be traced back to a single statement. It uses the reader's fixture because the pair is
// written to the driver folder and the loaded objects count as live blocks.
TEST_F(DddTest, SourceIsPackedIntoAReadablePair) {
  std::istringstream in(kSource);
  const dw::DddPairWriter writer = dw::ParsePairSource(in);
  EXPECT_EQ(writer.secondName, "Model 7");
  ASSERT_EQ(Open(writer), ddd::kOk);
  EXPECT_EQ(main_.format, 1280u);
  // The version "X:2.3.4" is packed as 2 in the top byte, 3 in the next and 4 in the low word,
  // giving 0x02030004. The letter before the colon does not enter the number.
  EXPECT_EQ(main_.version, (2u << 24) | (3u << 16) | 4u);
  DddObject* paper = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(FALSE, &main_, &companion_, 10, 9, 0, &paper), ddd::kOk);
  // The bare word companion at the end of the paper statement decides which of the two files holds
  // the paper.
  EXPECT_EQ(paper->file, &companion_);
  // The largest size is the second block of size 1, {30, 40}, so its second number is 40.
  EXPECT_EQ(DddPaperMaxSize(paper)[1], 40);
  EXPECT_EQ(DddPaperFlags(paper), 9);
  DddObject* feature = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(FALSE, &main_, &companion_, 5, 7, 0, &feature), ddd::kOk);
  WORD value = 0;
  // Position 2 of values=7,8 is 8.
  EXPECT_EQ(DddOptionValueByIndex(feature, 2, &value), ddd::kOk);
  EXPECT_EQ(value, 8);
  DddObject* font = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(FALSE, &main_, &companion_, 11, 1, 0, &font), ddd::kOk);
  LPCWSTR name = nullptr;
  EXPECT_EQ(DddDeviceFontName(font, 2, &name), ddd::kOk);
  EXPECT_EQ(std::u16string(name), u"Helvetica");
  DddObject* list = nullptr;
  ASSERT_EQ(DddLoadObjectDirect(FALSE, &main_, &companion_, 4, 16, 0, &list), ddd::kOk);
  DddDataBlock* data = nullptr;
  ASSERT_EQ(DddLoadExtraData(&main_, &companion_, list, &data), ddd::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->bytes), data->size), "xyz");
  // The data block is freed through its head, which lets it join the objects in the loop below.
  DddObject* block = &data->head;
  for (DddObject** object : {&paper, &feature, &font, &list, &block})
    EXPECT_EQ(DddFreeObject(object, kDddOwnType), ddd::kOk);
}

TEST(DddPairSource, FaultsNameTheirLine) {
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"format 8192\nbogus 1", "line 2: unknown statement bogus"},
      {"second-name \"open", "line 1: a text without its closing quote"},
      {"size 1 10 20 30", "line 1: size takes an id and four numbers"},
      {"size 1 10 20 30 40000", "line 1: not a number from -32768 to 32767: 40000"},
      {"paper 9 \"A4\" a=1 b=1", "line 1: field c is missing"},
      {"paper 9 \"A4\" a=1 b=1 c=1 colour=2", "line 1: no field colour here"},
      {"size 1 1 1 1 1\npaper 9 \"A4\" a=1 b=1 c=2", "line 2: no object 2 of type 17"},
      {"value 14 2 \"x\" value=3:1", "line 1: the value objects of each type take the ids 1, 2, 3 ... in order"},
      {"value 14 1 \"x\" value=7:1", "line 1: no typed value of type 7 is written here"},
      {"value 14 1 \"x\" value=3:70000", "line 1: not a number from 0 to 65535: 70000"},
      {"choice 4 8 \"x\" items=1 default=1", "line 1: no object 1 of type 14"},
      {"choice 5 8 \"x\" items=1 default=1", "line 1: a choice list is of type 3 or 4"},
      {"global 35 7", "line 1: global field 35 holds texts"},
      {"global 26 \"x\"", "line 1: global field 26 holds numbers"},
      {"global 42 1", "line 1: no global field 42"},
      {"data 1 \"a\"\ndata 1 \"b\"", "line 2: object 1 of type 18 twice"},
      {"feature 5 1 \"f\" size=1 size=2", "line 1: field size twice"},
      {"font 1 \"f\" face=\"f\" first=65 last=66 widths=1,2,3",
       "line 1: the width table holds one width per character from first to last"},
      {"font 1 \"f\" face=\"f\" kern=65,86", "line 1: kern takes first,second,amount triples"},
      {"font 1 \"f\" face=\"f\" metrics=1,2,3,4", "line 1: metrics takes at most three values"},
      {"font 1 \"f\" face=\"f\" widths=-40000", "line 1: not a number from -32768 to 32767: -40000"},
      {"font 1 \"f\" face=\"f\" glyphs=all", "line 1: glyphs takes the value direct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::istringstream in(c.source);
    // A parser that returns has accepted a faulty source, which is recorded as a failure; the loop
    // then goes on with the next case.
    try {
      dw::ParsePairSource(in);
      ADD_FAILURE() << "accepted";
    } catch (const dw::SourceError& error) {
      // The whole message is compared, so a change to its wording or its line number needs a
      // change in the table.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace qv::test
