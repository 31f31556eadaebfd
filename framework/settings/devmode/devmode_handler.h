// CDevmodeHandler answers the core driver's DevMode requests for both plug-ins: OEMDM_SIZE,
// OEMDM_DEFAULT (the stored default, or one built from the description's defaults and stored in
// printer data "Default OEM Devmode" and the driver's ".dxdm" file), OEMDM_CONVERT and OEMDM_MERGE
// (the incoming part taken over, paper fields reconciled with the forms, a fresh part's locale and
// pre-configured defaults pushed into the core driver once, a customised driver's fixed values
// pushed, the public fields kept in step). The private part's format is in
// framework/settings/stores/private_devmode_part.h.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/devmode/dme_table.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_dm_param.h"

class CDeviceDescription_PlugIn;
namespace Qvpf {
class CDeviceModelMgr;

class CDMLiteAccess;
class CPreConfigInfo;
class CPreservation;
}  // namespace Qvpf

class CDevmodeHandler {
 public:
  // Caller kinds.
  static constexpr DWORD kRenderer = 1;
  static constexpr DWORD kUserInterface = 2;

  // The handler of `printer` for a plug-in (kRenderer or kUserInterface). The host kind comes from
  // the process-wide core-driver kind flag at each request; the description from the process's
  // description cache on first need.
  CDevmodeHandler(HANDLE printer, DWORD callerKind);
  // For tests and tools without a description: a fixed host kind and the feature-byte size
  // `featureBytesSize` answers.
  CDevmodeHandler(HANDLE printer, DWORD callerKind, DWORD hostKind, std::function<DWORD()> featureBytesSize);
  virtual ~CDevmodeHandler();
  CDevmodeHandler(const CDevmodeHandler&) = delete;
  CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;

  // 1. OEMDM_SIZE: the size of the stored default when there is one, else the feature bytes + 28.
  virtual DWORD GetPrivateDevmodeSize();
  // 2. First step of OEMDM_DEFAULT: the stored default into pOEMDMOut. E_FAIL without one, or (with
  // `checkLocale`) when a fresh default was made for the other locale paper and the user can
  // administer the printer, so that the caller builds one for this locale; E_OUTOFMEMORY when
  // cbBufSize is below its size.
  virtual HRESULT CopyDefaultDevmode(OEMDMPARAM* param, bool checkLocale);
  // 3. Second step of OEMDM_DEFAULT: header, state bytes and the description's default options
  // written through `manager` into pOEMDMOut; kept as the stored default.
  virtual HRESULT BuildDefaultDevmode(OEMDMPARAM* param, Qvpf::CDeviceModelMgr* manager);
  // 4. OEMDM_CONVERT: brings the part of pOEMDMIn into pOEMDMOut, which holds a default part. E_FAIL for
  // a null param or an output that cannot hold a part; E_OUTOFMEMORY (output untouched) when
  // cbBufSize is below the part size; S_OK otherwise. pOEMDMIn counts only as far as it lies inside
  // pPublicDMIn's driver-extra area; an input that cannot be bounded so is treated as a foreign part.
  virtual HRESULT ConvertDevmode(OEMDMPARAM* param);
  // 5. First step of OEMDM_MERGE (both plug-ins): convert, rewrite the header and, on Unidrv,
  // reconcile the paper fields with the forms and clear DM_NUP.
  virtual HRESULT ValidateAndMergeDevmode(OEMDMPARAM* param);
  // 6. The renderer's emulation step of OEMDM_MERGE over the ".cfg" table.
  virtual HRESULT ApplyDevmodeEmulation(OEMDMPARAM* param);
  // 7. The user-interface merge: fresh defaults pushed once, customised pushes, synchronisation.
  virtual void MergeDevmode(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core);
  // 8. At printer initialisation: true when printer data holds a default of this driver version, or
  // the ".dxdm" file's default could be stored there now.
  virtual bool EnsureDefaultDevmode();
  // 9. The renderer's merge: a customised driver's fixed values pushed (its result is ignored).
  virtual bool SyncPublicDevmode(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core);
  // 10. At printer initialisation of a customised PScript5 driver: its fixed device settings set in
  // the manager.
  virtual bool ApplyCustomization(Qvpf::CDeviceModelMgr* manager);
  // 11. The default part in printer data (kept in the default cache), or null.
  virtual const BYTE* GetStoredDefaultDevmode();

  // The same requests under the names the framework's own code uses.
  HRESULT PrepareMerge(OEMDMPARAM* param) { return ValidateAndMergeDevmode(param); }
  bool PublishDefaultDevmode() { return EnsureDefaultDevmode(); }
  bool MergeDevmodeForRenderer(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core) {
    return SyncPublicDevmode(publicDevmode, part, core);
  }
  bool ApplyCustomizedDeviceSettings(Qvpf::CDeviceModelMgr* manager) { return ApplyCustomization(manager); }

  // The stored default in printer data, kept in the default cache; null when there is none of this
  // driver version or it is not a whole part.
  const BYTE* ReadDefaultFromPrinterData();
  // The stored default in the driver's ".dxdm" file, kept in the default cache; null when none.
  const BYTE* ReadDefaultFromFile();
  // Stores a whole part (its size field) as the printer's default; true when written.
  bool WriteDefaultToPrinterData(std::span<const BYTE> part);
  // Writes a whole part into the ".dxdm" file, keeping the file's last-write time.
  bool WriteDefaultToFile(std::span<const BYTE> part);

  // The conversion over byte ranges: `in` is every byte of the input part that may be read, `out`
  // the output buffer; `publicOut` may be null, else it is the output DEVMODE with its own
  // dmSize + dmDriverExtra bytes writable.
  HRESULT ConvertPart(std::span<const BYTE> in, std::span<BYTE> out, PDEVMODEW publicOut, HANDLE module);

  // Size, signature and version, twice. False (nothing written) when `part` has fewer than 24 bytes.
  bool WriteHeader(std::span<BYTE> part);
  // Fresh flag 1 and the Letter flag of the user's locale. False when `part` has fewer than 26 bytes.
  static bool WriteStateBytes(std::span<BYTE> part);
  // The same driver version: the upper 16 bits agree.
  static bool IsSameDriverVersion(DWORD a, DWORD b) { return (a >> 16) == (b >> 16); }

  // Forgets the once-per-process decision on the module name (part of unloading the plug-in).
  static void ForgetModuleCheck();

  HANDLE Printer() const { return printer_; }
  DWORD CallerKind() const { return callerKind_; }
  DWORD HostKind() const;
  // The emulation table of the driver's ".cfg" (section 1), loaded at construction.
  const Qvpf::CDmeTable& DmeTable() const { return dmeTable_; }

 protected:
  // The first usable stored default: the cache, printer data, then the ".dxdm" file.
  const BYTE* FindStoredDefault();
  // Accepts `read` bytes in the cache as a default: more than 28 bytes, a size field above 28 and
  // within the bytes read, this driver version and, when the description can be read, the size of
  // the part it describes (a default stored for a description of another size would leave its
  // features unreadable; refused, a default is built anew). Sets the cache flag when accepted.
  const BYTE* AcceptDefault(DWORD read);
  // The size of the part the description gives (its feature bytes + 28); none without a description.
  std::optional<DWORD> DescribedPartSize();
  CDeviceDescription_PlugIn* Description();
  // The accessor bound to this call's DEVMODEs (made on first use).
  Qvpf::CDMLiteAccess* Accessor(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core);

 private:
  // Older layouts of the two high-resolution models keep media types one lower.
  void FixOldLayout(const PrivatePartHeader& in, PDEVMODEW publicOut, HANDLE module);
  void ReconcilePaper(OEMDMPARAM* param);
  bool CopyPaperFromInput(const DEVMODEW* in, DEVMODEW* out);
  void MatchPaperSizeToForm(const DEVMODEW* in, DEVMODEW* out);
  void ApplyFreshDefaults(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core);
  bool IsCustomizedFeature(const std::string& feature, bool fresh);
  // The administrator's pre-configured option of `feature`: the enforced one, else the preset one.
  static bool PreConfiguredValue(const Qvpf::CPreConfigInfo& preConfig, const std::string& feature,
                                 std::string& option);
  bool PushCustomizedSettings(IPrintCoreHelper* core, bool fresh);
  bool PushCustomizedFeature(const std::string& feature, IPrintCoreHelper* core, bool fresh, bool psList);
  bool PushCustomizedInputBin(DEVMODEW* publicDevmode, IPrintCoreHelper* core, bool fresh);
  bool PushResolution(bool fresh);
  bool PushTrueTypeOption(bool fresh);
  // One pair through the core's SetOptions with conflicts resolved.
  HRESULT Push(IPrintCoreHelper* core, const std::string& feature, const std::string& option);

  HANDLE printer_;
  DWORD callerKind_;
  DWORD hostKind_;
  std::function<DWORD()> featureBytesSize_;
  CDeviceDescription_PlugIn* description_ = nullptr;
  std::unique_ptr<Qvpf::CPreservation> sizeStore_;
  std::vector<BYTE> defaultCache_;
  bool defaultCached_ = false;
  Qvpf::CDmeTable dmeTable_;
  std::unique_ptr<Qvpf::CDMLiteAccess> accessor_;
  IPrintCoreHelper* accessorCore_ = nullptr;
};

namespace Qvpf {

// The four DevMode requests answered as the user-interface plug-in answers them, for hosts that run
// the framework without the plug-in (qvhost, tests): SIZE the handler's size; DEFAULT the stored
// default (locale checked), else one built over a device model opened on pPublicDMOut with `core`
// and its stores loaded for store kind 0; CONVERT; MERGE the first merge step and, when it answers
// S_OK, the user-interface merge with `core`. Held under FrameworkDevmodeLock. Any other mode
// answers E_INVALIDARG.
HRESULT AnswerDevModeRequestAsUserInterface(CDevmodeHandler& handler, DWORD mode, OEMDMPARAM* param,
                                            IPrintCoreHelper* core);

}  // namespace Qvpf
