// CModifyDevmode: keeps the settings that exist twice, as a public DEVMODE field and as a feature of
// the driver's own model, in step. Every rule reads and sets features by name (the public fields are
// features of the public-DEVMODE model: "DMFields", "dmPaperSize", "ColorMode", "Collate", ...), so
// the model decides which of its models answers. Built on the stack for one pass, over the device
// model manager or, in the DEVMODE merge, over the light DEVMODE accessor.
//
// Each rule answers true when nothing failed; a pass answers the AND of its rules and a failing rule
// does not stop the pass.
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/coredriver/core_helper.h"

namespace Qvpf {

class CDeviceModelMgr;
class CDMLiteAccess;

class CModifyDevmode {
 public:
  explicit CModifyDevmode(CDeviceModelMgr* manager) : manager_(manager) {}
  explicit CModifyDevmode(CDMLiteAccess* accessor) : accessor_(accessor) {}
  virtual ~CModifyDevmode() = default;

  // When a property sheet is applied: the model's values into the public fields.
  bool SyncPublicFromModel();
  // When a page of the sheets is shown: the public fields into the model.
  bool SyncModelFromPublic();
  // In the user-interface merge of the DevMode request, over the accessor.
  bool SyncAfterMerge(IPrintCoreHelper* core);

  // The rules. `target` names the feature a rule writes.
  bool SyncTrueTypeFont(const std::string& target);
  bool SyncInputBin(const std::string& target);
  bool SyncIcmMethod();
  bool SyncColorToPublic();
  bool SyncColorFromPublic();
  bool SyncApplyZoom();
  bool SyncCollate(IPrintCoreHelper* core);
  bool SyncCustomSize();
  bool SyncPaperSizeFromDmPaperSize();
  bool ReapplyPaperSize();
  bool ReapplyPaperSizeWithFields();
  // The "PaperSize" option whose form id is `paperSize` and whose dimensions are the public paper
  // width and length; needs the manager.
  std::optional<std::string> FindPaperSizeOption(SHORT paperSize);

 private:
  // The four primitives: the manager when there is one, else the accessor, else E_FAIL.
  HRESULT Get(const std::string& feature, std::string& option);
  HRESULT GetValue(const std::string& feature, LONG* value);
  HRESULT Set(const std::string& feature, const std::string& option);
  HRESULT SetNumber(const std::string& feature, int value);
  // The option, or nullopt when it cannot be read.
  std::optional<std::string> Read(const std::string& feature);
  bool IsPScript() const;

  CDeviceModelMgr* manager_ = nullptr;
  CDMLiteAccess* accessor_ = nullptr;
};

}  // namespace Qvpf
