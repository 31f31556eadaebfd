// CWaterMarkList: the one list of watermark names of the process, over the predefined watermarks of
// the description and the user's own (ui/docevents/watermarks). Its names are the predefined ones in
// their order, then the user's in theirs; a name that is both counts as predefined.
//
// - It keeps the two stores and no data manager: every operation that reads or writes settings takes
//   its caller's ("settings"), so a later sheet never reaches a data manager an earlier one freed.
// - Store failures come back as E_FAIL. Loading a name first returns the editor's settings (those of
//   the controls of "DLG_D026_EditWatermark") and every watermark setting to their defaults; an empty
//   name stops there. GetNames lists the predefined names even when the user store fails.
// - GetWaterMarkList is made on the first call with that caller's data manager (which picks the
//   stores); ResetWaterMarkListForTest drops it with the stores, as unloading the plug-in does.
//   UseWaterMarkListForTest puts a given list in its place (a store that fails as a full registry would).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CWaterMarkPreDef;
class CWaterMarkUserDef;
class IDataMgr_UI;

class CWaterMarkList {
 public:
  CWaterMarkList(CWaterMarkPreDef* preDefined, CWaterMarkUserDef* userDefined)
      : preDefined_(preDefined), userDefined_(userDefined) {}
  virtual ~CWaterMarkList() = default;

  virtual bool IsPreDefined(const std::u16string& name);
  virtual bool IsUserDefined(const std::u16string& name);
  virtual bool Exists(const std::u16string& name);
  // Whether the settings differ from the stored user watermark "wmName" names; false for any other.
  virtual bool IsModified(IDataMgr_UI* settings);
  // Writes the settings over the stored user watermark "wmName" names, or (reload) loads it back.
  virtual HRESULT SyncUserWatermark(IDataMgr_UI* settings, bool reload);
  virtual HRESULT Load(IDataMgr_UI* settings, const std::u16string& name);
  virtual HRESULT Delete(IDataMgr_UI* settings, const std::u16string& name);
  virtual HRESULT DeleteAll(IDataMgr_UI* settings);
  // E_FAIL for an empty or predefined name.
  virtual HRESULT Save(IDataMgr_UI* settings, const std::u16string& name);
  virtual int GetCapacity(IDataMgr_UI* settings);
  virtual int GetUserCapacity(IDataMgr_UI* settings);
  virtual int GetCount();
  virtual HRESULT GetNames(std::vector<std::u16string>& names);
  virtual void ResetEditorSettings(IDataMgr_UI* settings);

 private:
  CWaterMarkPreDef* preDefined_;
  CWaterMarkUserDef* userDefined_;
};

// The settings' "wmName"; empty when it cannot be read.
std::u16string CurrentWatermarkName(IDataMgr_UI* settings);

// The process's list; null when it has not been made and no data manager is given.
CWaterMarkList* GetWaterMarkList(IDataMgr_UI* dataMgr);
void ResetWaterMarkListForTest();
void UseWaterMarkListForTest(std::unique_ptr<CWaterMarkList> list);

}  // namespace Qvpf
