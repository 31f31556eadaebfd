#include "framework/jobheader/check_string_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class CheckStringCodeTest : public qv::test::MachineTest {
 protected:
  // Rules of option "Name" of feature "Info"; an empty text leaves the keyword out.
  void Rules(const char* sb, const char* sbInhibit, const char* db, const char* dbInhibit) {
    auto set = [&](const char* keyword, const char* value) {
      if (*value) manager_.optionAttributes[{"Info", "Name", keyword}] = value;
    };
    set("*MinMaxSb:", sb);
    set("*InhibitCharsSb:", sbInhibit);
    set("*MinMaxDb:", db);
    set("*InhibitCharsDb:", dbInhibit);
  }
  void UseCodePage932() {
    manager_.current["pfsst_FeatureSet"] = "QV";
    manager_.optionAttributes[{"pfsst_FeatureSet", "QV", "*CodePage:"}] = "932";
  }
  test::CScriptedModelMgr manager_;
};

TEST_F(CheckStringCodeTest, ReadsHexadecimalByteLists) {
  const struct {
    const char* value;
    std::vector<BYTE> bytes;
  } rows[] = {
      {"20,7E", {0x20, 0x7E}},
      {"20,7E,,", {0x20, 0x7E}},  // empty pieces add nothing
      {" 0x20, 0X7e", {0x20, 0x7E}},
      {"81,40,9F,FC", {0x81, 0x40, 0x9F, 0xFC}},
      {"00,22", {0x22}},  // code 00 cannot be listed
      {"zz,22", {0x22}},  // a piece without a number reads as 0
      {"120", {0x20}},    // the low byte of a larger number
      {"22 5C", {0x22}},  // the rest after a number up to the next comma is dropped
      {"", {}},
  };
  for (const auto& r : rows) {
    std::vector<BYTE> bytes;
    CCheckStringCode::ParseRuleBytes(r.value, bytes);
    EXPECT_EQ(bytes, r.bytes) << r.value;
  }
}

TEST_F(CheckStringCodeTest, SingleByteRangesAndForbiddenCodes) {
  Rules("20,7E", "22", "", "");
  CCheckStringCode check(&manager_, "Info", "Name");
  EXPECT_TRUE(check.CheckString(u"ABC", false));
  EXPECT_FALSE(check.CheckString(u"A\"C", false));
  EXPECT_FALSE(check.CheckString(u"A\tC", false));
  EXPECT_TRUE(check.CheckStringA("ABC"));
  EXPECT_FALSE(check.CheckStringA("A\"C"));
  EXPECT_FALSE(check.CheckStringA("A\rC"));
  // No double-byte range: a character outside the code page fails, never replaced by a look-alike.
  EXPECT_FALSE(check.CheckString(u"\u0100", false));
}

TEST_F(CheckStringCodeTest, DoubleByteRangesOnCodePage932) {
  UseCodePage932();
  Rules("20,7E", "", "81,40,9F,FC", "");
  CCheckStringCode check(&manager_, "Info", "Name");
  // U+3000 is 0x8140 and U+7E3A 0xE040 in code page 932.
  EXPECT_TRUE(check.CheckString(u"A\u3000", false));
  EXPECT_FALSE(check.CheckString(u"\u7e3a", false));
  EXPECT_FALSE(check.CheckString(u"A\u3000", true));  // double-byte characters refused
  EXPECT_TRUE(check.CheckStringA("A\x81\x40"));
  EXPECT_FALSE(check.CheckStringA("\xE0\x40"));
  EXPECT_TRUE(check.InDbRange(0x81, 0x40));
  EXPECT_FALSE(check.InDbRange(0xA0, 0x40));
  EXPECT_FALSE(check.CheckStringA("\xA0\x40"));  // 0xA0 leads nothing in 932 and is no allowed single byte
  EXPECT_FALSE(check.CheckStringA("A\x81"));     // a lead byte without its trail byte
}

TEST_F(CheckStringCodeTest, BadRangeListsLetNothingWrongThrough) {
  UseCodePage932();
  const struct {
    const char* sb;
    const char* db;
    const char* dbInhibit;
    const char* narrow;
    bool passes;
  } rows[] = {
      {"7E,20", "", "", "A", false},       // a reversed range holds nothing
      {"20,7E,41,5A", "", "", "A", true},  // overlapping ranges
      {"20,7E,30", "", "", "A", true},     // a last unpaired byte is ignored
      {"20,7E,30", "", "", "\x30", true},
      {"20", "", "", " ", false},                             // a lone byte is no range
      {"20,7E", "81,40,9F", "", "\x81\x40", false},           // three bytes: no double-byte range
      {"20,7E", "81,40,9F,FC,E0,40", "", "\x81\x40", false},  // six bytes: none either
      {"20,7E", "9F,FC,81,40", "", "\x88\x9f", false},        // a reversed double-byte range
      {"20,7E", "81,40,9F,FC", "88,9F", "\x88\x9f", false},
      {"20,7E", "81,40,9F,FC", "88,9F,77", "\x88\xa0", true},  // a last unpaired byte is ignored
  };
  for (const auto& r : rows) {
    manager_.optionAttributes.clear();
    UseCodePage932();
    Rules(r.sb, "", r.db, r.dbInhibit);
    CCheckStringCode check(&manager_, "Info", "Name");
    EXPECT_EQ(check.CheckStringA(r.narrow), r.passes) << r.sb << " | " << r.db << " | " << r.dbInhibit;
  }
}

TEST_F(CheckStringCodeTest, WithoutRulesEveryTextPasses) {
  CCheckStringCode none(&manager_, "Info", "Name");
  EXPECT_TRUE(none.CheckString(u"\u4e00 anything \u0100", false));  // not even converted
  EXPECT_TRUE(none.CheckStringA("\x01\x81"));
  // Only double-byte ranges: the refusal lets every text pass, the narrow check tests them.
  UseCodePage932();
  Rules("", "", "81,40,9F,FC", "");
  CCheckStringCode dbOnly(&manager_, "Info", "Name");
  EXPECT_TRUE(dbOnly.CheckString(u"\u7e3a", true));
  EXPECT_FALSE(dbOnly.CheckString(u"\u7e3a", false));
  EXPECT_FALSE(dbOnly.CheckStringA("A"));
}

TEST_F(CheckStringCodeTest, FeatureRulesComeFromTheFeature) {
  manager_.featureAttributes[{"Info", "*MinMaxSb:"}] = "30,39";
  CCheckStringCode digits(&manager_, "Info");
  EXPECT_TRUE(digits.CheckString(u"0123", false));
  EXPECT_FALSE(digits.CheckString(u"12a", false));
}

}  // namespace
}  // namespace Qvpf
