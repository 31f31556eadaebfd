// CHeaderFooterStamp: the header and footer items (user name, user ID, document name, page number,
// date, time) of one printer device context on the Unidrv path.
// - MakeStartRecord fills the stamp's own record at start of document from the settings, the
//   logged-on user and the clock; its positions stay 0 (the renderer supplies them). 1, or -1 when
//   the user ID was wanted and no name was found at all.
// - MakePageRecord gives the record of one page: the stamp's own record when it is active, else one
//   built from the spooler's information on the job (escape 0x5043, GetJobW level 1). Each item that
//   is on takes its position from its "HF...Position" setting; an option outside the table leaves it
//   at -1 (not printed). The page number comes from escape 0x500D; without one it is not printed.
//   False when the job's information cannot be had.
// - DrawHeaderFooter draws the page's items between escapes 0x5008 {1} and {0}: the renderer's record
//   (0x5006; a position outside the six header and footer places is dropped) or MakePageRecord's;
//   items at one position make one text joined by " : ". 1 done or
//   nothing to do, 0 a drawing or page-record failure, -1 no record or 0x5008 {1} refused. 0x5008 {0}
//   is always sent. A print quality of 0 or below (a DMRES_ code) is no resolution: nothing drawn, 1.
// - The page number's format is resource string 26101 ("Page %d" without one), at most 9 characters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/header_footer_record.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr int kEscapeJobId = 0x5043;
inline constexpr int kEscapePageNumber = 0x500D;
inline constexpr int kEscapeReadHeaderFooter = 0x5006;
inline constexpr int kEscapeHeaderFooterDraw = 0x5008;

// One text the stamp drew: its first item, its position code and its text.
struct PlacedHeaderFooter {
  HeaderFooterRecord::Item item = HeaderFooterRecord::kUserName;
  int position = 0;
  std::u16string text;
};

class CHeaderFooterStamp {
 public:
  // `model` and `devmode` belong to the caller and outlive the stamp; the model's description opens
  // the resource library.
  CHeaderFooterStamp(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer);

  // The application's document name, cut to 260 characters.
  void SetDocumentName(std::u16string_view name);
  const std::u16string& DocumentName() const { return documentName_; }
  // The job's current model, DEVMODE and printer: a document event's copy of the DEVMODE is replaced
  // when the renderer's changes, and the stamp must not keep the old one.
  void SetJob(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer) {
    model_ = model;
    devmode_ = devmode;
    printer_ = printer;
  }

  int MakeStartRecord();
  bool MakePageRecord(HDC dc, HeaderFooterRecord& out);

  int DrawHeaderFooter(HDC dc, const PageStampInfo& page, DWORD escapeInput);
  // The font of the "HF..." settings at `resolution` dots per inch: the screen's face of that name
  // when it has one, else the name with the resource library's character set. False when
  // "HFFontSize" cannot be read.
  bool GetHeaderFooterFont(LOGFONTW& font, int resolution);

  const HeaderFooterRecord& Record() const { return record_; }
  // The texts the last DrawHeaderFooter drew, in order.
  const std::vector<PlacedHeaderFooter>& Placed() const { return placed_; }
  // The record the last DrawHeaderFooter drew from (empty when it had none).
  const HeaderFooterRecord& PageRecord() const { return pageRecord_; }

 private:
  bool IsOn(const char* feature);
  std::string Option(const char* feature);
  std::int16_t PositionOf(const char* feature);
  bool HasJobAccounting();
  // The wide owner-name setting the account settings select, if any.
  std::optional<std::string> SelectedOwnerName();

  IDeviceModelMgr* model_;
  const DEVMODEW* devmode_;
  HeaderFooterRecord record_;
  HANDLE printer_;
  std::u16string documentName_;
  std::vector<PlacedHeaderFooter> placed_;
  HeaderFooterRecord pageRecord_;
};

}  // namespace Qvpf
