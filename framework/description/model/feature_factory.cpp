/*
 * Turns a feature name into the object that implements it. CreatePlugInFeature walks a constant
 * table from the top and calls the maker of the first row whose name matches and whose driver
 * condition holds; a name without such a row becomes a plain CFeature_PlugIn. The makers share one
 * signature so that the table can hold them as function pointers. Objects are created with new and
 * returned as raw pointers, so releasing them is up to the receiving side.
 */
#include "framework/description/model/feature_factory.h"

#include <cstring>

#include "framework/description/model/feature_derived_paper_size.h"
#include "framework/description/model/feature_paper_size.h"
#include "framework/description/model/feature_computed.h"

namespace Qvpf {
namespace {

using FeatureMaker = CFeature* (*)(IDeviceModelMgr*, CDeviceModelContainer*, const DxdNodeHandle&, const char*);

// The fallback for names without a usable row. It is the one maker that passes a fifth argument,
// the need-update flag, here FALSE.
CFeature* MakePlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                     const char* name) {
  return new CFeature_PlugIn(manager, container, name, entry, FALSE);
}

// "PaperSize": the Unidrv variant over a GPD, the PScript5 one otherwise.
CFeature* MakePaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                        const char* name) {
  // A null container is tested first and leads to the PScript5 variant, in line with
  // CreatePlugInFeature, which treats it as not being a GPD.
  if (container && container->IsGpd()) return new CFeature_PaperSize_Uni(manager, container, name, entry);
  return new CFeature_PaperSize_PS(manager, container, name, entry);
}

// Serves the three table rows that need the common paper-size behaviour and no class of their own.
CFeature* MakePaperSizeCommon(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  return new CFeature_PaperSize_Common(manager, container, name, entry);
}

CFeature* MakeOutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  return new CFeature_OutputPaperSize(manager, container, name, entry);
}

// One class serves all six entries. It tells them apart by name, for instance when only
// "MarginsEntry1_PaperSize" takes the base class default, so the name must be passed on unchanged.
CFeature* MakeMarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                               const char* name) {
  return new CFeature_MarginsPaperSize(manager, container, name, entry);
}

CFeature* MakeWmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const DxdNodeHandle& entry, const char* name) {
  return new CFeature_wmPreviewPaperSize(manager, container, name, entry);
}

// Width and length share this class, and the name is the only argument that differs between their
// rows.
CFeature* MakeCustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                         const char* name) {
  return new CFeature_CustomSize(manager, container, name, entry);
}

// The special features take the plug-in feature's arguments less the need-update flag.
template <class Feature>
CFeature* Make(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
               const char* name) {
  // Fits any class derived from CFeature whose constructor takes these four arguments in this
  // order. The name comes before the entry here, the reverse of the maker signature.
  return new Feature(manager, container, name, entry);
}

// A new special feature needs a row here, plus a maker function only if the template does not fit.
struct FactoryRow {
  const char* name;
  // True limits the row to GPD containers. "TrueTypeFont" over another container therefore becomes
  // a plain plug-in feature, while "TTOption" gets CFeature_TrueTypeFont in both cases.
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
    {"AccountingSystem", false, Make<CFeature_AccountingSystem>},
    {"wmPreviewPaperSize", false, MakeWmPreviewPaperSize},
    {"wmLogfont", false, Make<CFeature_LogFont>},
    {"FormFolder", false, Make<CFeature_FormFolder>},
    {"SpecialPagesSummary", false, Make<CFeature_SpecialPageSummary>},
    {"InputBin", false, Make<CFeature_InputBin>},
    {"WarningDisplaying", false, Make<CFeature_WarningDisplaying>},
    {"MarginsEntry1_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry2_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry3_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry4_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry5_PaperSize", false, MakeMarginsPaperSize},
    {"MarginsEntry6_PaperSize", false, MakeMarginsPaperSize},
    {"DefaultSource", false, Make<CFeature_DefaultSource>},
    {"FunctionSettings", false, Make<CFeature_FunctionSettings>},
    {"TrueTypeFont", true, Make<CFeature_TrueTypeFont>},
    {"TTOption", false, Make<CFeature_TrueTypeFont>},
    {"SpecifyZoomValue", false, Make<CFeature_SpecifyZoomValue>},
    {"IndependentScaling", false, Make<CFeature_IndependentScaling>},
    {"wmPreviewInColor", false, Make<CFeature_PreviewInColor>},
    {"Units", false, Make<CFeature_Units>},
    {"RegionalPaperSetting", false, Make<CFeature_RegionalPaperSetting>},
    {"SwitchPaperSize", false, Make<CFeature_SwitchPaperSize>},
    {"MarginShiftPosition", false, Make<CFeature_MarginShiftPosition>},
};

}  // namespace

CFeature* CreatePlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const DxdNodeHandle& entry,
                              const char* name) {
  // Checked first because strcmp below cannot take a null name. This is the only case in which the
  // function itself returns null.
  if (!name) return nullptr;
  const bool unidrv = container && container->IsGpd();
  // A row that matches by name but fails the driver condition does not end the search. The loop
  // goes on, and if nothing later fits, the plain feature is made.
  for (const FactoryRow& row : kFactoryTable)
    if (std::strcmp(row.name, name) == 0 && (!row.unidrvOnly || unidrv))
      return row.make(manager, container, entry, name);
  return MakePlugIn(manager, container, entry, name);
}

}  // namespace Qvpf
