/*
 * Checks two fixed-size containers of NUL-separated strings: a plain list that can grow, and a key
 * and value list loaded once by its constructor. Helpers turn the raw buffer, and the walk that
 * GetAt starts and Next continues, into vectors, so both views of a list can be compared with the
 * same expectation. The capacity tests work at the exact byte where a string stops fitting and
 * check that a refused addition leaves the contents alone. The pair tests run one body over a
 * table of lists, with the separator either a character inside the string or the NUL between two
 * strings.
 */
#include "ui/core/data/multi_sz_a.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/case_name.h"

namespace {

using Qvps::CMultiSzA;
using Qvps::CMultiSzPairA;

// The strings of a multi-string buffer up to its closing empty string.
std::vector<std::string> Strings(const char* list) {
  std::vector<std::string> out;
  for (const char* at = list; *at; at += std::string(at).size() + 1) out.emplace_back(at);
  return out;
}

// Gives a null pointer a visible text, so a missing answer can be compared and printed like a
// string.
std::string Text(const char* text) { return text ? text : "<null>"; }

// Everything GetAt and Next give, in order.
std::vector<std::string> Walk(CMultiSzA& list) {
  std::vector<std::string> out;
  // GetAt(0) sets the position that Next moves on from, so it has to come first. The list is taken
  // by non-const reference because walking changes that position.
  const char* at = list.GetAt(0);
  while (at) {
    out.emplace_back(at);
    at = list.Next();
  }
  return out;
}

TEST(MultiSzTest, BuildsAndWalksAList) {
  CMultiSzA list("one\0two\0\0");
  EXPECT_TRUE(list.Add("three"));
  EXPECT_FALSE(list.Add(""));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_TRUE(list.AddList("four\0five\0\0"));
  EXPECT_FALSE(list.AddList(nullptr));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(Strings(list.Buffer()), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  // Each space stands for one NUL: 4 + 4 + 6 + 5 + 5 = 24 bytes of strings, plus the closing byte,
  // makes 25.
  EXPECT_EQ(list.Size(), std::string("one two three four five ").size() + 1);
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(list.Next(), nullptr) << "stays at the end";
  EXPECT_EQ(Text(list.GetAt(4)), "five");
  EXPECT_EQ(list.GetAt(5), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_TRUE(list.Contains("three"));
  // A prefix of a stored string is no match; the whole string is compared.
  EXPECT_FALSE(list.Contains("thre"));
  EXPECT_FALSE(list.Contains(nullptr));
  // Compares pointers, not text: Find answers with the address inside the list that GetAt gives
  // for the same string.
  EXPECT_EQ(list.Find("four"), list.GetAt(3));
}

TEST(MultiSzTest, EmptyListsHoldNothing) {
  // In the last initial value the leading empty string already closes the list, so "second" is
  // never reached. An empty list still has size 1, its closing byte.
  for (const char* initial : {static_cast<const char*>(nullptr), "\0\0", "\0second\0\0"}) {
    CMultiSzA list(initial);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Buffer()[0], '\0');
  }
  CMultiSzA list;
  EXPECT_FALSE(list.Add(""));
  EXPECT_EQ(list.Count(), 0);
}

TEST(MultiSzTest, FillsUntilTheNextStringDoesNotFit) {
  CMultiSzA list;
  const std::string item(99, 'x');  // 100 bytes with its NUL
  // Add reports a full buffer by returning false, which is what ends this loop.
  int added = 0;
  while (list.Add(item.c_str())) ++added;
  // 30 strings take 3000 bytes; a 31st would need 3100 + the closing byte.
  EXPECT_EQ(added, 30);
  EXPECT_EQ(list.Count(), 30);
  EXPECT_EQ(list.Size(), 3001u);
  EXPECT_EQ(Strings(list.Buffer()).size(), 30u);
  // What still fits exactly: 3001 used (with the closing byte) + 69 + NUL + closing = 3072.
  EXPECT_FALSE(list.Add(std::string(71, 'y').c_str()));
  const std::string tail = std::string(71, 't') + std::string(2, '\0');  // 73 bytes, 72 free
  // AddList takes a list whole or not at all, so the count stays at 30 after the refusal.
  EXPECT_FALSE(list.AddList(tail.c_str()));
  EXPECT_EQ(list.Count(), 30);
  // 3000 + 70 + NUL + closing byte = 3072, which fills the buffer to its last byte.
  EXPECT_TRUE(list.Add(std::string(70, 'z').c_str()));
  EXPECT_EQ(list.Size(), CMultiSzA::kBufferSize);
  EXPECT_EQ(list.Buffer()[CMultiSzA::kBufferSize - 1], '\0');
  // The last two bytes are the NUL of the final string and the closing empty string, so a reader
  // of the full buffer still finds its end.
  EXPECT_EQ(list.Buffer()[CMultiSzA::kBufferSize - 2], '\0');
  EXPECT_FALSE(list.Add("a"));
  EXPECT_EQ(Walk(list).size(), 31u);
  list.Reset();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 1u);
}

TEST(MultiSzTest, RefusesListsWithoutTheirEndOrTooLong) {
  CMultiSzA list("keep\0\0");
  // Six bytes of "abc\0de" hold no closing empty string.
  const char unterminated[] = {'a', 'b', 'c', '\0', 'd', 'e'};
  // The overload with a size must look for the end within the bytes it is given, because nothing
  // after them belongs to the list.
  EXPECT_FALSE(list.AddList(unterminated, sizeof unterminated));
  const std::string longList = std::string(3100, 'q') + std::string(2, '\0');
  EXPECT_FALSE(list.AddList(longList.c_str()));
  EXPECT_FALSE(list.AddList(longList.data(), longList.size()));
  // Three refused lists later the earlier content is unchanged, so a refusal happens before
  // anything is copied into view.
  EXPECT_EQ(Strings(list.Buffer()), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.Add(std::string(5000, 'r').c_str()));
  // Four bytes are the least this list needs: two letters, the NUL and the closing empty string.
  EXPECT_TRUE(list.AddList("ok\0\0", 4));
  EXPECT_EQ(Strings(list.Buffer()), (std::vector<std::string>{"keep", "ok"}));
}

// One list with the answers expected of it. The string is built with an explicit length because
// its embedded NULs would otherwise end it early.
struct PairCase {
  const char* name;
  std::string list;  // with its closing empty string
  char separator;
  int count;
  std::vector<std::pair<const char*, const char*>> values;  // key, value (null: none)
  std::vector<std::pair<const char*, const char*>> found;   // key, FindKey's string (null: none)
  std::vector<const char*> keys;                            // GetAt(0..) until null
};

// googletest finds this overload by argument lookup and prints the case name instead of the raw
// members.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class MultiSzPairTest : public testing::TestWithParam<PairCase> {};

TEST_P(MultiSzPairTest, AnswersByKey) {
  const auto& c = GetParam();
  CMultiSzPairA pairs(c.list.data(), c.list.size(), c.separator);
  // Count is in strings, not pairs: "A=1" and "B=2" make 4, and a key lacking its separator still
  // counts as two. With NUL as separator "A", "1", "B" make 3.
  EXPECT_EQ(pairs.Count(), c.count);
  // A key without a value answers null here, the same as an unknown key; FindKey is what tells the
  // two apart.
  for (const auto& [key, value] : c.values) EXPECT_EQ(Text(pairs.GetValue(key)), Text(value)) << key;
  for (const auto& [key, string] : c.found) {
    EXPECT_EQ(Text(pairs.FindKey(key)), Text(string)) << key;
    EXPECT_EQ(pairs.ContainsKey(key), string != nullptr) << key;
  }
  EXPECT_EQ(pairs.FindKey(nullptr), nullptr);
  EXPECT_FALSE(pairs.ContainsKey(nullptr));
  EXPECT_EQ(pairs.GetValue(nullptr), nullptr);
  std::vector<std::string> keys;
  for (const char* key : c.keys) keys.emplace_back(key);
  std::vector<std::string> byIndex;
  // GetAt counts pairs while Count counts strings, so this range runs well past the last pair and
  // also shows that indexes beyond it answer null.
  for (int n = 0; n <= pairs.Count() + 1; ++n)
    if (const char* key = pairs.GetAt(n)) byIndex.emplace_back(key);
  EXPECT_EQ(byIndex, keys);
  std::vector<std::string> byNext;
  for (const char* key = pairs.GetAt(0); key; key = pairs.Next()) byNext.emplace_back(key);
  EXPECT_EQ(byNext, keys);
  // Pairs are loaded whole, never added to.
  EXPECT_FALSE(pairs.Add("C=3"));
  EXPECT_FALSE(pairs.AddList("C=3\0\0"));
  EXPECT_EQ(pairs.Count(), c.count);
}

// The split literals keep "\0" apart from a following digit, since "\01" would be read as one
// octal escape. The last case ends without a closing empty string, so nothing of it is loaded.
INSTANTIATE_TEST_SUITE_P(
    Lists, MultiSzPairTest,
    testing::Values(PairCase{"Separator",
                             std::string("A=1\0B=2\0\0", 9),
                             '=',
                             4,
                             {{"A", "1"}, {"B", "2"}, {"A=", nullptr}, {"AB", nullptr}, {"C", nullptr}},
                             {{"A", "A=1"}, {"AB", nullptr}, {"A=", nullptr}},
                             {"A=1", "B=2"}},
                    PairCase{"KeyWithoutSeparator",
                             std::string("Flag\0Name=x\0\0", 13),
                             '=',
                             4,
                             {{"Flag", nullptr}, {"Name", "x"}},
                             {{"Flag", "Flag"}, {"Nam", nullptr}},
                             {"Flag", "Name=x"}},
                    PairCase{"TwoStrings",
                             std::string("A\0"
                                         "1\0B\0"
                                         "2\0\0",
                                         9),
                             '\0',
                             4,
                             {{"B", "2"}, {"A", "1"}, {"1", nullptr}, {"2", nullptr}, {"C", nullptr}},
                             {{"1", "1"}, {"B", "B"}, {"C", nullptr}},
                             {"A", "B"}},
                    PairCase{"LastKeyWithoutValue",
                             std::string("A\0"
                                         "1\0B\0\0",
                                         7),
                             '\0',
                             3,
                             {{"A", "1"}, {"B", nullptr}},
                             {{"B", "B"}},
                             {"A", "B"}},
                    PairCase{"Empty", std::string("\0\0", 2), '=', 0, {{"A", nullptr}}, {{"A", nullptr}}, {}},
                    PairCase{"WithoutClosingString", std::string("A=1\0B=2", 7), '=', 0, {{"A", nullptr}}, {}, {}}),
    qv::test::CaseName());

TEST(MultiSzPairLoadTest, ListsLongerThanTheBufferLoadNothing) {
  // 3071 bytes of strings + the closing byte fit exactly; one more byte does not.
  const std::string fits = "K=" + std::string(3068, 'v') + std::string(2, '\0');
  CMultiSzPairA full(fits.c_str(), '=');
  // One pair counts as two strings, its key and its value.
  EXPECT_EQ(full.Count(), 2);
  EXPECT_EQ(std::string(full.GetValue("K")).size(), 3068u);
  const std::string tooLong = "K=" + std::string(3069, 'v') + std::string(2, '\0');
  CMultiSzPairA none(tooLong.c_str(), '=');
  // A list one byte too long is dropped whole; there is no shortened value to find under "K".
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(none.GetAt(0), nullptr);
  EXPECT_EQ(none.GetValue("K"), nullptr);
  CMultiSzPairA null(nullptr, '=');
  EXPECT_EQ(null.Count(), 0);
}

}  // namespace
