// Paper geometry: the physical size, imageable area and margins of one "PaperSize" option, and the
// printable area that the page-description language, the margin settings, the margin shift and the
// poster mode leave of it. Layout features (fit-to-paper zoom, output paper sizes, the margin
// dialogs) read them through a model manager. Also the user's regional paper family and Kai size,
// and the two document folders the dialogs start in.
//
// Every length is in thousandths of a millimetre; the description's printable origins are in
// 1/1200 inch and are converted here.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/win_types.h"

class CDeviceDescription_PlugIn;
class IResourceHandler;

namespace Qvpf {

class IDeviceModelMgr;

// The geometry of one "PaperSize" option. The option's "ImageableArea" values are, in this order,
// the bottom, top, right and left edge of the imageable area measured from the paper's top left
// corner. An option without "PaperDimension" or "ImageableArea" leaves the values it would give at 0.
class CPaperInfo {
 public:
  // "SameAsPaperSize" stands for the current option of "PaperSize". None when out of memory; the
  // caller deletes the object.
  static CPaperInfo* Create(IDeviceModelMgr* manager, const std::string& paperName);
  virtual ~CPaperInfo() = default;

  const std::string& PaperName() const { return paperName_; }
  LONG PaperWidth() const { return paperWidth_; }
  LONG PaperLength() const { return paperLength_; }
  LONG ImageableWidth() const { return imageableWidth_; }
  LONG ImageableHeight() const { return imageableHeight_; }
  LONG LeftMargin() const { return leftMargin_; }
  LONG TopMargin() const { return topMargin_; }
  LONG RightMargin() const { return rightMargin_; }
  LONG BottomMargin() const { return bottomMargin_; }

 private:
  CPaperInfo(IDeviceModelMgr* manager, std::string paperName);
  void Load();

  IDeviceModelMgr* manager_;
  std::string paperName_;
  LONG paperWidth_ = 0;
  LONG paperLength_ = 0;
  LONG imageableWidth_ = 0;
  LONG imageableHeight_ = 0;
  LONG leftMargin_ = 0;
  LONG topMargin_ = 0;
  LONG rightMargin_ = 0;
  LONG bottomMargin_ = 0;
};

// True when the feature's current option can be read and equals `option`.
bool HasOption(IDeviceModelMgr* manager, const std::string& feature, const std::string& option);

// The printable size of the paper: on PostScript ("PDLKind" "PS") its imageable size; otherwise the
// paper less twice the printable origin (the custom origins for custom forms "QVC_"/"QVL_"), or the
// whole paper when "Margins" is "None". False when the PostScript imageable area cannot be read.
bool GetPrintableSize(IDeviceModelMgr* manager, const std::string& paperName, const CPaperInfo& info, LONG& width,
                      LONG& height);
// The printable size, or for the QNT language with its own imageable area and specified standard
// margins the paper less its margins. False when no geometry object can be made.
bool GetImageableSize(IDeviceModelMgr* manager, const std::string& paperName, LONG& width, LONG& height);
// The printable size less the margin shift, then multiplied out by the poster's columns and rows.
bool GetShiftedPrintableSize(IDeviceModelMgr* manager, const std::string& paperName, LONG& width, LONG& height);
// The poster step alone: `mode` is "<columns>x<rows>"; "1x2" turns the sheet and doubles the
// height. False, and the size unchanged, when the text is not two numbers around 'x'.
bool ApplyPosterMode(const std::string& mode, LONG& width, LONG& height);
// The zoom in percent that fits the input paper's imageable size onto the output paper's shifted
// printable size: per axis (1000 × out / in + 5) / 10, the smaller axis wins. 0 when a size cannot
// be computed or a side of either size is not positive.
int CalcFitPaperZoomPercent(IDeviceModelMgr* manager, const std::string& inputPaper, const std::string& outputPaper);
// The same over two sizes already known.
int FitZoomPercent(LONG inWidth, LONG inHeight, LONG outWidth, LONG outHeight);

// One row of the regional table.
struct RegionalPaperRow {
  DWORD country;
  const char* paperFamily;  // "Inch", "Legal13", "Legal", "Kai" or "Mm"
  const char* kaiType;      // "Taiwan" or "GCO"
};
// The row of a country code; null when the table has none.
const RegionalPaperRow* FindRegionalPaperRow(DWORD country);
// The number of rows of the table (68).
std::size_t RegionalPaperRowCount();
// By the user's country (LOCALE_ICOUNTRY): the paper family, "Legal13" when the country is not in
// the table or unknown; the Kai type, "Taiwan" when not in the table or unknown.
std::string GetRegionalPaperSetting();
std::string GetRegionalKaiType();

// The user's documents folder; empty when it cannot be found.
std::u16string GetMyDocumentsFolder();
// The public documents folder, then resource string 20836, then the resource string `stringId`,
// joined by backslashes; an empty part is left out with its separator, and id 0 gives no last part.
std::u16string BuildSharedDocumentsFolderPath(IResourceHandler& resources, CDeviceDescription_PlugIn* description,
                                              UINT stringId);

}  // namespace Qvpf
