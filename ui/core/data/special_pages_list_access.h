// The sheet's special-pages list as the core's reset commands reach it. The list itself lives
// above the core (ui/specialpages), whose RegisterSpecialPagesClasses hands its lists in here; until
// then there is no list and a reset of "SpecialPagesSummary" changes nothing.
#pragma once

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr_UI;

// What a reset needs of a list: empty it, note the change for undo, and give its packed value.
class ISPList {
 public:
  // Empties the list (loading it first when it was never loaded); false when it held nothing.
  virtual bool DeleteAll(IDataMgr_UI* dataMgr) = 0;
  virtual void SetLastAction(const int* action) = 0;
  // The packed value and its size; size 0 when the elements do not fit.
  virtual const BYTE* Serialize(DWORD* size) = 0;

 protected:
  ~ISPList() = default;
};

// The list of an id (0 the sheet's); null while no source is registered.
using SPListSource = ISPList* (*)(int listId);
void SetSPListSource(SPListSource source);
ISPList* GetSPList(int listId);

}  // namespace Qvpf
