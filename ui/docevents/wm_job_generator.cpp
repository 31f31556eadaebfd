/*
 * Appends the PostScript that draws a watermark on the pages of a print job. SetJobParameters
 * stores the state of one page; the procedure, background and foreground methods then decide from
 * the options whether that page gets a block and which kind. A block saves the graphics state,
 * writes its transform and clip, adds a body and restores the state. The body is either a call of
 * a procedure defined on page 0 or a fresh drawing, which the generator makes by running the
 * painter against a memory context and collecting the spooled text. Paper sizes and areas are kept
 * in micrometres and become pixels of the job's resolution when a line is written.
 */
#include "ui/docevents/wm_job_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/driver_info.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/spooler/printers.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/device_units.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/ps_number.h"
#include "ui/docevents/watermarks/watermark_info.h"
#include "ui/docevents/watermarks/watermark_painter.h"

namespace Qvpf {
namespace {

// Counts the characters before the line end. The drawings returned by Render are appended directly
// and not through Line, so this limit does not cut them.
constexpr std::size_t kMaxLine = 259;
constexpr const char* kProcedure = "DrawWatermark";

// Adds 0.5 and truncates toward zero, as every conversion here does.
LONG Round(double value) { return TruncateToInt(value + 0.5); }

// 297000 micrometres are 841.89 points and give 842, the same as 2970 tenths of a millimetre in
// TenthsToPoints.
LONG MicronsToPoints(LONG value) { return Round(value * 72.0 / 25.4 / 1000.0); }
LONG TenthsToPoints(LONG value) { return Round(value / 10.0 / 25.4 * 72.0); }

std::string Int(std::int64_t value) { return std::to_string(value); }

// The distance between two pixel positions, which may lie at the ends of the 32-bit range.
std::int64_t Span(LONG from, LONG to) { return std::int64_t{to} - from; }

// One line: cut to the line buffer's length, then the line end.
void Line(std::string& text, std::string line) {
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  text += line;
  text += "\r\n";
}

// Four decimal values of an "ImageableArea" list taken 4th, 2nd, 3rd, 1st as left, top, right,
// bottom; false when there are fewer or one is no number.
bool AreaFromValues(const std::vector<std::string>& values, WMArea& area) {
  if (values.size() < 4) return false;
  LONG numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    const char* begin = values[i].c_str();
    char* end = nullptr;
    // Held at the 32-bit limits, as the paper's size is.
    numbers[i] = static_cast<LONG>(std::clamp<long>(std::strtol(begin, &end, 10), INT32_MIN, INT32_MAX));
    // strtol leaves `end` at the start when it finds no digits, which tells a missing number from
    // a real 0.
    if (end == begin) return false;
  }
  area = {numbers[3], numbers[1], numbers[2], numbers[0]};
  return true;
}

// Exchanges the x and y axes of an area for the other orientation: (10, 20, 200, 280) becomes (20,
// 10, 280, 200).
void SwapCorners(WMArea& area) {
  std::swap(area.left, area.top);
  std::swap(area.right, area.bottom);
}

// The driver's private data follows the public part, so both lengths count. A null DEVMODE gives
// 0.
DWORD DevmodeSize(const DEVMODEW* devmode) {
  return devmode ? static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra : 0;
}

}  // namespace

// On failure `area` keeps what the caller put there, because it is assigned after all four numbers
// have been read.
bool ReadImageableAreaValues(IDeviceModelMgr* model, const std::string& feature, const std::string& option,
                             WMArea& area) {
  std::vector<std::string> values;
  return model && model->GetOptionAttributeValues(feature, option, "ImageableArea", values) == S_OK &&
         AreaFromValues(values, area);
}

// The DEVMODE's own size is used when both of its sides are positive; otherwise the paper's
// description is read, width first. On failure `length` and `width` are left untouched.
bool ReadJobPaperTenths(IDeviceModelMgr* model, const DEVMODEW* devmode, const std::string& paper, short& length,
                        short& width) {
  if (!devmode) return false;
  if (devmode->dmPaperLength > 0 && devmode->dmPaperWidth > 0) {
    length = devmode->dmPaperLength;
    width = devmode->dmPaperWidth;
    return true;
  }
  std::vector<std::string> values;
  if (!model || model->GetOptionAttributeValues("PaperSize", paper, "PaperDimension", values) != S_OK ||
      values.size() < 2)
    return false;
  // Micrometres to tenths of a millimetre, rounded to the nearest: 215900 gives 2159 and 215950
  // gives 2160. The test below keeps the results within a short.
  const long w = (std::strtol(values[0].c_str(), nullptr, 10) + 50) / 100;
  const long l = (std::strtol(values[1].c_str(), nullptr, 10) + 50) / 100;
  if (w <= 0 || l <= 0 || w > 0x7FFF || l > 0x7FFF) return false;
  length = static_cast<short>(l);
  width = static_cast<short>(w);
  return true;
}

// ---- the generator ----

template <class Model>
std::string CWMJobGenerator<Model>::RenderWatermarkPS(IDeviceModelMgr* model, WMSize paper, WMArea area,
                                                      HANDLE printer, const DEVMODEW* devmode) {
  // Cleared before the early returns, so that a failed call does not report the refusal of an
  // earlier drawing.
  refused_ = false;
  auto* manager = dynamic_cast<Model*>(model);
  if (!manager || !printer) return {};
  // The painter computes in screen pixels, so paper and area are converted at the screen's
  // resolution and not at the job's.
  const double dpiX = screen_->GetDpiX(), dpiY = screen_->GetDpiY();
  const int width = MicrometresToPixels(paper.width, dpiX), height = MicrometresToPixels(paper.height, dpiY);
  const int left = MicrometresToPixels(area.left, dpiX), top = MicrometresToPixels(area.top, dpiY);
  const int right = MicrometresToPixels(area.right, dpiX), bottom = MicrometresToPixels(area.bottom, dpiY);

  CPrinterInfoBuffer info(printer, 2);
  if (!info.Load()) return {};
  // Points into the buffer of `info`, which must stay alive until the context has been created
  // from the name and the DEVMODE.
  const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.Buffer());
  HDC printerDc = CreateDCW(u"WINSPOOL", level2->pPrinterName, nullptr, level2->pDevMode);
  if (!printerDc) return {};
  HDC memory = CreateCompatibleDC(printerDc);
  if (!memory) {
    DeleteDC(printerDc);
    return {};
  }
  // The result lives outside the inner block because the text has to be copied from the spooler
  // before it goes. The block also ends the drawing objects before the memory context they use is
  // deleted.
  std::string result;
  {
    CPrintDC printDc(memory, model, devmode);
    CXSpooler spooler;
    printDc.SetSpooler(&spooler);
    CGraphics graphics(printDc, kJobDrawingWait);
    refused_ = graphics.Refused();
    // The four zeros are the margins: the placement depends on the area alone.
    CWatermarkPainter painter(&graphics, memory, width, height, left, top, right, bottom, 0, 0, 0, 0);
    CWatermarkInfo watermark(model);
    std::string layer;
    if (model->GetCurrentOption("WatermarkOptions", layer) == S_OK && layer == "Transparency")
      painter.SetPatternFlag(true);
    painter.Paint(watermark);
    result.assign(spooler.View());
  }
  DeleteDC(memory);
  DeleteDC(printerDc);
  return result;
}

// The template's body is in this source file, so a further model type needs its own instantiation
// here to link.
template class CWMJobGenerator<CDeviceModelMgr>;

// ---- the page context ----

CWMJobContext::CWMJobContext() : generator_(std::make_unique<CWMJobGenerator<CDeviceModelMgr>>()) {}

std::uint16_t UpCountOf(std::string_view multipleUp) {
  static constexpr std::pair<std::string_view, std::uint16_t> kCounts[] = {
      {"2Up", 2}, {"4Up", 4}, {"6Up", 6}, {"9Up", 9}, {"16Up", 16}};
  for (const auto& [name, count] : kCounts)
    if (multipleUp == name) return count;
  // A name outside the table counts as one page per sheet, so the count is never 0 and can serve
  // as a divisor in MakeBackgroundPage.
  return 1;
}

CWMJobContext::~CWMJobContext() = default;

// Must run before the other methods, and again for each page, because the page index and the
// options decide what is written. The model, the DEVMODE and the printer handle are kept as given
// and must outlive their use. Paper length and width are tenths of a millimetre, and the
// resolution is a divisor in the scale lines.
void CWMJobContext::SetJobParameters(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer,
                                     short orientation, short paperLength, short paperWidth, const WMArea& area,
                                     short resolution, std::uint16_t pageIndex) {
  model_ = model;
  devmode_ = devmode;
  printer_ = printer;
  // Another orientation value leaves the one of the previous call in force.
  if (orientation == DMORIENT_LANDSCAPE) landscape_ = 1;
  if (orientation == DMORIENT_PORTRAIT) landscape_ = 0;
  paperLength_ = paperLength;
  paperWidth_ = paperWidth;
  area_ = area;
  resolution_ = resolution;
  pageIndex_ = pageIndex;
  // Set back first, so that a failed read does not keep the count of the page before.
  upCount_ = 1;
  std::string up;
  if (model_ && model_->GetCurrentOption("MultipleUp", up) == S_OK) upCount_ = UpCountOf(up);
}

// The model's current option decides, and the DEVMODE is asked just when the model has no answer.
// A value found in neither gives false whatever is compared, so false for "Off" does not mean that
// the option is on.
bool CWMJobContext::IsOptionSelected(const char* feature, std::string_view value) {
  if (!model_) return false;
  std::string current;
  if (model_->GetCurrentOption(feature, current) == S_OK) return current == value;
  LPCSTR stored = nullptr;
  if (!devmode_ || model_->GetOptionFromDevmode(devmode_, DevmodeSize(devmode_), feature, &stored) != S_OK ||
      !stored || !*stored)
    return false;
  return value == stored;
}

// With Rep() and 2 or 6 pages up the exchange is reversed: a portrait page swaps its sides and a
// landscape page does not.
bool CWMJobContext::Swapped() {
  const bool landscape = landscape_ != 0;
  return Rep() && TwoOrSixUp() ? !landscape : landscape;
}

// With 4, 9 or 16 pages up a landscape page is turned. With 2 or 6 it is a landscape page without
// Rep() or a portrait page with it. A single page gives false.
bool CWMJobContext::QuarterTurn() {
  const bool landscape = landscape_ != 0;
  if (IsOptionSelected("MultipleUp", "4Up") || IsOptionSelected("MultipleUp", "9Up") ||
      IsOptionSelected("MultipleUp", "16Up"))
    return landscape;
  return TwoOrSixUp() && (landscape != Rep());
}

bool CWMJobContext::HasName() { return HasWatermarkName(dynamic_cast<CDeviceModelMgr*>(model_)); }

bool CWMJobContext::ReadRecord(WatermarkRecord& record) {
  CWatermarkInfo info(model_);
  return model_ && info.GetRecord(record);
}

LONG CWMJobContext::ToPixels(LONG micrometres) const {
  return MicrometresToPixels(micrometres, resolution_);
}

WMSize CWMJobContext::GetPaperSize() {
  // Tenths of a millimetre to micrometres: 2100 becomes 210000.
  WMSize size{static_cast<LONG>(paperWidth_) * 100, static_cast<LONG>(paperLength_) * 100};
  if (Swapped()) std::swap(size.width, size.height);
  return size;
}

WMArea CWMJobContext::GetImageableArea() {
  WMArea area = area_;
  if (Swapped()) SwapCorners(area);
  return area;
}

WMSize CWMJobContext::GetPaperSizePixels() {
  const WMSize size = GetPaperSize();
  return {ToPixels(size.width), ToPixels(size.height)};
}

WMArea CWMJobContext::GetImageableAreaPixels() {
  const WMArea area = GetImageableArea();
  return {ToPixels(area.left), ToPixels(area.top), ToPixels(area.right), ToPixels(area.bottom)};
}

bool CWMJobContext::DocumentPaper(std::string& name) {
  LPCSTR stored = nullptr;
  if (!model_ || !devmode_ ||
      model_->GetOptionFromDevmode(devmode_, DevmodeSize(devmode_), "PaperSize", &stored) != S_OK || !stored ||
      !*stored)
    return false;
  name = stored;
  return true;
}

// A booklet takes precedence over fitting to a new page. With neither, the target is the
// document's own "PaperSize", so IsPaperResized finds equal names and returns false.
bool CWMJobContext::TargetPaper(std::string& name) {
  if (!model_) return false;
  if (IsOptionSelected("BookletLayout", "On")) {
    std::string document, requested;
    if (!DocumentPaper(document) || model_->GetCurrentOption("BookletOutputPaperSize", requested) != S_OK)
      return false;
    return GetSignatureSizeSupport(dynamic_cast<CDeviceModelMgr*>(model_), document, requested, name) &&
           !name.empty();
  }
  LPCSTR stored = nullptr;
  const char* feature = IsOptionSelected("FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize";
  if (!devmode_ || model_->GetOptionFromDevmode(devmode_, DevmodeSize(devmode_), feature, &stored) != S_OK ||
      !stored || !*stored)
    return false;
  name = stored;
  return true;
}

// 0 means that a paper is unknown. Callers test for a value above 0 before they divide by it.
int CWMJobContext::GetFitZoomPercent() {
  std::string document, target;
  if (!DocumentPaper(document) || !TargetPaper(target)) return 0;
  return CalcFitPaperZoomPercent(model_, document, target);
}

bool CWMJobContext::IsPaperResized() {
  std::string document, target;
  if (upCount_ != 1 || !DocumentPaper(document) || !TargetPaper(target) || document == target) return false;
  // The resized block divides by the zoom: one that cannot be computed leaves the page as it is.
  return CalcFitPaperZoomPercent(model_, document, target) > 0;
}

// Without a booklet the name comes from the model's current option, while TargetPaper reads it
// from the DEVMODE.
bool CWMJobContext::ResizedTargetName(std::string& name) {
  if (IsOptionSelected("BookletLayout", "On")) return TargetPaper(name);
  return model_ && model_->GetCurrentOption("OutputPaperSize", name) == S_OK && !name.empty();
}

WMArea CWMJobContext::GetTargetImageableArea() {
  if (!IsPaperResized()) return GetImageableArea();
  // Stays all zero when the name or its list cannot be read.
  WMArea area{};
  std::string target;
  if (ResizedTargetName(target) && ReadImageableAreaValues(model_, "PaperSize", target, area) && landscape_)
    SwapCorners(area);
  return area;
}

WMSize CWMJobContext::GetTargetPaperSize() {
  if (!IsPaperResized()) return GetPaperSize();
  WMSize size{};
  std::string target;
  std::vector<std::string> values;
  if (ResizedTargetName(target) &&
      model_->GetOptionAttributeValues("OutputPaperSize", target, "PaperDimension", values) == S_OK &&
      values.size() >= 2) {
    // A description number beyond 32 bits is held to LONG's range rather than wrapped.
    auto dimension = [](const std::string& text) {
      return static_cast<LONG>(std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
    };
    size = {dimension(values[0]), dimension(values[1])};
    if (landscape_) std::swap(size.width, size.height);
  }
  return size;
}

std::string CWMJobContext::Render(WMSize paper, WMArea area) {
  std::string drawing = generator_->RenderWatermarkPS(model_, paper, area, printer_, devmode_);
  // The flag is set and not cleared here, so one refused drawing stays noted while later ones
  // succeed.
  if (generator_->LastDrawingRefused()) drawingRefused_ = true;
  return drawing;
}

// ---- the line makers ----

void CWMJobContext::MakeInitClip(std::string& text) {
  if (!NUpNone() && Rep()) Line(text, "initclip");
}

// Returns to the default matrix, in points with y up, and drops a margin translation written
// earlier. The translate, rotate and scale lines must therefore follow it.
void CWMJobContext::MakeInitMatrix(std::string& text) {
  if (!NUpNone() && Rep()) Line(text, "initmatrix");
}

// After a quarter turn and the scale with negative y, the page lies to the right of and above the
// origin, so no shift is needed. This is why MakeNUpTranslate writes nothing when QuarterTurn()
// holds.
void CWMJobContext::MakeNUpRotate(std::string& text) {
  if (!NUpNone() && (Rep() || !Bg()) && QuarterTurn()) Line(text, "90 rotate ");
}

void CWMJobContext::MakeNUpTranslate(std::string& text) {
  if (NUpNone() || !(Rep() || !Bg()) || QuarterTurn() || (Mix() && landscape_)) return;
  // Without a turn the origin has to move up by the height of the sheet, since the scale line
  // makes y run down. A length of 2970 tenths of a millimetre gives "0 842 translate".
  const bool byLength = Rep() && TwoOrSixUp() ? landscape_ != 0 : landscape_ == 0;
  Line(text, "0 " + Int(TenthsToPoints(byLength ? paperLength_ : paperWidth_)) + " translate ");
}

void CWMJobContext::MakeNUpScale(std::string& text) {
  if (NUpNone() || !(Rep() || !Bg())) return;
  // Points per job pixel: 72 / 600 gives 0.12. The minus sign in the line turns y downwards, and
  // coordinates after it are job pixels.
  const std::string dot = PsFixed(72.0 / resolution_, 2);
  Line(text, dot + " -" + dot + " scale");
}

void CWMJobContext::MakeImageableClip(std::string& text) {
  if (!NUpNone() && !Rep()) return;
  const WMArea a = GetImageableAreaPixels();
  // rectclip takes a corner, a width and a height, so the right and bottom edges are written as
  // distances. Span computes them in 64 bits because the difference of two extreme positions would
  // overflow.
  Line(text, Int(a.left) + " " + Int(a.top) + " " + Int(Span(a.left, a.right)) + " " +
                 Int(Span(a.top, a.bottom)) + " rectclip");
}

void CWMJobContext::MakeMarginTranslate(std::string& text) {
  bool wanted = false;
  // With several pages up and RepOff() the background alone is shifted; otherwise a single page or
  // Mix() decides.
  if (!NUpNone() && RepOff())
    wanted = Bg();
  else
    wanted = NUpNone() || Mix();
  if (!wanted) return;
  const WMArea a = GetImageableAreaPixels();
  Line(text, "-" + Int(a.left) + " -" + Int(a.top) + " translate");
}

// "Portrait" limits the turn to portrait pages and "Landscape" to landscape pages. The translation
// by the full page size brings the turned page back over itself: (x, y) ends at (width - x, height
// - y).
void CWMJobContext::MakeImageRotation(std::string& text) {
  if (Mix() || IsOptionSelected("ImageRotation", "Off")) return;
  if (Bg() && (upCount_ == 1 || !Rep())) return;
  if (landscape_ && IsOptionSelected("ImageRotation", "Portrait")) return;
  if (!landscape_ && IsOptionSelected("ImageRotation", "Landscape")) return;
  const WMSize size = GetPaperSizePixels();
  Line(text, Int(size.width) + " " + Int(size.height) + " translate");
  Line(text, "180 rotate");
}

// A landscape page is flipped top to bottom and a portrait page left to right. The translation
// keeps the image on the page: with a width of 4960, x = 100 ends at 4860.
void CWMJobContext::MakeMirroring(std::string& text) {
  if (Mix() || IsOptionSelected("MirroringImage", "False") || Bg()) return;
  const WMSize size = GetPaperSizePixels();
  if (landscape_) {
    Line(text, "0 " + Int(size.height) + " translate");
    Line(text, "1 -1 scale");
  } else {
    Line(text, Int(size.width) + " 0 translate");
    Line(text, "-1 1 scale");
  }
}

void CWMJobContext::MakeImageTransform(std::string& text) {
  MakeImageRotation(text);
  MakeMirroring(text);
}

// The order matters: the resets come before the lines that build the new matrix, and the clip and
// the image transforms come after the scale because their numbers are job pixels.
void CWMJobContext::MakeNUpTransform(std::string& text) {
  MakeMarginTranslate(text);
  MakeInitClip(text);
  MakeInitMatrix(text);
  MakeNUpTranslate(text);
  MakeNUpRotate(text);
  MakeNUpScale(text);
  MakeImageableClip(text);
  MakeImageTransform(text);
}

// ---- the bodies and blocks ----

bool CWMJobContext::CallsProcedure(std::uint32_t type) {
  // The procedure's own conditions (MakeWatermarkProcedure), and a page 0 that made it.
  return (type == 0 || type == 2) && !Mix() && RepOff() && procedureDefined_;
}

void CWMJobContext::MakeInlineBody(std::string& text, WMSize paper, WMArea area) {
  // A line starting with a percent sign is a comment in PostScript, so this marks the drawing and
  // calls nothing.
  Line(text, std::string("%%") + kProcedure);
  text += Render(paper, area);
}

// Text types call the procedure when it exists, which spares the job a further copy of the
// drawing. Bitmaps are always drawn in place. An unknown type adds nothing, not even a line end.
void CWMJobContext::MakeBody(std::string& text, std::uint32_t type) {
  if (type == 0 || type == 2) {
    if (CallsProcedure(type))
      text += kProcedure;
    else
      MakeInlineBody(text, GetPaperSize(), GetImageableArea());
  } else if (type == 1) {
    text += Render(GetPaperSize(), GetImageableArea());
  } else {
    return;
  }
  text += "\r\n";
}

void CWMJobContext::MakeSheetBlock(std::string& text) {
  WatermarkRecord record{};
  // The conditions are tested before gsave, so an early return leaves no unmatched gsave in the
  // job. The record is read here for its type; the painter reads the settings again when it draws.
  if (!HasName() || !ReadRecord(record)) return;
  Line(text, "gsave");
  MakeNUpTransform(text);
  MakeBody(text, record.type);
  Line(text, "grestore");
}

// Builds the page's matrix from the default one, for a single page in the foreground. The steps
// follow MakeNUpTransform, but with their own conditions.
void CWMJobContext::MakePageBlock(std::string& text) {
  WatermarkRecord record{};
  if (!HasName() || !ReadRecord(record) || !NUpNone() || Bg()) return;
  Line(text, "gsave");
  Line(text, "initclip");
  Line(text, "initmatrix");
  // A turned landscape page needs no shift. A portrait page of 297000 micrometres is moved up by
  // 842 points.
  if (landscape_)
    Line(text, "90 rotate");
  else
    Line(text, "0 " + Int(MicronsToPoints(GetPaperSize().height)) + " translate");
  const std::string dot = PsFixed(72.0 / resolution_, 2);
  Line(text, dot + " -" + dot + " scale");
  const WMArea a = GetImageableAreaPixels();
  Line(text, Int(a.left) + " " + Int(a.top) + " " + Int(Span(a.left, a.right)) + " " +
                 Int(Span(a.top, a.bottom)) + " rectclip");
  MakeImageTransform(text);
  MakeBody(text, record.type);
  Line(text, "grestore");
}

void CWMJobContext::MakeResizedBlock(std::string& text) {
  WatermarkRecord record{};
  if (!HasName() || !ReadRecord(record)) return;
  const double f = GetFitZoomPercent() / 100.0;
  // The zoom is a divisor below, so an unknown one (0) ends here, before gsave is written.
  if (!(f > 0)) return;
  const WMArea targetMicrons = GetTargetImageableArea();
  const WMArea t{ToPixels(targetMicrons.left), ToPixels(targetMicrons.top), ToPixels(targetMicrons.right),
                 ToPixels(targetMicrons.bottom)};
  const WMArea m = GetImageableAreaPixels();
  const double a = Span(t.left, t.right), c = Span(t.top, t.bottom);
  const double b = Span(m.left, m.right), d = Span(m.top, m.bottom);
  // The target area divided by the zoom is its size in the document's pixels, and half of what it
  // exceeds the page by lies on either side. At 50 percent, a target 2400 wide over a page 4000
  // wide gives 2400 - 2000 = 400, so the clip starts at -400 and is 4800 wide.
  const long cx = -std::labs(static_cast<long>(a * 0.5 / f - b * 0.5 + 0.5));
  const long cy = -std::labs(static_cast<long>(c * 0.5 / f - d * 0.5 + 0.5));
  const bool rep = Rep();
  Line(text, "gsave");
  Line(text, Int(cx) + " " + Int(cy) + " " + Int(static_cast<long>(a / f + 0.5)) + " " +
                 Int(static_cast<long>(c / f + 0.5)) + " rectclip");
  if (!rep) {
    Line(text, Int(-t.left) + " " + Int(-t.top) + " translate");
    Line(text, "0 0 translate ");
    if (CallsProcedure(record.type))
      text += kProcedure;
    else if (record.type == 0 || record.type == 2)
      MakeInlineBody(text, GetPaperSize(), GetImageableArea());
    else
      text += Render(GetPaperSize(), GetImageableArea());
  } else {
    Line(text, PsFixed(cx - t.left / f, 0) + " " + PsFixed(cy - t.top / f, 0) + " translate");
    // Draws at the target paper's size and enlarges by 1 / f, so that the drawing fits the clip
    // above, which is also the target divided by f. At 50 percent the factor is 2.
    const std::string inverse = PsFixed(1.0 / f, 2);
    Line(text, inverse + " " + inverse + " scale");
    text += Render(GetTargetPaperSize(), GetTargetImageableArea());
  }
  text += "\r\n";
  Line(text, "grestore");
}

void CWMJobContext::MakeWatermarkBlock(std::string& text) {
  if (IsPaperResized())
    MakeResizedBlock(text);
  else
    MakeSheetBlock(text);
}

// ---- the pieces ----

void CWMJobContext::MakeWatermarkProcedure(std::string& text) {
  // Defined on page 0 and with the same conditions that CallsProcedure tests; a change to one must
  // be made in the other, or a page could call a name that was never defined.
  if (!Usable() || !HasName() || pageIndex_ != 0) return;
  WatermarkRecord record{};
  if (!ReadRecord(record) || Mix() || (record.type != 0 && record.type != 2) || !RepOff()) return;
  text += "\r\n";
  // currentglobal leaves the old allocation mode on the stack for the closing setglobal. Global
  // memory is not undone by a restore, so the definition survives the end of the page.
  Line(text, std::string("currentglobal true setglobal globaldict /") + kProcedure + " {");
  Line(text, "gsave");
  // The drawing takes this page's paper and area, and the pages that call the procedure get the
  // same drawing.
  text += Render(GetPaperSize(), GetImageableArea());
  Line(text, "grestore} put setglobal");
}

void CWMJobContext::MakeBackgroundPage(std::string& text) {
  if (!Usable() || !HasName() || !Bg()) return;
  if (IsOptionSelected("WatermarkFirstPageOnly", "On") && pageIndex_ != 0) return;
  // With Rep() one block serves the whole sheet: with 4 pages up it is written at pages 0, 4 and
  // 8. Without it each page gets its own.
  if (!Rep() || pageIndex_ % upCount_ == 0) MakeWatermarkBlock(text);
}

void CWMJobContext::MakeForegroundPage(std::string& text) {
  if (!Usable() || !HasName() || Bg()) return;
  if (IsOptionSelected("WatermarkFirstPageOnly", "On") && pageIndex_ != 0) {
    // "First page only" still lets later pages through when several share a sheet and RepOff()
    // does not hold. With Rep() that covers the first sheet: with 4 pages up, pages 1 to 3 go on
    // and page 4 stops.
    const bool firstSheet = upCount_ != 1 && !RepOff() && !(Rep() && pageIndex_ >= upCount_);
    if (!firstSheet) return;
  }
  // The page block serves one page per sheet at its own paper size. Several pages up, or Mix(),
  // need the sheet's transform, and a changed paper needs the fit zoom.
  if (upCount_ != 1 || Mix())
    MakeWatermarkBlock(text);
  else if (IsPaperResized())
    MakeResizedBlock(text);
  else
    MakePageBlock(text);
}

}  // namespace Qvpf
