// The feature factory: which feature class the device model manager makes for a feature of the
// driver's own description, chosen by the feature's name.
//
// Every class of the table derives from CFeature_PlugIn, tested in the table's order. "PaperSize"
// gets its own class (CFeature_PaperSize_Uni or CFeature_PaperSize_PS by the core),
// "CustomPageWidth" and "CustomPageLength" CFeature_CustomSize, and the paper sizes derived from
// "PaperSize" theirs ("OutputPaperSize", the six "MarginsEntry<n>_PaperSize", "wmPreviewPaperSize",
// and CFeature_PaperSize_Common for "BookletOutputPaperSize", "SPPaperSize", "SPPaperSize2nd"); the
// paper-size family answers "NeedOptionUpdate" with TRUE. The special features have the classes of
// feature_computed.h; "TrueTypeFont" gets its class only on the Unidrv core.
#pragma once

#include "framework/description/model/feature.h"

namespace Qvpf {

// The feature object for the plug-in feature `name` at `entry`: the class of the first row of the
// factory table that names it (rows that hold only on the Unidrv core are skipped on PScript5), or a
// plain CFeature_PlugIn for any other name.
CFeature* CreatePlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name);

}  // namespace Qvpf
