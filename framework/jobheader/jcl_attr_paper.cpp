/*
 * Turns the current paper, tray, copy, layout and delivery options of the device model into PJL
 * keyword lines. A maker first leaves if the device kind or job type is not its concern, then
 * reads options as text, picks a value by comparison or from one of the tables at the top, and
 * appends it to the caller's string as a plain SET variable or a job attribute. Options that
 * cannot be read or are not known mostly end in silence, so the device keeps its own setting. Four
 * makers have no code here, just a rule object that the shared keyword maker interprets. Makers
 * keep no results from one call to the next; their link is the order in which they append.
 */
#include "framework/jobheader/jcl_attr_paper.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/job_info.h"

namespace Qvpf {
namespace {

// Options compare exactly, so a spelling that differs in case finds no row. The mapping cannot be
// run backwards: "Coated" and "Coated1" both give COATEDPAPER, and their backsides share
// COATEDPAPERREV.
constexpr JclKeyword kPaperTypes[] = {
    {"None", "OFF"},
    {"Bond", "HIGHQUALITY"},
    {"BondBackside", "HIGHQUALITYREV"},
    {"FineThick2", "FINETHICK2"},
    {"Plain", "NORMAL"},
    {"PlainS1", "NORMALS1"},
    {"PlainBackside", "USED"},
    {"PlainBacksideS1", "USEDS1"},
    {"Recycled", "RECYCLE"},
    {"RecycledS1", "RECYCLES1"},
    {"RecycledBackside", "RECYCLEREV"},
    {"Thin", "THIN"},
    {"Thick1", "THICK"},
    {"Thick1Backside", "THICKSIDE2"},
    {"Thick1S1", "THICKS1"},
    {"Thick1A", "THICK1A"},
    {"Thick1ABackside", "THICK1AREV"},
    {"Thick1B", "THICK1B"},
    {"Thick1BBackside", "THICK1BREV"},
    {"Thick1C", "THICK1C"},
    {"Thick1CBackside", "THICK1CREV"},
    {"Thick1S", "THICK1S"},
    {"Thick1SBackside", "THICK1SREV"},
    {"Thick2", "SUPERTHICK"},
    {"Thick2Backside", "SUPERTHICKSIDE2"},
    {"Thick2S1", "SUPERTHICKS1"},
    {"Thick2A", "THICK2A"},
    {"Thick2ABackside", "THICK2AREV"},
    {"Thick2B", "THICK2B"},
    {"Thick2BBackside", "THICK2BREV"},
    {"Thick2C", "THICK2C"},
    {"Thick2CBackside", "THICK2CREV"},
    {"Thick2D", "THICK2D"},
    {"Thick2DBackside", "THICK2DREV"},
    {"Thick2S", "THICK2S"},
    {"Thick2SBackside", "THICK2SREV"},
    {"Thick3", "THICK3"},
    {"Thick3Backside", "THICK3REV"},
    {"Thick4", "THICK4"},
    {"Thick4Backside", "THICK4REV"},
    {"Thick_F", "THICK1FINISHER"},
    {"Thick_FA", "THICK1FINISHERA"},
    {"Thick_FB", "THICK1FINISHERB"},
    {"Thick_FC", "THICK1FINISHERC"},
    {"Thick_FS", "THICK1FINISHERS"},
    {"OHP", "TRANSPARENCY"},
    {"Punched", "PREPUNCHED"},
    {"PunchedThick1", "PREPUNCHEDTHICK1"},
    {"PunchedThick2", "PREPUNCHEDTHICK2"},
    {"PunchedThick3", "PREPUNCHEDTHICK3"},
    {"PunchedThick4", "PREPUNCHEDTHICK4"},
    {"LetterHead", "LETTERHEAD"},
    {"PrePrinted", "PREPRINTED"},
    {"Label", "LABELPAPER"},
    {"Label1", "LABELPAPER1"},
    {"Label2", "LABELPAPER2"},
    {"Label3", "LABELPAPER3"},
    {"Tab1", "TABTHICK1"},
    {"Tab2", "TABTHICK2"},
    {"Tab3", "TABTHICK3"},
    {"Tab4", "TABTHICK4"},
    {"Coated", "COATEDPAPER"},
    {"CoatedBackside", "COATEDPAPERREV"},
    {"Coated1", "COATEDPAPER"},
    {"Coated1Backside", "COATEDPAPERREV"},
    {"Coated1A", "COATEDPAPERA"},
    {"Coated1B", "COATEDPAPERB"},
    {"Coated2", "COATEDPAPER2"},
    {"Coated2Backside", "COATEDPAPER2REV"},
    {"Coated3", "COATEDPAPER3"},
    {"Coated3Backside", "COATEDPAPER3REV"},
    {"Coated_F", "COATING1FINISHER"},
    {"TackFilm", "TACKFILM"},
    {"Envelope", "ENVELOPE"},
    {"EnvelopeBackside", "ENVELOPEREV"},
    {"Hagaki", "POSTCARD"},
    {"HagakiBackside", "POSTCARDREV"},
    {"Glossy", "EXLUSTERPAPER"},
    {"GlossyBackside", "EXLUSTERPAPERREV"},
    {"Custom_PaperType01", "USER1"},
    {"Custom_PaperType02", "USER2"},
    {"Custom_PaperType03", "USER3"},
    {"Custom_PaperType04", "USER4"},
    {"Custom_PaperType05", "USER5"},
    {"Thin_PrePrinted", "PREPRINTEDTHIN"},
    {"Thick1_PrePrinted", "PREPRINTEDTHICK1"},
    {"Thick2_PrePrinted", "PREPRINTEDTHICK2"},
    {"PlainS1_PrePrinted", "PREPRINTEDS1"},
    {"Thick1S1_PrePrinted", "PREPRINTEDTHICK1S1"},
    {"Thick2S1_PrePrinted", "PREPRINTEDTHICK2S1"},
    {"Other", "OTHER"},
};
// Stops the build when a row is added or lost without a deliberate change of the count; the number
// is also quoted in the header.
static_assert(std::size(kPaperTypes) == 91);

// One row is enough, because the TRCH rule supplies OFF as its value for a readable tray that is
// missing here.
constexpr JclKeyword kInputBinAuto[] = {{"Auto", "ON"}};

// The custom colours drop the leading zero of their option: "Custom03" becomes CUSTOM3.
constexpr JclKeyword kMediaColors[] = {
    {"White", "WHITE"},      {"Blue", "BLUE"},           {"Yellow", "YELLOW"},    {"Green", "GREEN"},
    {"Pink", "PINK"},        {"Clear", "CLEAR"},         {"Ivory", "IVORY"},      {"Gray", "GRAY"},
    {"Buff", "BUFF"},        {"Goldenrod", "GOLDENROD"}, {"Red", "RED"},          {"Orange", "ORANGE"},
    {"Custom01", "CUSTOM1"}, {"Custom02", "CUSTOM2"},    {"Custom03", "CUSTOM3"}, {"Custom04", "CUSTOM4"},
    {"Custom05", "CUSTOM5"}, {"Other", "OTHER"},         {"Auto", "UNKNOWN"},
};

constexpr JclKeyword kInterposerPapers[] = {{"Others", "OFF"}, {"TabStock", "LEFT"}};

// Consulted by SPSE once a tab margin shift is ruled out. "BypassTray" gives SMH, the same value
// that a tab shift forces.
constexpr JclKeyword kSubstituteTrays[] = {
    {"Printer", "AUTO"}, {"Display", "OFF"}, {"BypassTray", "SMH"}, {"Nearest", "NEAR2"}, {"EqualLarger", "BIG1"},
};

// The value carries just the product of the two numbers, so "1x4" and "2x2" both become P4 and
// "4x4" becomes P16.
constexpr JclKeyword kPosterModes[] = {
    {"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"}, {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"},
};

// Bins whose option name is already the device's word and is sent unchanged. SIDETRAY is left out
// on purpose: CJclAttrOUTBIN::Make handles it first, because its page order depends on another
// option.
constexpr const char* kOutputBins[] = {
    "MAINTRAY", "MAINTRAY2", "MAINTRAY3", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1",  "OUTBIN2",   "OUTBIN3",   "OUTBIN4",
    "OUTBIN5",  "OUTBIN6",   "OUTBIN7",   "OUTBIN8",    "OUTBIN9",     "OUTBIN10", "OUTBIN101", "OUTBIN104",
};

// "Auto" has no row, since CJclAttrFACE::Make decides it from punching and paper before it looks
// here.
constexpr JclKeyword kDeliveryFaces[] = {
    {"FaceUp", "UP"},
    {"FaceDownReverse", "DOWN_REVERSE"},
    {"FaceDown", "DOWN"},
    {"FaceUpReverse", "UP_REVERSE"},
};

// Exact, case-sensitive comparison by content, not by pointer; an empty list of names gives false.
bool IsOneOf(const std::string& value, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it
// and have nothing to free.
std::span<const JclKeyword> JclPaperTypes() { return kPaperTypes; }

// These const objects are visible to other files because the header declares them extern; without
// that, a const at namespace scope stays local to its file and the aliases built on the rules
// would not link. Scope 0 means no PostScript, fax or form.
const JclKeywordRule kJclRuleTRCH{"InputBin", "TRCH", false, 0, kInputBinAuto, "OFF"};
// No fallback value is given for a paper type outside the table, unlike TRCH above.
const JclKeywordRule kJclRuleMSIP{"BypassPaperType", "MSIP", false, 0, kPaperTypes};
// The true makes this a plain "@PJL SET" variable, where the rules around it send job attributes.
const JclKeywordRule kJclRuleMEDIACOLOR{"PaperColor", "MEDIACOLOR", true, 0, kMediaColors};
const JclKeywordRule kJclRuleTABD{"InterposerPaperType", "TABD", false, 0, kInterposerPapers};

// The three sources are ranked: a mailbox job beats a booklet layout, and a booklet beats the
// "Duplex" option. The two lines are sent as a pair or not at all. Example: "DuplexShortEdge" with
// "EnableMixSizePrint" at "True" sends DUPLEX ON and BINDING SHORTEDGEADJ.
void CJclAttrDUPLEX::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  const char* duplex = nullptr;
  std::string binding;
  std::string option;
  if (GetJobType() == kJobSaveToMailBox) {
    duplex = "OFF";
    binding = "LONGEDGE";
  } else if (Reads("PageLayout", "Booklet")) {
    duplex = "ON";
    binding = "SHORTEDGE";
  } else if (CurrentOption("Duplex", option)) {
    if (option == "None") {
      duplex = "OFF";
      binding = "LONGEDGE";
    } else if (option == "DuplexLongEdge" || option == "DuplexShortEdge") {
      duplex = "ON";
      binding = option == "DuplexLongEdge" ? "LONGEDGE" : "SHORTEDGE";
      // Reached for two-sided jobs chosen through "Duplex" alone, so one-sided, booklet and
      // mailbox jobs keep the bare edge name.
      if (Reads("EnableMixSizePrint", "True")) binding += "ADJ";
    }
  }
  // A null pointer means that no branch decided, which happens when "Duplex" is unreadable or
  // holds an unknown option.
  if (!duplex) return;
  AppendSet(output, "DUPLEX", duplex, false);
  AppendSet(output, "BINDING", binding, false);
}

// The tab shift is asked first and ends the method, so the substitute-tray choice of the user has
// no effect while tabs shift the margin.
void CJclAttrSPSE::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string option;
  // A shift option that cannot be read counts as no shift and falls through to the tray policy.
  if (CurrentOption("TabMarginShift", option) && option != "NoShift") {
    AppendJobAttr(output, "SPSE", "SMH");
    return;
  }
  if (!CurrentOption("SubstituteTray", option)) return;
  if (const char* value = FindJclKeyword(kSubstituteTrays, option)) AppendJobAttr(output, "SPSE", value);
}

void CJclAttrAPSP::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  if (GetJobType() == kJobSaveToMailBox) {
    AppendJobAttr(output, "APSP", "OFF");
    return;
  }
  std::string option;
  // The paper table does hold "EnvelopeBackside", for the bypass tray's MSIP; without this test
  // APSP would send ENVELOPEREV.
  if (!CurrentOption("PaperType", option) || option == "EnvelopeBackside") return;
  if (const char* value = FindJclKeyword(kPaperTypes, option)) AppendJobAttr(output, "APSP", value);
}

// Poster and booklet layouts are tried first, on non-PostScript devices, and the page count of the
// job record is what remains. A poster never falls back to that count: an unreadable or unknown
// "PosterMode" sends nothing. Examples: "Poster" with "2x2" gives P4, four pages per sheet give
// N4, one page gives 1.
void CJclAttrNLPP::Make(std::string& output) {
  if (IsNonPostScript()) {
    std::string layout;
    const bool readable = CurrentOption("PageLayout", layout);
    if (readable && layout == "Poster") {
      std::string mode;
      if (!CurrentOption("PosterMode", mode)) return;
      if (const char* value = FindJclKeyword(kPosterModes, mode)) AppendJobAttr(output, "NLPP", value);
      return;
    }
    std::string toNlpp;
    // An unreadable "pfsst_Set_N_toNlpp" counts as "Off" and gives N2; with another value the
    // booklet goes on to the page count below. The comparison runs only after a successful read,
    // because of the short circuit.
    if (readable && layout == "Booklet" && (!CurrentOption("pfsst_Set_N_toNlpp", toNlpp) || toNlpp == "Off")) {
      AppendJobAttr(output, "NLPP", "N2");
      return;
    }
  }
  // Without a job record the count is 0, which the next line sends as 1, just like a real count of
  // 1.
  const SHORT pages = jobInfo_ ? jobInfo_->GetShort(kJobInfoPagesPerSheet) : 0;
  AppendJobAttr(output, "NLPP", pages > 1 ? "N" + std::to_string(pages) : std::string("1"));
}

// "Tray5" and "Tray8" are spelled out before TrayNumber is asked, since its table does not know
// them; with the lookup alone those separators would be dropped. "Tray6A3" gives INTRAY6.
void CJclAttrSPRT::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string option;
  if (!CurrentOption("Separators", option)) return;
  std::string value;
  if (option == "NoSeparators") value = "NONE";
  else if (option == "Tray5") value = "INTRAY5";
  else if (option == "Tray8") value = "INTRAY8";
  else if (const std::string tray = TrayNumber(option); !tray.empty()) value = "INTRAY" + tray;
  if (!value.empty()) AppendJobAttr(output, "SPRT", value);
}

// The bin decides whether anything is sent, and the page order matters for SIDETRAY alone. There
// "BackToFront" gives INVERSE, while any other or unreadable "PageOrder" gives NORMAL; the listed
// bins are NORMAL whatever the page order.
void CJclAttrOUTBIN::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string bin;
  if (!CurrentOption("PJLOutputBin", bin)) return;
  const char* order = nullptr;
  if (bin == "SIDETRAY") order = Reads("PageOrder", "BackToFront") ? "INVERSE" : "NORMAL";
  else if (std::find_if(std::begin(kOutputBins), std::end(kOutputBins), [&](const char* b) { return bin == b; }) !=
           std::end(kOutputBins))
    order = "NORMAL";
  // No order means an unknown bin, so OUTBIN and PODR are both withheld.
  if (!order) return;
  AppendSet(output, "OUTBIN", bin, false);
  AppendJobAttr(output, "PODR", order);
}

// At most one of the two lines carries the number, or the device would multiply them. With 5
// copies, collating "Off" sends COPIES 5 and QTY 1; collating by the device sends 1 and 5;
// collating without the device sends 1 and 1. If a needed option is unreadable, neither line goes
// out.
void CJclAttrCOPIES::Make(std::string& output) {
  if (!IsNonPostScript() || GetJobType() == kJobForm) return;
  std::string copies, collate;
  if (!CurrentOption("Copies", copies) || !CurrentOption("PJLCollate", collate)) return;
  std::string setCopies = "1", quantity = "1";
  if (collate == "Off") {
    setCopies = copies;
  } else {
    std::string device;
    if (!CurrentOption("DeviceCollate", device)) return;
    if (device == "True") quantity = copies;
  }
  AppendSet(output, "COPIES", setCopies, false);
  AppendSet(output, "QTY", quantity, false);
}

// Works by veto: offsetting is allowed unless a readable option speaks against it, so unreadable
// features and macros that give no list leave it allowed. The paper type and size are checked only
// with a finisher present, booklet and folding in every case.
bool CJclAttrJOBOFFSET::IsOffsetAllowed() {
  std::string option;
  if (CurrentOption("Finisher", option) && option != "None") {
    std::string bin, paper;
    std::vector<std::string> list;
    // The paper type is taken from the feature of the tray in use, as the bypass tray has its own.
    // A list that was evaluated but lacks the type refuses the offset, so an empty list would
    // refuse every type.
    if (CurrentOption("InputBin", bin) && CurrentOption(bin == "Bypass" ? "BypassPaperType" : "PaperType", paper) &&
        DeviceMacroList("@CM_PaperType_CanOutput_OutputMethod_LargeStack", "", list) &&
        std::find(list.begin(), list.end(), paper) == list.end())
      return false;
    std::string size;
    // Cleared so that paper types from the first query cannot be taken for sizes in the second.
    list.clear();
    // "SameAsPaperSize" is no real size; the inner read overwrites `size` with the "PaperSize"
    // option before the list is searched. If that read fails the size is not checked.
    if (CurrentOption("OutputPaperSize", size) && (size != "SameAsPaperSize" || CurrentOption("PaperSize", size)) &&
        DeviceMacroList("@CM_PaperSize_CanOutput_OutputMethod_LargeStack", "", list) &&
        std::find(list.begin(), list.end(), size) == list.end())
      return false;
  }
  if (CurrentOption("BookletFinishing", option) && option != "Off") return false;
  if (CurrentOption("FoldingType", option) && option != "Off") return false;
  return true;
}

// PostScript devices take part in the refusal and in the page and collate modes; the "None", set
// and job modes are sent on other devices only. Only the refusal, "None", page and collate cases
// add an OCSN line. Example: "OffsetPerPage" sends JOBOFFSET PAGES and the "PageOffset" option as
// OCSN.
void CJclAttrJOBOFFSET::Make(std::string& output) {
  if (IsFaxOrForm()) return;
  if (!IsOffsetAllowed()) {
    AppendSet(output, "JOBOFFSET", "OFF", false);
    AppendJobAttr(output, "OCSN", "0");
    return;
  }
  std::string stacking;
  if (!CurrentOption("OffsetStacking", stacking)) return;
  if (stacking == "OffsetPerPage" || stacking == "OffsetPerCollate") {
    const bool perPage = stacking == "OffsetPerPage";
    AppendSet(output, "JOBOFFSET", perPage ? "PAGES" : "COPIES", false);
    // Each mode has its own offset feature, whose option text is passed on without conversion.
    AppendJobAttr(output, "OCSN", CurrentOptionOrEmpty(perPage ? "PageOffset" : "CollateOffset"));
  } else if (IsNonPostScript()) {
    if (stacking == "None") {
      AppendSet(output, "JOBOFFSET", "OFF", false);
      AppendJobAttr(output, "OCSN", "0");
    } else if (stacking == "OffsetPerSet") {
      AppendSet(output, "JOBOFFSET", "SET", false);
    } else if (stacking == "OffsetPerJob") {
      AppendSet(output, "JOBOFFSET", "ON", false);
    }
  }
}

// "Auto" is skipped because TRCH already reports automatic selection. An unreadable paper type
// does not hold the line back, but an unreadable tray does, as does a tray without a number.
void CJclAttrINPT::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm() || !Reads("pfsst_DeviceType", "Printer")) return;
  std::string paper, bin;
  if (CurrentOption("PaperType", paper) && paper == "None") return;
  if (!CurrentOption("InputBin", bin) || bin == "Auto") return;
  const std::string tray = TrayNumber(bin);
  if (!tray.empty()) AppendJobAttr(output, "INPT", "INTRAY" + tray);
}

// Interleaving is for single-copy jobs: a readable count other than 1 sends OFF before any sheet
// option is read. QNT and other devices ask different features, but both leave "Blank" or
// "Printed" in `choice`, so the rest is shared. Example: "Blank" with tray "Bypass" sends
// SLIPSHEET BLANK and SLIPSHEETFEEDER SMH.
void CJclAttrSLIPSHEET::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  LONG copies = 0;
  if (OptionNumber("Copies", copies) && copies != 1) {
    AppendSet(output, "SLIPSHEET", "OFF", false);
    return;
  }
  std::string choice;
  if (pdlKind_ == kPdlQnt) {
    std::string enabled;
    if (!CurrentOption("OHPInsertEnabled", enabled)) return;
    if (enabled == "Off") {
      AppendSet(output, "SLIPSHEET", "OFF", false);
      return;
    }
    if (enabled != "On" || !CurrentOption("OHPInsertPrint", choice)) return;
  } else {
    if (!CurrentOption("SeparatorOptions", choice)) return;
    if (choice == "None") {
      AppendSet(output, "SLIPSHEET", "OFF", false);
      return;
    }
  }
  if (choice != "Blank" && choice != "Printed") return;
  AppendSet(output, "SLIPSHEET", choice == "Blank" ? "BLANK" : "COPY", false);
  std::string tray;
  // SLIPSHEET has already been appended, so an unreadable or unknown tray drops just the feeder
  // line.
  if (!CurrentOption("OHPPaperTray", tray)) return;
  std::string feeder;
  if (tray == "Auto") feeder = "AUTO";
  else if (tray == "Bypass") feeder = "SMH";
  else if (const std::string number = TrayNumber(tray); !number.empty()) feeder = "TRAY" + number;
  if (!feeder.empty()) AppendSet(output, "SLIPSHEETFEEDER", feeder, false);
}

void CJclAttrPAPERDIRECTION::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string feed, orientation;
  // An unreadable feed direction is taken as LR, while a readable value other than LR or RL counts
  // as feeding along the page. "Portrait" thus gives LEF in the first case and SEF in the second.
  if (!CurrentOption("pfsst_FeedDirection", feed)) feed = "LR";
  if (!CurrentOption("BypassFeedOrientation", orientation)) return;
  // A device that feeds across the page (LR, RL) takes a portrait sheet by its long edge.
  const bool acrossFeed = feed == "LR" || feed == "RL";
  const char* value = nullptr;
  if (orientation == "Portrait") value = acrossFeed ? "LEF" : "SEF";
  else if (orientation == "Landscape") value = acrossFeed ? "SEF" : "LEF";
  if (value) AppendSet(output, "PAPERDIRECTION", value, false);
}

void CJclAttrTABS::Make(std::string& output) {
  if (IsFaxOrForm()) return;
  std::string shift;
  if (!CurrentOption("TabMarginShift", shift)) return;
  if (shift == "NoShift") {
    AppendJobAttr(output, "TABS", "OFF");
    return;
  }
  LONG value = 0;
  // With the shift on but its amount unreadable nothing is sent, rather than an OFF that would
  // contradict the choice.
  if (OptionNumber("TabMarginShiftValue", value)) AppendJobAttr(output, "TABS", std::to_string(value));
}

// "Margins" has the last word as soon as it can be read: an option other than "Standard" or "None"
// then sends nothing. The tab shift is consulted only on devices where "Margins" cannot be read.
void CJclAttrIEXT::Make(std::string& output) {
  if (!IsNonPostScript() || GetJobType() == kJobForm) return;
  std::string option;
  const char* value = nullptr;
  if (CurrentOption("Margins", option)) {
    if (option == "Standard") value = "STANDARD";
    else if (option == "None") value = "EXTEND";
  } else if (CurrentOption("TabMarginShift", option)) {
    value = option == "NoShift" ? "STANDARD" : "EXTEND";
  }
  if (value) AppendJobAttr(output, "IEXT", value);
}

// All three options must be readable before even OFF is sent. The binding pattern matters only
// once fitting is "On" and mixed sizes are "True"; a pattern other than the two known ones sends
// nothing.
void CJclAttrMSDA::Make(std::string& output) {
  if (GetJobType() == kJobForm || !Reads("pfsst_MixSizeSettingPattern", "Second")) return;
  std::string fit, mixed, bind;
  if (!CurrentOption("FitToOrientation", fit) || !CurrentOption("EnableMixSizePrint", mixed) ||
      !CurrentOption("BindPosition", bind))
    return;
  if (fit != "On" || mixed != "True") {
    AppendJobAttr(output, "MSDA", "OFF");
    return;
  }
  if (bind == "Pattern1") AppendJobAttr(output, "MSDA", "ROTSEFLAND");
  else if (bind == "Pattern2") AppendJobAttr(output, "MSDA", "ROTLEFPORT");
}

// Which papers count depends on the tray. From the bypass tray of a non-PostScript device just the
// tab papers of "BypassPaperType" do; otherwise "PaperType" counts, for tab papers and the four
// Coated1 kinds listed. When neither says yes, the two SP_CNST features can still do so, whatever
// the tray.
bool CJclAttrFACE::PaperNeedsFaceUp() {
  static constexpr std::initializer_list<const char*> kTabs = {"Tab1", "Tab2", "Tab3", "Tab4"};
  std::string paper;
  if (IsNonPostScript() && Reads("InputBin", "Bypass")) {
    if (CurrentOption("BypassPaperType", paper) && IsOneOf(paper, kTabs)) return true;
  } else if (CurrentOption("PaperType", paper) &&
             (IsOneOf(paper, kTabs) || IsOneOf(paper, {"Coated1", "Coated1Backside", "Coated1A", "Coated1B"}))) {
    return true;
  }
  return Reads("SP_CNST_PaperType_Tab", "True") || Reads("SP_CNST_PaperType_Coated", "True");
}

// The paper is examined only for "Auto" with coil punching, thanks to the short circuit. Example:
// "Auto", "CoilPunch" and "Tab2" give UP, while "Auto" without a coil punch gives OFF whatever the
// paper. Explicit faces go through the table, and unknown ones send nothing.
void CJclAttrFACE::Make(std::string& output) {
  if (IsFaxOrForm()) return;
  std::string option;
  if (!CurrentOption("OutputOption", option)) return;
  if (option == "Auto") {
    std::string punch;
    const bool coil = CurrentOption("PunchHoleInMenu", punch) && (punch == "CoilPunch" || punch == "CoilPunchTab");
    AppendJobAttr(output, "FACE", coil && PaperNeedsFaceUp() ? "UP" : "OFF");
    return;
  }
  if (const char* value = FindJclKeyword(kDeliveryFaces, option)) AppendJobAttr(output, "FACE", value);
}

}  // namespace Qvpf
