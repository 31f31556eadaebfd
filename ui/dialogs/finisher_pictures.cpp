/*
 * Turns the current finishing settings into the bitmap id of two summary pictures. Both
 * GetBitmapId methods refresh the mixed-size flag first, because the binding tests read it, and
 * then go through a fixed order of settings in which the first that applies decides. Small tables
 * or an offset from a set's first id give the picture for a position, and 0 means no picture.
 */
#include "ui/dialogs/finisher_pictures.h"

#include <string_view>
#include <utility>

#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

struct NamedId {
  std::string_view name;
  int id;
};

// Compares exactly and returns 0 for a name the table lacks. An unreadable setting arrives as an
// empty name, which no row carries. "P_TL_L_TR" in kOneStaple gives 55122.
template <std::size_t N>
int Lookup(const NamedId (&table)[N], const std::string& name) {
  for (const NamedId& row : table)
    if (row.name == name) return row.id;
  return 0;
}

// The names must match the setting's option values letter by letter. Ids 55680 and 55681 are also
// returned directly for the booklet settings in GetBitmapId.
constexpr NamedId kFolding[] = {
    {"BiFoldSingleInside", 55678},      {"BiFoldSingleOutside", 55679},   {"BiFoldMutiple", 55680},
    {"BiFoldAndStapleMultiple", 55681}, {"CTriFoldSingleInside", 55682},  {"CTriFoldSingleOutside", 55683},
    {"ZTriFoldSingleInside", 55684},    {"ZTriFoldSingleOutside", 55685},
};
constexpr NamedId kOneStaple[] = {
    {"P_TL_L_TL", 58014}, {"P_TL_L_TR", 55122}, {"P_BL_L_TL", 55120}, {"P_TR_L_BR", 55123}, {"P_BR_L_BL", 55121},
};
// This table and the next one are both searched with the value of "2Staple"; the staple count
// selects the table.
constexpr NamedId kTwoStaples[] = {{"P_L_L_T", 55151}, {"P_T_L_R", 55152}, {"P_B_L_L", 55153}, {"P_R_L_B", 55154}};
constexpr NamedId kFourStaples[] = {{"P_L_L_T", 58005}, {"P_T_L_R", 58007}, {"P_B_L_L", 58004}, {"P_R_L_B", 58006}};
// The punch edges in the order of both sets.
constexpr std::string_view kEdges[] = {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"};
// The id of the set's first picture, to which the index in kEdges is added: "P_B_L_L" has index 2,
// which gives 55191 here and 55195 in the four-hole set.
constexpr int kTwoThreeHoleSet = 55189;
constexpr int kFourHoleSet = 55193;

}  // namespace

bool CFeatureValueCheck::IsValue(const std::string& feature, const std::string& value) const {
  std::string current;
  return dataMgr_ && dataMgr_->GetValue(feature, current) == S_OK && current == value;
}

// The flag is a snapshot. It must be refreshed before LeftBind or RightBind is asked, or the
// binding would follow earlier settings.
void CBitmapCtrl_FinisherSummary::UpdateMixedSizeFit() {
  mixedSizeFit_ =
      Is("pfsst_MixSizeSettingPattern", "Second") && Is("FitToOrientation", "On") && Is("EnableMixSizePrint", "True");
}

bool CBitmapCtrl_FinisherSummary::Is(const char* feature, const char* value) const {
  return CFeatureValueCheck(GetDataMgr()).IsValue(feature, value);
}

bool CBitmapCtrl_FinisherSummary::LeftBind() const {
  return MixedSizeFit() || Is("ZFoldHalfSheetOrientation", "LeftBind");
}

// Left wins: with the mixed-size fit on, a stored "RightBind" is ignored. Both tests can be false,
// and the Z-fold pictures then give 0.
bool CBitmapCtrl_FinisherSummary::RightBind() const {
  return !LeftBind() && Is("ZFoldHalfSheetOrientation", "RightBind");
}

std::string CBitmapCtrl_FinisherSummary::Value(const char* feature) const {
  std::string value;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // A failed read may leave text behind, so the value is cleared to make the table search find
  // nothing.
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

int CBitmapCtrl_FinisherSummaryA::ZFoldBitmapId() {
  auto bound = [this](int left, int right) { return LeftBind() ? left : RightBind() ? right : 0; };
  // Without staples this picture appears when nothing is punched; with punching, the other control
  // has its own Z-fold pictures.
  if (Is("StapleInMenu", "Off")) return Is("PunchHoleInMenu", "None") ? bound(55252, 55239) : 0;
  if (Is("StapleInMenu", "Staple1")) {
    // With mixed sizes the staple's position does not count, only the binding side.
    if (Is("EnableMixSizePrint", "True")) return bound(55240, 55241);
    // The position must suit the binding. Bound left, "P_BR_L_BL" gives 55243, while "P_TL_L_TR"
    // gives 0.
    if (LeftBind())
      return Is("1Staple", "P_TL_L_TL") || Is("1Staple", "P_BL_L_TL") ? 55240 : Is("1Staple", "P_BR_L_BL") ? 55243 : 0;
    if (RightBind())
      return Is("1Staple", "P_TL_L_TL") || Is("1Staple", "P_TL_L_TR") ? 55241 : Is("1Staple", "P_TR_L_BR") ? 55242 : 0;
    return 0;
  }
  if (Is("StapleInMenu", "Staple2")) return bound(55244, 55245);
  if (Is("StapleInMenu", "Staple4")) return bound(55246, 55247);
  return 0;
}

int CBitmapCtrl_FinisherSummaryA::StapleBitmapId() {
  if (Is("StapleInMenu", "Staple1")) return Lookup(kOneStaple, Value("1Staple"));
  if (Is("StapleInMenu", "Staple2")) return Lookup(kTwoStaples, Value("2Staple"));
  if (Is("StapleInMenu", "Staple4")) return Lookup(kFourStaples, Value("2Staple"));
  return 0;
}

int CBitmapCtrl_FinisherSummaryA::GetBitmapId() {
  UpdateMixedSizeFit();
  // A setting that cannot be read is "not Off" here, as the rules read; its table then finds nothing.
  if (!Is("FoldingType", "Off")) return Lookup(kFolding, Value("FoldingType"));
  if (Is("ZFoldHalfSheet", "On")) return ZFoldBitmapId();
  // Once a branch is entered its answer is final: a booklet value that is neither of the two named
  // gives 0 and does not fall through to the staple pictures.
  if (!Is("BookletFinishing", "Off"))
    return Is("BookletFinishing", "Fold") ? 55680 : Is("BookletFinishing", "FoldAndStaple") ? 55681 : 0;
  if (!Is("StapleInMenu", "Off")) return StapleBitmapId();
  if (Is("PunchHoleInMenu", "None")) return Is("Collate", "On") ? 10022 : Is("Collate", "Off") ? 10023 : 0;
  return 0;
}

int CBitmapCtrl_FinisherSummaryB::GetBitmapId() {
  UpdateMixedSizeFit();
  const bool noPunch = Is("PunchHoleInMenu", "None");
  const bool twoThree = Is("HolePunchingSettings", "2_Holes") || Is("HolePunchingSettings", "3_Holes") ||
                        Is("HolePunchingSettings", "2_3_Holes");
  const bool twoFour = Is("HolePunchingSettings", "2_4_Holes");
  if (Is("ZFoldHalfSheet", "On")) {
    if (!twoThree && !twoFour) return 0;
    if (noPunch) return 0;
    if (LeftBind()) return twoThree ? 55248 : 55250;
    if (RightBind()) return twoThree ? 55249 : 55251;
    return 0;
  }
  if (noPunch) return 0;
  const bool qv = Is("pfsst_FeatureSet", "QV");
  // Outside the "QV" feature set, coil punching uses the 2/3-hole pictures, even with "2_4_Holes".
  // With "CoilPunch", "2_4_Holes" and edge "P_T_L_R" the result is 55189 + 1 = 55190; under "QV"
  // the same settings give 55193 + 1 = 55194.
  const bool setP = twoThree || (!qv && Is("HolePunchingSettings", "None") && Is("CoilPunch", "True")) ||
                    (twoFour && !qv && (Is("PunchHoleInMenu", "CoilPunch") || Is("PunchHoleInMenu", "CoilPunchTab")));
  const bool setQ = twoFour && !setP;
  if (!setP && !setQ) return 0;
  // The punch edge is read from the two-staple position, so staples and holes share one edge.
  const std::string edge = Value("2Staple");
  for (std::size_t i = 0; i < std::size(kEdges); ++i)
    if (kEdges[i] == edge) return (setP ? kTwoThreeHoleSet : kFourHoleSet) + static_cast<int>(i);
  return 0;
}

void RegisterFinisherPictureClasses() {
  RegisterControlMaker("CBitmapCtrl_FinisherSummaryA", &MakePlain<CBitmapCtrl_FinisherSummaryA>);
  RegisterControlMaker("CBitmapCtrl_FinisherSummaryB", &MakePlain<CBitmapCtrl_FinisherSummaryB>);
}

}  // namespace Qvpf
