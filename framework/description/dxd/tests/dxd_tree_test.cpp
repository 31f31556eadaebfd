#include "framework/description/dxd/dxd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree_dump.h"
#include "framework/description/support/qv_file.h"
#include "platform/base/utf.h"
#include "platform/testing/case_name.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DumpDxdTree;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct TreeCase {
  const char* name;
  Files files;                     // written to C:\dxd\ before the load
  std::vector<std::string> loads;  // loaded in this order: the constructor, then LoadFile
  std::string expected;            // the tree dump, or "error: " and the exception's text
};

class DxdTreeTest : public qv::test::MachineTest {
 protected:
  std::u16string Put(const std::string& name, const std::string& bytes) {
    const auto file = machine().DriveC() / "dxd" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return u"C:\\dxd\\" + qv::Utf8ToUtf16(name);
  }

  // Loads the set and answers its dump, or the load error as "error: <text>".
  std::string LoadSet(const Files& files, const std::vector<std::string>& loads) {
    for (const auto& [name, text] : files) Put(name, text);
    try {
      CDxdTree tree(u"C:\\dxd\\" + qv::Utf8ToUtf16(loads.at(0)));
      for (std::size_t i = 1; i < loads.size(); ++i) tree.LoadFile(u"C:\\dxd\\" + qv::Utf8ToUtf16(loads[i]));
      return DumpDxdTree(tree.GetRoot());
    } catch (const std::invalid_argument& e) {
      return std::string("error: ") + e.what();
    }
  }

  static std::string Dump(std::string_view text) {
    CDxdTree tree;
    tree.LoadText(text, u"C:\\dxd\\mem.dxd");
    return DumpDxdTree(tree.GetRoot());
  }
};

const TreeCase kCases[] = {
    {"MergesFeatureBlocksAcrossFiles",
     {{"a.dxd", "*Feature: Duplex\r\n{\r\n*Name: \"Duplex\"\r\n*Option: None\r\n{\r\n*Cmd: a\r\n}\r\n}\r\n"},
      {"b.dxdt",
       "*Feature: Duplex\r\n{\r\n*Default: None\r\n*Option: None\r\n{\r\n*Icon: x\r\n}\r\n*Option: "
       "Long\r\n{\r\n}\r\n}\r\n"}},
     {"a.dxd", "b.dxdt"},
     "*Feature: Duplex\n  *Name: Duplex\n  *Option: None\n    *Cmd: a\n    *Icon: x\n  *Default: None\n"
     "  *Option: Long\n"},
    {"LaterOrdinaryEntryReplacesValueInPlace",
     {{"a.dxd", "*Default: X\r\n*Other: 1\r\n*Default: Y\r\n"}, {"b.dxds", "*Other: 2\r\n*New: n\r\n"}},
     {"a.dxd", "b.dxds"},
     "*Default: Y\n*Other: 2\n*New: n\n"},
    {"LayoutEntryWithSameValueReplacesItsBlock",
     {{"a.dxd", "*Tab: T1\n{\n*A: 1\n}\n*Tab: T1\n{\n*B: 2\n}\n*Tab: T2\n*Constraint: x\n*Constraint: y\n"}},
     {"a.dxd"},
     "*Tab: T1\n  *B: 2\n*Tab: T2\n*Constraint: x\n*Constraint: y\n"},
    {"ParenthesesDropBlanksAndEndTheToken",
     {{"a.dxd", "*List: (a, b c)\n*Nested: LIST( (x) , y)tail\n*Open: (never closed\n*After: 1\n"}},
     {"a.dxd"},
     "*List: (a,bc)\n*Nested: LIST((x),y)\n*Open: (neverclosed\n*After: 1\n"},
    {"QuotedValueSpansLinesWithPercentEscapes",
     {{"a.dxd", "*Name: \"50%% off %\"now%\" {x}\r\nline2 %q\"\r\n*Next: \"\"\r\n*Glued: ab\"c d\"\r\n"}},
     {"a.dxd"},
     "*Name: 50% off \"now\" {x}\\r\\nline2 q\n*Next: \n*Glued: ab\n"},
    {"CommentsEndAtTheLineEnd",
     {{"a.dxd",
       "*% header comment\r\n*A: value // note\r\n*B: (x, // inside\r\ny)\r\n*C: abc*%tail\r\n*D: a*b/c\r\n"
       "*E: http://host/x\r\n//\r\n*F: f\r\n"}},
     {"a.dxd"},
     "*A: value\n*B: (x,\n*C: abc\n*D: a*b/c\n*E: http:\n*F: f\n"},
    {"CommentDoesNotSwallowNextLineWithBareLineFeeds",
     {{"a.dxd", "*A: 1 // one\n*B: 2 //\n*C: 3\n*%\n*D: 4\n"}},
     {"a.dxd"},
     "*A: 1\n*B: 2\n*C: 3\n*D: 4\n"},
    {"EveryLineEndConventionEndsALine",
     {{"a.dxd",
       "*A: 1\r\n*B: 2\r*C: 3\n*D: 4\n\r*E: 5\r\r\n*F: 6 // c\r\n*G: g {\r\n*In: i\r\n}\r\n*H: \"q\r\nr\"\r\n"
       "*I: 9\r"}},
     {"a.dxd"},
     "*A: 1\n*B: 2\n*C: 3\n*D: 4\n*E: 5\n*F: 6\n*G: g\n  *In: i\n*H: q\\r\\nr\n*I: 9\n"},
    {"BracesOnEntryLinesAndAfterCloseBrace",
     {{"a.dxd", "*Feature: F {\n*Name: n }\n*Feature: G\n{\n*Name: g\n} *Top: t\n*Feature: H\n{\n*Last: l}"}},
     {"a.dxd"},
     "*Feature: F\n  *Name: n\n*Feature: G\n  *Name: g\n*Top: t\n*Feature: H\n  *Last: l\n"},
    {"DefinesExpandDotPartsAndStayInTheirFile",
     {{"a.dxd",
       "#DEFINE SIZE A4\n#DEFINE SIZE Letter\n#DEFINE EMPTY\n*Paper: SIZE.Tray\n*Parts: .SIZE..SIZE\n"
       "*Whole: SIZES\n*Blank: x.EMPTY\n#INCLUDE inc.dxd\n"},
      {"inc.dxd", "*Included: SIZE\n"},
      {"b.dxdt", "*Next: SIZE.Tray\n"}},
     {"a.dxd", "b.dxdt"},
     "*Paper: A4.Tray\n*Parts: .A4..A4\n*Whole: SIZES\n*Blank: x.\n*Included: A4\n*Next: SIZE.Tray\n"},
    {"IncludeIsReadRelativeToTheIncludingFile",
     {{"a.dxd", "*Before: 1\n*INCLUDE: \"sub dir\\inner.dxd\"\n*After: 3\n"},
      {"sub dir/inner.dxd", "*Inner: 2\n#INCLUDE deeper.dxd\n"},
      {"sub dir/deeper.dxd", "*Deeper: 4\n"}},
     {"a.dxd"},
     "*Before: 1\n*Inner: 2\n*Deeper: 4\n*After: 3\n"},
    // The brace pushed back by the include line is dropped when the included file opens, so the
    // block's close brace has nothing to close: a clear error rather than a block hung on the
    // included file's last entry.
    {"IncludeLineDropsTheBraceAfterIt",
     {{"a.dxd", "*Feature: F {\n*A: 1\n}\n#INCLUDE b.dxd{\n*Name: n\n}\n"}, {"b.dxd", "*B: 1\n"}},
     {"a.dxd"},
     "error: too many close braces"},
    {"MissingIncludeFailsTheLoad",
     {{"a.dxd", "*A: 1\n*INCLUDE: missing.dxd\n*B: 2\n"}},
     {"a.dxd"},
     "error: C:\\dxd\\missing.dxd is not found"},
    {"MissingFileOfTheSet", {{"a.dxd", "*A: 1\n"}}, {"a.dxd", "gone.dxdt"}, "error: C:\\dxd\\gone.dxdt is not found"},
    {"IncludedFileLeavingBlockOpen",
     {{"a.dxd", "*Feature: F\n{\n#INCLUDE inner.dxd\n}\n"}, {"inner.dxd", "*Option: O\n"}},
     {"a.dxd"},
     "error: lack of close brace"},
    {"CloseBraceAtTopLevel", {{"a.dxd", "*A: 1\n}\n*B: 2\n"}}, {"a.dxd"}, "error: too many close braces"},
    {"FileEndingInsideBlock",
     {{"a.dxd", "*Feature: F\n{\n*Option: O\n{\n}\n"}},
     {"a.dxd"},
     "error: lack of close brace"},
    {"FileIncludingItself", {{"a.dxd", "*A: 1\n#INCLUDE a.DXD\n"}}, {"a.dxd"}, "error: C:\\dxd\\a.DXD includes itself"},
    {"IncludeCycleThroughAnotherFile",
     {{"a.dxd", "#INCLUDE b.dxd\n"}, {"b.dxd", "#INCLUDE a.dxd\n"}},
     {"a.dxd"},
     "error: C:\\dxd\\a.dxd includes itself"},
    {"QuoteAfterThirdTokenSwallowsTheRestOfTheFile", {{"a.dxd", "*A: x y\"z\n*B: 2\n"}}, {"a.dxd"}, "*A: x\n"},
    {"FileOfExactlyHeaderSizeWithZeroMarkerIsText",
     {{"a.dxd", std::string(2, '\0') + "\n*Key: value-padded-to-the-header-size!!!\n"}},
     {"a.dxd"},
     "*Key: value-padded-to-the-header-size!!!\n"},
    {"BytesOutsidePrintableAsciiAreKept",
     {{"a.dxd", "*Name: caf\xc3\xa9\x01\\x\n*%a" + std::string(1, '\0') + "b\n"}},
     {"a.dxd"},
     "*Name: caf\\xc3\\xa9\\x01\\\\x\n"},
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class DxdTreeCases : public DxdTreeTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(DxdTreeCases, BuildsTheExpectedTree) {
  const TreeCase& c = GetParam();
  EXPECT_EQ(LoadSet(c.files, c.loads), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Text, DxdTreeCases, ::testing::ValuesIn(kCases),
                         qv::test::CaseName());

TEST_F(DxdTreeTest, LoadTextMatchesLoadingTheSameFile) {
  const std::string text = "*Feature: F\r\n{\r\n*Option: \"A B\"\r\n{\r\n*Cmd: (1, 2)\r\n}\r\n}\r\n";
  EXPECT_EQ(Dump(text), LoadSet({{"a.dxd", text}}, {"a.dxd"}));
}

// Reads text line by line and answers each line's tokens ("keyword|value|third"), leaving out
// lines without any.
class LineReader : public CDxdTree {
 public:
  std::vector<std::string> Lines(const std::string& text) {
    OpenText(u"C:\\dxd\\lines.dxd", text);
    std::vector<std::string> lines;
    while (ReadLine()) {
      if (Token(0).empty() && Token(1).empty() && Token(2).empty()) continue;
      lines.push_back(Token(0) + "|" + Token(1) + "|" + Token(2));
    }
    return lines;
  }
};

TEST(DxdLineTest, ALineWithItsEndReadAheadSplitsAsOneReadByteByByte) {
  // A line whose end is already read is split in one pass; the last line of a file, without a
  // line end, goes byte by byte through the character rules. Both must give the same tokens and
  // leave the same for the next line.
  const char* const lines[] = {
      "*A: x",          "  *Feature:\tDuplex  ", "*A: x y z w",      "*A: x y z {",      "*A: x {",
      "*A: x{y",        "{",                     "} *B: 1",          "  }",              "*A: \"q v\" w",
      "*A: \"\" b",     "*A: \"a%%b\"",          "*A: \"q\"x y",     "*A: ab\"c d\"",    "*A: (1, 2) z",
      "*A: x // c",     "*A: x*%c",              "*A: a*b/c",        "*A: http://h",     "*% comment",
      "//",             "*A: 50% )x",            "*A: x y z \"q w\"", "*A: \"x\"\"y\" z", "*A: a\tb",
      "   ",            "*A: *",                 "*A: x /",          "*A: \"\xc3\xa9\"", "*A: x {*B: y}",
      // Past the 16 bytes a scan takes at once.
      "*LongKeywordName: a-value-running-well-past-sixteen-bytes  and-a-third-token ignored-rest",
      "*A: \"a quoted value well past sixteen bytes\" tail-word-past-sixteen-bytes",
      "*A:                          spaced-out-word                    {",
      "*Key: a-word-then-a-comment-past-sixteen-bytes*% the comment runs on and on",
  };
  for (const char* line : lines) {
    LineReader byteByByte;
    std::vector<std::string> expected = byteByByte.Lines(line);
    expected.push_back("*Next:|n|");
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
      LineReader ahead;
      EXPECT_EQ(ahead.Lines(std::string(line) + lineEnd + "*Next: n" + lineEnd), expected)
          << line << " ended by " << (lineEnd[0] == '\n' ? "LF" : lineEnd[1] ? "CR LF" : "CR");
    }
  }
}

TEST_F(DxdTreeTest, TreeKeepsWhatWasBuiltBeforeAnError) {
  Put("a.dxd", "*A: 1\n*INCLUDE: missing.dxd\n*B: 2\n");
  CDxdTree tree;
  EXPECT_THROW(tree.LoadFile(u"C:\\dxd\\a.dxd"), std::invalid_argument);
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "*A: 1\n");
  // The tree is usable afterwards: a further file merges at the top level.
  Put("b.dxdt", "*A: 9\n*C: 3\n");
  tree.LoadFile(u"C:\\dxd\\b.dxdt");
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "*A: 9\n*C: 3\n");
}

TEST_F(DxdTreeTest, IncludesNestUpToSixteenLevels) {
  // Chain 0 includes 1 includes 2 ...; each file adds one entry.
  auto chain = [&](int files) {
    for (int i = 0; i < files; ++i) {
      std::string text = "*Level" + std::to_string(i) + ": x\n";
      if (i + 1 < files) text += "#INCLUDE f" + std::to_string(i + 1) + ".dxd\n";
      Put("f" + std::to_string(i) + ".dxd", text);
    }
  };
  chain(17);  // the main file and 16 levels of includes
  CDxdTree deep(u"C:\\dxd\\f0.dxd");
  EXPECT_NE(DumpDxdTree(deep.GetRoot()).find("*Level16: x\n"), std::string::npos);

  chain(18);
  try {
    CDxdTree tooDeep(u"C:\\dxd\\f0.dxd");
    ADD_FAILURE() << "a 17th level of includes was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "C:\\dxd\\f17.dxd is included more than 16 levels deep");
  }
}

TEST_F(DxdTreeTest, MergesPackedImageByTheSameRules) {
  // The image carries a feature with an option; merged over a text description it joins the
  // existing feature block, replaces an ordinary value and adds what is new.
  CDxdTree source;
  source.LoadText("*Feature: Duplex\n{\n*Option: Long\n{\n*Cmd: L\n}\n*Empty: \"\"\n*Block: b\n{\n}\n}\n*Top: image\n",
                  u"C:\\dxd\\image.dxd");
  Put("a.dxd", "*Top: text\n*Feature: Duplex\n{\n*Option: None\n}\n");
  CDxdImage image = Qvpf::PackDxdTree(source.GetRoot());
  ASSERT_TRUE(image.WriteImageFile(u"C:\\dxd\\packed.dxdb"));

  CDxdTree tree(u"C:\\dxd\\a.dxd");
  tree.LoadFile(u"C:\\dxd\\packed.dxdb");
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()),
            "*Top: image\n*Feature: Duplex\n  *Option: None\n  *Option: Long\n    *Cmd: L\n  *Empty: \n  *Block: b\n");
  EXPECT_EQ(tree.GetDepth(), 0);
}

TEST_F(DxdTreeTest, PackedFileNeedsMoreThanTheHeaderSizeAndAZeroMarker) {
  struct Case {
    std::size_t size;
    char marker;
    bool packed;
  };
  const Case cases[] = {{44, '\0', false}, {45, '\0', true}, {45, '*', false}, {2, '\0', false}};
  CDxdTree tree;
  for (const auto& c : cases) {
    std::string bytes(c.size, 'x');
    bytes[0] = bytes[1] = c.marker;
    const auto path = Put("probe.dxd", bytes);
    EXPECT_EQ(tree.IsPackedFile(path), c.packed) << c.size;
    // Nothing holds the file after the answer: it can be rewritten at once (a reader that shares
    // only reading would refuse the writer).
    CQvFile writer;
    EXPECT_TRUE(writer.Open(path, CQvFile::kModeWrite)) << c.size;
  }
  EXPECT_FALSE(tree.IsPackedFile(u"C:\\dxd\\missing.dxd"));
  // Nor after a load, whether the file was text or not.
  const auto text = Put("text.dxd", "*A: " + std::string(60, 'x') + "\n");
  tree.LoadFile(text);
  CQvFile writer;
  EXPECT_TRUE(writer.Open(text, CQvFile::kModeWrite));
}

TEST_F(DxdTreeTest, DamagedPackedFileMergesNothing) {
  std::string bytes(64, '\x5a');
  bytes[0] = bytes[1] = '\0';
  Put("bad.dxdb", bytes);
  CDxdTree tree(u"C:\\dxd\\bad.dxdb");
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "");
}

TEST_F(DxdTreeTest, SurvivesHundredThousandNestedBraces) {
  constexpr int kDepth = 100000;
  std::string open;
  for (int i = 0; i < kDepth; ++i) open += "*Feature: f\n{\n";
  // Unclosed: a clear error, and the half-built tree is torn down without recursion.
  {
    CDxdTree tree;
    try {
      tree.LoadText(open, u"C:\\dxd\\deep.dxd");
      ADD_FAILURE() << "unclosed blocks were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "lack of close brace");
    }
  }
  // Closed: a well-formed tree as deep as the input. Walking it, packing it and merging the image
  // back all run without recursion and keep the chain: each feature's block holds its placeholder
  // and the next feature.
  auto chainLength = [](const CDxdTree& tree) {
    int features = 0;
    for (const CParseNode* node = tree.GetRoot()->GetNextSibling(); node;) {
      if (node->GetKeyword() != "*Feature:" || node->GetValue() != "f") return -1;
      ++features;
      const CParseNode* placeholder = node->GetFirstChild();
      node = placeholder ? placeholder->GetNextSibling() : nullptr;
    }
    return features;
  };
  CDxdTree tree;
  tree.LoadText(open + std::string(kDepth, '}'), u"C:\\dxd\\deep.dxd");
  EXPECT_EQ(chainLength(tree), kDepth);
  tree.Walk(nullptr, 0);
  EXPECT_EQ(chainLength(tree), kDepth) << "the walk changed the tree";
  const CDxdImage image = Qvpf::PackDxdTree(tree.GetRoot());
  std::string why;
  EXPECT_TRUE(CDxdImage::Validate(image.Bytes(), &why)) << why;
  CDxdTree merged;
  merged.LoadImage(image);
  EXPECT_EQ(chainLength(merged), kDepth);
  // Bare braces nest empty placeholders only.
  CDxdTree bare;
  EXPECT_THROW(bare.LoadText(std::string(kDepth, '{'), u"C:\\dxd\\bare.dxd"), std::invalid_argument);
}

TEST_F(DxdTreeTest, BinaryInputGivesATreeOrAClearError) {
  std::mt19937 random(20261212);
  const std::string nuls(4096, '\0');
  std::vector<std::string> inputs{nuls, "\"never closed\n*A: 1\n{\n}\n"};
  for (int i = 0; i < 50; ++i) {
    std::string garbage(2000, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    inputs.push_back(garbage);
  }
  int loaded = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    CDxdTree tree;
    try {
      tree.LoadText(inputs[i], u"C:\\dxd\\garbage.dxd");
    } catch (const std::invalid_argument& e) {
      const std::string text = e.what();
      EXPECT_TRUE(text == "lack of close brace" || text == "too many close braces" ||
                  text == "C:\\dxd\\garbage.dxd: a NUL byte inside an entry")
          << text;
      continue;
    }
    // Whatever loads is a description like any other: it packs into an image that validates and
    // merges back into the same tree.
    ++loaded;
    const std::string dump = DumpDxdTree(tree.GetRoot());
    const CDxdImage image = Qvpf::PackDxdTree(tree.GetRoot());
    std::string why;
    EXPECT_TRUE(CDxdImage::Validate(image.Bytes(), &why)) << why;
    CDxdTree merged;
    merged.LoadImage(image);
    EXPECT_EQ(DumpDxdTree(merged.GetRoot()), dump);
  }
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(Dump(nuls), "");
}

TEST_F(DxdTreeTest, UnclosedQuoteTakesTheRestOfTheFile) {
  EXPECT_EQ(Dump("*A: 1\n*Name: \"open\n*B: 2\n}\n"), "*A: 1\n*Name: open\\n*B: 2\\n}\\n\n");
}

TEST_F(DxdTreeTest, LongLevelsMergeLikeShortOnes) {
  // The same merges on levels short enough to search node by node and long enough for lookups.
  for (int n : {5, 60}) {
    std::string text, expected;
    for (int i = 0; i < n; ++i)
      text += "*Feature: F" + std::to_string(i) + "\n{\n*Name: n" + std::to_string(i) + "\n}\n";
    text += "*Default: a\n";
    for (int i = 0; i < n; ++i) {
      text += "*Constraint: c" + std::to_string(i) + "\n{\n*Member: " + std::to_string(i) + "\n}\n";
    }
    for (int i = n - 1; i >= 0; --i) {
      text += "*Feature: F" + std::to_string(i) + "\n{\n*Name: m" + std::to_string(i) + "\n*Option: X\n}\n";
    }
    for (int i = 0; i < n; ++i) {
      text += "*Constraint: c" + std::to_string(i) + "\n{\n*Member: " + std::to_string(n + i) + "\n}\n";
    }
    text += "*Default: b\n*Block: x\n{\n*In: 1\n}\n*Block: y\n*Block: z\n";

    for (int i = 0; i < n; ++i)
      expected += "*Feature: F" + std::to_string(i) + "\n  *Name: m" + std::to_string(i) + "\n  *Option: X\n";
    expected += "*Default: b\n";
    for (int i = 0; i < n; ++i)
      expected += "*Constraint: c" + std::to_string(i) + "\n  *Member: " + std::to_string(n + i) + "\n";
    expected += "*Block: x\n  *In: 1\n*Block: z\n";
    EXPECT_EQ(Dump(text), expected) << n << " entries a level";
  }
}

TEST_F(DxdTreeTest, EntriesWhoseValueChangedAreFoundByTheirNewValue) {
  // Each entry's value is replaced, a block opens on it, and a repeat of the entry clears that
  // block: the repeat must find the entry by its new value on short and long levels alike.
  for (int n : {5, 400}) {
    std::string text, expected;
    for (int i = 0; i < n; ++i) text += "*K" + std::to_string(i) + ": a\n";
    for (int i = 0; i < n; ++i) text += "*K" + std::to_string(i) + ": b\n{\n*X: " + std::to_string(i) + "\n}\n";
    for (int i = 0; i < n; ++i) text += "*K" + std::to_string(i) + ": b\n";
    for (int i = 0; i < n; ++i) expected += "*K" + std::to_string(i) + ": b\n";
    EXPECT_EQ(Dump(text), expected) << n << " entries a level";
  }
}

TEST_F(DxdTreeTest, DeletingABlockNodeKeepsItsSiblings) {
  CDxdTree tree;
  tree.LoadText("*A: 1\n{\n*X: x\n}\n*B: 2\n*C: 3\n", u"C:\\dxd\\mem.dxd");
  CParseNode* a = tree.GetRoot()->GetNextSibling();
  ASSERT_EQ(a->GetKeyword(), "*A:");
  delete a->GetFirstChild();
  EXPECT_EQ(a->GetFirstChild(), nullptr);
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "*A: 1\n*B: 2\n*C: 3\n");
  // The last entry of a level leaves it; a later file appends after the new last one.
  CParseNode* c = a->GetNextSibling()->GetNextSibling();
  ASSERT_EQ(c->GetKeyword(), "*C:");
  delete c;
  tree.LoadText("*D: 4\n", u"C:\\dxd\\more.dxdt");
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "*A: 1\n*B: 2\n*D: 4\n");
}

TEST_F(DxdTreeTest, LinesReadAlikeWhereverReadsAndRunsBreakThem) {
  // Entries of every token kind, many times over: the file is read in chunks and runs of bytes are
  // taken many at a time, and neither may change what a line gives, wherever its bytes fall.
  std::string body;
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    body += "*Feature: F" + n + "  *% a comment *Feature: no\r\n{\r\n";
    body += "    *Name: \"quoted %\"" + n + "%\" with %% and\r\n a line end\" third\r\n";
    body += "\t*Size: (  " + n + ",\t2 ) tail // gone\r\n";
    body +=
        "    *Long: " + std::string(static_cast<std::size_t>(i % 37), 'x') + "/y*z" + n + " {\r\n*In: " + n + " }\r\n";
    body += "}\n*Path%: a*%b\n*Slash: a/b/" + n + "\r\n";
  }
  std::string first;
  for (std::size_t shift = 0; shift < 18; ++shift) {
    const std::string text = "*% " + std::string(shift, '-') + "\r\n" + body;
    CDxdTree fromText;
    fromText.LoadText(text, u"C:\\dxd\\mem.dxd");
    const std::string dump = DumpDxdTree(fromText.GetRoot());
    CDxdTree fromFile(Put("shifted.dxd", text));
    EXPECT_EQ(DumpDxdTree(fromFile.GetRoot()), dump) << shift;
    if (shift == 0) first = dump;
    EXPECT_EQ(dump, first) << shift;
  }
  EXPECT_NE(first.find("*Feature: F399\n  *Name: quoted \"399\" with % and\\r\\n a line end\n  *Size: (399,2)\n"),
            std::string::npos)
      << first.substr(0, 400);
  EXPECT_NE(first.find("  *Long: xxxx/y*z4\n    *In: 4\n*Feature: F5\n"), std::string::npos);
  // Ordinary top-level entries keep their first place and their last value.
  EXPECT_NE(first.find("*Path%: a\n*Slash: a/b/399\n*Feature: F1\n"), std::string::npos);
}

TEST_F(DxdTreeTest, DirectoryIsThePathUpToItsLastBackslash) {
  CDxdTree tree;
  EXPECT_EQ(tree.GetDirectory(u"C:\\drv\\x\\main.dxd"), u"C:\\drv\\x\\");
  EXPECT_EQ(tree.GetDirectory(u"main.dxd"), u"");
}

// Counts the files a load opens, so that a test can show the work of a hostile load is bounded.
class CountingTree : public CDxdTree {
 public:
  bool OpenFile(const std::u16string& path) override {
    ++opened;
    return CDxdTree::OpenFile(path);
  }
  int opened = 0;
};

TEST_F(DxdTreeTest, IncludeFanOutEndsAtTheFileLimit) {
  // 17 files of about 2.3 KB, each including the next one eight times: 8^16 opens without a bound.
  const std::string padding = "*Pad: " + std::string(2300, 'p') + "\n";
  for (int i = 0; i < 17; ++i) {
    std::string text = padding;
    if (i < 16)
      for (int k = 0; k < 8; ++k) text += "#INCLUDE f" + std::to_string(i + 1) + ".dxd\n";
    Put("f" + std::to_string(i) + ".dxd", text);
  }
  CountingTree tree;
  try {
    tree.LoadFile(u"C:\\dxd\\f0.dxd");
    ADD_FAILURE() << "the fan-out loaded";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1024 files"), std::string::npos) << e.what();
  }
  EXPECT_LE(tree.opened, CDxdTree::kMaxFilesPerLoad + 1);
  // The cache-key scan stops at the same bound and keeps what it met.
  const auto listed = CDxdTree::ListIncludedFiles({u"C:\\dxd\\f0.dxd"});
  EXPECT_EQ(listed.size(), 16u);
}

TEST_F(DxdTreeTest, BytesReadPerLoadAreBounded) {
  // Two files of 20 MiB, the first including the second on its first line: more than one load may
  // read, refused as the second opens (sizes count as a file opens), before either is read through.
  auto put = [&](const std::string& name, const std::string& head) {
    Put(name, head);
    std::filesystem::resize_file(machine().DriveC() / "dxd" / name, 20u << 20);
  };
  put("big1.dxd", "#INCLUDE big2.dxd\n*%");
  put("big2.dxd", "*A: 1\n*%");
  put("main.dxd", "#INCLUDE big1.dxd\n*%");
  try {
    CDxdTree tree(u"C:\\dxd\\main.dxd");
    ADD_FAILURE() << "60 MiB loaded";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "C:\\dxd\\big1.dxd: the load reads more than 32 MiB (the limit of one description load)");
  }
  // The bound is the load's: one file of the set under it loads.
  Put("small.dxd", "#INCLUDE small2.dxd\n");
  Put("small2.dxd", "*A: 1\n");
  CDxdTree fine(u"C:\\dxd\\small.dxd");
  EXPECT_EQ(DumpDxdTree(fine.GetRoot()), "*A: 1\n");
}

TEST_F(DxdTreeTest, TheFilesOfOneDescriptionShareOneBudget) {
  auto put = [&](const std::string& name, const std::string& head, std::uintmax_t size) {
    Put(name, head);
    std::filesystem::resize_file(machine().DriveC() / "dxd" / name, size);
  };
  // Two set files of 20 MiB: each under the bound, together over it.
  put("set1.dxd", "*A: 1\n*%", 20u << 20);
  put("set2.dxd", "*B: 2\n*%", 20u << 20);
  CDxdTree tree;
  tree.ResetLoadBudget();
  tree.LoadFile(u"C:\\dxd\\set1.dxd");
  try {
    tree.LoadFile(u"C:\\dxd\\set2.dxd");
    ADD_FAILURE() << "40 MiB loaded for one description";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("reads more than 32 MiB"), std::string::npos) << e.what();
  }
  // A new budget (the next description) loads it.
  tree.ResetLoadBudget();
  tree.LoadFile(u"C:\\dxd\\set2.dxd");
  EXPECT_EQ(DumpDxdTree(tree.GetRoot()), "*A: 1\n*B: 2\n");

  // Packed images count as files too.
  CDxdTree small;
  small.LoadText("*P: 1\n", u"C:\\dxd\\p.dxd");
  ASSERT_TRUE(Qvpf::PackDxdTree(small.GetRoot()).Save(u"C:\\dxd\\p.dxdc", 1));
  CDxdTree packed;
  try {
    for (int i = 0; i <= CDxdTree::kMaxFilesPerLoad; ++i) packed.LoadFile(u"C:\\dxd\\p.dxdc");
    ADD_FAILURE() << "packed images were not counted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1024 files"), std::string::npos) << e.what();
  }
}

TEST_F(DxdTreeTest, TheIncludeScanHasOneBudgetAndReadsEachFileOnce) {
  auto put = [&](const std::string& name, const std::string& head, std::uintmax_t size) {
    Put(name, head);
    std::filesystem::resize_file(machine().DriveC() / "dxd" / name, size);
  };
  // A 20 MiB file included twice, then a small one: read once, the small one is still found.
  put("big.dxd", "*A: 1\n*%", 20u << 20);
  Put("twice.dxd", "#INCLUDE big.dxd\n#INCLUDE big.dxd\n#INCLUDE after.dxd\n");
  Put("after.dxd", "*B: 1\n");
  EXPECT_EQ(CDxdTree::ListIncludedFiles({u"C:\\dxd\\twice.dxd"}),
            (std::vector<std::u16string>{u"C:\\dxd\\big.dxd", u"C:\\dxd\\after.dxd"}));
  // Two set files of 20 MiB: the scan of the second is over the one bound of the call.
  put("s1.dxd", "#INCLUDE i1.dxd\n*%", 20u << 20);
  put("s2.dxd", "#INCLUDE i2.dxd\n*%", 20u << 20);
  Put("i1.dxd", "*I: 1\n");
  Put("i2.dxd", "*I: 2\n");
  EXPECT_EQ(CDxdTree::ListIncludedFiles({u"C:\\dxd\\s1.dxd", u"C:\\dxd\\s2.dxd"}),
            (std::vector<std::u16string>{u"C:\\dxd\\i1.dxd"}));
}

TEST_F(DxdTreeTest, DefineExpansionIsBounded) {
  // A 64 KiB define used 4096 times in one value would make a 268 MB value.
  std::string text = "#DEFINE X " + std::string(64 * 1024, 'x') + "\n*V: X";
  for (int i = 1; i < 4096; ++i) text += ".X";
  text += "\n";
  try {
    CDxdTree tree;
    tree.LoadText(text, u"C:\\dxd\\define.dxd");
    ADD_FAILURE() << "the amplified value was built";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 64 KiB"), std::string::npos) << e.what();
  }
  // Values under the bound, many times over: the load's total is bounded too.
  std::string many = "#DEFINE X " + std::string(60 * 1024, 'x') + "\n";
  for (int i = 0; i < 1024; ++i) many += "*V" + std::to_string(i) + ": X\n";
  try {
    CDxdTree tree;
    tree.LoadText(many, u"C:\\dxd\\many.dxd");
    ADD_FAILURE() << "60 MiB of expansions were built";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("more than 16 MiB"), std::string::npos) << e.what();
  }
  // A define used a few times, as real descriptions do, still expands.
  CDxdTree fine;
  fine.LoadText("#DEFINE PS A4\n*Paper: PS.Tray\n", u"C:\\dxd\\fine.dxd");
  EXPECT_EQ(DumpDxdTree(fine.GetRoot()), "*Paper: A4.Tray\n");
}

// Counts what a dump writes, and the largest single write, without keeping it.
class CountingBuf : public std::streambuf {
 public:
  std::size_t total = 0;
  std::size_t largest = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    total += static_cast<std::size_t>(n);
    largest = std::max(largest, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++total;
    return c;
  }
};

TEST_F(DxdTreeTest, DeepTreeDumpIsWrittenAsItGoes) {
  // 5000 nested blocks: the dump is 25 MB of indent from 45 KB of text, handed over in pieces
  // no larger than a line (never kept whole).
  constexpr std::size_t kDepth = 5000;
  std::string text;
  for (std::size_t i = 0; i < kDepth; ++i) text += "*B: v\n{\n";
  text += std::string(kDepth, '}');
  CDxdTree tree;
  tree.LoadText(text, u"C:\\dxd\\deep.dxd");
  CountingBuf buf;
  std::ostream out(&buf);
  DumpDxdTree(tree.GetRoot(), out);
  EXPECT_EQ(buf.total, kDepth * (kDepth - 1) + kDepth * 6);
  EXPECT_LE(buf.largest, 256u);
}

TEST_F(DxdTreeTest, NulInsideAnEntryIsRefused) {
  // Packed texts end at their first NUL: an entry holding one would pack into an image no reader takes.
  for (const std::string& text : {std::string("*A: x\0y\n", 8), std::string("*A\0B: x\n", 8),
                                  std::string("*A: \"x\0y\"\n", 10), std::string("*A: (x\0)\n", 9)}) {
    CDxdTree tree;
    try {
      tree.LoadText(text, u"C:\\dxd\\nul.dxd");
      ADD_FAILURE() << "a NUL byte was kept";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "C:\\dxd\\nul.dxd: a NUL byte inside an entry");
    }
  }
  // In a comment it is no part of an entry.
  EXPECT_EQ(Dump(std::string("*% x\0y\n*A: 1\n", 13)), "*A: 1\n");
}

}  // namespace
