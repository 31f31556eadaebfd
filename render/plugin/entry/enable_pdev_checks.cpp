/*
 * Brings a new device context's model settings into step with the application's DEVMODE and tests
 * whether a printer takes RAW data only. RunRenderSettingsCheck drives the passes through one
 * CModifyDevmode and, on the Unidrv host, goes on to ApplyApplicationOverrides with the process's
 * program name; IsRawOnlyPrinter stands apart and shares no state with them.
 */
#include "render/plugin/entry/enable_pdev_checks.h"

#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/device_codes.h"
#include "framework/settings/devmode/modify_devmode.h"
#include "platform/base/wtext.h"
#include "platform/spooler/printers.h"

namespace Qvpf {
namespace {

struct ApplicationOverride {
  const char16_t* program;
  const char* feature;
  const char* option;
};

constexpr ApplicationOverride kApplicationOverrides[] = {
    {u"FrameMaker.exe", "TrueTypeFont", "UseTrueTypeFont"},
    {u"FrameMaker.exe", "TTOption", "Bitmap"},
};

bool SameTextNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (qv::ToUpper(a[i]) != qv::ToUpper(b[i])) return false;
  return true;
}

}  // namespace

int ApplyApplicationOverrides(CDeviceModelMgr* model, const std::u16string& program) {
  if (!model) return 0;
  int set = 0;
  // One program can own several rows, so the loop runs to the end; FrameMaker.exe can answer 2. An
  // option the model refuses is not counted.
  for (const ApplicationOverride& entry : kApplicationOverrides)
    if (SameTextNoCase(program, entry.program) && model->SetCurrentOption(entry.feature, entry.option) == S_OK) ++set;
  return set;
}

bool RunRenderSettingsCheck(CDeviceModelMgr* model) {
  if (!model) return false;
  CModifyDevmode modify(model);
  bool ok = modify.SyncTrueTypeFont("TrueTypeFont");
  // &= rather than && keeps the later passes running after one has failed.
  ok &= modify.SyncInputBin("InputBin");
  ok &= modify.SyncIcmMethod();
  ok &= modify.SyncColorFromPublic();
  ok &= modify.SyncApplyZoom();
  if (GetCoreDriverKindFlag() == kCoreDriverKindUnidrv) {
    std::u16string program;
    // The number of overrides set does not enter the answer.
    if (GetProcessExeName(program)) ApplyApplicationOverrides(model, program);
  }
  return ok;
}

BOOL IsRawOnlyPrinter(HANDLE printer) {
  constexpr DWORD kStackBytes = 1024;
  alignas(8) BYTE stackBuffer[kStackBytes];
  std::vector<BYTE> heapBuffer;
  BYTE* buffer = stackBuffer;
  DWORD needed = 0;
  if (!GetPrinterW(printer, 2, buffer, kStackBytes, &needed)) {
    // A failure that asks for no more than the stack buffer is not about size, so a larger buffer
    // would not help.
    if (needed <= kStackBytes) return FALSE;
    heapBuffer.resize(needed);
    buffer = heapBuffer.data();
    if (!GetPrinterW(printer, 2, buffer, needed, &needed)) return FALSE;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
  return (info->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) ? TRUE : FALSE;
}

}  // namespace Qvpf
