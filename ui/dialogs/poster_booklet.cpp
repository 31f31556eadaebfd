/*
 * Checks whether a poster's enlarged page suits its grid of output sheets, and holds booklet
 * controls for the centre margin text and the sheets-per-subset limit. The poster check copies six
 * related settings in Prepare, compares sizes in Check and shows a message in Report, always in
 * that order. It is reached through the page-layout radio buttons' constraint hook after a change,
 * and through a registered function on opening. Its messages only inform; the subset question can
 * change settings or put the old number back.
 */
#include "ui/dialogs/poster_booklet.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/dialogs/booklet_creation.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/dialogs/text_inserts.h"

namespace Qvpf {

namespace {

// These six settings decide the poster's fit, and the messages list them as well. Prepare needs
// all of them, so one unreadable value stops the check.
constexpr const char* kPairNames[] = {"PaperSize",        "OutputPaperSize", "ApplicationZoom",
                                      "SpecifyZoomValue", "PageLayout",      "PosterMode"};
// 258 is 1 * 256 + 2: one sheet across in the high byte, two down in the low byte.
constexpr int kGridOneByTwo = 258;
// A text longer than any sensible number is no number. A zoom of at most nine digits keeps its
// product with a paper size (below 2^31 micrometres) within 64 bits.
constexpr std::size_t kMaxDigits = 18;
constexpr std::size_t kMaxZoomDigits = 9;

bool ReadValue(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

bool IsValue(IDataMgr_UI* dataMgr, const char* feature, const char* option) {
  std::string value;
  return ReadValue(dataMgr, feature, value) && value == option;
}

// Decimal digits only, at most `maxDigits` of them.
bool ParseWholeNumber(std::string_view text, long long& number, std::size_t maxDigits = kMaxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// A "*DdmMap:" number: decimal, or hexadecimal after "0x" as the description writes such numbers
// elsewhere; at most eight digits either way.
bool ParseDdmMapNumber(std::string_view text, long long& number) {
  // A bare "0x" is too short for the hexadecimal branch, so it goes to the decimal reader and
  // fails at the "x". "0x0102" gives 258.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return ParseWholeNumber(text, number);
  text.remove_prefix(2);
  if (text.size() > 8) return false;
  number = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    number = number * 16 + digit;
  }
  return true;
}

// The imageable width and height of a paper, both at least 1 micrometre.
bool ImageableSize(IDataMgr_UI* dataMgr, const std::string& paper, long long& width, long long& height) {
  // The caller must have tested `dataMgr`, as it is used here without a check. The unique_ptr
  // takes ownership of the created object on every return path.
  std::unique_ptr<CPaperInfo> info(CPaperInfo::Create(dataMgr->GetModelMgr(), paper));
  if (!info || info->ImageableWidth() < 1 || info->ImageableHeight() < 1) return false;
  width = info->ImageableWidth();
  height = info->ImageableHeight();
  return true;
}

}  // namespace

// ---- the check

bool CCstPosterChecker::Prepare(const std::string& feature, const std::string& option) {
  prepared_ = false;
  pairs_.clear();
  list_.clear();
  // For other languages this succeeds with nothing prepared; Check tests the language first too
  // and answers kFits, so Report stays silent.
  if (!IsValue(dataMgr_, "PDLKind", "QNT")) return true;
  opening_ = feature == "DocProp" && option == "OPEN";
  pairs_.reserve(std::size(kPairNames));
  for (const char* name : kPairNames) {
    CstSettingRecord pair{name, {}, 0};
    // The setting being changed takes the proposed option and is not read from the model, so the
    // check sees the values as they will stand together.
    if (pair.feature == feature)
      pair.option = option;
    else if (!ReadValue(dataMgr_, pair.feature, pair.option))
      return false;
    pairs_.push_back(std::move(pair));
  }
  // The pointers are taken only once `pairs_` is complete, because they refer to its elements and
  // would dangle if the vector grew afterwards.
  for (CstSettingRecord& pair : pairs_) list_.push_back(&pair);
  prepared_ = true;
  return true;
}

std::string CCstPosterChecker::GetPairValue(const std::string& name) const {
  for (const CstSettingRecord& pair : pairs_)
    if (pair.feature == name) return pair.option;
  return {};
}

// kUncheckable means a needed value or paper size could not be read; Report treats it like kFits
// and shows nothing. The grid is parsed before the layout test, so a poster mode without a usable
// map is uncheckable even when no poster is selected.
int CCstPosterChecker::Check() {
  if (!IsValue(dataMgr_, "PDLKind", "QNT")) return kFits;
  if (!prepared_ || !dataMgr_) return kUncheckable;
  std::vector<std::string> map;
  long long grid = 0;
  if (dataMgr_->GetOptionKeyword("PosterMode", GetPairValue("PosterMode"), "*DdmMap:", map) != S_OK || map.empty() ||
      !ParseDdmMapNumber(map.front(), grid) || grid < 1 || grid > 0xFFFF)
    return kUncheckable;
  const long long across = (grid >> 8) & 0xFF, down = grid & 0xFF;
  if (GetPairValue("PageLayout") != "Poster" || GetPairValue("ApplicationZoom") != "On") return kFits;

  const std::string input = GetPairValue("PaperSize");
  std::string output = GetPairValue("OutputPaperSize");
  // Resolving the alias to the input paper first lets the code below reuse the measured size and
  // skip a second lookup.
  if (output == "SameAsPaperSize") output = input;
  long long zoom = 0;
  if (!ParseWholeNumber(GetPairValue("SpecifyZoomValue"), zoom, kMaxZoomDigits)) return kUncheckable;
  long long w = 0, h = 0;
  if (!ImageableSize(dataMgr_, input, w, h)) return kUncheckable;
  long long outW = w, outH = h;
  if (output != input && !ImageableSize(dataMgr_, output, outW, outH)) return kUncheckable;

  // `a` and `b` are the width and height the sheets have left over, scaled by 100 so that the
  // percentage needs no division. In the one-by-two grid the sheets lie turned, so their height
  // runs across and their width down.
  const bool oneByTwo = grid == kGridOneByTwo;
  const long long a = (oneByTwo ? outH : outW) * across * 100 - w * zoom;
  const long long b = (oneByTwo ? outW : outH) * down * 100 - h * zoom;
  // A negative remainder means the enlarged page overruns the sheets. With a 2 by 2 grid and equal
  // papers, zoom 200 leaves exactly 0 and fits, while 201 is too small.
  int result = a < 0 || b < 0 ? kTooSmall : kFits;
  // Too large means a whole sheet's worth stays unused, and other grids need that in both
  // directions. In a 2 by 2 grid with equal papers, zoom 100 leaves one full sheet each way and is
  // too large; 101 fits. One by two looks only down the page: on 200000 by 280000 paper, zoom 71
  // leaves 20120000, above 20000000, and is too large, while 72 leaves 19840000 and fits.
  if (oneByTwo ? b > outW * 100 : (a >= outW * 100 && b >= outH * 100)) result = kTooLarge;
  return result;
}

void CCstPosterChecker::Report(const std::string& feature, const std::string& option) {
  const int result = Check();
  if (result != kTooSmall && result != kTooLarge) return;
  std::vector<CstSettingRecord*> listed;
  // The changed setting is left out because the message gets it separately. On opening, the
  // feature is "DocProp", which matches no record, so only "PageLayout" is dropped.
  for (CstSettingRecord* pair : list_)
    if (pair->feature != "PageLayout" && pair->feature != feature) listed.push_back(pair);
  const std::u16string library = StringResourceLibrary(dataMgr_);
  if (result == kTooSmall) {
    if (opening_)
      CCstMessage_34(dataMgr_, library, owner_).ShowWithArgs(listed);
    else
      CCstMessage_25(dataMgr_, library, owner_).ShowStandard(feature, option, listed);
  } else if (opening_) {
    CCstMessage_35(dataMgr_, library, owner_).ShowWithArgs(listed);
  } else {
    CCstMessage_26(dataMgr_, library, owner_).ShowWithArgs(feature, option, listed);
  }
}

void RunOpeningPosterCheck(IDataMgr_UI* dataMgr, HWND owner, const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(dataMgr, owner);
  if (checker.Prepare(feature, option)) checker.Report(feature, option);
}

// ---- the hook and its action

std::unique_ptr<CConstraintAction> CCstHandler_Poster::GetAction(const std::string& feature,
                                                                 const std::string& option, CWhyCstInfo& why) {
  // Without an explanation from WhyConstrained there is nothing to act on, so the poster action is
  // created only when it succeeds.
  if (!WhyConstrained(0, 0, feature, option, why))
    return std::make_unique<CConstraintAction_NoSolution>(why.GetLevel());
  return std::make_unique<CConstraintAction_Poster>(why.GetLevel());
}

// True means the check could be prepared, not that the poster fits: a message about a bad fit
// still counts as success and the change stays.
bool CCstHandler_Poster::CheckPoster(const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(dataMgr_, owner_);
  if (!checker.Prepare(feature, option)) return false;
  checker.Report(feature, option);
  return true;
}

// Applies the change first and checks the poster afterwards, since the checker reads the other
// five settings from the model and a solution may have altered them. A refused change ends here
// without a check.
bool CConstraintAction_Poster::Execute(const std::string& feature, const std::string& option,
                                       CDeviceModelMgr* manager, CWhyCstInfo* why, ICstHandler* handler,
                                       CCstMessageCreator* creator) {
  auto* poster = dynamic_cast<CCstHandler_Poster*>(handler);
  if (why && (!why->GetReasons().empty() || !why->GetSolutions().empty())) {
    // With reasons or solutions at hand, the ordinary action for this level deals with the
    // conflict; otherwise the option is set directly.
    if (!CreateCstAction(GetLevel())->Execute(feature, option, manager, why, handler, creator)) return false;
  } else if (!manager || FAILED(manager->SetCurrentOption(feature, option))) {
    // A change the model refused is no change to check, and no success.
    return false;
  }
  return poster ? poster->CheckPoster(feature, option) : true;
}

// ---- the controls

CRadioButtons_PageLayoutQNT::~CRadioButtons_PageLayoutQNT() { SetDspInfo(nullptr); }

bool CRadioButtons_PageLayoutQNT::Initialize(CToolTip* toolTip) {
  // A repeated call must stop here, because making a new hook would destroy the one the existing
  // display info still points to.
  if (HasDspInfo()) return true;
  const bool available = CRadioButtons::Initialize(toolTip);
  IDataMgr_UI* dataMgr = GetDataMgr();
  hook_ = std::make_unique<CCstHandler_Poster>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, GetDlgWindow());
  // The base's Initialize has already run, so this sets the info that carries the poster hook; the
  // hook has to exist before its pointer is passed.
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

std::u16string CStaticText_CenterMarginInfo::CenterMarginText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string maximum;
  std::u16string format, name;
  // ReadValue fails for a null data manager, so the calls after it can use the pointer untested.
  if (!ReadValue(dataMgr, "MaxBookletNumber", maximum) || !dataMgr->GetFeatureDisplayName("CenterMarginInfo", format))
    return {};
  if (!dataMgr->GetOptionDisplayName("MaxBookletNumber", maximum, name)) name.clear();
  return InsertFirstText(format, name, 256);
}

LRESULT CStaticText_CenterMarginInfo::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  if (HWND item = GetTextWindow()) SetWindowTextW(item, CenterMarginText().c_str());
  ShowByCurrentState();
  return 1;
}

namespace {
// The over-limit question is modal; the focus moves and the text is put back meanwhile, and none of
// that may ask again.
bool g_askingSubsetLimit = false;
}  // namespace

// Lets the base class process the edit, then asks what to do if the booklet is now over its limit.
// Yes turns off "BookletFinishing" and "FoldingType"; No restores the number from before the
// command.
LRESULT CSpinEditBox_SheetsPerSubsets::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string kept;
  // This has to be read before the base handler runs, since that may store the new number and the
  // old one would be lost for the No answer.
  if (!dataMgr || dataMgr->GetCurrentOptionW("SheetsPerSubsets", kept) != S_OK) kept.clear();
  const LRESULT result = CSpinEditBox::OnCommand(message);
  if (g_askingSubsetLimit || !IsBookletOverLimit(dataMgr)) return result;
  std::string sheets;
  ReadValue(dataMgr, "SheetsPerSubsets", sheets);
  CstSettingRecord reasonRecords[] = {{"SheetsPerSubsets", sheets, 3},
                                      {"PageLayout", "Booklet", 0},
                                      {"Divide", "CustomSubsets", 0},
                                      {"BookletFinishing", "FoldAndStaple", 0}};
  // These are the changes the question offers; the SetValue calls after a Yes must match them. The
  // record arrays are locals and stay alive until the modal question returns, so plain pointers to
  // them suffice.
  CstSettingRecord solutionRecords[] = {{"BookletFinishing", "Off", 0}, {"FoldingType", "Off", 0}};
  std::vector<CstSettingRecord*> reasons, solutions;
  for (CstSettingRecord& record : reasonRecords) reasons.push_back(&record);
  for (CstSettingRecord& record : solutionRecords) solutions.push_back(&record);
  CCstMessage_08 question(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), MB_YESNO | MB_ICONINFORMATION);
  g_askingSubsetLimit = true;
  const bool accepted = question.ShowSolutionsWithReasons("SheetsPerSubsets", sheets, reasons, solutions);
  if (accepted) {
    dataMgr->SetValue("BookletFinishing", "Off");
    dataMgr->SetValue("FoldingType", "Off");
    // Posted rather than sent, so the refresh runs from the message loop after this handler has
    // finished.
    PostMessageW(GetDlgWindow(), kMsgRefreshControls, 0, 0);
  } else {
    // The value first: the text's own notification then finds nothing over the limit.
    SetTextValue(dataMgr, "SheetsPerSubsets", kept);
    // The display info is reloaded from the model before the text changes, so that it already
    // holds the restored number when the edit box notifies.
    if (CDspInfo* info = GetDspInfo()) info->LoadValue();
    SetEditText(kept);
  }
  g_askingSubsetLimit = false;
  return result;
}

// ---- the maker table

void RegisterPosterBookletClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CRadioButtons_PageLayoutQNT", &MakePlain<CRadioButtons_PageLayoutQNT, 3>},
      {"CStaticText_CenterMarginInfo", &MakeWithPageLayout<CStaticText_CenterMarginInfo, 0>},
      {"CSpinEditBox_SheetsPerSubsets", &MakePlain<CSpinEditBox_SheetsPerSubsets>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  // The opening check is reachable only through this hook, so it does not run until registration
  // has taken place.
  SetPosterCheckHook(&RunOpeningPosterCheck);
}

}  // namespace Qvpf
