// CSPConstraintMgr: the special-pages option values the constraint rules show disabled or hidden,
// one set per feature ("CoverOptions", "CoverPrintingOptions", "ExceptionDuplex", "SPPaperSize",
// "SPPaperType"), and whether an element uses one of them. One instance per process, reached
// through GetSPConstraintMgr; the sets are filled by a refresh on the sheet's data manager, which
// is not built yet, so they stay empty and no element is constrained.
#pragma once

#include <set>
#include <string>

namespace Qvpf {

class CSPElement;
class IDataMgr_UI;

class CSPConstraintMgr {
 public:
  virtual ~CSPConstraintMgr() = default;
  // By kind: a cover's cover option, printing option, paper size or type; an insert's paper size or
  // type; an exception's duplex setting, paper size or type. False for any other kind.
  virtual bool IsConstrained(IDataMgr_UI* dataMgr, const CSPElement* element) const;

 protected:
  std::set<std::string> coverOptions_;
  std::set<std::string> coverPrinting_;
  std::set<std::string> exceptionDuplex_;
  std::set<std::string> paperSizes_;
  std::set<std::string> paperTypes_;
};

CSPConstraintMgr* GetSPConstraintMgr();

}  // namespace Qvpf
