// The paper, tray, custom-form and tray-module adapters, through the manager's id table as callers
// reach them, over a scripted model and a forms list the test gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/settings/devmode/ddm_paper_adapters.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/devmode/tests/scripted_ddm_test.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CScriptedDdmMgr;

// A forms object that answers a fixed list.
class ListedForms : public CAbstractForm {
 public:
  // The records go straight into the inherited forms_ list, so they can be seen without a call to
  // Reload. Their order here is the order the adapters count positions in.
  ListedForms(int kind, std::vector<FormRecord> forms) : CAbstractForm(kind, 30, nullptr, u".") {
    forms_ = std::move(forms);
  }
  // Every change is refused, which keeps the list exactly as the test gave it while the adapters
  // work on it.
  bool AddForm(const FormRecord&) override { return false; }
  bool SetForm(const FormRecord&) override { return false; }
  bool DeleteForm(const FormRecord&) override { return false; }
  bool Reload() override { return true; }
  bool Exists(const std::u16string&, int, DWORD*) override { return false; }
  bool IsChangeable(const FormRecord&, int) override { return false; }
  std::string MakeInternalName(DWORD n) override { return "F" + std::to_string(n); }
};

// Width and length are in thousandths of a millimetre, so Letter is 215900 by 279400. The adapters
// answer in tenths, a hundredth of these numbers.
FormRecord Form(const std::string& option, const std::u16string& name, std::int32_t width, std::int32_t length,
                std::int32_t type = kFormTypeCommon) {
  FormRecord record;
  record.OptionName = option;
  record.FormName = name;
  record.Width = width;
  record.Length = length;
  record.FormType = type;
  return record;
}

// Tests give the forms through UseForms and the model through m_, then read and write by id. The
// forms live outside the fixture, in the CForm instance, so they need their own clean-up.
class DdmPaperAdaptersTest : public test::ScriptedDdmTest {
 protected:
  // The CForm instance is reached through a static call and would outlive the test, so forms
  // adopted here would otherwise show up in the next one.
  void TearDown() override {
    CForm::ResetForTest();
    MachineTest::TearDown();
  }
  // Common forms, then local forms, as the forms list holds them.
  void UseForms(std::vector<FormRecord> common, std::vector<FormRecord> local = {}) {
    // Both lists are handed over by unique_ptr, so the CForm instance owns them from here on.
    CForm::GetInstance(nullptr)->Adopt(std::make_unique<ListedForms>(kFormKindCommon, std::move(common)),
                                       std::make_unique<ListedForms>(kFormKindLocal, std::move(local)));
  }
};

// Each row writes one id and reads it back on a manager of its own. Three outcomes are told apart:
// an id outside the ranges fails, an id inside a range that names no tray succeeds without effect,
// and an id that names a tray writes its feature.
TEST_F(DdmPaperAdaptersTest, TrayIdsByRangeAndFeederExchange) {
  // Which feature a write of each id reaches ("" none, "fail" E_FAIL), by the feeder fitted.
  const struct {
    const char* feeder;
    // The first ranges are fifteen ids long: sizes start at 0x1801, directions at 0x1810 and types
    // at 0x181F. A feeder moves its trays to the extra ids, so with "HCF2" tray 7 answers at
    // 0x184D and 0x1807 names nothing.
    WORD id;
    const char* feature;
  } cases[] = {
      {nullptr, 0x1801, "PaperSize_Tray1"},
      {nullptr, 0x1807, "PaperSize_Tray7"},
      {nullptr, 0x180B, "PaperSize_Tray8"},
      {nullptr, 0x1808, ""},  // B + 7: no tray feature
      {nullptr, 0x180F, ""},
      {nullptr, 0x184C, ""},  // extra ids name no tray without a feeder
      {nullptr, 0x1810, "PaperDirection_Tray1"},
      {nullptr, 0x181F, "PaperType_Tray1"},
      {nullptr, 0x182D, ""},
      {nullptr, 0x18A5, ""},
      {nullptr, 0x1800, "fail"},  // below and between the ranges, and past the last
      {nullptr, 0x1851, "fail"},
      {nullptr, 0x185A, "fail"},
      {nullptr, 0x188D, "fail"},
      {nullptr, 0x1896, "fail"},
      {nullptr, 0x18AB, "fail"},
      {"HCF2", 0x184D, "PaperSize_Tray7"},
      {"HCF2", 0x1807, ""},
      {"HCF2", 0x185C, "PaperDirection_Tray7"},
      {"HCF2", 0x1808, ""},
      {"HCF1A3", 0x184C, "PaperSize_Tray7"},
      {"HCF1A3", 0x184D, ""},
      {"HCF2A3", 0x184E, "PaperSize_Tray7"},
      {"HCF2A3", 0x184F, "PaperSize_Tray8"},
      {"HCF2A3", 0x180B, ""},
      {"None", 0x1807, "PaperSize_Tray7"},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}};
    m.optionNames["OutputPaperSize"] = {"SameAsPaperSize"};
    // Null means the model has no "HCFTray" feature at all. The "None" row is different: the
    // feature is there, but no feeder is chosen and nothing is exchanged.
    if (c.feeder) {
      m.optionNames["HCFTray"] = {"None", "HCF1A3", "HCF2", "HCF2A3"};
      m.options["HCFTray"] = c.feeder;
    }
    m.EnsureAdapters();
    CDdmAdpt_PaperInDevice::Attribute attribute{};
    std::string named;
    // The look-up serves just to pick a value that suits the attribute. For the "fail" ids the
    // choice does not matter, since the write must fail whatever the value.
    CDdmAdpt_PaperInDevice::LookUp(c.id, &attribute, named);
    // Size 0x111, direction 0 and type 28 each write "*Undefined".
    const LONG value = attribute == CDdmAdpt_PaperInDevice::kSize ? 0x111
                       : attribute == CDdmAdpt_PaperInDevice::kDirection ? 0 : 28;
    const HRESULT hr = m.DdmSetValue(&dm_, sizeof(dm_), c.id, value);
    const std::string feature = c.feature;
    SCOPED_TRACE(std::to_string(c.id) + " " + (c.feeder ? c.feeder : "-"));
    // Starting from 5 separates a failed read, which leaves the value alone, from an id without a
    // tray, which sets it to 0.
    LONG read = 5;
    const HRESULT readHr = m.DdmGetValue(&dm_, sizeof(dm_), c.id, &read);
    if (feature == "fail") {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(readHr, E_FAIL);
      EXPECT_EQ(read, 5);
    } else if (feature.empty()) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(readHr, S_OK);
      EXPECT_EQ(read, 0);
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(m.Option(feature), "*Undefined");
      EXPECT_EQ(readHr, S_OK);
      // The exchanged tray 7 of a feeder with "HCF2" exists; without a feeder it does not.
      if (c.id == 0x184D) {
        EXPECT_EQ(read, 0x111);
      }
      if (c.id == 0x1807 && !c.feeder) {
        // The write above stored "*Undefined" all the same: writing does not ask whether the tray
        // exists, but reading does.
        EXPECT_EQ(read, 0);
      }
    }
    // An accepted write touches exactly one option. The other two outcomes must leave the model as
    // it was, even where the answer is S_OK.
    const std::size_t expected = feature.empty() || feature == "fail" ? 0 : 1;
    EXPECT_EQ(m.writes.size(), expected);
  }
}

// This test asks the adapter directly, without a manager, because the order of its declarations is
// what counts here.
TEST_F(DdmPaperAdaptersTest, DeclaresOneHundredTwentyTrayIdsInAttributeOrder) {
  CDdmAdpt_PaperInDevice adapter(&m_);
  std::vector<WORD> ids;
  adapter.GetIds(ids);
  ASSERT_EQ(ids.size(), 120u);
  // A set drops duplicates, so an equal size proves that no id is declared twice.
  EXPECT_EQ(std::set<WORD>(ids.begin(), ids.end()).size(), 120u);
  // The ids come tray by tray, six attributes each: width, length, size, direction, type and
  // colour of tray 1, then 0x182F, the width of tray 2. With 120 ids that makes twenty positions.
  EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + 7),
            (std::vector<WORD>{0x182E, 0x183D, 0x1801, 0x1810, 0x181F, 0x1897, 0x182F}));
  EXPECT_EQ(std::vector<WORD>(ids.end() - 6, ids.end()),
            (std::vector<WORD>{0x187D, 0x188C, 0x1850, 0x185F, 0x186E, 0x18AA}));
  std::vector<LONG> values{1};
  EXPECT_TRUE(adapter.GetValueList(0x1801, values));
}

TEST_F(DdmPaperAdaptersTest, TrayPaperSizeReadsAsCodes) {
  // Form codes start at 0x106 and positions count from 0 in the common list. "QVC_119" is third,
  // at position 2, so it reads 0x106 + 2 = 0x108.
  UseForms({Form("QVC_1", u"Letter", 215900, 279400), Form("QVC_2", u"Legal", 215900, 355600),
            Form("QVC_119", u"Mine", 100000, 150000)},
           {Form("QVL_1", u"Local", 120000, 170000, kFormTypeLocal)});
  m_.AddOptions("OutputPaperSize", {{"SameAsPaperSize", ""}, {"A4", "9"}});
  // These two options get no number, so their codes can come from nowhere but the forms list.
  // "QVL_1" is not among the common forms and falls back to the custom code 0x113.
  m_.optionNames["OutputPaperSize"].insert(m_.optionNames["OutputPaperSize"].end(), {"QVC_119", "QVL_1"});
  m_.optionKeywords.erase({"OutputPaperSize", "SameAsPaperSize", "*DdmMap:"});
  const struct {
    const char* composition;
    WORD id;
    const char* option;  // null: the tray feature is not there
    LONG code;
  } cases[] = {
      {"4Tray", 0x1801, "A4", 9},
      {"4Tray", 0x1801, "QVC_119", 0x108},  // a common form at position 2
      {"4Tray", 0x1801, "QVL_1", 0x113},    // a local form is no common form
      {"4Tray", 0x1801, "*Size:210000,297000", 0x113},
      {"4Tray", 0x1801, "*Undefined", 0x111},
      {"4Tray", 0x1806, "A4", 0x111},  // trays 5 and 6 only with the high-capacity composition
      {"4Tray", 0x1807, "*Undefined", 0},  // no tray 7 without a feeder
      {"4TrayHC", 0x1803, "A4", 0x111},    // nor trays 3 and 4 with it
      {"4TrayHC", 0x1805, "A4", 9},
      {"4Tray", 0x1802, nullptr, -999},  // unreadable: S_OK, the value unchanged
  };
  for (const auto& c : cases) {
    // The rows share one manager, whose adapters are made on the first pass and kept. A new
    // composition must therefore take effect when the value is read, not when the adapters are
    // made.
    m_.options = {{"PDLKind", "PCL"}, {"TrayComposition", c.composition}};
    m_.EnsureAdapters();
    // Subtracting 0x1800 gives the tray number for ids 0x1801 to 0x1807, which covers every row
    // here.
    const std::string feature = "PaperSize_Tray" + std::to_string(c.id - 0x1800);
    if (c.option) m_.options[feature] = c.option;
    EXPECT_EQ(Read(c.id), c.code) << std::hex << c.id << " " << (c.option ? c.option : "-");
  }
  // Width and length of trays 3 and 4 read 0 with the four-tray high-capacity composition.
  m_.options = {{"TrayComposition", "4TrayHC"}, {"PaperWidth_Tray3", "210000"}, {"PaperWidth_Tray1", "210000"}};
  EXPECT_EQ(Read(0x1830), 0);
  // 210000 thousandths of a millimetre read as 2100 tenths.
  EXPECT_EQ(Read(0x182E), 2100);
  // The stored width of tray 3 never changed. The high-capacity composition merely hid it, and it
  // shows again once the composition is back to four trays.
  m_.options["TrayComposition"] = "4Tray";
  EXPECT_EQ(Read(0x1830), 2100);
}

TEST_F(DdmPaperAdaptersTest, TraysWithoutASizeExistByFeederKind) {
  // An undefined tray reads 0x111 where the tray exists, 0 where it does not; the feeder option is
  // one that exchanges nothing.
  const struct {
    std::vector<std::string> feeders;  // the options of "HCFTray"; empty: no feeder
    WORD id;
    LONG code;
  } cases[] = {
      {{}, 0x1806, 0x111},
      {{}, 0x1807, 0},
      {{"None", "HCF1A3"}, 0x1807, 0x111},
      {{"None", "HCF1A3"}, 0x180B, 0},
      {{"None", "HCF2"}, 0x1807, 0x111},
      {{"None", "HCF2A3"}, 0x180B, 0x111},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.optionNames["OutputPaperSize"] = {"SameAsPaperSize"};
    m.options = {{"PDLKind", "PCL"}, {"TrayComposition", "4TrayHC"}};
    // The list of "HCFTray" tells which feeder the device can have, and that alone decides whether
    // a tray exists. With "None" chosen, tray 7 exists when "HCF1A3" is listed, while tray 8 does
    // not.
    if (!c.feeders.empty()) {
      m.optionNames["HCFTray"] = c.feeders;
      m.options["HCFTray"] = "None";
    }
    // Tray 8 has the id 0x180B, where the subtraction would give 11, so it needs a case of its
    // own.
    m.options["PaperSize_Tray" + std::to_string(c.id == 0x180B ? 8 : c.id - 0x1800)] = "*Undefined";
    m.EnsureAdapters();
    // -1 is neither of the two expected codes, so a read that left the value alone would be
    // noticed.
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(&dm_, sizeof(dm_), c.id, &value), S_OK);
    EXPECT_EQ(value, c.code) << std::hex << c.id << " " << c.feeders.size();
  }
}

// Width, length and size text are three options that must agree. Setting a width or length by id
// rewrites the size text too, and setting the custom code builds the size from the other two.
TEST_F(DdmPaperAdaptersTest, CustomTraySizeFollowsWidthLengthAndCommonForms) {
  UseForms({Form("QVC_1", u"Letter", 215900, 279400), Form("QVC_119", u"Mine", 100000, 150000)});
  m_.AddOptions("OutputPaperSize", {{"A4", "9"}});
  Make({{"PaperSize_Tray1", "*Size:210000,297000"},
        {"PaperWidth_Tray1", "210000"},
        {"PaperLength_Tray1", "297000"}});
  EXPECT_EQ(Read(0x1801), 0x113);
  // A new width rewrites the size text with the old length.
  ASSERT_EQ(Set(0x182E, 2000), S_OK);
  // The id takes tenths of a millimetre and the option holds thousandths, so 2000 is stored as
  // 200000.
  EXPECT_EQ(m_.Option("PaperWidth_Tray1"), "200000");
  EXPECT_EQ(m_.Option("PaperSize_Tray1"), "*Size:200000,297000");
  ASSERT_EQ(Set(0x183D, 2500), S_OK);  // and a new length with the width just set
  EXPECT_EQ(m_.Option("PaperSize_Tray1"), "*Size:200000,250000");

  // A custom size within 100 of a common form, either way round, is that form.
  const struct {
    const char* width;
    const char* length;
    const char* written;
  } cases[] = {
      {"100000", "150000", "QVC_119"},
      {"109000", "141000", "QVC_119"},   // 1090 x 1410: 90 units from 1000 x 1500
      {"150000", "100000", "QVC_119"},   // rotated
      {"110100", "150000", "*Size:110100,150000"},  // 101 units away
      {"0", "0", "*Size:0,0"},
  };
  for (const auto& c : cases) {
    // Width and length are put into the options directly, which leaves the size text stale until
    // 0x113 is set. That code carries no dimensions, so the adapter has to take them from these
    // two options.
    m_.options["PaperWidth_Tray1"] = c.width;
    m_.options["PaperLength_Tray1"] = c.length;
    EXPECT_EQ(Set(0x1801, 0x113), S_OK);
    // For 109000 by 141000 both sides are 90 tenths off the form and it matches. 110100 becomes
    // 1101, which is 101 off 1000, so the size is written out as it stands.
    EXPECT_EQ(m_.Option("PaperSize_Tray1"), c.written) << c.width << " x " << c.length;
  }
  // Forms by position, and a position past the list: S_OK, no change.
  EXPECT_EQ(Set(0x1801, 0x107), S_OK);
  // 0x107 is position 1, the second of the two common forms. The last row left "*Size:0,0" behind,
  // so this result must come from the new write.
  EXPECT_EQ(m_.Option("PaperSize_Tray1"), "QVC_119");
  m_.writes.clear();
  // With two forms, 0x108 is position 2 and already past the end; 0x12D is position 39.
  EXPECT_EQ(Set(0x1801, 0x108), S_OK);
  EXPECT_EQ(Set(0x1801, 0x12D), S_OK);
  EXPECT_EQ(Set(0x1801, 0), S_OK);
  EXPECT_TRUE(m_.writes.empty());
  // A number that an output size carries, and one that none does.
  EXPECT_EQ(Set(0x1801, 9), S_OK);
  EXPECT_EQ(m_.Option("PaperSize_Tray1"), "A4");
  EXPECT_EQ(Set(0x1801, 77), E_FAIL);
  EXPECT_EQ(m_.Option("PaperSize_Tray1"), "A4");
  // A width whose option text would not hold the number is refused.
  m_.writes.clear();
  // 30000000 tenths would be 3000000000 thousandths, more than the 2147483647 a signed 32-bit
  // number holds. The refusal comes before any write, so width and size text still agree.
  EXPECT_EQ(Set(0x182E, 30000000), E_FAIL);
  EXPECT_TRUE(m_.writes.empty());
}

TEST_F(DdmPaperAdaptersTest, TrayDirectionTypeAndColour) {
  // A tray's type is looked up in both "PaperType" and "BypassPaperType", so the numbers 1, 5 and
  // 20 can all be set on tray 1.
  m_.AddOptions("PaperType", {{"Plain", "1"}, {"Thick", "5"}});
  m_.AddOptions("BypassPaperType", {{"Envelope", "20"}});
  m_.AddOptions("PaperColor", {{"White", "1"}, {"Blue", "4"}});
  Make({{"PaperDirection_Tray1", "SEF"}, {"PaperType_Tray1", "Thick"}, {"PaperColor_Tray1", "Blue"}});
  EXPECT_EQ(Read(0x1810), 2);
  // The stored "SEF" read 2 a moment ago and reads 1 now, so the number depends on this option at
  // the time of the call. Writing follows the same rule.
  m_.options["pfsst_FeedDirection"] = "FB";
  EXPECT_EQ(Read(0x1810), 1);
  EXPECT_EQ(Set(0x1810, 2), S_OK);  // without the flag 2 is long edge first
  EXPECT_EQ(m_.Option("PaperDirection_Tray1"), "LEF");
  EXPECT_EQ(Read(0x181F), 5);
  EXPECT_EQ(Read(0x1897), 4);
  // A type that no list knows reads 28 and an empty colour reads 0, and neither read fails.
  m_.options["PaperType_Tray1"] = "Unknown";
  m_.options["PaperColor_Tray1"] = "";
  EXPECT_EQ(Read(0x181F), 28);
  EXPECT_EQ(Read(0x1897), 0);
  EXPECT_EQ(Set(0x181F, 20), S_OK);
  EXPECT_EQ(m_.Option("PaperType_Tray1"), "Envelope");
  EXPECT_EQ(Read(0x181F), 20);  // a bypass paper type reads back as written
  EXPECT_EQ(Set(0x1897, 1), S_OK);
  EXPECT_EQ(m_.Option("PaperColor_Tray1"), "White");
  // 99 is in none of the lists. The write fails and the tray keeps the type set before.
  EXPECT_EQ(Set(0x181F, 99), E_FAIL);
  EXPECT_EQ(Set(0x1897, 99), E_FAIL);
  EXPECT_EQ(m_.Option("PaperType_Tray1"), "Envelope");
}

TEST_F(DdmPaperAdaptersTest, OutputPaperSizeByHost) {
  m_.AddOptions("PaperSize", {{"A4", "9"}, {"Letter", "1"}});
  // These sizes carry no numbers of their own, so 9 and 1 must be found through the option of the
  // same name in "PaperSize".
  m_.AddOptions("OutputPaperSize", {{"SameAsPaperSize", ""}, {"A4", ""}, {"Letter", ""}});
  // Setting "output is the paper size".
  for (const char* host : {"QNT", "PCL"}) {
    m_.options = {{"PDLKind", host}, {"FitToNewPage", "On"}, {"OutputPaperSize", "A4"}};
    m_.writes.clear();
    m_.EnsureAdapters();
    EXPECT_EQ(Set(0x106, 0x10B), S_OK);
    // The two hosts store the same wish differently: "QNT" picks an output size of its own name,
    // while "PCL" switches fitting off and leaves the output size at "A4".
    const auto expected = std::string(host) == "QNT" ? std::pair<std::string, std::string>{"OutputPaperSize", "SameAsPaperSize"}
                                                     : std::pair<std::string, std::string>{"FitToNewPage", "Off"};
    ASSERT_EQ(m_.writes.size(), 1u) << host;
    EXPECT_EQ(m_.writes[0], expected) << host;
    EXPECT_EQ(Read(0x106), 0x10B) << host;
  }
  // Fitting starts off, so choosing a real size has to write two options: the size, and the switch
  // that makes it count.
  m_.options = {{"PDLKind", "PCL"}, {"FitToNewPage", "Off"}, {"OutputPaperSize", "A4"}};
  m_.writes.clear();
  EXPECT_EQ(Set(0x106, 1), S_OK);
  EXPECT_EQ(m_.Option("FitToNewPage"), "On");
  EXPECT_EQ(m_.Option("OutputPaperSize"), "Letter");
  EXPECT_EQ(Read(0x106), 1);
  EXPECT_EQ(Set(0x106, 0x138), S_OK);
  EXPECT_EQ(m_.Option("OutputPaperSize"), "LONG_B");
  // A code that no size carries changes nothing.
  m_.writes.clear();
  // The size is looked up before anything is stored; otherwise "FitToNewPage" could change
  // although the call fails.
  EXPECT_EQ(Set(0x106, 77), E_FAIL);
  EXPECT_TRUE(m_.writes.empty());
  std::vector<LONG> values;
  EXPECT_TRUE(m_.DdmGetValueList(0x106, values));
  // "SameAsPaperSize" is listed as 0x10B and the others by their numbers, in the order of the
  // options. The long sizes can be set but are not listed.
  EXPECT_EQ(values, (std::vector<LONG>{0x10B, 9, 1}));
  // The long sizes are set also when the paper sizes cannot be listed.
  m_.optionNames.erase("PaperSize");
  EXPECT_EQ(Set(0x106, 0x137), S_OK);
  EXPECT_EQ(m_.Option("OutputPaperSize"), "LONG_A");
}

// With PostScript there are two pairs of switch and size, one plain and one for booklets. The
// booklet switch decides which pair an id reads and writes.
TEST_F(DdmPaperAdaptersTest, PostScriptOutputPaperSize) {
  m_.AddOptions("PaperSize", {{"A4", "9"}, {"Letter", "1"}});
  m_.AddOptions("OutputPaperSize", {{"A4", "9"}, {"Letter", "1"}});
  m_.AddOptions("BookletOutputPaperSize", {{"A3", "8"}});
  m_.optionNames["OutputPaperSize"].push_back("Custom");  // a size without a number
  const struct {
    const char* fit;
    const char* bookletFit;
    const char* output;
    LONG code;
  } reads[] = {
      {"Off", "Off", "A4", 0x10B},
      {nullptr, nullptr, nullptr, 0x10B},
      {"On", "Off", "A4", 9},
      {"On", "Off", "Custom", 0x100},
      {"Off", "On", "A4", 8},
  };
  for (const auto& r : reads) {
    // The booklet size is there in every row but shows just in the last, where its switch is on.
    // With both switches off or absent the answer is 0x10B, whatever size is stored.
    m_.options = {{"PDLKind", "PS"}, {"BookletOutputPaperSize", "A3"}};
    if (r.fit) m_.options["FitToNewPage"] = r.fit;
    if (r.bookletFit) m_.options["BookletFitToNewPage"] = r.bookletFit;
    if (r.output) m_.options["OutputPaperSize"] = r.output;
    m_.EnsureAdapters();
    EXPECT_EQ(Read(0x106), r.code) << (r.fit ? r.fit : "-") << (r.output ? r.output : "-");
  }
  m_.options = {{"PDLKind", "PS"}, {"BookletFitToNewPage", "Off"}, {"FitToNewPage", "Off"}};
  EXPECT_EQ(Set(0x106, 1), S_OK);
  EXPECT_EQ(m_.Option("FitToNewPage"), "On");
  EXPECT_EQ(m_.Option("OutputPaperSize"), "Letter");
  m_.writes.clear();
  EXPECT_EQ(Set(0x106, 8), E_FAIL);  // only the booklet carries A3
  EXPECT_TRUE(m_.writes.empty());
  // The write of 8 that failed above now succeeds, because the booklet's sizes are searched once
  // its switch is on.
  m_.options["BookletFitToNewPage"] = "On";
  EXPECT_EQ(Set(0x106, 8), S_OK);
  EXPECT_EQ(m_.Option("BookletOutputPaperSize"), "A3");
  EXPECT_EQ(Set(0x106, 0x10B), S_OK);
  EXPECT_EQ(m_.Option("BookletFitToNewPage"), "Off");
}

TEST_F(DdmPaperAdaptersTest, CustomFormsAreReadByPosition) {
  // The two lists count as one here, common forms first, so the local form is at position 1. Its
  // width of 120049 reads as 1200.
  UseForms({Form("QVC_119", u"Mine", 100000, 150000)}, {Form("QVL_1", u"Local", 120049, 170000, kFormTypeLocal)});
  Make();
  const struct {
    // Each attribute has a block of twenty ids: widths from 0x1701, lengths from 0x1715 and names
    // from 0x1729. The last id of a block is position 19, which holds no form and reads 0 or an
    // empty name.
    WORD id;
    LONG value;
  } sizes[] = {{0x1701, 1000}, {0x1715, 1500}, {0x1702, 1200}, {0x1716, 1700}, {0x1703, 0}, {0x1728, 0}};
  for (const auto& s : sizes) EXPECT_EQ(Read(s.id), s.value) << std::hex << s.id;
  const struct {
    WORD id;
    const char16_t* name;
  } names[] = {{0x1729, u"Mine"}, {0x172A, u"Local"}, {0x172B, u""}, {0x173C, u""}};
  for (const auto& n : names) {
    LPCWSTR text = nullptr;
    EXPECT_EQ(m_.DdmGetStringRef(&dm_, sizeof(dm_), n.id, &text), S_OK);
    // The "<null>" text makes a null pointer differ from an empty name, so a position without a
    // form must still hand back a real string.
    EXPECT_EQ(std::u16string(text ? text : u"<null>"), n.name);
  }
  // Read only.
  EXPECT_EQ(Set(0x1701, 5), S_OK);
  // The write was accepted with S_OK, so reading again is what shows that it had no effect.
  EXPECT_EQ(Read(0x1701), 1000);
  EXPECT_EQ(m_.DdmSetStringA(&dm_, sizeof(dm_), 0x1729, "X", 1), S_OK);
  EXPECT_TRUE(m_.writes.empty());
}

TEST_F(DdmPaperAdaptersTest, TrayModuleAndMemoryPositions) {
  // The values are positions in these lists, counted from 0, so "4Tray" and "512MB" both read 1.
  m_.optionNames["TrayComposition"] = {"1Tray", "4Tray", "4TrayHC"};
  m_.optionNames["InstalledMemory"] = {"256MB", "512MB"};
  Make({{"TrayComposition", "4Tray"}, {"InstalledMemory", "512MB"}});
  EXPECT_EQ(Read(0x1105), 1);
  EXPECT_EQ(Read(0x1103), 1);
  const struct {
    // The rows build on each other: after a refused position the option must still be the one the
    // last good row wrote.
    WORD id;
    LONG value;
    HRESULT hr;
    const char* feature;
    const char* option;
  } sets[] = {
      {0x1105, 2, S_OK, "TrayComposition", "4TrayHC"}, {0x1105, 3, E_FAIL, "TrayComposition", "4TrayHC"},
      {0x1105, -1, E_FAIL, "TrayComposition", "4TrayHC"}, {0x1103, 0, S_OK, "InstalledMemory", "256MB"},
      {0x1103, 2, E_FAIL, "InstalledMemory", "256MB"},  {0x1103, 0x7FFFFFFF, E_FAIL, "InstalledMemory", "256MB"},
  };
  for (const auto& s : sets) {
    EXPECT_EQ(Set(s.id, s.value), s.hr) << s.value;
    EXPECT_EQ(m_.Option(s.feature), s.option) << s.value;
  }
  std::vector<LONG> values;
  EXPECT_TRUE(m_.DdmGetValueList(0x1105, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 1, 2}));
  // A current option outside the list reads 0 and fails.
  m_.options["InstalledMemory"] = "2GB";
  // Starting at 7 shows that this failing read does set the value, unlike a read of an id that no
  // adapter serves.
  LONG value = 7;
  EXPECT_EQ(Get(0x1103, &value), E_FAIL);
  EXPECT_EQ(value, 0);
}

TEST_F(DdmPaperAdaptersTest, GroupOneDevicesChooseFourTraysOrTheFeeder) {
  const struct {
    // On these models the value is a fixed code, not a position: "4Tray" is first in the list yet
    // reads 1, and "4TrayHC" reads 2.
    const char* model;
    LONG set;
    const char* written;
    std::vector<LONG> list;
  } cases[] = {
      {"0x7B5", 2, "4TrayHC", {1, 2}},
      {"0x7B5", 3, "4Tray", {1, 2}},
      {"0x7C3", 2, "4Tray", {1}},  // four trays only
      {"0x860", 2, "4Tray", {1}},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.deviceAttributes["*ModelID:"] = c.model;
    m.optionNames["TrayComposition"] = {"4Tray", "4TrayHC"};
    m.options = {{"PDLKind", "PCL"}, {"TrayComposition", "4Tray"}};
    m.EnsureAdapters();
    // A number the model cannot honour is no error here. 3 on "0x7B5" and 2 on "0x7C3" both answer
    // S_OK and end as "4Tray".
    EXPECT_EQ(m.DdmSetValue(&dm_, sizeof(dm_), 0x1105, c.set), S_OK);
    EXPECT_EQ(m.Option("TrayComposition"), c.written) << c.model;
    LONG value = 0;
    EXPECT_EQ(m.DdmGetValue(&dm_, sizeof(dm_), 0x1105, &value), S_OK);
    EXPECT_EQ(value, std::string(c.written) == "4TrayHC" ? 2 : 1) << c.model;
    std::vector<LONG> values;
    EXPECT_TRUE(m.DdmGetValueList(0x1105, values));
    EXPECT_EQ(values, c.list) << c.model;
  }
}

}  // namespace
}  // namespace Qvpf
