#include "framework/description/model/feature_factory.h"

#include <cstring>

#include "framework/description/model/feature_derived_paper_size.h"
#include "framework/description/model/feature_paper_size.h"

namespace Qvpf {
namespace {

using FeatureMaker = CFeature* (*)(CDeviceModelMgr*, CDeviceModelContainer*, const DxdNodeHandle&, const char*);

CFeature* MakePlugIn(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                     const char* name) {
  return new CFeature_PlugIn(manager, container, name, entry, FALSE);
}

// "PaperSize": the Unidrv variant over a GPD, the PScript5 one otherwise.
CFeature* MakePaperSize(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                        const char* name) {
  if (container && container->IsGpd()) return new CFeature_PaperSize_Uni(manager, container, name, entry);
  return new CFeature_PaperSize_PS(manager, container, name, entry);
}

CFeature* MakePaperSizeCommon(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  return new CFeature_PaperSize_Common(manager, container, name, entry);
}

CFeature* MakeOutputPaperSize(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  return new CFeature_OutputPaperSize(manager, container, name, entry);
}

CFeature* MakeMarginsPaperSize(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                               const char* name) {
  return new CFeature_MarginsPaperSize(manager, container, name, entry);
}

CFeature* MakeWmPreviewPaperSize(CDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const DxdNodeHandle& entry, const char* name) {
  return new CFeature_wmPreviewPaperSize(manager, container, name, entry);
}

CFeature* MakeCustomSize(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                         const char* name) {
  return new CFeature_CustomSize(manager, container, name, entry);
}

struct FactoryRow {
  const char* name;
  bool unidrvOnly;
  FeatureMaker make;
};

// In table order; names compare byte for byte.
constexpr FactoryRow kFactoryTable[] = {
    {"PaperSize", false, MakePaperSize},
    {"OutputPaperSize", false, MakeOutputPaperSize},
    {"CustomPageWidth", false, MakeCustomSize},
    {"CustomPageLength", false, MakeCustomSize},
    {"BookletOutputPaperSize", false, MakePaperSizeCommon},
    {"SPPaperSize", false, MakePaperSizeCommon},
    {"SPPaperSize2nd", false, MakePaperSizeCommon},
    {"AccountingSystem", false, MakePlugIn},                  // CFeature_AccountingSystem
    {"wmPreviewPaperSize", false, MakeWmPreviewPaperSize},
    {"wmLogfont", false, MakePlugIn},                         // CFeature_LogFont
    {"FormFolder", false, MakePlugIn},                        // CFeature_FormFolder
    {"SpecialPagesSummary", false, MakePlugIn},               // CFeature_SpecialPageSummary
    {"InputBin", false, MakePlugIn},                          // CFeature_InputBin
    {"WarningDisplaying", false, MakePlugIn},                 // CFeature_WarningDisplaying
    {"MarginsEntry1_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry2_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry3_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry4_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry5_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry6_PaperSize", false, MakeMarginsPaperSize},
    {"DefaultSource", false, MakePlugIn},                     // CFeature_DefaultSource
    {"FunctionSettings", false, MakePlugIn},                  // CFeature_FunctionSettings
    {"TrueTypeFont", true, MakePlugIn},                       // CFeature_TrueTypeFont
    {"TTOption", false, MakePlugIn},                          // CFeature_TrueTypeFont
    {"SpecifyZoomValue", false, MakePlugIn},                  // CFeature_SpecifyZoomValue
    {"IndependentScaling", false, MakePlugIn},                // CFeature_IndependentScaling
    {"wmPreviewInColor", false, MakePlugIn},                  // CFeature_PreviewInColor
    {"Units", false, MakePlugIn},                             // CFeature_Units
    {"RegionalPaperSetting", false, MakePlugIn},              // CFeature_RegionalPaperSetting
    {"SwitchPaperSize", false, MakePlugIn},                   // CFeature_SwitchPaperSize
    {"MarginShiftPosition", false, MakePlugIn},               // CFeature_MarginShiftPosition
};

}  // namespace

CFeature* CreatePlugInFeature(CDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  if (!name) return nullptr;
  const bool unidrv = container && container->IsGpd();
  for (const FactoryRow& row : kFactoryTable)
    if (std::strcmp(row.name, name) == 0 && (!row.unidrvOnly || unidrv))
      return row.make(manager, container, entry, name);
  return MakePlugIn(manager, container, entry, name);
}

}  // namespace Qvpf
