/*
 * Supplies the answers a model gives for operations it does not override, so a derived model has
 * to implement no more than it supports. The enumeration, value and attribute calls answer S_OK
 * without writing to their output arguments, the keyword-block and device-font calls answer
 * E_FAIL, and the settings hooks do nothing. A caller therefore has to initialise its outputs and
 * test the returned pointers as well as the HRESULT. None of these bodies holds state or depends
 * on call order.
 */
#include "framework/description/model/device_model.h"

namespace Qvpf {

CDeviceModel::~CDeviceModel() = default;

// The vector stays as it was passed in, so S_OK with no entries is a normal answer here.
HRESULT CDeviceModel::GetFeatureEntries(std::vector<DxdNodeHandle>&) { return S_OK; }
HRESULT CDeviceModel::ReservedOperation(void*, void*, void*, void*, void*) { return S_OK; }
HRESULT CDeviceModel::EnumFeatures(LPCSTR**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetOptionEntries(const DxdNodeHandle&, LPCSTR**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::EnumOptions(LPCSTR, LPCSTR**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetFontSubstitution(LPCWSTR, LPCWSTR*) { return S_OK; }
HRESULT CDeviceModel::GetFeatureData(LPCSTR, void*, DWORD) { return S_OK; }

// The option pointer is not written. CDeviceModelMgr::GetCurrentOption copes with such an answer
// by starting from a null pointer and testing it after the result.
HRESULT CDeviceModel::GetOption(LPCSTR, LPCSTR*) { return S_OK; }
HRESULT CDeviceModel::GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR, LPCSTR*) { return S_OK; }
HRESULT CDeviceModel::SetFontSubstitution(LPCWSTR, LPCWSTR) { return S_OK; }
HRESULT CDeviceModel::SetFeatureData(LPCSTR, const void*, DWORD) { return S_OK; }
HRESULT CDeviceModel::SetOption(const PRINT_FEATURE_OPTION*, DWORD*) { return S_OK; }
HRESULT CDeviceModel::SetOptionInDevmode(DEVMODEW*, DWORD, const PRINT_FEATURE_OPTION*, DWORD*) { return S_OK; }
HRESULT CDeviceModel::SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) {
  return S_OK;
}

HRESULT CDeviceModel::GetFeatureEntryAttribute(const DxdNodeHandle&, LPCSTR, DWORD*, BYTE**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetFeatureAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetBaseAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::GetOptionEntryAttribute(const DxdNodeHandle&, LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) {
  return S_OK;
}
HRESULT CDeviceModel::GetOptionAttribute(LPCSTR, LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return S_OK; }
HRESULT CDeviceModel::ReservedOperation(void*, void*, void*, void*, void*, void*) { return S_OK; }

// The block stays unfilled, and the failure code is what tells the caller not to read values from
// it.
HRESULT CDeviceModel::GetRootKeywordBlock(LPCSTR, CDDAttribute*) { return E_FAIL; }
HRESULT CDeviceModel::GetEntryKeywordBlock(const DxdNodeHandle&, LPCSTR, CDDAttribute*) { return E_FAIL; }
HRESULT CDeviceModel::GetFeatureKeywordBlock(LPCSTR, LPCSTR, CDDAttribute*) { return E_FAIL; }
HRESULT CDeviceModel::GetOptionEntryKeywordBlock(const DxdNodeHandle&, LPCSTR, LPCSTR, CDDAttribute*) { return E_FAIL; }
HRESULT CDeviceModel::GetOptionKeywordBlock(LPCSTR, LPCSTR, LPCSTR, CDDAttribute*) { return E_FAIL; }

// E_NOTIMPL is a failure code, and CDeviceModelMgr::SaveSettings passes it on unchanged when model
// 0 gives it.
HRESULT CDeviceModel::SaveSettings(HANDLE, int) { return E_NOTIMPL; }
void CDeviceModel::LoadSettings(HANDLE, int) {}
void CDeviceModel::SetPublicDevmode(DEVMODEW*) {}
void CDeviceModel::SetPrivateDevmode(std::span<BYTE>) {}
void CDeviceModel::SetPpdHelper(IPrintCoreHelperPS*) {}
void CDeviceModel::SetGpdHelper(IPrintCoreHelperUni*) {}
// The manager joins the models' answers with &&, so false here would turn a successful save of
// kind 5 into E_FAIL.
bool CDeviceModel::SaveFavoriteOptions(HANDLE, std::u16string) { return true; }  // nothing to write
void CDeviceModel::LoadFavoriteOptions(HANDLE, std::u16string) {}

HRESULT CDeviceModel::EnumDeviceFonts(LPCSTR**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel::ReservedOperation(void*, void*, void*) { return E_FAIL; }
HRESULT CDeviceModel::GetDeviceFontAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel::GetDeviceFontKeywordBlock(LPCSTR, LPCSTR, CDDAttribute*) { return E_FAIL; }

// The manager reads 3 as "not held", which makes a load of kind 8 put the feature back to its
// default.
int CDeviceModel::GetFeatureStoreState(int, const std::string&) { return 3; }

}  // namespace Qvpf
