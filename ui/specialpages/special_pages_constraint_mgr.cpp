/*
 * Keeps a snapshot of the option values that the rules dim or hide and looks elements up in it.
 * Refresh empties the sets, has a scope object switch the three dialog features on and runs the
 * collectors, which fill the sets through CollectConstrainedOptions. IsConstrained then only
 * compares keywords with those sets, so its answer is as old as the last Refresh.
 */
#include "ui/specialpages/special_pages_constraint_mgr.h"

#include <array>

#include "framework/constraints/cst_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_element.h"

namespace Qvpf {

namespace {

constexpr const char* kOpenDialogs[] = {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"};
constexpr int kStateDimout = 8;
constexpr int kStateHide = 9;

// Puts the remembered dialog values back on every way out of a refresh: left "True", the
// description's open-dialog rules would stay in force on the page.
class OpenDialogValues {
 public:
  explicit OpenDialogValues(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}
  OpenDialogValues(const OpenDialogValues&) = delete;
  OpenDialogValues& operator=(const OpenDialogValues&) = delete;
  ~OpenDialogValues() {
    for (std::size_t i = 0; i < set_; ++i) {
      // An exception leaving a destructor ends the process, so each write has its own try.
      try {
        dataMgr_->SetValue(kOpenDialogs[i], remembered_[i]);
      } catch (...) {
        // The others still go back; a model that throws here has nothing better to offer.
      }
    }
  }
  // Meant to run once per object: set_ goes on from where it stands, and the array has room for
  // one value per feature.
  void OpenAll() {
    for (const char* feature : kOpenDialogs) {
      std::string& value = remembered_[set_];
      if (FAILED(dataMgr_->GetValue(feature, value))) value.clear();
      // Counted after the read and before the write: if the second SetValue throws, set_ is 2, so
      // the destructor writes back two values and leaves the third feature, not yet touched,
      // alone.
      ++set_;
      dataMgr_->SetValue(feature, "True");
    }
  }

 private:
  IDataMgr_UI* dataMgr_;
  std::array<std::string, std::size(kOpenDialogs)> remembered_;
  std::size_t set_ = 0;
};

}  // namespace

bool CSPConstraintMgr::IsConstrained(IDataMgr_UI*, const CSPElement* element) const {
  if (!element) return false;
  const auto paperHit = [&] {
    return paperSizes_.contains(element->GetPaperSize()) || paperTypes_.contains(element->GetPaperType());
  };
  switch (element->GetKind()) {
    case kSPKindFrontCover:
    case kSPKindBackCover:
      return coverOptions_.contains(element->GetCoverOption()) ||
             coverPrinting_.contains(element->GetCoverPrintingOption()) || paperHit();
    case kSPKindInsert: return paperHit();
    case kSPKindException: return exceptionDuplex_.contains(element->GetExceptionDuplex()) || paperHit();
    default: return false;
  }
}

void CSPConstraintMgr::Refresh(IDataMgr_UI* dataMgr) {
  // Cleared before the null test, so a call without a data manager leaves the sets empty instead
  // of describing an earlier sheet.
  for (OptionSet* set : {&coverOptions_, &coverPrinting_, &exceptionDuplex_, &paperSizes_, &paperTypes_}) set->clear();
  if (!dataMgr) return;
  // The object is complete before OpenAll runs, so its destructor also runs when OpenAll throws
  // halfway. It lives to the end of the function, which keeps the dialog values in force for the
  // collectors.
  OpenDialogValues dialogs(dataMgr);
  dialogs.OpenAll();
  CollectCoverOptions(dataMgr);
  CollectInsertOptions(dataMgr);
  CollectExceptionOptions(dataMgr);
  CollectPaperOptions(dataMgr);
}

// The pointers lead into this object: they show what a later Refresh collects and must not outlive
// the manager.
std::vector<std::pair<const char*, const CSPConstraintMgr::OptionSet*>> CSPConstraintMgr::Sets() const {
  return {{"CoverOptions", &coverOptions_},
          {"CoverPrintingOptions", &coverPrinting_},
          {"ExceptionDuplex", &exceptionDuplex_},
          {"SPPaperSize", &paperSizes_},
          {"SPPaperType", &paperTypes_}};
}

void CSPConstraintMgr::CollectCoverOptions(IDataMgr_UI* dataMgr) {
  CollectConstrainedOptions(dataMgr, "CoverOptions", coverOptions_);
  CollectConstrainedOptions(dataMgr, "CoverPrintingOptions", coverPrinting_);
}

void CSPConstraintMgr::CollectExceptionOptions(IDataMgr_UI* dataMgr) {
  CollectConstrainedOptions(dataMgr, "ExceptionDuplex", exceptionDuplex_);
}

void CSPConstraintMgr::CollectPaperOptions(IDataMgr_UI* dataMgr) {
  CollectConstrainedOptions(dataMgr, "SPPaperSize", paperSizes_);
  CollectConstrainedOptions(dataMgr, "SPPaperType", paperTypes_);
}

void CSPConstraintMgr::CollectConstrainedOptions(IDataMgr_UI* dataMgr, const std::string& feature, OptionSet& set) {
  CCstOptionsInfo info;
  if (!dataMgr || !dataMgr->GetOptionsInfo(feature, info)) return;
  for (const CstOptionState& state : info.GetEntries())
    if (state.level == kStateDimout || state.level == kStateHide) set.insert(state.option);
}

CSPConstraintMgr* GetSPConstraintMgr() {
  static CSPConstraintMgr manager;
  return &manager;
}

}  // namespace Qvpf
