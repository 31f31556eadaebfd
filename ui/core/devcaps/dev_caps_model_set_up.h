// How a device model is set up to answer DeviceCapabilities questions, on every road that sets one up:
// the asking plug-in object's own model, a model the process keeps set up for the question
// (CDevCapsSetUp), and the object's own model that an upgrade after such a question sets up. One
// sequence serves them all, so a kept model answers as the object's own would.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

class CDeviceModelMgr;

// A question's DEVMODE as the host hands it, copied: the public DEVMODE with its driver extra, and the
// plug-in's private part. The core places that part inside the driver extra, and there it stays in the
// copy, so that what the model writes to one shows in the other as it does in the host's buffer; a
// part anywhere else follows the public bytes.
struct DevCapsDevmode {
  std::vector<BYTE> bytes;
  std::size_t publicSize = 0;  // 0: no public DEVMODE
  std::size_t privateAt = 0;
  std::size_t privateSize = 0;

  // `publicDevmode` (may be null) is read for dmSize + dmDriverExtra bytes: the caller checked that it
  // holds them.
  static DevCapsDevmode Copy(const DEVMODEW* publicDevmode, std::span<const BYTE> privatePart);
  // Into `bytes`; null and empty where the copy holds none.
  DEVMODEW* Public();
  std::span<BYTE> Private();

  bool operator==(const DevCapsDevmode&) const = default;
};

// The plug-in's model set-up: the private part, the description, then Initialize(1); E_FAIL without a
// description.
HRESULT SetUpPlugInModel(CDeviceModelMgr& model, std::span<BYTE> privatePart, CDeviceDescription_PlugIn* description);

// A question's set-up: `printer` (when given) becomes the model's printer and `publicDevmode` (when
// given) its public DEVMODE, then SetUpPlugInModel, `beforeSettingsRead` (when given) and the load of
// the settings of kind 0 from `printer`. The set-up's result: no settings are loaded when it failed.
HRESULT SetModelUpForQuestion(CDeviceModelMgr& model, HANDLE printer, DEVMODEW* publicDevmode,
                              std::span<BYTE> privatePart, CDeviceDescription_PlugIn* description,
                              const std::function<void()>& beforeSettingsRead = {});

}  // namespace Qvpf
