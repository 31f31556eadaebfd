/*
 * Looks an element's option values up in the sets of constrained values, where one hit is enough.
 * The data manager argument is not used.
 */
#include "ui/extrapages/sp_constraint_mgr.h"

#include "ui/extrapages/sp_element.h"

namespace Qvpf {

bool CSPConstraintMgr::IsConstrained(IDataMgr_UI*, const CSPElement* element) const {
  if (!element) return false;
  // Shared by the three handled kinds; it runs last, after the kind's own options.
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

// Built on the first call and owned here, so callers must not delete it.
CSPConstraintMgr* GetSPConstraintMgr() {
  static CSPConstraintMgr manager;
  return &manager;
}

}  // namespace Qvpf
