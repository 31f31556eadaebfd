/*
 * Keeps the public DEVMODE fields and the driver's own features in step, in both directions.
 * SyncPublicFromModel, SyncModelFromPublic and SyncAfterMerge choose their steps by the core
 * driver's kind. The steps read and write features by name through small wrappers that use the
 * manager when there is one and the accessor otherwise. Several steps read DMFields, change their
 * own bit and write it back, so each builds on what the step before it stored.
 */
#include "framework/settings/devmode/modify_devmode.h"

#include <cstdlib>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/core_driver_kind.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"

namespace Qvpf {
namespace {

// Bits of the public DEVMODE's dmFields, equal to the Windows DM_ constants. The paper value joins
// two bits, length 0x4 and width 0x8.
constexpr DWORD kFieldScale = 0x10;
constexpr DWORD kFieldPaperLengthAndWidth = 0xC;
constexpr DWORD kFieldColor = 0x800;
constexpr DWORD kFieldCollate = 0x8000;
constexpr DWORD kFieldIcmMethod = 0x800000;
// "Fixed", "Custom", common forms within limits and registered common forms.
constexpr int kPaperSizeOptionGroups = 0x17;

}  // namespace

// Every kind except Unidrv counts as PostScript here, an unknown one included.
bool CModifyDevmode::IsPScript() const { return GetCoreDriverKindFlag() != kCoreDriverKindUnidrv; }

// The manager wins when both are set; with neither, this and the three wrappers below answer
// E_FAIL.
HRESULT CModifyDevmode::Get(const std::string& feature, std::string& option) {
  if (manager_) return manager_->GetCurrentOption(feature, option);
  if (accessor_) return accessor_->GetCurrentOption(feature, option);
  return E_FAIL;
}

HRESULT CModifyDevmode::GetValue(const std::string& feature, LONG* value) {
  if (manager_) return manager_->GetCurrentOptionValue(feature, value);
  if (accessor_) return accessor_->GetCurrentOptionValue(feature, value);
  return E_FAIL;
}

HRESULT CModifyDevmode::Set(const std::string& feature, const std::string& option) {
  if (manager_) return manager_->SetCurrentOption(feature, option);
  if (accessor_) return accessor_->SetCurrentOption(feature, option);
  return E_FAIL;
}

HRESULT CModifyDevmode::SetNumber(const std::string& feature, int value) {
  if (manager_) return manager_->SetCurrentOptionInt(feature, value);
  if (accessor_) return accessor_->SetOptionByNumber(feature, value);
  return E_FAIL;
}

// Only S_OK gives a value. An empty result equals no text, so a test such as Read(x) == "On" is
// simply false for a feature that cannot be read.
std::optional<std::string> CModifyDevmode::Read(const std::string& feature) {
  std::string option;
  if (Get(feature, option) != S_OK) return std::nullopt;
  return option;
}

// `ok &=` still runs the later steps after one fails; the result only tells whether all succeeded.
// The paper size comes last because it saves and restores DMFields, which must by then hold the
// ICM and scale bits.
bool CModifyDevmode::SyncPublicFromModel() {
  bool ok = true;
  if (!IsPScript()) {
    ok &= SyncTrueTypeFont("TTOption");
    ok &= SyncInputBin("DefaultSource");
    ok &= SyncIcmMethod();
    ok &= SyncColorToPublic();
    ok &= SyncApplyZoom();
    ok &= ReapplyPaperSizeWithFields();
  } else {
    ok &= SyncCollate(nullptr);
    ok &= ReapplyPaperSize();
  }
  return ok;
}

// The order matters: dmPaperSize may select another PaperSize, whose dimensions are then copied to
// the custom size before the option is set again. Without a manager the dmPaperSize step fails, so
// the result is false although the other steps run.
bool CModifyDevmode::SyncModelFromPublic() {
  bool ok = true;
  if (!IsPScript()) {
    ok &= SyncTrueTypeFont("TrueTypeFont");
    ok &= SyncInputBin("InputBin");
    ok &= SyncColorFromPublic();
  }
  ok &= SyncPaperSizeFromDmPaperSize();
  ok &= SyncCustomSize();
  ok &= ReapplyPaperSize();
  return ok;
}

bool CModifyDevmode::SyncAfterMerge(IPrintCoreHelper* core) {
  if (IsPScript()) return SyncCollate(core);
  bool ok = SyncIcmMethod();
  ok &= SyncApplyZoom();
  return ok;
}

bool CModifyDevmode::ReapplyPaperSize() {
  const auto paper = Read("PaperSize");
  return paper && Set("PaperSize", *paper) == S_OK;
}

// With "ChangePaperInfoHandling" on, DMFields is read before the paper size is set and written
// afterwards with both paper bits added, which overrides whatever setting the paper size did to
// it. For example, 0x10 is written back as 0x1C.
bool CModifyDevmode::ReapplyPaperSizeWithFields() {
  const auto paper = Read("PaperSize");
  if (!paper) return false;
  std::optional<LONG> fields;
  LONG value = 0;
  if (Read("ChangePaperInfoHandling") == "On" && GetValue("DMFields", &value) == S_OK)
    fields = static_cast<LONG>(static_cast<DWORD>(value) | kFieldPaperLengthAndWidth);
  const bool set = Set("PaperSize", *paper) == S_OK;
  if (fields && set) return SetNumber("DMFields", static_cast<int>(*fields)) == S_OK;
  return set;
}

// Copies the other tray feature into `target`, but only while the application selects the tray.
// Unknown targets succeed untouched.
bool CModifyDevmode::SyncInputBin(const std::string& target) {
  if (target != "InputBin" && target != "DefaultSource") return true;
  const auto method = Read("PaperTraySelectionMethod");
  if (!method) return false;
  if (*method != "Application") return true;
  const std::string source = target == "InputBin" ? "DefaultSource" : "InputBin";
  const auto targetOption = Read(target);
  const auto sourceOption = Read(source);
  if (!targetOption || !sourceOption) return false;
  // "FormSource" is not carried into InputBin, which then keeps its option; in the other direction
  // it is copied.
  if (*targetOption != *sourceOption && !(target == "InputBin" && *sourceOption == "FormSource"))
    return Set(target, *sourceOption) == S_OK;
  return true;
}

// The first read only checks that the feature exists. The ICM bit is set for "None" as well as for
// "System".
bool CModifyDevmode::SyncIcmMethod() {
  if (!Read("ICMMethod")) return false;
  std::string method;
  if (Read("PDLKind") == "QNT" && Read("GraphicsMode") == "General") method = "None";
  else method = Read("ImageAdjustmentMode") == "ICMAdjustment" ? "System" : "None";
  if (Set("ICMMethod", method) != S_OK) return false;
  LONG fields = 0;
  if (GetValue("DMFields", &fields) != S_OK) return false;
  return SetNumber("DMFields", static_cast<int>(static_cast<DWORD>(fields) | kFieldIcmMethod)) == S_OK;
}

// A missing OutputColor counts as "Gray" but is not written; "LimitColorMode" on turns a stored
// colour output to "Gray" first.
bool CModifyDevmode::SyncColorToPublic() {
  const auto outputColor = Read("OutputColor");
  std::string output = outputColor.value_or("Gray");
  const auto limit = Read("LimitColorMode");
  if (outputColor && limit && *limit == "On" && output != "Gray") {
    if (Set("OutputColor", "Gray") != S_OK) return false;
    output = "Gray";
  }
  std::string color;
  const auto applicationColor = Read("ApplicationSpecifyDmColor");
  if (!applicationColor || *applicationColor != "On") {
    const auto halftone = Read("HalftonePrint");
    if (!halftone) return false;
    // Gray output with halftone printing on still gives "Color"; only gray with halftone "Off"
    // gives "Mono".
    color = output == "Gray" && *halftone == "Off" ? "Mono" : "Color";
  } else {
    color = output == "Gray" ? "Mono" : "Color";
  }
  return Set("ColorMode", color) == S_OK;
}

bool CModifyDevmode::SyncColorFromPublic() {
  const auto applicationColor = Read("ApplicationSpecifyDmColor");
  if (!applicationColor) return SyncColorToPublic();
  if (Read("LimitColorMode") == "On") {
    // Switched off first, so that SyncColorToPublic takes its halftone branch.
    if (Set("ApplicationSpecifyDmColor", "Off") != S_OK) return false;
    return SyncColorToPublic();
  }
  const std::string output = Read("OutputColor").value_or("");
  LONG value = 0;
  const DWORD fields = GetValue("DMFields", &value) == S_OK ? static_cast<DWORD>(value) : 0;
  const bool byPrintTicket = Read("IsSetByPrintTicket").value_or("False") == "True";
  // While the application's colour is "Off" the model wins, unless a print ticket set the DEVMODE,
  // the output is not gray and the colour bit is present.
  if (*applicationColor == "Off" && !(byPrintTicket && output != "Gray" && (fields & kFieldColor)))
    return SyncColorToPublic();
  // The public colour can only turn the output gray, never gray to colour.
  if (output != "Gray" && (fields & kFieldColor) && Read("ColorMode") == "Mono")
    if (Set("OutputColor", "Gray") != S_OK) return false;
  return true;
}

// Any option but "On" clears the scale bit: 0x8011 becomes 0x8001.
bool CModifyDevmode::SyncApplyZoom() {
  const auto zoom = Read("ApplyZoomToApplication");
  LONG value = 0;
  if (!zoom || GetValue("DMFields", &value) != S_OK) return false;
  DWORD fields = static_cast<DWORD>(value);
  fields = *zoom == "On" ? fields | kFieldScale : fields & ~kFieldScale;
  return SetNumber("DMFields", static_cast<int>(fields)) == S_OK;
}

bool CModifyDevmode::SyncCollate(IPrintCoreHelper* core) {
  const auto collate = Read("Collate");
  if (!collate) return false;
  if (*collate == "Off") return true;
  std::string spooling = *collate;
  if (core) {
    // The core's own setting in the accessor's DEVMODE; the "Collate" text stays when it cannot tell.
    DEVMODEW* devmode = accessor_ ? accessor_->GetPublicDevmode() : nullptr;
    const DWORD size = devmode ? static_cast<DWORD>(qv::DeclaredDevmodeLength(devmode)) : 0;
    LPCSTR option = nullptr;
    if (core->GetOption(devmode, size, "%MetafileSpooling", &option) == S_OK && option) spooling = option;
  } else {
    const auto metafile = Read("MetafileSpool");
    if (!metafile) return false;
    spooling = *metafile;
  }
  if (spooling == "True") return true;
  // The collate bit is cleared only when HardDisk reads "False" and RamDisk reads "False" or is
  // missing. A missing HardDisk counts as present and keeps the bit.
  if (Read("HardDisk").value_or("True") != "False" || Read("RamDisk").value_or("False") != "False") return true;
  LONG value = 0;
  if (GetValue("DMFields", &value) != S_OK) return false;
  return SetNumber("DMFields", static_cast<int>(static_cast<DWORD>(value) & ~kFieldCollate)) == S_OK;
}

// Best effort: failed reads or writes do not change the result.
bool CModifyDevmode::SyncCustomSize() {
  LONG length = 0;
  LONG width = 0;
  if (Read("PaperSize") == "SpecifySize" && GetValue("PaperLength", &length) == S_OK &&
      GetValue("PaperWidth", &width) == S_OK) {
    SetNumber("CustomPageWidth", static_cast<int>(width));
    SetNumber("CustomPageLength", static_cast<int>(length));
  }
  return true;
}

// "UseTrueTypeFont" maps to "Bitmap" and back; every other font option becomes "SubDev".
bool CModifyDevmode::SyncTrueTypeFont(const std::string& target) {
  if (target != "TTOption" && target != "TrueTypeFont") return false;
  const std::string other = target == "TTOption" ? "TrueTypeFont" : "TTOption";
  const auto current = Read(target);
  const auto otherOption = Read(other);
  if (!current || !otherOption) return false;
  std::string wanted;
  if (target == "TTOption") {
    wanted = *otherOption == "UseTrueTypeFont" ? "Bitmap" : "SubDev";
  } else if (*otherOption == "Bitmap") {
    wanted = "UseTrueTypeFont";
  } else if (*current != "UsePrinterFont") {
    wanted = "UseTrueTypeFontReplacePrinterFont";
  } else {
    wanted = *otherOption;
  }
  if (wanted != *current) return Set(target, wanted) == S_OK;
  return true;
}

// A requested size that matches no option leaves PaperSize alone and still succeeds.
bool CModifyDevmode::SyncPaperSizeFromDmPaperSize() {
  if (!manager_) return false;
  LONG paper = 0;
  if (GetValue("dmPaperSize", &paper) != S_OK) return false;
  SHORT requested = 0;
  int withField = 0;
  manager_->GetRequestedPaperSize(&requested, &withField);
  if (requested != paper && withField != 0)
    if (const auto option = FindPaperSizeOption(requested)) Set("PaperSize", *option);
  return true;
}

// Finds the first option whose FormID and dimensions both match, the latter against the current
// PaperLength and PaperWidth.
std::optional<std::string> CModifyDevmode::FindPaperSizeOption(SHORT paperSize) {
  if (!manager_) return std::nullopt;
  LONG length = 0;
  LONG width = 0;
  if (GetValue("PaperLength", &length) != S_OK || GetValue("PaperWidth", &width) != S_OK) return std::nullopt;
  std::vector<std::string> options;
  if (manager_->GetOptionNames("PaperSize", options, kPaperSizeOptionGroups) != S_OK) return std::nullopt;
  for (const std::string& option : options) {
    std::vector<std::string> formId;
    DWORD id = 0;
    if (manager_->GetOptionAttributeValues("PaperSize", option, "FormID", formId) == S_OK && !formId.empty())
      id = static_cast<DWORD>(std::strtoul(formId.front().c_str(), nullptr, 10));
    // Widening through WORD avoids sign extension: -1 compares as 65535. An option without a
    // FormID has id 0.
    if (id != static_cast<DWORD>(static_cast<WORD>(paperSize))) continue;
    DWORD type = 0;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (manager_->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
        type != kADT_SIZE || !data || size < 8)
      continue;
    // The attribute holds width, then length, in hundredths of the public unit: 210000 becomes
    // 2100. The division drops any remainder.
    const LONG dimensionWidth = static_cast<LONG>(qv::LoadLE<DWORD>(data)) / 100;
    const LONG dimensionLength = static_cast<LONG>(qv::LoadLE<DWORD>(data + 4)) / 100;
    if (dimensionWidth == width && dimensionLength == length) return option;
  }
  return std::nullopt;
}

}  // namespace Qvpf
