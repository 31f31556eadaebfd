// The watermark as PostScript text on the PScript5 host: for one page, up to three pieces the
// document events send to the host (background 102, the procedure of the first page 17,
// foreground 105). Nothing here writes a file or talks to the device.
// - Units: the model and the imageable area in micrometres, the DEVMODE in tenths of a millimetre,
//   the drawing in screen pixels, the lines around it in device pixels at the print quality or in
//   points. Every conversion adds 0.5 and truncates.
// - Settings are compared through IsOptionSelected: the current option, else the one stored in the
//   DEVMODE. A test for "On" and one for "Off" are separate: an unreadable value fails both, so an
//   unreadable "MultipleUp" fails "None" too. The up count reads the current option only.
// - Numbers are written with a full stop whatever the user's locale; every line ends "\r\n" and
//   holds at most 259 characters.
// - A print quality of 0 or below is no count of dots: every piece of such a page is empty (the
//   pieces are still sent, in their order).
// - So does a paper of no positive length or width.
// - A fit zoom that cannot be computed leaves the page not resized (the resized block divides by it).
// - A body calls "DrawWatermark" by name only where the job has it: on page 0 when the procedure's
//   own conditions hold, later only when the caller says page 0 defined it; elsewhere the drawing
//   is inline, as a printer would otherwise drop the job on an undefined name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "ui/docevents/minigdi/gdi_info.h"

namespace Qvpf {

class IDeviceModelMgr;
class CDeviceModelMgr;
struct WatermarkRecord;

// Left, top, right, bottom in micrometres (or pixels once converted).
struct WMArea {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WMArea&) const = default;
};
// Width and height.
struct WMSize {
  LONG width = 0, height = 0;
  bool operator==(const WMSize&) const = default;
};

// The "ImageableArea" list of an option as left, top, right, bottom: its 4th, 2nd, 3rd and 1st
// values; false when the list cannot be read or holds fewer than four numbers.
bool ReadImageableAreaValues(IDeviceModelMgr* model, const std::string& feature, const std::string& option,
                             WMArea& area);

// Logical pages per sheet of a "MultipleUp" option; 1 for any other name.
std::uint16_t UpCountOf(std::string_view multipleUp);

// The paper of a job in tenths of a millimetre: the DEVMODE's length and width when they are
// positive, else the "PaperDimension" of its "PaperSize" option `paper`, rounded (a PostScript
// core's DEVMODE names its paper by number only). False, both left as they are, when neither is had.
bool ReadJobPaperTenths(IDeviceModelMgr* model, const DEVMODEW* devmode, const std::string& paper, short& length,
                        short& width);

template <class Model>
class CWMJobGenerator {
 public:
  CWMJobGenerator() : screen_(std::make_unique<GDIInfo>()) {}
  virtual ~CWMJobGenerator() = default;
  CWMJobGenerator(const CWMJobGenerator&) = delete;
  CWMJobGenerator& operator=(const CWMJobGenerator&) = delete;

  // The PostScript that draws the current watermark on a page of `paper` with `area` (micrometres);
  // empty when the model is not a Model, there is no printer, or no device context can be made.
  std::string RenderWatermarkPS(IDeviceModelMgr* model, WMSize paper, WMArea area, HANDLE printer,
                                const DEVMODEW* devmode);
  const GDIInfo& Screen() const { return *screen_; }
  // Whether the last RenderWatermarkPS drew nothing because another drawing (a preview) kept the
  // process's graphics past kJobDrawingWait: its empty answer is then a failure, not "no watermark".
  bool LastDrawingRefused() const { return refused_; }

 private:
  std::unique_ptr<GDIInfo> screen_;
  bool refused_ = false;
};

extern template class CWMJobGenerator<CDeviceModelMgr>;

class CWMJobContext {
 public:
  CWMJobContext();
  virtual ~CWMJobContext();
  CWMJobContext(const CWMJobContext&) = delete;
  CWMJobContext& operator=(const CWMJobContext&) = delete;

  void SetJobParameters(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer, short orientation,
                        short paperLength, short paperWidth, const WMArea& area, short resolution,
                        std::uint16_t pageIndex);

  void MakeBackgroundPage(std::string& text);
  void MakeWatermarkProcedure(std::string& text);
  void MakeForegroundPage(std::string& text);
  // Whether the job's first page defined "DrawWatermark" (the caller knows; true until told).
  void SetProcedureDefined(bool defined) { procedureDefined_ = defined; }
  // Whether a piece made so far lacks its drawing because the graphics stayed busy: the page must
  // not be sent as if it carried its watermark.
  bool DrawingRefused() const { return drawingRefused_; }

  bool IsOptionSelected(const char* feature, std::string_view value);
  std::uint16_t UpCount() const { return upCount_; }

  // The steps, for the tests.
  WMSize GetPaperSize();
  WMArea GetImageableArea();
  WMSize GetPaperSizePixels();
  WMArea GetImageableAreaPixels();
  bool IsPaperResized();
  int GetFitZoomPercent();
  WMArea GetTargetImageableArea();
  WMSize GetTargetPaperSize();

 private:
  bool Usable() const { return resolution_ > 0 && paperLength_ > 0 && paperWidth_ > 0; }
  // The body calls the procedure by name rather than drawing inline.
  bool CallsProcedure(std::uint32_t type);
  void MakeInlineBody(std::string& text, WMSize paper, WMArea area);
  bool Rep() { return IsOptionSelected("wmRepeatOnWholePage", "On"); }
  bool RepOff() { return IsOptionSelected("wmRepeatOnWholePage", "Off"); }
  bool Bg() { return IsOptionSelected("WatermarkOptions", "Background"); }
  bool Mix() { return IsOptionSelected("EnableMixSizePrint", "True"); }
  bool NUpNone() { return IsOptionSelected("MultipleUp", "None"); }
  bool TwoOrSixUp() { return IsOptionSelected("MultipleUp", "2Up") || IsOptionSelected("MultipleUp", "6Up"); }
  bool Swapped();
  bool QuarterTurn();
  bool HasName();
  bool ReadRecord(WatermarkRecord& record);
  // The document paper and the target paper; false when unknown.
  bool DocumentPaper(std::string& name);
  bool TargetPaper(std::string& name);
  bool ResizedTargetName(std::string& name);
  LONG ToPixels(LONG micrometres) const;
  std::string Render(WMSize paper, WMArea area);

  void MakeInitClip(std::string& text);
  void MakeInitMatrix(std::string& text);
  void MakeNUpRotate(std::string& text);
  void MakeNUpTranslate(std::string& text);
  void MakeNUpScale(std::string& text);
  void MakeImageableClip(std::string& text);
  void MakeMarginTranslate(std::string& text);
  void MakeImageRotation(std::string& text);
  void MakeMirroring(std::string& text);
  void MakeImageTransform(std::string& text);
  void MakeNUpTransform(std::string& text);
  void MakeBody(std::string& text, std::uint32_t type);
  void MakeSheetBlock(std::string& text);
  void MakePageBlock(std::string& text);
  void MakeResizedBlock(std::string& text);
  void MakeWatermarkBlock(std::string& text);

  std::unique_ptr<CWMJobGenerator<CDeviceModelMgr>> generator_;
  std::uint16_t upCount_ = 1;
  std::int32_t resolution_ = 0;
  IDeviceModelMgr* model_ = nullptr;
  const DEVMODEW* devmode_ = nullptr;
  std::uint8_t landscape_ = 0;
  std::int16_t paperLength_ = -1;
  std::int16_t paperWidth_ = -1;
  WMArea area_{};
  HANDLE printer_ = nullptr;
  std::uint16_t pageIndex_ = 0;
  bool procedureDefined_ = true;
  bool drawingRefused_ = false;
};

}  // namespace Qvpf
