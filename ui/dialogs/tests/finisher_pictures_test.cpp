// The finisher summary pictures: every row of both picture tables, the mixed-size binding and the
// settings that cannot be read.
#include "ui/dialogs/finisher_pictures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

using Settings = std::map<std::string, std::string>;

// Nothing finishes: no fold, no booklet, no staple, no punch, collated.
const Settings kPlain = {{"FoldingType", "Off"},
                         {"ZFoldHalfSheet", "Off"},
                         {"BookletFinishing", "Off"},
                         {"StapleInMenu", "Off"},
                         {"PunchHoleInMenu", "None"},
                         {"Collate", "On"},
                         {"EnableMixSizePrint", "False"},
                         {"pfsst_MixSizeSettingPattern", "First"},
                         {"FitToOrientation", "Off"},
                         {"ZFoldHalfSheetOrientation", "LeftBind"},
                         {"HolePunchingSettings", "2_3_Holes"},
                         {"pfsst_FeatureSet", "QV"},
                         {"CoilPunch", "False"}};

// One row of a table: the settings that differ from kPlain and the picture id each of the two
// controls must then report. An id of 0 means that the control shows no picture, so a row also
// states which control has to stay empty.
struct Case {
  Settings changes;  // over kPlain; an empty value: the setting cannot be read
  int a;
  int b;
};

class FinisherPicturesTest : public qv::test::MachineTest {
 protected:
  // Starts again from a full copy of kPlain, so no row inherits a change or an erased key from the
  // row before. Both controls read the same data and both ids are compared, which catches a
  // picture appearing in A and B at once.
  void Check(const Case& c) {
    data_.values = kPlain;
    std::string trace;
    for (const auto& [feature, value] : c.changes) {
      trace += feature + "=" + value + " ";
      // Erasing the key is what makes the setting unreadable. Storing the empty text would leave a
      // readable setting whose value happens to be empty, which is a different case.
      if (value.empty()) data_.values.erase(feature);
      else data_.values[feature] = value;
    }
    // All rows fail at the same two expectations below, so the list of changes is what tells which
    // row was wrong. The map keeps its keys sorted, so the trace may name them in another order
    // than the table.
    SCOPED_TRACE(trace);
    CBitmapCtrl_FinisherSummaryA a(nullptr, &data_, nullptr, "BMP_T003_SelectFinishingA");
    CBitmapCtrl_FinisherSummaryB b(nullptr, &data_, nullptr, "BMP_T003_SelectFinishingB");
    EXPECT_EQ(a.GetBitmapId(), c.a);
    EXPECT_EQ(b.GetBitmapId(), c.b);
  }

  // Both controls hold a pointer to this data, so it has to be filled before they are asked for
  // their ids and must outlive them. As a fixture member it does.
  test::CControlData data_;
};

// The rows also fix the precedence. A fold wins over a staple: ZTriFoldSingleOutside with Staple1
// still gives 55685. Booklet finishing shares the pictures of the multiple-sheet folds, so Fold
// gives 55680 just as BiFoldMutiple does. Staple1 takes its corner from "1Staple", while Staple2
// and Staple4 both take their edge from "2Staple". Collation decides when nothing else finishes.
TEST_F(FinisherPicturesTest, FoldingBookletStapleAndCollationChoosePictureA) {
  const Case cases[] = {
      {{}, 10022, 0},
      {{{"Collate", "Off"}}, 10023, 0},
      {{{"Collate", ""}}, 0, 0},
      {{{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_L_L_T"}}, 0, 55189},  // B shows the punching
      {{{"FoldingType", "BiFoldSingleInside"}}, 55678, 0},
      {{{"FoldingType", "BiFoldSingleOutside"}}, 55679, 0},
      {{{"FoldingType", "BiFoldMutiple"}}, 55680, 0},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, 55681, 0},
      {{{"FoldingType", "CTriFoldSingleInside"}}, 55682, 0},
      {{{"FoldingType", "CTriFoldSingleOutside"}}, 55683, 0},
      {{{"FoldingType", "ZTriFoldSingleInside"}}, 55684, 0},
      {{{"FoldingType", "ZTriFoldSingleOutside"}, {"StapleInMenu", "Staple1"}}, 55685, 0},
      {{{"FoldingType", "Gate"}}, 0, 0},
      {{{"FoldingType", ""}}, 0, 0},  // unreadable: "not Off", and no fold matches
      {{{"BookletFinishing", "Fold"}}, 55680, 0},
      {{{"BookletFinishing", "FoldAndStaple"}, {"StapleInMenu", "Staple1"}}, 55681, 0},
      {{{"BookletFinishing", "Trim"}}, 0, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, 58014, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}, 55122, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}, 55120, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, 55123, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, 55121, 0},
      {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, 0, 0},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, 55151, 0},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}}, 55152, 0},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_B_L_L"}}, 55153, 0},
      {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}, 55154, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_L_L_T"}}, 58005, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_T_L_R"}}, 58007, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}, 58004, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}, 58006, 0},
      {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_X"}}, 0, 0},
      {{{"StapleInMenu", "Saddle"}}, 0, 0},
  };
  for (const Case& c : cases) Check(c);
}

// Punching moves the picture from A to B: left binding alone gives 55252 in A, and with 2Hole it
// gives 0 in A and 55248 in B. The hole setting then picks the pair, 55248 and 55249 for
// 2_3_Holes, 55250 and 55251 for 2_4_Holes, and nothing for None.
TEST_F(FinisherPicturesTest, HalfSheetZFoldFollowsItsBindingAndStaple) {
  const Settings right = {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "RightBind"}};
  // The base is taken by value, so the shared sets stay unchanged and can be combined again. Keys
  // in the second argument replace those of the base, which lets a row turn one setting of a
  // longer set back off.
  auto with = [](Settings base, const Settings& more) {
    for (const auto& [k, v] : more) base[k] = v;
    return base;
  };
  const Settings left = {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "LeftBind"}};
  // An orientation that is neither of the two known bindings must not fall back to one of them: it
  // gives no picture in A, and none in B when punching is added.
  const Settings neither = {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "Other"}};
  // The mixed-size fit binds left whatever the orientation says.
  const Settings fit = with(
      right, {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}});
  // The mixed-size rows show two effects. Switching FitToOrientation off in the fit set lets
  // RightBind count again, so 55252 becomes 55239. With mixed sizes on, a single staple needs no
  // readable "1Staple": left gives 55240 and right gives 55241. Without them the corner matters,
  // and one that does not suit the binding gives 0, as P_TR_L_BR does on the left.
  const Case cases[] = {
      {left, 55252, 0},
      {right, 55239, 0},
      {neither, 0, 0},
      {fit, 55252, 0},
      {with(fit, {{"FitToOrientation", "Off"}}), 55239, 0},
      {with(left, {{"PunchHoleInMenu", "2Hole"}}), 0, 55248},
      {with(right, {{"PunchHoleInMenu", "2Hole"}}), 0, 55249},
      {with(neither, {{"PunchHoleInMenu", "2Hole"}}), 0, 0},
      {with(left, {{"PunchHoleInMenu", "2Hole"}, {"HolePunchingSettings", "2_4_Holes"}}), 0, 55250},
      {with(right, {{"PunchHoleInMenu", "2Hole"}, {"HolePunchingSettings", "2_4_Holes"}}), 0, 55251},
      {with(left, {{"PunchHoleInMenu", "2Hole"}, {"HolePunchingSettings", "None"}}), 0, 0},
      {with(left, {{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}}), 55240, 0},
      {with(right, {{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}}), 55241, 0},
      {with(left, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}), 55240, 0},
      {with(left, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}), 55240, 0},
      {with(left, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}), 55243, 0},
      {with(left, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}), 0, 0},
      {with(right, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}), 55241, 0},
      {with(right, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}), 55241, 0},
      {with(right, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}), 55242, 0},
      {with(right, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}), 0, 0},
      {with(neither, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}), 0, 0},
      {with(left, {{"StapleInMenu", "Staple2"}}), 55244, 0},
      {with(right, {{"StapleInMenu", "Staple2"}}), 55245, 0},
      {with(left, {{"StapleInMenu", "Staple4"}}), 55246, 0},
      {with(right, {{"StapleInMenu", "Staple4"}}), 55247, 0},
      {with(left, {{"StapleInMenu", "Saddle"}}), 0, 0},
  };
  for (const Case& c : cases) Check(c);
}

// The edge comes from "2Staple" although nothing is stapled here. The hole setting chooses a run
// of four pictures and the edge the place in it, in the order P_L_L_T, P_T_L_R, P_B_L_L, P_R_L_B.
// So 2_4_Holes with P_B_L_L gives 55193 + 2 = 55195, and an unknown edge gives 0.
TEST_F(FinisherPicturesTest, PunchEdgePictureComesFromTheSetTheUnitAllows) {
  const Settings punch = {{"PunchHoleInMenu", "2Hole"}};
  // Starts from a punched sheet and lets the row override it, which is how the coil rows replace
  // 2Hole with their own value. The last row of the table avoids this helper because it needs
  // punching off.
  auto with = [&punch](const Settings& more) {
    Settings s = punch;
    for (const auto& [k, v] : more) s[k] = v;
    return s;
  };
  const Case cases[] = {
      {with({{"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_L_L_T"}}), 0, 55189},
      {with({{"HolePunchingSettings", "3_Holes"}, {"2Staple", "P_T_L_R"}}), 0, 55190},
      {with({{"HolePunchingSettings", "2_3_Holes"}, {"2Staple", "P_B_L_L"}}), 0, 55191},
      {with({{"HolePunchingSettings", "2_3_Holes"}, {"2Staple", "P_R_L_B"}}), 0, 55192},
      {with({{"HolePunchingSettings", "2_3_Holes"}, {"2Staple", "P_X"}}), 0, 0},
      {with({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_L_L_T"}}), 0, 55193},
      {with({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_T_L_R"}}), 0, 55194},
      {with({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_B_L_L"}}), 0, 55195},
      {with({{"HolePunchingSettings", "2_4_Holes"}, {"2Staple", "P_R_L_B"}}), 0, 55196},
      // Coil punching of a 2/4 unit shows the 2/3 set except on "QV".
      {with({{"HolePunchingSettings", "2_4_Holes"},
             {"PunchHoleInMenu", "CoilPunch"},
             {"pfsst_FeatureSet", "QV"},
             {"2Staple", "P_L_L_T"}}),
       0, 55193},
      {with({{"HolePunchingSettings", "2_4_Holes"},
             {"PunchHoleInMenu", "CoilPunchTab"},
             {"pfsst_FeatureSet", "MN"},
             {"2Staple", "P_L_L_T"}}),
       0, 55189},
      // A coil punch without a punch unit shows the 2/3 set except on "QV".
      {with({{"HolePunchingSettings", "None"},
             {"CoilPunch", "True"},
             {"pfsst_FeatureSet", "MN"},
             {"2Staple", "P_T_L_R"}}),
       0, 55190},
      {with({{"HolePunchingSettings", "None"}, {"CoilPunch", "True"}, {"2Staple", "P_T_L_R"}}), 0, 0},
      {with({{"HolePunchingSettings", ""}, {"2Staple", "P_L_L_T"}}), 0, 0},
      {{{"PunchHoleInMenu", "None"}, {"HolePunchingSettings", "2_Holes"}, {"2Staple", "P_L_L_T"}}, 10022, 0},
  };
  for (const Case& c : cases) Check(c);
}

// The comparison is case-sensitive, and a setting that cannot be read is not equal to the empty
// text. Without data the check answers false and does not fail, so callers may treat false as "not
// this value or not known".
TEST_F(FinisherPicturesTest, FeatureValueCheckIsExactAndFailsOnUnreadableSettings) {
  // Replaces the whole table, so "Missing" really has no entry and the check cannot succeed
  // through a leftover value.
  data_.values = {{"Collate", "On"}};
  CFeatureValueCheck check(&data_);
  EXPECT_TRUE(check.IsValue("Collate", "On"));
  EXPECT_FALSE(check.IsValue("Collate", "on"));
  EXPECT_FALSE(check.IsValue("Missing", ""));
  EXPECT_FALSE(CFeatureValueCheck(nullptr).IsValue("Collate", "On"));
}

}  // namespace
}  // namespace Qvpf
