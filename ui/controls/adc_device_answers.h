// How the device's answers to auto-configuration become options of the model: one rule per
// installable-option feature, and the tray rules that turn each input tray's record (size, media
// type and colour names) into the per-tray paper features. The rules only gather; the request
// (adc_info_control.h) checks what they gathered against the customisation and applies it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

// The device's answers as the outside library gives them: its code (0 and 8 are answers) and,
// with those codes, the value.
class IAdcAnswers {
 public:
  virtual ~IAdcAnswers() = default;
  virtual INT GetBoolean(const char* name, WORD* value) = 0;
  virtual INT GetInteger(const char* name, LONG* value) = 0;
  virtual INT GetTrayCount(WORD* count) = 0;
  // `record` holds kAdcTrayRecordSize bytes.
  virtual INT GetTray(DWORD index, BYTE* record) = 0;
};

inline bool IsAdcAnswer(INT code) { return code == 0 || code == 8; }

// Feature name to option name, ordered by feature name.
using AdcOptionMap = std::map<std::string, std::string>;

// Fills the entry of one installable-option feature (the finisher rule also "TriFoldOutputTray");
// false for a feature no rule covers.
bool FillInstallableOption(IDataMgr_UI* dataMgr, IAdcAnswers& device, const std::string& feature, AdcOptionMap& map);

// Holds the entries to what the description allows, as SetValue writes them unchecked: a number
// of a feature with "*MinValue:"/"*MaxValue:" is brought within them (a text that is no number is
// dropped); an option that a listed feature does not offer is dropped, and the setting keeps its
// value. Empty entries and features the description does not list stay as they are.
void FitToDescription(IDataMgr_UI* dataMgr, AdcOptionMap& map);

// What the tray rules gathered: the per-tray features in tray order, and the custom names taken
// from media names (feature "<option>_CustomName" to the wide name).
struct AdcTrayEntries {
  std::vector<std::pair<std::string, std::string>> values;
  std::map<std::string, std::u16string> customNames;
};

// The most input trays a device answers for; a larger count is not believed.
inline constexpr WORD kAdcMaxTrays = 32;

// Reads every tray but index 4; false (nothing gathered) when the count or a tray cannot be read,
// or the count is over kAdcMaxTrays.
bool GatherTrays(IDataMgr_UI* dataMgr, IAdcAnswers& device, bool highCapacity, AdcTrayEntries& entries);
// Clears the ten custom names, then writes the gathered custom names and tray features.
void ApplyTrays(IDataMgr_UI* dataMgr, const AdcTrayEntries& entries);

// The "PaperSize" option of a tray's paper, "*Size:S,L" when none matches, "*Undefined" for a size
// below 1 or options that cannot be listed.
std::string TrayPaperSize(IDataMgr_UI* dataMgr, LONG width, LONG length);
std::string TrayPaperDirection(const std::string& paperSize, LONG width, LONG length);
// The option of "PaperType" (`colour` false) or "PaperColor" for a media name of the tray record
// (at most 64 bytes, NUL-terminated within them or cut there); the custom name in parentheses of a
// custom medium goes to `customName` (empty otherwise).
std::string TrayMediaOption(IDataMgr_UI* dataMgr, const char* name, bool colour, std::string& customName);

}  // namespace Qvpf
