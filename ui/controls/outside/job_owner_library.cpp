#include "ui/controls/outside/job_owner_library.h"

#include <cstring>
#include <string>
#include <string_view>

#include "framework/jobheader/job_info.h"
#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "ui/controls/outside/outside_library_path.h"

namespace Qvpf {

void InitJobOwnerStringCode(JobOwnerStringCode& record) { record = {2, 0, 1}; }

CJobOwnerLibrary::CJobOwnerLibrary(CDeviceModelMgr* model) : model_(model) {}

CJobOwnerLibrary::~CJobOwnerLibrary() { Unload(); }

bool CJobOwnerLibrary::Load() {
  if (module_) return true;
  std::string name;
  if (!model_ || model_->GetDeviceAttributeText("*DHDLL:", name) != S_OK) name.clear();
  const std::u16string path = OutsideLibraryPath(qv::Utf8ToUtf16(name));
  if (path.empty()) return false;
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return false;
  using namespace qv::outside;
  isValid_ = OutsideEntry<DHIsValidJobOwnerStringCodeAndLengthWProc>(module_, "DHIsValidJobOwnerStringCodeAndLengthW");
  fromInput_ = OutsideEntry<DHGetQJCLStringOfJobOwnerFromInputWProc>(module_, "DHGetQJCLStringOfJobOwnerFromInputW");
  fromUserHost_ = OutsideEntry<DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>(
      module_, "DHGetQJCLStringOfJobOwnerStringFromUserHostName");
  hostAddress_ = OutsideEntry<DHGetQJCLStringOfHostAddressProc>(module_, "DHGetQJCLStringOfHostAddress");
  nup_ = OutsideEntry<DHGetQJCLStringOfNupProc>(module_, "DHGetQJCLStringOfNup");
  return true;
}

void CJobOwnerLibrary::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  isValid_ = nullptr;
  fromInput_ = nullptr;
  fromUserHost_ = nullptr;
  hostAddress_ = nullptr;
  nup_ = nullptr;
}

bool CJobOwnerLibrary::GetJobOwnerString(LPSTR buffer, WORD size) {
  std::string mode;
  if (!model_) return false;
  if (model_->GetCurrentOption("SpecifyJobOwnerName_Admin", mode) != S_OK &&
      model_->GetCurrentOption("SpecifyJobOwnerName_User", mode) != S_OK)
    mode.clear();
  DWORD bufferSize = size;
  DWORD length = 0;
  if (mode == "LoginName") {
    if (!Load() || !fromUserHost_) return false;
    return fromUserHost_(kJobOwnerStringCode, 1, 0, buffer, &bufferSize, &length) != FALSE;
  }
  if (mode == "EnterName") {
    std::u16string name;
    if (model_->GetCurrentOptionW("JobOwnerName_User", name) != S_OK) return false;
    if (!Load() || !fromInput_) return false;
    return fromInput_(kJobOwnerStringCode, name.c_str(), 1, 0, buffer, &bufferSize, &length) != FALSE;
  }
  if (buffer && size > 0) buffer[0] = '\0';
  return false;
}

bool CJobOwnerLibrary::GetHostAddressString(LPSTR buffer, WORD size) {
  if (!Load() || !hostAddress_) return false;
  DWORD bufferSize = size;
  DWORD third = 0;
  return hostAddress_(buffer, &bufferSize, &third) != FALSE;
}

// Defined beside the proxy rather than the record: the proxy lies above the header builder and the
// renderer, which never call it.
bool CJobInfo::SetJobOwnerStrings() {
  if (!model_) return false;
  CJobOwnerLibrary library(model_);
  char text[64] = {};
  // A 64-byte answer has no room for the NUL: the field refuses it, and so does this answer.
  const bool owner = library.GetJobOwnerString(text, sizeof text) &&
                     SetString(kJobInfoJobOwnerString, std::string_view(text, strnlen(text, sizeof text)));
  char address[64] = {};
  const bool host = library.GetHostAddressString(address, sizeof address) &&
                    SetString(kJobInfoHostAddress, std::string_view(address, strnlen(address, sizeof address)));
  return owner && host;
}

}  // namespace Qvpf
