/*
 * Derives the bin that the current print settings call for and offers it as a solution when it
 * differs from the selected one. ResolveChange gathers settings into an OutputBinFacts, and
 * DeriveOutputBin turns them into a bin name. A mailbox job decides first, then an explicit output
 * method; only method "None" leaves the choice to the finisher. The facts are not the whole input:
 * the job type, some device keywords and the side-tray settings are read from the manager during
 * derivation, so both must describe the same state.
 */
#include "framework/constraints/cst_handler_output_bin.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

constexpr const char* kCenterTray = "CenterTray";

// The match is exact and case-sensitive. A failed read arrives as an empty string, matches no
// entry and becomes kFinisherOther, for which ByFinisher keeps the centre tray.
std::uint8_t FinisherCode(const std::string& value) {
  static const std::pair<const char*, std::uint8_t> table[] = {
      {"None", kFinisherNone},           {"Light", kFinisherLight},   {"BFinisher", kFinisherB},
      {"CFinisher", kFinisherC},         {"DFinisher", kFinisherD},   {"CFinisherBooklet", kFinisherCBooklet},
      {"DFinisherFold", kFinisherDFold}, {"SBFinisher", kFinisherSB}, {"AFinisher", kFinisherA},
  };
  for (const auto& [name, code] : table)
    if (value == name) return code;
  return kFinisherOther;
}

std::uint8_t OutputMethodCode(const std::string& value) {
  static const std::pair<const char*, std::uint8_t> table[] = {
      {"None", kOutputMethodNone},     {"LargeStack", kOutputMethodLargeStack},
      {"FaceUp", kOutputMethodFaceUp}, {"FaceDown", kOutputMethodFaceDown},
      {"Top", kOutputMethodTop},       {"HCStack", kOutputMethodHCStack},
  };
  for (const auto& [name, code] : table)
    if (value == name) return code;
  // The ten mail bins take consecutive codes from kOutputMethodMailBin1: "MailBin4" gives 3 + 4 -
  // 1 = 6, and "MailBin10" gives 12, just below kOutputMethodFaceDown. DeriveOutputBin reverses
  // this arithmetic, so the two must change together.
  for (int i = 1; i <= 10; ++i)
    if (value == "MailBin" + std::to_string(i)) return static_cast<std::uint8_t>(kOutputMethodMailBin1 + i - 1);
  return kOutputMethodOther;
}

// Position codes are kept in one byte, and one that does not fit becomes 0, which the rules read
// as no staple, punch or fold. A bare cast would wrap instead: 267 would turn into 11, the booklet
// staple code.
std::uint8_t Code(int value) { return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 0; }

// Layout 2 is whatever is neither "None" nor "Poster", so fold-and-staple has no effect on the bin
// with those two.
bool IsBookletLayout(const OutputBinFacts& f) { return f.pageLayout == 2 && f.bookletFoldAndStaple; }
bool IsBiFold(const OutputBinFacts& f) { return f.fold == 4 || f.fold == 5; }

// Stapling goes to the finisher tray, a booklet's fold and staple (or a bi-fold) to the booklet
// tray. False when neither applies.
bool StapleRule(const OutputBinFacts& f, std::string& bin) {
  // The staple code is tested before the folds, so it wins when both are set: staple 3 with fold 4
  // gives "FinisherTray", while staple 11 gives "BookletTray".
  if (f.staple != 0) {
    bin = f.staple == 11 ? "BookletTray" : "FinisherTray";
    return true;
  }
  if (IsBookletLayout(f) || IsBiFold(f)) {
    bin = "BookletTray";
    return true;
  }
  // `bin` is left as it was, so the caller's default survives.
  return false;
}

// Stapling, or offset stacking without the offset catch tray, goes to the finisher tray.
bool OffsetRule(const OutputBinFacts& f, std::string& bin) {
  // Code 11 is excluded here, so a booklet staple alone does not move the bin; offset stacking
  // still can.
  if ((f.staple != 0 && f.staple != 11) || (f.offsetStacking && !f.offsetCatchTray)) {
    bin = "FinisherTray";
    return true;
  }
  return false;
}

}  // namespace

std::string CCstHandler_OutputBin::Value(const char* feature) {
  std::string value;
  return TryValue(feature, value) ? value : std::string();
}

// Tells a failed read from a value that was read, which Value cannot do. The text is cleared again
// on failure so that nothing written by the failed call reaches the caller.
bool CCstHandler_OutputBin::TryValue(const char* feature, std::string& value) {
  value.clear();
  if (manager_ && manager_->GetCurrentOption(feature, value) == S_OK) return true;
  value.clear();
  return false;
}

// A null manager or a keyword that cannot be read counts as not equal, so the special case it
// guards stays off.
bool CCstHandler_OutputBin::IsGlobalKeyword(const char* keyword, const char* value) {
  std::string text;
  return manager_ && manager_->GetDeviceAttributeText(keyword, text) == S_OK && text == value;
}

OutputBinFacts CCstHandler_OutputBin::CollectOutputFacts() {
  OutputBinFacts f;
  f.finisher = FinisherCode(Value("Finisher"));
  // Comparing with the negative value makes an unreadable setting count as true here and for
  // "OffsetStacking"; the settings compared with == become false instead.
  f.stacker = Value("Stacker") != "False";
  f.outputMethod = OutputMethodCode(Value("OutputMethod"));
  f.offsetCatchTray = Value("OffsetCatchTray") == "True";
  f.offsetStacking = Value("OffsetStacking") != "None";
  f.staple = Code(GetStaplePositionCode(manager_));
  const std::string layout = Value("PageLayout");
  f.pageLayout = layout == "None" ? 0 : layout == "Poster" ? 1 : 2;
  f.bookletFoldAndStaple = Value("BookletFinishing") == "FoldAndStaple";
  f.punch = Code(GetPunchPositionCode(manager_));
  f.fold = Code(GetFoldingPositionCode(manager_));
  f.innerOutputTray = Value("InnerOutputTray") == "True";
  // A tray choice for a cover or for inserted separators counts only while that cover or insertion
  // is on. The result matters just for the D finishers, where it rules out "HCSTopTray".
  f.interposer = (Value("AddFrontCover") == "On" && Value("FrontCoverTray") == "Interposer") ||
                 (Value("AddBackCover") == "On" && Value("BackCoverTray") == "Interposer") ||
                 (Value("InsertSeparators") == "On" && Value("SeparatorTray") == "Interposer") ||
                 Value("Separators") == "Tray8" || Value("SP_CNST_6868") == "True";
  const std::string punch = Value("PunchHoleInMenu");
  f.coilPunch = punch == "CoilPunch" || punch == "CoilPunchTab";
  return f;
}

std::string CCstHandler_OutputBin::DeriveOutputBin(const OutputBinFacts& f) {
  std::string jobType;
  // A mailbox job is settled by the finisher alone; output method, staple, punch and fold are not
  // consulted.
  if (TryValue("JobType", jobType) && jobType == "SaveToMailBox") {
    switch (f.finisher) {
      case kFinisherB:
      case kFinisherC:
      case kFinisherCBooklet:
      case kFinisherSB: return "CenterTrayALT";
      case kFinisherA: return "FinisherTray";
      default: return kCenterTray;
    }
  }
  switch (f.outputMethod) {
    case kOutputMethodNone: return ByFinisher(f);
    case kOutputMethodLargeStack: return "FinisherTray";
    case kOutputMethodFaceUp: return "SideTray";
    case kOutputMethodFaceDown:
      return f.finisher == kFinisherNone && f.innerOutputTray ? "CenterTrayUpper" : kCenterTray;
    case kOutputMethodTop: return f.finisher != kFinisherNone ? "TopTray" : kCenterTray;
    case kOutputMethodHCStack: return "HCSTray";
    default:
      // Reverses the code given by OutputMethodCode, with a different prefix: "MailBin4" was
      // stored as 6, and 6 - 3 + 1 gives "MainBin4".
      if (f.outputMethod >= kOutputMethodMailBin1 && f.outputMethod < kOutputMethodMailBin1 + 10)
        return "MainBin" + std::to_string(f.outputMethod - kOutputMethodMailBin1 + 1);
      return kCenterTray;
  }
}

std::string CCstHandler_OutputBin::ByFinisher(const OutputBinFacts& f) {
  std::string bin = kCenterTray;
  switch (f.finisher) {
    case kFinisherNone:
      // The stacker is tested first, so it wins over an inner output tray when the device has
      // both.
      if (f.stacker) return "HCSTopTray";
      if (f.innerOutputTray) return "CenterTrayLower";
      return bin;
    // The rule's result can be ignored, since `bin` already holds the fallback and is overwritten
    // only when the rule applies.
    case kFinisherLight: OffsetRule(f, bin); return bin;
    case kFinisherB:
      bin = "CenterTrayALT";
      OffsetRule(f, bin);
      return bin;
    case kFinisherC:
    case kFinisherCBooklet:
      // "CenterTrayALT" needs both the device keyword and an unpunched job. Whichever default
      // results, StapleRule may still replace it.
      bin = IsGlobalKeyword("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", "True") && f.punch == 0 ? "CenterTrayALT"
                                                                                              : "TopTray";
      StapleRule(f, bin);
      return bin;
    case kFinisherD:
    case kFinisherDFold:
      // The stacker's top tray takes unpunched or coil-punched output, but not fold code 1 or
      // interposer sheets. The checks below run in priority order: staple or booklet, then folds 2
      // and 3, then offset stacking, so fold 2 with offset stacking ends in "FoldTray".
      bin = f.stacker && (f.punch == 0 || f.coilPunch) && f.fold != 1 && !f.interposer ? "HCSTopTray" : "TopTray";
      if (StapleRule(f, bin)) return bin;
      if (f.fold == 2 || f.fold == 3) return "FoldTray";
      if (f.offsetStacking) return "FinisherTray";
      return bin;
    case kFinisherSB:
      bin = "CenterTrayALT";
      if (f.punch != 0 || f.staple != 0 || IsBookletLayout(f) || IsBiFold(f)) return "FinisherTray";
      // With the "USEFOROFFSET" type, offset stacking uses the finisher tray even when the offset
      // catch tray is on; otherwise only when it is off.
      if (f.offsetStacking && (IsGlobalKeyword("*SBFinisherType:", "USEFOROFFSET") || !f.offsetCatchTray))
        return "FinisherTray";
      return bin;
    case kFinisherA: return SideTrayBin();
    default: return bin;
  }
}

// Chooses between the finisher tray and the side tray by paper size. Only a "SideOutputTray" that
// reads "False" rules the side tray out at once; an unreadable one goes on to the size test.
std::string CCstHandler_OutputBin::SideTrayBin() {
  std::string side;
  if (TryValue("SideOutputTray", side) && side == "False") return "FinisherTray";
  const std::string pdl = Value("PDLKind");
  const char* paperFeature = nullptr;
  // The size to test is the one the output will have, and each "PDLKind" value signals a differing
  // output size through its own setting. Other kinds leave the pointer null.
  if (pdl == "PCL") paperFeature = Value("FitToNewPage") == "On" ? "OutputPaperSize" : "PaperSize";
  if (pdl == "QNT") paperFeature = Value("OutputPaperSize") == "SameAsPaperSize" ? "PaperSize" : "OutputPaperSize";
  // Without a paper feature there is no current size to test: the finisher tray takes any size.
  if (!paperFeature) return "FinisherTray";
  std::vector<std::string> sizes;
  std::string current;
  // The macro is evaluated by the inner handler, so without one this fails and the finisher tray
  // is the answer.
  if (!EvaluateMacro("@CM_PaperSize_All_CanOutput_OutputBin_AFinisher", paperFeature, sizes) ||
      !TryValue(paperFeature, current))
    return "FinisherTray";
  // The macro lists the sizes that the finisher tray accepts; a size outside the list goes to the
  // side tray.
  return std::find(sizes.begin(), sizes.end(), current) != sizes.end() ? "FinisherTray" : "SideTray";
}

bool CCstHandler_OutputBin::ResolveChange(int, int, const std::string&, const std::string&,
                                          CFinalSolutionsInfo& solutions) {
  const OutputBinFacts facts = CollectOutputFacts();
  const std::string current = Value("OutputBin");
  const std::string bin = DeriveOutputBin(facts);
  // The derived name is never empty, so an unreadable current bin always leads to a solution.
  // Entries already in `solutions` for other features are kept.
  if (bin != current) solutions.SetSolution("OutputBin", bin);
  return true;
}

// Both pointers are stored without ownership and must outlive the returned handler.
std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* inner, CDeviceModelMgr* manager) {
  return std::make_unique<CCstHandler_OutputBin>(inner, manager);
}

}  // namespace Qvpf
