/*
 * Hands the device's settings to its companion program through per-user registry values, and
 * starts that program. CBidiRegKey takes text from the data manager, converts it from UTF-8 to
 * wide text and writes it under one sub-key, where it also keeps a usage count. CBidiExe works in
 * two steps: Init collects the printer name and program path, and Run uses both, so Init must have
 * succeeded first. IsBidiAutoStart only reads options and touches neither class.
 */
#include "ui/core/data/bidi_reg_key.h"

#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/utf.h"
#include "platform/user/shell_execute.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr const char16_t* kReferenceCounter = u"ReferenceCounter";

// An option or description value (UTF-8) as wide text; false when it is missing or not UTF-8.
bool WideValue(HRESULT hr, const std::string& value, std::u16string& wide) {
  // Only S_OK counts as found; another success code such as S_FALSE is treated as a missing value.
  return hr == S_OK && qv::TryUtf8ToUtf16(value, wide);
}

}  // namespace

bool CBidiRegKey::AddReference() {
  DWORD count = 0;
  if (!ReadPerUserDword(printer_, keyName_, kReferenceCounter, count)) count = 0;
  return WritePerUserDword(printer_, keyName_, kReferenceCounter, count + 1);
}

bool CBidiRegKey::ReleaseReference() {
  DWORD count = 0;
  // The count is unsigned, so taking 1 from 0 would wrap to 4294967295; stopping at 0 prevents
  // that.
  if (!ReadPerUserDword(printer_, keyName_, kReferenceCounter, count) || count == 0) return false;
  return WritePerUserDword(printer_, keyName_, kReferenceCounter, count - 1);
}

DWORD CBidiRegKey::GetBidiLink() {
  DWORD link = 0;
  // The device's program writes a REG_DWORD; anything else there is not its answer.
  if (!ReadPerUserTypedDword(printer_, keyName_, u"BidiLink", link)) return 0;
  return link;
}

bool CBidiRegKey::WriteBidiSettings(IDataMgr_UI* dataMgr, DWORD interval) {
  if (!dataMgr) return false;
  std::string value;
  std::u16string wide;
  // WideValue takes value by reference, so it reads the text that the call in its first argument
  // has just stored there. The same pattern repeats below. Values written before a failing step
  // stay in the registry; nothing is rolled back.
  if (!WideValue(dataMgr->GetValue("NetworkAddress", value), value, wide) ||
      !WritePerUserString(printer_, keyName_, u"DeviceAddress", wide))
    return false;
  if (!WideValue(dataMgr->GetValue("CommunityName", value), value, wide) ||
      !WritePerUserString(printer_, keyName_, u"SNMPCNString", wide))
    return false;
  if (!WideValue(dataMgr->GetGlobalKeyword("*BidiDAT:", value), value, wide) ||
      !WritePerUserString(printer_, keyName_, u"DataFileName", wide))
    return false;
  if (!WideValue(dataMgr->GetGlobalKeyword("*DeviceDLL:", value), value, wide) ||
      !WritePerUserString(printer_, keyName_, u"TalvexFileName", wide))
    return false;
  std::u16string help = FindDriverFileByExtension(printer_, u".chm");
  if (help.empty()) return false;
  // Only the file name is kept: "C:\dir\dev.chm" becomes "dev.chm" and is written as
  // "dev.chm,11250". A path without a backslash is used whole.
  if (const auto slash = help.rfind(u'\\'); slash != std::u16string::npos) help.erase(0, slash + 1);
  if (!WritePerUserString(printer_, keyName_, u"HelpFileID", help + u",11250")) return false;
  return WritePerUserDword(printer_, keyName_, u"PollingInterval", interval);
}

bool CBidiExe::Init(IDataMgr_UI* dataMgr) {
  if (!dataMgr) return false;
  printer_ = dataMgr->GetPrinterHandle();
  if (!printer_) return false;
  printerName_ = GetPrinterNameLevel4(printer_);
  if (printerName_.empty()) return false;
  CDeviceDescription_PlugIn* description = nullptr;
  try {
    // A std::invalid_argument from the lookup is turned into false here, so it does not reach the
    // caller of Init.
    description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  } catch (const std::invalid_argument&) {
    return false;
  }
  if (!description) return false;
  std::string name;
  std::u16string wideName;
  // An empty name is refused because program_ would otherwise hold just the folder.
  if (!WideValue(dataMgr->GetGlobalKeyword("*BidiEXE:", name), name, wideName) || wideName.empty()) return false;
  // The two parts are joined without a separator, so the folder text has to end with its own.
  program_ = description->GetFolder() + wideName;
  return true;
}

namespace {

// One argument as the program's command-line parser reads it back: quoted, with each quote and the
// backslashes before a quote (or before the closing quote) escaped, so a name holding a quote stays
// one argument.
std::u16string QuotedArgument(const std::u16string& text) {
  std::u16string quoted = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning. Before a quote, one
    // backslash becomes 1 * 2 + 1 = 3, so the parser reads back one backslash and a literal quote;
    // before another character the run is copied unchanged.
    quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted += c;
  }
  // A trailing run is doubled so that it cannot escape the closing quote: a name ending in one
  // backslash gets two.
  quoted.append(backslashes * 2, u'\\');
  return quoted + u"\"";
}

}  // namespace

bool CBidiExe::Run(bool uninstall) {
  std::u16string parameters = QuotedArgument(printerName_);
  if (uninstall) parameters += u" -u";
  HINSTANCE answer = ShellExecuteW(nullptr, nullptr, program_.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(answer) > 32;
}

bool IsBidiAutoStart(IDataMgr* dataMgr) {
  if (!dataMgr) return false;
  std::string value;
  // A failed read does not block the start; only the exact text "True" does.
  if (dataMgr->GetValue("IsIEProtectedProcess", value) == S_OK && value == "True") return false;
  std::string feature;
  // The && order matters: the first call supplies the feature name that the second one reads.
  return GetDeviceQueryFeatureName(dataMgr, feature) == S_OK && dataMgr->GetValue(feature, value) == S_OK &&
         value == "On";
}

}  // namespace Qvpf
