#include "ui/dialogs/watermark_list.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <exception>
#include <stdexcept>

#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

constexpr char kEditorLayout[] = "DLG_D026_EditWatermark";

// The editor's reset, and every watermark setting besides: a description whose editor binds only
// some of them (or has no editor) must still leave no part of a cleared watermark behind.
class CUICmd_DefaultWatermark : public CUICmd_Default {
 public:
  CUICmd_DefaultWatermark(IDataMgr_UI* settings) : CUICmd_Default(settings, kDocumentSheet, kEditorLayout) {}
  void CollectFeatures(FeatureList& list) override {
    try {
      CUICmd_Default::CollectFeatures(list);
    } catch (const std::invalid_argument&) {
      list.clear();
    }
    Add(list, kWmName);
    for (const WmSetting& setting : kWmStoredSettings) Add(list, setting.name);
  }

 private:
  static void Add(FeatureList& list, const std::string& feature) {
    if (std::find(list.begin(), list.end(), feature) == list.end()) list.push_back(feature);
  }
};

std::mutex g_listMutex;
std::unique_ptr<CWaterMarkList> g_list;

}  // namespace

bool CWaterMarkList::IsPreDefined(const std::u16string& name) { return preDefined_ && preDefined_->Exists(name); }

bool CWaterMarkList::IsUserDefined(const std::u16string& name) { return userDefined_ && userDefined_->Exists(name); }

bool CWaterMarkList::Exists(const std::u16string& name) { return IsUserDefined(name) || IsPreDefined(name); }

// A user copy of a predefined name is shadowed: the settings hold the predefined definition, so
// comparing them with the copy (or writing them over it) would act on a watermark nobody chose.
bool CWaterMarkList::IsModified(IDataMgr_UI* settings) {
  const std::u16string name = CurrentWatermarkName(settings);
  return !name.empty() && !IsPreDefined(name) && IsUserDefined(name) && userDefined_->IsModified(settings);
}

HRESULT CWaterMarkList::SyncUserWatermark(IDataMgr_UI* settings, bool reload) {
  const std::u16string name = CurrentWatermarkName(settings);
  if (name.empty() || IsPreDefined(name) || !IsUserDefined(name)) return E_FAIL;
  return userDefined_->Sync(settings, reload);
}

HRESULT CWaterMarkList::Load(IDataMgr_UI* settings, const std::u16string& name) {
  ResetEditorSettings(settings);
  if (name.empty()) return S_OK;
  if (preDefined_ && preDefined_->Apply(settings, name) == S_OK) return S_OK;
  if (userDefined_ && userDefined_->Load(settings, name) == S_OK) return S_OK;
  return E_FAIL;
}

HRESULT CWaterMarkList::Delete(IDataMgr_UI* settings, const std::u16string& name) {
  if (name.empty() || !IsUserDefined(name) || FAILED(userDefined_->Delete(name))) return E_FAIL;
  Load(settings, {});
  return S_OK;
}

HRESULT CWaterMarkList::DeleteAll(IDataMgr_UI* settings) {
  if (!userDefined_ || FAILED(userDefined_->DeleteAll())) return E_FAIL;
  Load(settings, {});
  return S_OK;
}

HRESULT CWaterMarkList::Save(IDataMgr_UI* settings, const std::u16string& name) {
  if (name.empty() || IsPreDefined(name) || !userDefined_) return E_FAIL;
  return userDefined_->Write(settings, name);
}

int CWaterMarkList::GetCapacity(IDataMgr_UI* settings) {
  return (preDefined_ ? preDefined_->GetCount() : 0) + GetUserCapacity(settings);
}

int CWaterMarkList::GetUserCapacity(IDataMgr_UI* settings) {
  return userDefined_ ? userDefined_->GetCapacity(settings) : 0;
}

int CWaterMarkList::GetCount() {
  return (preDefined_ ? preDefined_->GetCount() : 0) + (userDefined_ ? userDefined_->GetCount() : 0);
}

// The predefined names come whatever the user store answers: an unreadable store must not hide them.
HRESULT CWaterMarkList::GetNames(std::vector<std::u16string>& names) {
  names.clear();
  const HRESULT result = userDefined_ ? userDefined_->Enumerate(names) : E_FAIL;
  // A user copy of a predefined name would list the same name twice.
  std::erase_if(names, [this](const std::u16string& name) { return IsPreDefined(name); });
  if (preDefined_) {
    const auto& predefined = preDefined_->GetNames();
    names.insert(names.begin(), predefined.begin(), predefined.end());
  }
  return FAILED(result) ? E_FAIL : S_OK;
}

void CWaterMarkList::ResetEditorSettings(IDataMgr_UI* settings) {
  if (settings) CUICmd_DefaultWatermark(settings).Execute();
}

std::u16string CurrentWatermarkName(IDataMgr_UI* settings) {
  std::u16string name;
  if (!settings || settings->GetCurrentOptionW(kWmName, name) != S_OK) name.clear();
  return name;
}

CWaterMarkList* GetWaterMarkList(IDataMgr_UI* dataMgr) {
  std::lock_guard lock(g_listMutex);
  if (g_list || !dataMgr) return g_list.get();
  try {
    g_list = std::make_unique<CWaterMarkList>(GetWaterMarkPreDef(dataMgr), GetWaterMarkUserDef(dataMgr));
  } catch (const std::exception&) {
    // A data manager without a description gives no stores; a later caller's may.
    return nullptr;
  }
  return g_list.get();
}

void ResetWaterMarkListForTest() {
  {
    std::lock_guard lock(g_listMutex);
    g_list.reset();
  }
  ResetWatermarkDefsForTest();
}

void UseWaterMarkListForTest(std::unique_ptr<CWaterMarkList> list) {
  std::lock_guard lock(g_listMutex);
  g_list = std::move(list);
}

}  // namespace Qvpf
