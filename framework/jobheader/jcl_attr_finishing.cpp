#include "framework/jobheader/jcl_attr_finishing.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/number_parse.h"

namespace Qvpf {
namespace {

constexpr JclKeyword kPunchHoles[] = {
    {"2Hole", "TWO"}, {"3Hole", "THREE"}, {"4Hole", "FOUR"}, {"CoilPunch", "COIL"}, {"CoilPunchTab", "COIL"},
};

constexpr JclKeyword kFoldingTypes[] = {
    {"Off", "OFF"},
    {"BiFoldSingleInside", "BIFOLDINSIDE"},
    {"BiFoldSingleOutside", "BIFOLDOUTSIDE"},
    {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
    {"CTriFoldSingleInside", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingleOutside", "LETTERCFOLDOUTSIDE"},
    {"ZTriFoldSingleInside", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingleOutside", "LETTERZFOLDOUTSIDE"},
};

constexpr JclKeyword kBindEdges[] = {{"LeftTop", "LEFT"}, {"RightBottom", "RIGHT"}};
constexpr JclKeyword kDivisions[] = {
    {"NoSubsets", "NONEDIVIDE"}, {"AutoSubsets", "AUTODIVIDE"}, {"CustomSubsets", "MANUALDIVIDE"}};
constexpr JclKeyword kFoldStrengths[] = {
    {"Stronger", "LEVEL5"}, {"Strong", "LEVEL4"}, {"Normal", "LEVEL3"}, {"Weak", "LEVEL2"}, {"Weaker", "LEVEL1"}};
// The edge of two staples, four staples and punch holes by "2Staple".
constexpr JclKeyword kDualStaples[] = {
    {"P_L_L_T", "LEFTDUAL"}, {"P_T_L_R", "TOPDUAL"}, {"P_B_L_L", "BOTTOMDUAL"}, {"P_R_L_B", "RIGHTDUAL"}};
constexpr JclKeyword kQuadStaples[] = {
    {"P_L_L_T", "LEFTQUAD"}, {"P_T_L_R", "TOPQUAD"}, {"P_B_L_L", "BOTTOMQUAD"}, {"P_R_L_B", "RIGHTQUAD"}};
constexpr JclKeyword kPunchEdges[] = {
    {"P_L_L_T", "LEFT"}, {"P_T_L_R", "TOP"}, {"P_B_L_L", "BOTTOM"}, {"P_R_L_B", "RIGHT"}};

// A decimal number of the whole text; false for anything else.
bool WholeNumber(const std::string& text, long& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

const JclKeywordRule kJclRulePNHN{"PunchHoleInMenu", "PNHN", false, 0, kPunchHoles};

// --- shared reads ---------------------------------------------------------------------------

bool CJclAttrFinishingBase::IsFinishedBooklet() {
  std::string layout, finishing;
  return (!CurrentOption("PageLayout", layout) || layout == "Booklet") &&
         (!CurrentOption("BookletFinishing", finishing) || finishing != "Off");
}

bool CJclAttrFinishingBase::IsLargeMixSize() {
  std::string size;
  if (!CurrentOption("MixPageSize_RM", size)) return false;
  return size == "A3" || size == "B4" || size == "Tabloid" || size == "8KAI" || size == "8KAI_GCO";
}

bool CJclAttrFinishingBase::IsSecondPatternFitted() {
  return Reads("pfsst_MixSizeSettingPattern", "Second") && Reads("FitToOrientation", "On");
}

// --- FINISH ---------------------------------------------------------------------------------

void CJclAttrFINISH::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string finisher;
  if (!CurrentOption("Finisher", finisher)) return;
  auto chosen = [&](const char* feature, const char* none) {
    std::string option;
    return CurrentOption(feature, option) && option != none;
  };
  const bool finishing = finisher != "None" && (chosen("StapleInMenu", "Off") || chosen("PunchHoleInMenu", "None") ||
                                                chosen("FoldingType", "Off") || chosen("ZFoldHalfSheet", "Off"));
  AppendSet(output, "FINISH", finishing ? "ON" : "NONE", false);
}

// --- STAPLE ---------------------------------------------------------------------------------

void CJclAttrSTAPLE::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  if (Reads("FoldingType", "BiFoldAndStapleMultiple")) {
    Send(output, "SADDLE");
    return;
  }
  std::string staple;
  if (!CurrentOption("StapleInMenu", staple)) return;
  if (staple == "Off") {
    Send(output, "NONE");
    return;
  }
  if (!Reads("EnableMixSizePrint", "True")) {
    if (staple == "Staple1") OneStaple(output);
    else if (staple == "Staple2") TwoStaples(output);
    else if (staple == "Staple4") FourStaples(output);
    return;
  }
  std::string pattern, fit;
  if (CurrentOption("pfsst_MixSizeSettingPattern", pattern) && CurrentOption("FitToOrientation", fit) &&
      pattern == "Second" && fit == "On") {
    PatternStaple(output, staple);
    return;
  }
  if (staple == "Staple1") MixedOneStaple(output);
  else if (staple == "Staple2") MixedTwoStaples(output);
  else if (staple == "Staple4") MixedFourStaples(output);
}

bool CJclAttrSTAPLE::IsUprightSheet() {
  std::string orientation;
  bool upright = !CurrentOption("Orientation", orientation) || orientation == "Portrait";
  std::string up;
  // These layouts turn the pages on the sheet by a quarter turn.
  if (CurrentOption("MultipleUp", up) && (up == "2Up" || up == "6Up" || up == "8Up" || up == "32Up"))
    upright = !upright;
  return upright;
}

bool CJclAttrSTAPLE::IsLargeMixedSize() { return IsLargeMixSize(); }

void CJclAttrSTAPLE::MixedOneStaple(std::string& output) {
  std::string orientation;
  if (!CurrentOption("Orientation", orientation)) return;
  Send(output, orientation == "Portrait" ? "TOPLEFT" : "BOTTOMLEFT");
}

void CJclAttrSTAPLE::MixedTwoStaples(std::string& output) {
  if (IsLargeMixedSize()) return Send(output, "LEFTDUAL");
  std::string orientation;
  if (!CurrentOption("Orientation", orientation)) return;
  Send(output, orientation == "Portrait" ? "TOPDUAL" : "BOTTOMDUAL");
}

void CJclAttrSTAPLE::MixedFourStaples(std::string& output) {
  if (IsLargeMixedSize()) return Send(output, "LEFTQUAD");
  std::string orientation;
  if (!CurrentOption("Orientation", orientation)) return;
  Send(output, orientation == "Portrait" ? "TOPQUAD" : "BOTTOMQUAD");
}

void CJclAttrSTAPLE::OneStaple(std::string& output) {
  std::string position;
  if (!CurrentOption("1Staple", position)) return;
  if (position == "P_TL_L_TL") Send(output, IsUprightSheet() ? "TOPLEFT" : "BOTTOMLEFT");
  else if (position == "P_TL_L_TR") Send(output, "TOPLEFT");
  else if (position == "P_BL_L_TL") Send(output, "BOTTOMLEFT");
  else if (position == "P_TR_L_BR") Send(output, "TOPRIGHT");
  else if (position == "P_BR_L_BL") Send(output, "BOTTOMRIGHT");
}

void CJclAttrSTAPLE::TwoStaples(std::string& output) {
  std::string position;
  if (!CurrentOption("2Staple", position)) return;
  if (const char* value = FindJclKeyword(kDualStaples, position)) Send(output, value);
}

void CJclAttrSTAPLE::FourStaples(std::string& output) {
  std::string position;
  if (!CurrentOption("2Staple", position)) return;
  if (const char* value = FindJclKeyword(kQuadStaples, position)) Send(output, value);
}

void CJclAttrSTAPLE::PatternStaple(std::string& output, const std::string& staple) {
  const bool one = staple == "Staple1";
  const bool large = IsLargeMixedSize();
  if (Reads("BindPosition", "Pattern1")) {
    if (large) Send(output, one ? "TOPLEFT" : "LEFTDUAL");
    else Send(output, one ? "TOPRIGHT" : "TOPDUAL");
  } else {
    if (large) Send(output, one ? "BOTTOMLEFT" : "LEFTDUAL");
    else Send(output, one ? "TOPLEFT" : "TOPDUAL");
  }
}

// --- PUNCH ----------------------------------------------------------------------------------

void CJclAttrPUNCH::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string punch;
  const bool readable = CurrentOption("PunchHoleInMenu", punch);
  if (readable && Reads("EnableMixSizePrint", "True")) {
    if (punch == "None") return AppendSet(output, "PUNCH", "NONE", false);
    std::string size, orientation;
    if (CurrentOption("MixPageSize_RM", size)) {
      if (IsLargeMixSize()) return AppendSet(output, "PUNCH", "LEFT", false);
      if (IsSecondPatternFitted()) return AppendSet(output, "PUNCH", "TOP", false);
      if (CurrentOption("Orientation", orientation))
        return AppendSet(output, "PUNCH", orientation == "Portrait" ? "TOP" : "BOTTOM", false);
    }
  }
  if (!readable) return;
  if (punch == "None") return AppendSet(output, "PUNCH", "NONE", false);
  std::string position;
  if (!CurrentOption("2Staple", position)) return;
  if (const char* value = FindJclKeyword(kPunchEdges, position)) AppendSet(output, "PUNCH", value, false);
}

// --- FOLD -----------------------------------------------------------------------------------

void CJclAttrFOLD::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string zFold, zOrientation;
  if (CurrentOption("ZFoldHalfSheet", zFold) && CurrentOption("ZFoldHalfSheetOrientation", zOrientation) &&
      zFold == "On") {
    if (zOrientation == "LeftBind") AppendJobAttr(output, "FOLD", "ZFOLDLEFT");
    else if (zOrientation == "RightBind") AppendJobAttr(output, "FOLD", "ZFOLDRIGHT");
    return;
  }
  std::string folding;
  if (!CurrentOption("FoldingType", folding)) return;
  if (const char* value = FindJclKeyword(kFoldingTypes, folding)) AppendJobAttr(output, "FOLD", value);
}

// --- booklets -------------------------------------------------------------------------------

void CJclAttrBKSG::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm() || !IsFinishedBooklet()) return;
  std::string edge;
  if (!CurrentOption("BindEdge", edge)) return;
  if (const char* value = FindJclKeyword(kBindEdges, edge)) AppendJobAttr(output, "BKSG", value);
}

void CJclAttrBKLT::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string layout;
  if ((CurrentOption("PageLayout", layout) && layout != "Booklet") || Reads("BookletFinishing", "Off")) {
    AppendJobAttr(output, "BKLT", "OFF");
    return;
  }
  std::string divide;
  if (!CurrentOption("Divide", divide)) return;
  if (const char* value = FindJclKeyword(kDivisions, divide)) AppendJobAttr(output, "BKLT", value);
}

void CJclAttrBKDN::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm() || !IsFinishedBooklet()) return;
  std::string divide;
  if (!CurrentOption("Divide", divide)) return;
  if (divide == "AutoSubsets") {
    std::string maximum;
    if (!CurrentOption("MaxBookletNumber", maximum)) return;
    const auto underscore = maximum.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == maximum.size()) return;
    AppendJobAttr(output, "BKDN", maximum.substr(underscore + 1));
  } else if (divide == "CustomSubsets") {
    std::string sheets;
    long count = 0;
    // The device's field holds two digits: a larger or non-numeric count is not sent.
    if (!CurrentOption("SheetsPerSubsets", sheets) || !WholeNumber(sheets, count) || count > 99) return;
    AppendJobAttr(output, "BKDN", std::to_string(count));
  }
}

void CJclAttrBKTP::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm() || !bookletNumber_) return;
  std::string layout, divide, folding;
  if (CurrentOption("PageLayout", layout) && layout != "Booklet") return;
  if (CurrentOption("Divide", divide) && divide != "AutoSubsets") return;
  if (!CurrentOption("FoldingType", folding) || (folding != "BiFoldMutiple" && folding != "BiFoldAndStapleMultiple"))
    return;
  AppendJobAttr(output, "BKTP", std::to_string(*bookletNumber_));
}

// --- TRMR, SQFD -----------------------------------------------------------------------------

LONG CJclAttrTRMR::TrimValue() {
  std::string sizeFeature, paper;
  if (!CurrentOption("StandardPaperSize", sizeFeature) || !CurrentOption(sizeFeature.c_str(), paper)) return 0;
  std::vector<std::string> dimension;
  if (!manager_ || manager_->GetOptionAttributeValues("PaperSize", paper, "PaperDimension", dimension) != S_OK ||
      dimension.size() < 2)
    return 0;
  long width = 0, length = 0;
  if (!WholeNumber(dimension[0], width) || !WholeNumber(dimension[1], length)) return 0;
  LONG trim = 0;
  if (!OptionNumber("TrimWidth", trim)) return 0;
  const long longer = (std::max(width, length) + 50) / 100;
  return static_cast<LONG>(longer / 2 - trim);
}

void CJclAttrTRMR::Make(std::string& output) {
  if (IsFaxOrForm()) return;
  std::string trim;
  if (!CurrentOption("BookletTrim", trim)) return;
  if (trim == "Off") {
    AppendJobAttr(output, "TRMR", "0");
    return;
  }
  const LONG value = TrimValue();
  if (value > 0) AppendJobAttr(output, "TRMR", std::to_string(value));
}

void CJclAttrSQFD::Make(std::string& output) {
  if (IsFaxOrForm()) return;
  std::string fold;
  if (!CurrentOption("SquareFold", fold)) return;
  if (fold == "Off") {
    AppendJobAttr(output, "SQFD", "OFF");
    return;
  }
  std::string strength;
  if (!CurrentOption("Strength", strength)) return;
  if (const char* value = FindJclKeyword(kFoldStrengths, strength)) AppendJobAttr(output, "SQFD", value);
}

}  // namespace Qvpf
