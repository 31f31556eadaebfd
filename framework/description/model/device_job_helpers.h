// Small device and job questions answered from the device model: tray numbers by the tray
// composition, finishing position codes for the job description, booklet sheet sizes, the DEVMODE paper number of
// a "PaperSize" option and back, and a few settings tests. Feature values are read through the
// manager; a value that cannot be read is the empty text, which fails every comparison.
#pragma once

#include <string>

#include "framework/description/support/device_codes.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;
class IDataMgr;

// MapTrayNumber by "TrayComposition" ("4TrayHC"); the number unchanged when that cannot be read.
int MapTrayNumberForComposition(IDataMgr* dataMgr, int tray);

// True unless "pfsst_A3Device" reads "False".
bool IsA3Device(CDeviceModelMgr* manager);
bool IsCurrentOptionEqual(IDataMgr* dataMgr, const std::string& feature, const std::string& option);
// The device attribute reads "True".
bool IsDeviceAttributeTrue(CDeviceModelMgr* manager, const std::string& keyword);
bool IsWarningDisplayingShow(CDeviceModelMgr* manager);
bool HasWatermarkName(CDeviceModelMgr* manager);
bool IsHeaderFooterOn(CDeviceModelMgr* manager);
// The feature that asks the device for its trays, by "pfsst_FeatureSet"; E_FAIL (name unchanged)
// for another or an unreadable feature set.
HRESULT GetDeviceQueryFeatureName(IDataMgr* dataMgr, std::string& name);
// The "*CodePage:" of the current "pfsst_FeatureSet" option; the ANSI code page when unreadable.
UINT GetDeviceCodePage(CDeviceModelMgr* manager);
// The orientation of the sheet: that of the document for none, 4, 9 and 16 pages per sheet,
// otherwise turned.
void GetNupOrientationName(CDeviceModelMgr* manager, std::string& name);

// Staple: 0 none; 1 left, 3 top, 5 right, 7 bottom (two staples); 2 top left, 4 top right,
// 6 bottom right, 8 bottom left (one staple); 9 one staple and 10 other stapling in mixed-size
// printing; 11 bi-fold and staple; 12 left, 13 top, 14 right, 15 bottom (other staple kinds).
int GetStaplePositionCode(CDeviceModelMgr* manager);
// Punch: 0 none; 1 left, 2 top, 3 right, 4 bottom; 5 in mixed-size printing.
int GetPunchPositionCode(CDeviceModelMgr* manager);
// Folding: 0 none; 1 Z-fold of half sheets; 2 Z tri-fold; 3 C tri-fold; 4 bi-fold of single sheets;
// 5 bi-fold of several sheets; 6 Z-fold of half sheets in mixed-size printing.
int GetFoldingPositionCode(CDeviceModelMgr* manager);

// Sets the (name, value) pairs of a block of NUL-terminated texts, up to an empty name or the end
// of the block. A text whose terminator lies outside the block ends the block unread.
void ApplyFeatureOptionBlock(CDeviceModelMgr* manager, DWORD blockSize, const BYTE* block);
// With "SpecifyMailboxBin" "System": moves a mailbox output method to the given mailbox option and
// the output bin along with it. True when both were set.
bool ApplySystemMailboxBin(CDeviceModelMgr* manager, const std::string& option);
// Whether a customised driver lets the user choose the option: false when the feature is locked to
// another option, or when choosing it is refused for, or would change, a setting locked to its
// option. Always true on a driver that is not a customised build and for the current option.
bool IsOptionAllowedByCustomization(IDataMgr* dataMgr, const std::string& feature, const std::string& option);

bool IsBookletSourceSize(CDeviceModelMgr* manager, const std::string& paperSize);
bool IsBookletSizePair(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& sheetSize);
// The sheet size a booklet of the paper size prints on. Always true.
bool ChooseBookletSheetSize(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& requested,
                            std::string& result);
// ChooseBookletSheetSize, then "A4" for a sheet size the device cannot sign.
bool GetSignatureSizeSupport(CDeviceModelMgr* manager, const std::string& paperSize, const std::string& requested,
                             std::string& result);

// The DEVMODE paper number (decimal text) of a "PaperSize" option: its "*DdmMap:" for device
// papers, 20000 + position for common forms, 10000 + position for local forms, 256 without a map.
void GetDmPaperSizeForOption(std::string& number, CDeviceModelMgr* manager, const std::string& option);
// The "PaperSize" option of a DEVMODE paper number; "NotDefined" when there is none.
void GetPaperSizeOptionForDmCode(std::string& option, CDeviceModelMgr* manager, const std::string& number);

}  // namespace Qvpf
