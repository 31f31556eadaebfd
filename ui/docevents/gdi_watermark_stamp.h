// CGdiWatermarkStamp: the job's watermark drawn on one page of the application's printer DC at the
// end of the page (the Unidrv path). The caller brackets it with escape 0x5003 (1 before, 0 after).
// - The DEVMODE's print quality is the resolution; 0 or below (the DMRES_ codes) is none: nothing
//   is drawn and the page counts as stamped.
// - A watermark record that cannot be read draws nothing and answers false.
// - A repeated watermark is tiled from the page record's second rectangle; otherwise it is placed
//   once at "wmPosition" in the first.
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "ui/docevents/gdi_stamp_drawer.h"

namespace Qvpf {

class IDeviceModelMgr;

class CGdiWatermarkStamp {
 public:
  CGdiWatermarkStamp(IDeviceModelMgr* model, const DEVMODEW* devmode, HDC dc);

  bool DrawOnPage(const PageStampInfo& page);

 private:
  IDeviceModelMgr* model_;
  const DEVMODEW* devmode_;
  HDC dc_;
};

// "wmPosition"'s code: the nine positions, 0 (repeat) for anything else.
int WatermarkPositionCode(std::string_view name);

}  // namespace Qvpf
