// The feature factory: which feature class the device model manager makes for a feature of the
// driver's own description, chosen by the feature's name.
//
// Every class of the table derives from CFeature_PlugIn: the paper-size family ("PaperSize",
// the custom size, the derived paper sizes) and the special features of feature_special.h, tested
// in the table's order. "TrueTypeFont" gets its class only on the Unidrv core.
#pragma once

#include "framework/description/model/feature.h"

namespace Qvpf {

// The feature object for the plug-in feature `name` at `entry`: the class of the first row of the
// factory table that names it (rows that hold only on the Unidrv core are skipped on PScript5), or a
// plain CFeature_PlugIn for any other name.
CFeature* CreatePlugInFeature(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name);

}  // namespace Qvpf
