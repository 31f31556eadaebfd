// CSPConstraintMgr: the special-pages option values the constraint rules show disabled or hidden
// (display state 8 or 9), one set per feature ("CoverOptions", "CoverPrintingOptions",
// "ExceptionDuplex", "SPPaperSize", "SPPaperType"), and whether an element uses one of them. One
// instance per process, reached through GetSPConstraintMgr and created there without a lock (only
// the property-sheet thread reaches it); it describes the data manager of the last Refresh, whichever
// sheet that belongs to, and is empty until the first.
//
// Refresh clears the sets, makes the model look as if the three add dialogs were open
// ("IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog" set to "True"
// with SetValue, so that the rules that apply only while one is open take part), collects the
// states, and writes the three values back as they were (a value it could not read as the empty
// text), also when the collection throws, which it then passes on.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qvpf {

class CSPElement;
class IDataMgr_UI;

class CSPConstraintMgr {
 public:
  using OptionSet = std::set<std::string>;

  // By kind: a cover's cover option, printing option, paper size or type; an insert's paper size or
  // type; an exception's duplex setting, paper size or type. False for any other kind. The data
  // manager is not used.
  virtual bool IsConstrained(IDataMgr_UI* dataMgr, const CSPElement* element) const;
  virtual ~CSPConstraintMgr() = default;

  void Refresh(IDataMgr_UI* dataMgr);
  // The five features with their sets, in the order of the members.
  std::vector<std::pair<const char*, const OptionSet*>> Sets() const;

 protected:
  virtual void CollectCoverOptions(IDataMgr_UI* dataMgr);
  // An insert has no option of its own to collect.
  virtual void CollectInsertOptions(IDataMgr_UI*) {}
  virtual void CollectExceptionOptions(IDataMgr_UI* dataMgr);
  virtual void CollectPaperOptions(IDataMgr_UI* dataMgr);
  // Adds the feature's options in state 8 or 9 (the engine's option states, with no change asked
  // about); the set is not cleared here. A feature the engine gives nothing for adds nothing.
  virtual void CollectConstrainedOptions(IDataMgr_UI* dataMgr, const std::string& feature, OptionSet& set);

  OptionSet coverOptions_;
  OptionSet coverPrinting_;
  OptionSet exceptionDuplex_;
  OptionSet paperSizes_;
  OptionSet paperTypes_;
};

CSPConstraintMgr* GetSPConstraintMgr();

}  // namespace Qvpf
