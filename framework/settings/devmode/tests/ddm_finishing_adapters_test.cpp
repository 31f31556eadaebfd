// The punch, staple and binding-edge adapters, through the manager's id table as callers reach
// them, over a scripted model.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/settings/devmode/tests/scripted_ddm_test.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CScriptedDdmMgr;
using Writes = std::vector<std::pair<std::string, std::string>>;

// Adds nothing to its base, which supplies the model and the Make, Set, Get and Read helpers; it
// only gives these tests their own suite name.
class DdmFinishingAdaptersTest : public test::ScriptedDdmTest {};

// One position code stands for two options: how many staples ("StapleInMenu") and where they go
// ("1Staple" or "2Staple"). The menu is written first, then the position.
TEST_F(DdmFinishingAdaptersTest, StaplePositionsWriteAndReadBack) {
  m_.optionNames["StapleInMenu"] = {"Off", "Staple1", "Staple2", "Staple4"};
  Make({{"StapleInMenu", "Off"}});
  // Four staples share the positions of two: 0x101 and 0x909 both write "P_T_L_R" to "2Staple",
  // and only the menu option tells them apart when reading. Code 0 writes the menu alone.
  const struct {
    LONG code;
    Writes writes;
  } cases[] = {
      {0, {{"StapleInMenu", "Off"}}},
      {0x306, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}},
      {0x103, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}},
      {0x104, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}},
      {0x203, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}},
      {0x204, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}},
      {0x101, {{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}}},
      {0x202, {{"StapleInMenu", "Staple2"}, {"2Staple", "P_B_L_L"}}},
      {0x303, {{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}},
      {0x404, {{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}},
      // Four staples first turn mixed-size stapling (id 0x156) off.
      {0x909, {{"StapleInMenu", "Off"}, {"StapleInMenu", "Staple4"}, {"2Staple", "P_T_L_R"}}},
      {0xA0A, {{"StapleInMenu", "Off"}, {"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}},
      {0xB0B, {{"StapleInMenu", "Off"}, {"StapleInMenu", "Staple4"}, {"2Staple", "P_L_L_T"}}},
      {0xC0C, {{"StapleInMenu", "Off"}, {"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}},
  };
  for (const auto& c : cases) {
    // Only the log is cleared, so each case starts from the options the one before it left. The
    // menu is logged even when it does not change, as with 0x103 after 0x306.
    m_.writes.clear();
    EXPECT_EQ(Set(0x146, c.code), S_OK) << std::hex << c.code;
    EXPECT_EQ(m_.writes, c.writes) << std::hex << c.code;
    EXPECT_EQ(Read(0x146), c.code);
  }
  // Every listed code that is not mixed-size finishing is one of the cases above.
  std::vector<LONG> values;
  ASSERT_TRUE(m_.DdmGetValueList(0x146, values));
  // The order is compared too, and 0x204 comes before 0x203. The last two codes, 0x606 and 0x707,
  // are the mixed-size ones.
  EXPECT_EQ(values, (std::vector<LONG>{0, 0x306, 0x103, 0x104, 0x204, 0x203, 0x101, 0x202, 0x303, 0x404, 0x909, 0xA0A,
                                       0xB0B, 0xC0C, 0x606, 0x707}));
  m_.optionNames["StapleInMenu"] = {"Off", "Staple1", "Staple2"};
  values.clear();
  ASSERT_TRUE(m_.DdmGetValueList(0x146, values));
  // Without "Staple4" the four codes 0x909 to 0xC0C drop out of the 16.
  EXPECT_EQ(values.size(), 12u);

  // Codes outside the list change nothing.
  m_.writes.clear();
  // The last code would become 0x101 if it were cut to 16 bits, so the full LONG has to be
  // compared.
  for (LONG code : {0x505, 0x305, 0x102, -1, 0x10000 + 0x101}) EXPECT_EQ(Set(0x146, code), E_FAIL) << code;
  EXPECT_TRUE(m_.writes.empty());
}

TEST_F(DdmFinishingAdaptersTest, StaplePositionReads) {
  // An unknown position and a missing one differ: "P_X" still succeeds with a substitute code,
  // while an absent "1Staple" fails. With mixed sizes on, the staple count alone decides, so 0x606
  // is read without any "1Staple" and 0x707 in spite of "P_T_L_R".
  const struct {
    std::map<std::string, std::string> options;
    HRESULT hr;
    LONG code;
  } cases[] = {
      {{}, S_OK, 0},  // no staple menu: 0
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_X"}}, S_OK, 0x404},  // unknown: the menu's last
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, S_OK, 0x204},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_X"}}, S_OK, 0xC0C},
      {{{"StapleInMenu", "Staple1"}}, E_FAIL, -999},  // position unreadable
      {{{"StapleInMenu", "Saddle"}}, S_OK, 0},
      {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple1"}}, S_OK, 0x606},
      {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}}, S_OK, 0x707},
  };
  // Made once and then given new options per case, which works because reads look at the current
  // options.
  Make();
  for (const auto& c : cases) {
    m_.options = c.options;
    // No code is -999, so finding it afterwards means that the failed read did not touch the
    // value.
    LONG value = -999;
    EXPECT_EQ(Get(0x146, &value), c.hr);
    EXPECT_EQ(value, c.code);
  }
  // Mixed-size stapling through 0x146.
  EXPECT_EQ(Set(0x146, 0x707), S_OK);
  // The last case left mixed sizes on and the menu at "Staple2"; the write has to end with that
  // same menu option.
  EXPECT_EQ(m_.Option("StapleInMenu"), "Staple2");
}

TEST_F(DdmFinishingAdaptersTest, PunchHolesAndPositions) {
  // The numbers do not follow the hole count: 1 means four holes and 2 means three. Value 3 first
  // reads 0x550 to choose between the two coil options, so tab paper stays selected, and it fails
  // when that read fails.
  const struct {
    const char* current;  // "PunchHoleInMenu" before the write; null: unreadable
    LONG value;
    HRESULT hr;
    const char* written;  // null: no write
  } holes[] = {
      {"None", 0, S_OK, "2Hole"},        {"None", 1, S_OK, "4Hole"},
      {"None", 2, S_OK, "3Hole"},        {"CoilPunchTab", 3, S_OK, "CoilPunchTab"},  // 0x550 reads 1
      {"2Hole", 3, S_OK, "CoilPunch"},   {nullptr, 3, E_FAIL, nullptr},              // 0x550 unreadable
      {"None", 4, E_FAIL, nullptr},      {"None", -1, E_FAIL, nullptr},
  };
  Make();
  for (const auto& h : holes) {
    // With the map emptied, a null current option is simply absent, which makes it unreadable.
    m_.options.clear();
    if (h.current) m_.options["PunchHoleInMenu"] = h.current;
    m_.writes.clear();
    EXPECT_EQ(Set(0x1BD, h.value), h.hr) << h.value;
    if (h.written) {
      EXPECT_EQ(m_.writes, (Writes{{"PunchHoleInMenu", h.written}})) << h.value;
    } else {
      EXPECT_TRUE(m_.writes.empty()) << h.value;
    }
  }
  // "None" and "2Hole" both read as 0, so a 0 does not tell whether punching is on.
  const struct {
    const char* option;
    LONG value;
  } reads[] = {{"None", 0}, {"2Hole", 0}, {"4Hole", 1}, {"3Hole", 2}, {"CoilPunch", 3}, {"CoilPunchTab", 3}};
  for (const auto& r : reads) {
    m_.options["PunchHoleInMenu"] = r.option;
    EXPECT_EQ(Read(0x1BD), r.value) << r.option;
  }
  m_.options["PunchHoleInMenu"] = "Saddle";
  LONG value = -999;
  EXPECT_EQ(Get(0x1BD, &value), E_FAIL);

  // Punch positions are the two-position codes; they read back through "2Staple".
  m_.options = {{"PunchHoleInMenu", "2Hole"}};
  // The codes for two staples on one edge serve here as well, while those for one staple, four
  // staples or mixed-size stapling are refused below.
  for (LONG code : {0x101, 0x202, 0x303, 0x404}) {
    EXPECT_EQ(Set(0x158, code), S_OK) << code;
    EXPECT_EQ(Read(0x158), code);
  }
  m_.writes.clear();
  for (LONG code : {0x306, 0x909, 0x707, 5}) EXPECT_EQ(Set(0x158, code), E_FAIL) << code;
  EXPECT_TRUE(m_.writes.empty());
  EXPECT_EQ(Set(0x158, 0), S_OK);
  EXPECT_EQ(Read(0x158), 0);
  m_.options = {{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}};
  // Mixed sizes take precedence: 0x606 is returned although no "2Staple" position is set.
  EXPECT_EQ(Read(0x158), 0x606);
  EXPECT_EQ(Read(0x157), 1);
  m_.options = {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_X"}};
  // Unlike staple position reads, an unknown position is an error here, with no substitute code.
  EXPECT_EQ(Get(0x158, &value), E_FAIL);
}

// A write that needs several options must not leave half of them changed when one is refused. Each
// case therefore compares the complete option map with its starting state.
TEST_F(DdmFinishingAdaptersTest, RefusedWritesAreNoSuccessAndChangeNothing) {
  m_.optionNames["StapleInMenu"] = {"Off", "Staple1", "Staple2"};  // no four staples on this model
  const std::map<std::string, std::string> start = {
      {"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"2Staple", "P_L_L_T"}, {"PunchHoleInMenu", "2Hole"}};
  const struct {
    std::pair<std::string, std::string> refused;  // the write the model refuses
    WORD id;
    LONG value;
  } cases[] = {
      {{"PunchHoleInMenu", "4Hole"}, 0x1BD, 1},
      {{"PunchHoleInMenu", "CoilPunch"}, 0x1BD, 3},  // 0x550 reads 0
      {{"StapleInMenu", "Staple1"}, 0x156, 1},
      {{"StapleInMenu", "Off"}, 0x156, 0},
      {{"StapleInMenu", "Staple2"}, 0x146, 0x101},   // the menu refused: the position stays
      {{"StapleInMenu", "Staple2"}, 0x146, 0x707},   // mixed-size stapling through 0x156
      {{"", ""}, 0x146, 0xA0A},                      // four staples on a model without them
      {{"PunchHoleInMenu", "CoilPunchTab"}, 0x550, 1},
  };
  Make();
  for (const auto& c : cases) {
    m_.options = start;
    m_.refused = {c.refused};
    m_.writes.clear();
    // Only the lack of success is required; the particular error code is left open.
    EXPECT_NE(Set(c.id, c.value), S_OK) << std::hex << c.id << " " << c.value;
    // For 0x101 this needs the menu written before the position, or "2Staple" would already have
    // lost "P_L_L_T". For 0xA0A the missing option must be noticed before stapling is turned off,
    // or the menu would be left at "Off".
    EXPECT_EQ(m_.options, start) << std::hex << c.id << " " << c.value;
  }
  // From here on the model accepts every write, so the failure below is the adapter's own
  // decision.
  m_.refused.clear();

  // 0x157 is read only: 0x158 takes 0x606 only where mixed-size punching already reads 1.
  m_.options = {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_T_L_R"}, {"EnableMixSizePrint", "False"}};
  EXPECT_EQ(Set(0x158, 0x606), E_FAIL);
  EXPECT_EQ(Read(0x158), 0x101);
  m_.options["EnableMixSizePrint"] = "True";
  EXPECT_EQ(Set(0x158, 0x606), S_OK);
  EXPECT_EQ(Read(0x158), 0x606);
}

// Turning tabs on selects "CoilPunchTab" even from "2Hole". Turning them off depends on the
// current option, and only "CoilPunchTab" is changed.
TEST_F(DdmFinishingAdaptersTest, TabPaperForCoilPunching) {
  Make();
  const struct {
    const char* current;
    LONG value;
    const char* after;
  } cases[] = {
      {"2Hole", 1, "CoilPunchTab"},
      {"CoilPunchTab", 0, "CoilPunch"},  // tabs off keeps coil punching
      {"2Hole", 0, "2Hole"},             // no tabs to turn off: nothing changes
      {"CoilPunch", 0, "CoilPunch"},
  };
  for (const auto& c : cases) {
    m_.options = {{"PunchHoleInMenu", c.current}};
    EXPECT_EQ(Set(0x550, c.value), S_OK) << c.current;
    EXPECT_EQ(m_.Option("PunchHoleInMenu"), c.after) << c.current;
    EXPECT_EQ(Read(0x550), std::string(c.after) == "CoilPunchTab" ? 1 : 0);
  }
  m_.options.clear();
  EXPECT_EQ(Set(0x550, 0), E_FAIL);  // punching unreadable
}

// The edge is stored as a position code that also depends on orientation and layout. Each edge
// from 1 to 4 has two codes: edge 2 is stored as 8 or 4, and both read back as 2.
TEST_F(DdmFinishingAdaptersTest, BindingEdgeThroughThePositionCode) {
  // The orientation (7), the layout (0x127) and the position code (0x10B) as plain numbers.
  m_.AddFeature("Orient", {{"*DdmMap:", "7"}, {"*InputType:", "Integer"}});
  m_.AddFeature("Layout", {{"*DdmMap:", "0x127"}, {"*InputType:", "Integer"}});
  m_.AddFeature("BindCode", {{"*DdmMap:", "0x10B"}, {"*InputType:", "Integer"}});
  Make();
  // Orientation and layout each swap the code: edge 2 gives 8 for orientation 2 with layout 8, but
  // 4 if either the orientation or the layout becomes 1. Edge 0 is stored as 0 even with
  // orientation 3 and layout 3, values that make edge 1 fail.
  const struct {
    LONG edge;
    const char* orientation;  // null: unreadable, taken as 1
    const char* layout;
    HRESULT hr;
    LONG code;
  } cases[] = {
      {2, "2", "8", S_OK, 8},     {2, "1", "8", S_OK, 4},     {2, "2", "1", S_OK, 4},   {2, "1", "16", S_OK, 8},
      {1, "1", "1", S_OK, 6},     {1, "1", "32", S_OK, 5},    {3, "2", "4", S_OK, 3},   {3, "2", "2", S_OK, 1},
      {4, "1", "9", S_OK, 2},     {4, "1", "2", S_OK, 7},     {1, nullptr, nullptr, S_OK, 6},
      {0, "3", "3", S_OK, 0},     {5, "1", "1", E_FAIL, -1},  {-1, "1", "1", E_FAIL, -1},
      {1, "3", "1", E_FAIL, -1},  {1, "1", "3", E_FAIL, -1},
  };
  for (const auto& c : cases) {
    // Starting at -1, which is no valid code, shows that a refused edge wrote nothing.
    m_.options = {{"BindCode", "-1"}};
    // A null leaves the option absent. With both absent, edge 1 gives 6, just as it does for
    // orientation 1 and layout 1.
    if (c.orientation) m_.options["Orient"] = c.orientation;
    if (c.layout) m_.options["Layout"] = c.layout;
    EXPECT_EQ(Set(0x145, c.edge), c.hr) << c.edge << " " << (c.orientation ? c.orientation : "-");
    EXPECT_EQ(m_.Option("BindCode"), std::to_string(c.code)) << c.edge;
    if (c.hr == S_OK) {
      EXPECT_EQ(Read(0x145), c.edge);
    }
  }
  // Codes outside 0 to 8 are no edge.
  for (const char* code : {"9", "-1", "2147483647"}) {
    m_.options["BindCode"] = code;
    LONG value = -999;
    EXPECT_EQ(Get(0x145, &value), E_FAIL) << code;
    EXPECT_EQ(value, -999);
  }
}

}  // namespace
}  // namespace Qvpf
