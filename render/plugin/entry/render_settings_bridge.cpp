/*
 * Answers the render engine's questions about options, keywords, names and attributes from the
 * job's device model. Each query turns the engine's owner pointer into the plug-in's device
 * record, takes the model from it, asks the model and hands the result back as a BOOL with plain
 * buffers or numbers. A null owner or a missing model gives FALSE. Texts are gathered in local
 * strings first and then passed to CopyWhole with the size of the caller's buffer. Nothing is
 * cached here, so each call asks the model again.
 */
#include "render/plugin/entry/render_settings_bridge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_format.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/support/qpif_maker.h"

namespace {

// Kept out of line: inlined into its callers, GCC 12 takes the list's storage for the caller's string
// (a false -Wfree-nonheap-object).
[[gnu::noinline]] bool FirstFeatureValue(Qvpf::CDeviceModelMgrDdm* model, LPCSTR feature, LPCSTR keyword,
                                         std::string& value) {
  // A keyword may have several values and the first one counts. An empty list is a failure, which
  // also keeps front() from being called on it.
  std::vector<std::string> values;
  if (!model || !feature || !keyword || model->GetFeatureAttributeValues(feature, keyword, values) != S_OK ||
      values.empty())
    return false;
  value = values.front();
  return true;
}

}  // namespace

Qvpf::COemPDEVUni* BridgePdev(RenderPdevOwner* owner) {
  // The cast is not checked at run time, so an owner handed to the engine must really be a
  // COemPDEVUni.
  return owner ? static_cast<Qvpf::COemPDEVUni*>(owner) : nullptr;
}

Qvpf::CDeviceModelMgrDdm* BridgeModel(RenderPdevOwner* owner) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner);
  return pdev ? pdev->GetDeviceModel() : nullptr;
}

RenderPdevOwner* RecordOwner(const RenderPdev* record) { return record ? record->owner : nullptr; }

BOOL GetFeatureValueText(RenderPdevOwner* owner, LPCSTR feature, DWORD size, LPSTR buffer) {
  auto* model = BridgeModel(owner);
  std::string option;
  // Gives the option's keyword as the description spells it; GetCurrentOptionDisplayNameW gives
  // the name shown to the user.
  if (!model || !feature || model->GetCurrentOption(feature, option) != S_OK) return FALSE;
  return CopyWhole(option, buffer, size);
}

BOOL GetDescriptionKeywordText(RenderPdevOwner* owner, LPCSTR keyword, DWORD size, LPSTR buffer) {
  auto* model = BridgeModel(owner);
  if (!model || !keyword) return FALSE;
  std::string text;
  if (model->GetDeviceAttributeText(keyword, text) != S_OK) return FALSE;
  return CopyWhole(text, buffer, size);
}

BOOL GetFeatureDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer) {
  auto* model = BridgeModel(owner);
  std::u16string name;
  if (!model || !feature || !model->GetFeatureDisplayName(std::string(feature), name)) return FALSE;
  // Feature names lose their accelerator mark here, while option names are copied as the model
  // gives them.
  return CopyWhole(Qvpf::StripAccelerator(name), buffer, chars);
}

BOOL GetCurrentOptionDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer) {
  auto* model = BridgeModel(owner);
  std::string option;
  std::u16string name;
  // Two steps: the current option is read first, then its display name is looked up under the same
  // feature.
  if (!model || !feature || model->GetCurrentOption(feature, option) != S_OK ||
      !model->GetOptionDisplayName(std::string(feature), option, name))
    return FALSE;
  return CopyWhole(name, buffer, chars);
}

BOOL GetFeatureKeywordText(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, DWORD size, LPSTR buffer) {
  std::string value;
  if (!FirstFeatureValue(BridgeModel(owner), feature, keyword, value)) return FALSE;
  return CopyWhole(value, buffer, size);
}

BOOL GetFeatureMaxLength(RenderPdevOwner* owner, LPCSTR feature, LPCSTR option, DWORD* length) {
  auto* model = BridgeModel(owner);
  std::vector<std::string> values;
  // The length belongs to an option, not to the feature. A value that does not start with a number
  // is read as 0 and still counts as success.
  if (!model || !feature || !option || !length ||
      model->GetOptionAttributeValues(feature, option, "*MaxLength:", values) != S_OK || values.empty())
    return FALSE;
  *length = static_cast<DWORD>(std::strtoul(values.front().c_str(), nullptr, 10));
  return TRUE;
}

BOOL HasFeatureKeywordValue(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, LPCSTR word) {
  auto* model = BridgeModel(owner);
  std::vector<std::string> values;
  if (!model || !feature || !keyword || !word || model->GetFeatureAttributeValues(feature, keyword, values) != S_OK)
    return FALSE;
  // Looks through all values of the keyword, not just the first, and the match is exact, including
  // case. FALSE can mean no match or a keyword that could not be read.
  for (const auto& value : values)
    if (value == word) return TRUE;
  return FALSE;
}

BOOL SetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG value) {
  auto* model = BridgeModel(owner);
  return model && model->DdmSetValue(nullptr, 0, id, value) == S_OK;
}

BOOL GetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG* value) {
  auto* model = BridgeModel(owner);
  LONG read = 0;
  if (!model || !value || model->DdmGetValue(nullptr, 0, id, &read) != S_OK) return FALSE;
  // Some adapters succeed without giving a value (a size whose feature the description lacks): a
  // second read from another starting value tells, and then the model has none.
  LONG probe = -1;
  // Only a zero needs the second read, since `read` started at zero. If the model really holds 0,
  // probe turns from -1 to 0 and the value stands; if probe is still -1, nothing was written and
  // the answer is FALSE.
  if (read == 0 && model->DdmGetValue(nullptr, 0, id, &probe) == S_OK && probe == -1) return FALSE;
  *value = read;
  return TRUE;
}

BOOL GetDeviceModelAttributeText(RenderPdevOwner* owner, DWORD id, LPCWSTR* text) {
  auto* model = BridgeModel(owner);
  LPCWSTR read = nullptr;
  // Success without a text counts as failure, so a caller that gets TRUE has a non-null pointer.
  // It is the pointer the model gave; no copy is made here.
  if (!model || !text || model->DdmGetStringRef(nullptr, 0, id, &read) != S_OK || !read) return FALSE;
  *text = read;
  return TRUE;
}

BOOL GetUserRegistryPath(RenderPdevOwner* owner, HANDLE printer, DWORD chars, LPWSTR buffer) {
  if (!BridgeModel(owner) || !buffer || chars == 0) return FALSE;
  // Emptied before the path is built, so a caller that ignores a caught exception still finds a
  // terminated text.
  buffer[0] = u'\0';
  std::u16string path;
  try {
    // A printer whose description cannot be read has no path; the engine is told so, not thrown at.
    path = Qvpf::GetUserRegistryBasePath(printer) + u"\\";
  } catch (...) {
    // Every exception ends here, because the engine expects a BOOL and not a C++ exception.
    return FALSE;
  }
  return CopyWhole(path, buffer, chars);
}

BOOL GetFeatureMinMax(RenderPdevOwner* owner, LPCSTR feature, LONG* minimum, LONG* maximum) {
  char low[64] = {}, high[64] = {};
  // Both texts are read before either number is written, so a missing limit leaves both outputs
  // alone. Text that is not a number gives 0.
  if (!minimum || !maximum || !GetFeatureKeywordText(owner, feature, "*MinValue:", sizeof low, low) ||
      !GetFeatureKeywordText(owner, feature, "*MaxValue:", sizeof high, high))
    return FALSE;
  *minimum = std::strtol(low, nullptr, 10);
  *maximum = std::strtol(high, nullptr, 10);
  return TRUE;
}
