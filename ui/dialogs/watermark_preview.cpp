/*
 * Draws the watermark editor's miniature page and turns a mouse drag on it into the two offset
 * settings. A normal paint sizes the page for the current paper, renders the watermark into a
 * page-sized bitmap, and shrinks that onto a back buffer which is copied to the window. During a
 * drag the painter is left out: a ready-made image of the watermark is shifted across the back
 * buffer, and the paint just copies it. The drag therefore depends on a full paint having run
 * first, since that paint leaves behind the drag image, the watermark's size, the margins and the
 * geometry. Paper sizes are in micrometres, and page pixels and preview pixels are separate scales
 * joined by the geometry.
 */
#include "ui/dialogs/watermark_preview.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/user/capture.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/gdi_info.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/watermarks/watermark_info.h"
#include "ui/docevents/watermarks/watermark_painter.h"

namespace Qvpf {

namespace {

constexpr double kInchesPerMillimetre = 0.03937008;
constexpr COLORREF kMarkColour = 0x00FF00FF;  // RGB(255, 0, 255)
// Dialog item numbers of the two boxes into which DragWatermark writes the offsets while the mouse
// moves.
constexpr int kHorizontalBox = 41038;
constexpr int kVerticalBox = 41040;
constexpr std::size_t kOffsetTextUnits = 9;

// One flag for the whole process, not one per control. The mouse handler takes it with
// exchange(false), so setting it swallows a single press or move and then clears itself.
std::atomic<bool> g_ignoreNextMouseEvent{false};

// The most micrometres a paper side or a printable edge may have (a description's numbers are held to
// it; an edge computed past it is refused).
constexpr long long kMaxArea = 2000000000LL;

// A decimal's leading number, as strtol reads it ("abc" is 0), held within a LONG.
LONG Decimal(const std::string& text) {
  return static_cast<LONG>(std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), -kMaxArea, kMaxArea));
}

}  // namespace

// ---- the arithmetic

int MicronsToPixels(double microns, int dpi) {
  // Adding 0.5 before the cast rounds a positive length to the nearest pixel: 210000 micrometres
  // at 600 dpi is 210 * 0.03937008 * 600 = 4960.6, which gives 4961.
  return static_cast<int>(microns / 1000.0 * kInchesPerMillimetre * dpi + 0.5);
}

// Fits the paper's long side to the client less 10 pixels and lets the short side follow the
// paper's ratio. A4 upright (210000 x 297000) in a client of 300 x 307 gives a height of 297, a
// width of 210, top 5 and left 45. On false, out is left untouched; on true, the page and preview
// sides are at least 1, which the divisions here and in ConvertDrag rely on.
bool LayoutPreviewPage(long width, long length, RECT area, bool landscape, int clientWidth, int clientHeight, int dpiX,
                       int dpiY, PreviewGeometry& out) {
  if (width <= 0 || length <= 0 || dpiX <= 0 || dpiY <= 0) return false;
  // Paper described wider than long is first turned upright, its area with it, so the code below
  // can take length as the long side and let the landscape flag alone decide the direction.
  if (length < width) {
    std::swap(width, length);
    std::swap(area.left, area.top);
    std::swap(area.right, area.bottom);
  }
  PreviewGeometry g;
  if (!landscape) {
    g.height = clientHeight - 10;
    g.width = static_cast<int>(static_cast<long long>(g.height) * width / length);
    g.top = 5;
    g.left = (clientWidth - g.width) / 2;
  } else {
    g.width = clientWidth - 10;
    g.height = static_cast<int>(static_cast<long long>(g.width) * width / length);
    g.left = 5;
    g.top = (clientHeight - g.height) / 2;
  }
  // A client too small for a page of one pixel would divide by zero below.
  if (g.width < 1 || g.height < 1) return false;
  const int w = MicronsToPixels(width, dpiX), l = MicronsToPixels(length, dpiY);
  RECT printable{MicronsToPixels(area.left, dpiX), MicronsToPixels(area.top, dpiY), MicronsToPixels(area.right, dpiX),
                 MicronsToPixels(area.bottom, dpiY)};
  if (!landscape) {
    g.pageWidth = w;
    g.pageHeight = l;
  } else {
    g.pageWidth = l;
    g.pageHeight = w;
    // The printable area was computed for upright paper, so it turns along with the page;
    // otherwise the insets below would be taken from the wrong sides.
    std::swap(printable.left, printable.top);
    std::swap(printable.right, printable.bottom);
  }
  if (g.pageWidth < 1 || g.pageHeight < 1) return false;
  g.printable = printable;
  // The unprintable border in preview pixels. ComposePreview and the mouse mapping use the same
  // inset on the opposite side too, so the border is treated as symmetrical.
  g.insetX = static_cast<int>(static_cast<double>(g.width) / g.pageWidth * printable.left);
  g.insetY = static_cast<int>(static_cast<double>(g.height) / g.pageHeight * printable.top);
  out = g;
  return true;
}

// Turns a point inside the margins into the offset that puts the watermark's centre there,
// measured from the anchor chosen by position. Upwards counts as positive. For example, with a
// preview 200 wide, an inset of 5, no margins, a printable width of 4000 and position 4, x = 115
// is 115 + 5 - 100 = 20 preview pixels right of the centre, or 400 page pixels. At 600 dpi that is
// 16.93 mm, stored as 170.
DragResult ConvertDrag(const PreviewGeometry& page, POINT point, const RECT& margins, const RECT& insets,
                       SIZE watermark, int position, float pageScale, int dpiX, int dpiY) {
  const int dx = point.x + page.insetX + insets.left - page.width / 2;
  const int dy = page.height / 2 - point.y - insets.top - page.insetY;
  const RECT& p = page.printable;
  // The product is widened to 64 bits before the division, because page pixels times preview
  // pixels can exceed an int on large paper.
  int hx = static_cast<int>(static_cast<long long>(p.right - p.left) * dx / page.width);
  int vy = static_cast<int>(static_cast<long long>(p.bottom - p.top) * dy / page.height);
  const int pw = p.right - p.left, ph = p.bottom - p.top;
  // Positions run row by row, so the remainder by 3 is the column and the quotient the row. Up to
  // here the offset is that of the watermark's centre from the page's centre; an index outside 0
  // to 8 leaves it so.
  if (position >= 0 && position <= 8) {
    switch (position % 3) {
      // For the left column the offset is that of the watermark's left edge from the left margin.
      // With a printable width of 4000, a watermark 1000 wide and a centre 400 right of the
      // middle, it is 400 + 2000 - 500 = 1900. The right column measures right edge to right
      // margin in the same way, and the rows do likewise for top and bottom.
      case 0: hx += pw / 2 - watermark.cx / 2 - margins.left; break;
      case 1: hx += margins.right - margins.left; break;
      default: hx += margins.right - pw / 2 + watermark.cx / 2; break;
    }
    switch (position / 3) {
      case 0: vy += watermark.cy / 2 + margins.top - ph / 2; break;
      case 1: vy += margins.top - margins.bottom; break;
      default: vy += ph / 2 - margins.bottom - watermark.cy / 2; break;
    }
  }
  // The page image may run at a tenth of its size: its pixels stand for ten of the page's.
  const double scale = pageScale > 0 ? pageScale : 1.0;
  DragResult r;
  r.millimetresX = static_cast<float>(hx / scale / dpiX / kInchesPerMillimetre);
  r.millimetresY = static_cast<float>(vy / scale / dpiY / kInchesPerMillimetre);
  // The settings hold tenths of a millimetre but are rounded to whole millimetres, so 16.93
  // becomes 170 rather than 169. The unrounded values go back beside them for the text boxes.
  r.horizontal = static_cast<int>(std::lround(r.millimetresX)) * 10;
  r.vertical = static_cast<int>(std::lround(r.millimetresY)) * 10;
  return r;
}

// Formats an offset for its text box: 16.93 mm becomes "17" for "Millimeter" and "0.7" for
// "Inches". Any other unit shows the millimetre value with one decimal. The text is cut at nine
// characters.
std::u16string FormatOffset(float millimetres, const std::string& units) {
  const double value = units == "Inches" ? millimetres * kInchesPerMillimetre : millimetres;
  char text[64];
  std::snprintf(text, sizeof text, units == "Millimeter" ? "%.0f" : "%.1f", value);
  std::u16string wide;
  for (const char* c = text; *c && wide.size() < kOffsetTextUnits; ++c) wide.push_back(static_cast<char16_t>(*c));
  return wide;
}

// Finds the two ends of the line that joins the page's anchor to the matching point of the
// watermark's box, each one pixel inside its edge. The right and bottom anchors reuse the
// printable area's left and top as their border. Position 4 has no line and must be kept out by
// the caller, because it would land in the default case with position 8.
void AnchorLine(int position, const RECT& printable, int pageWidth, int pageHeight, const RECT& m, const RECT& box,
                POINT& anchor, POINT& boxPoint) {
  const int l = printable.left, t = printable.top, w = pageWidth, h = pageHeight;
  // The middle moves by the whole difference of the two margins, which is the same shift
  // ConvertDrag takes out for the middle column and row. The two must stay alike, or the drawn
  // anchor and the dragged offset would disagree.
  const LONG left = l + m.left + 1, right = w - l - m.right - 1, midX = w / 2 + m.left - m.right;
  const LONG top = t + m.top + 1, bottom = h - t - m.bottom - 1, midY = h / 2 + m.top - m.bottom;
  const LONG boxLeft = box.left + 1, boxRight = box.right - 1, boxMidX = (box.right - box.left) / 2 + box.left;
  const LONG boxTop = box.top + 1, boxBottom = box.bottom - 1, boxMidY = (box.bottom - box.top) / 2 + box.top;
  switch (position) {
    case 0: anchor = {left, top}, boxPoint = {boxLeft, boxTop}; break;
    case 1: anchor = {midX, top}, boxPoint = {boxMidX, boxTop}; break;
    case 2: anchor = {right, top}, boxPoint = {boxRight, boxTop}; break;
    case 3: anchor = {left, midY}, boxPoint = {boxLeft, boxMidY}; break;
    case 5: anchor = {right, midY}, boxPoint = {boxRight, boxMidY}; break;
    case 6: anchor = {left, bottom}, boxPoint = {boxLeft, boxBottom}; break;
    case 7: anchor = {midX, bottom}, boxPoint = {boxMidX, boxBottom}; break;
    default: anchor = {right, bottom}, boxPoint = {boxRight, boxBottom}; break;
  }
}

// ---- the control

CBitmapCtrl_WatermarkPreview::CBitmapCtrl_WatermarkPreview(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                           std::string layoutName)
    : CBitmapCtrl(context, dataMgr, parent, std::move(layoutName)), screen_(std::make_unique<GDIInfo>()) {}

// The back buffer and the saved background outlive every change of paper, so they are not among
// the layers ReleaseLayers drops and are freed here.
CBitmapCtrl_WatermarkPreview::~CBitmapCtrl_WatermarkPreview() {
  ReleaseLayers();
  FreeLayer(back_);
  FreeLayer(background_);
  if (whiteBrush_) DeleteObject(whiteBrush_);
  if (shadowBrush_) DeleteObject(shadowBrush_);
}

void CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(bool ignore) { g_ignoreNextMouseEvent.store(ignore); }
bool CBitmapCtrl_WatermarkPreview::IgnoringNextMouseEvent() { return g_ignoreNextMouseEvent.load(); }

bool CBitmapCtrl_WatermarkPreview::IsListPreview() const { return GetLayoutName() == "BMP_T014_wmPreviewBitmap"; }

std::string CBitmapCtrl_WatermarkPreview::Setting(const char* feature) {
  std::string value;
  if (IDataMgr_UI* dataMgr = GetDataMgr()) dataMgr->GetValue(feature, value);
  return value;
}

// Gives the layer a memory context with a bitmap selected into it. A bitmap passed in belongs to
// the layer from then on, even when the call fails. A failure can leave the layer half made, so
// the caller has to free it.
bool CBitmapCtrl_WatermarkPreview::MakeLayer(HDC screen, Layer& layer, int width, int height, HBITMAP bitmap) {
  layer.dc = CreateCompatibleDC(screen);
  layer.bitmap = bitmap ? bitmap : (layer.dc ? CreateCompatibleBitmap(screen, width, height) : nullptr);
  if (!layer.dc || !layer.bitmap) return false;
  layer.old = SelectObject(layer.dc, layer.bitmap);
  return true;
}

// The old bitmap goes back first because GDI does not delete a bitmap that is still selected into
// a context. Clearing the layer at the end makes a second call do nothing.
void CBitmapCtrl_WatermarkPreview::FreeLayer(Layer& layer) {
  if (layer.dc) {
    if (layer.old) SelectObject(layer.dc, layer.old);
    DeleteDC(layer.dc);
  }
  if (layer.bitmap) DeleteObject(layer.bitmap);
  layer = {};
}

void CBitmapCtrl_WatermarkPreview::ReleaseLayers() {
  for (Layer* layer : {&page_, &shadow_, &white_, &canvas_}) FreeLayer(*layer);
}

// A null result is an expected answer here: RebuildLayers takes it as the sign to fall back to the
// tenth-size page.
HBITMAP CBitmapCtrl_WatermarkPreview::CreatePageBitmap(HDC dc, int width, int height) {
  return CreateCompatibleBitmap(dc, width, height);
}

void CBitmapCtrl_WatermarkPreview::FillWhite(const Layer& layer, int width, int height) {
  const RECT all{0, 0, width, height};
  if (layer.dc) FillRect(layer.dc, &all, whiteBrush_);
}

LRESULT CBitmapCtrl_WatermarkPreview::OnPageActivate(CMsgInfo* message) {
  if (!whiteBrush_) whiteBrush_ = CreateSolidBrush(RGB(255, 255, 255));
  if (!shadowBrush_) shadowBrush_ = CreateSolidBrush(GetSysColor(IsListPreview() ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
  HWND window = GetCtrlWindow();
  RECT client{};
  // The client is measured once, together with making the back buffer, so the two sizes always
  // agree. If the buffer cannot be made it is cleared, LayoutPreview then refuses to run, and the
  // next activation tries again.
  if (window && !back_.dc && GetClientRect(window, &client)) {
    clientWidth_ = client.right;
    clientHeight_ = client.bottom;
    HDC screen = GetDC(window);
    if (!MakeLayer(screen, back_, clientWidth_, clientHeight_)) FreeLayer(back_);
    ReleaseDC(window, screen);
  }
  return CBitmapCtrl::OnPageActivate(message);
}

LRESULT CBitmapCtrl_WatermarkPreview::UpdateFromDspInfo(CMsgInfo*) {
  if (GetStateFlags() != 0) UpdateText();
  SubclassWindow();
  ShowByCurrentState();
  // During a drag DragWatermark fills the back buffer and the mouse handler invalidates the window
  // itself, so no erasing redraw is asked for here.
  if (!dragging_)
    RedrawWindow(GetCtrlWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  return 0;
}

// ---- paper and margins

bool CBitmapCtrl_WatermarkPreview::GetPrintableArea(const std::string& paper, RECT& area) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  std::vector<std::string> values;
  if (Setting("PDLKind") == "PS") {
    if (dataMgr->GetOptionKeyword("PaperSize", paper, "ImageableArea", values) != S_OK || values.size() < 4)
      return false;
    area = {Decimal(values[3]), Decimal(values[1]), Decimal(values[2]), Decimal(values[0])};
    return true;
  }
  // Origins come in 1/1200 inch; the arithmetic runs in 64 bits so that a description's huge origin
  // or paper is refused below rather than wrapped into a garbage area.
  auto micrometres = [](const std::string& masterUnits) { return Decimal(masterUnits) * 254LL / 12; };
  long long x = 0, y = 0;
  // Papers with these name prefixes take their origin from the "SpecifySize" entry instead of
  // their own. A missing origin counts as 0.
  if (paper.starts_with("QVC_") || paper.starts_with("QVL_")) {
    std::vector<std::string> originX, originY;
    dataMgr->GetOptionKeyword("PaperSize", "SpecifySize", "*CustPrintableOriginX:", originX);
    dataMgr->GetOptionKeyword("PaperSize", "SpecifySize", "*CustPrintableOriginY:", originY);
    x = originX.empty() ? 0 : micrometres(originX.front());
    y = originY.empty() ? 0 : micrometres(originY.front());
  } else if (dataMgr->GetOptionKeyword("PaperSize", paper, "*PrintableOrigin:", values) == S_OK) {
    // The pair may arrive split at its comma, so the pieces are joined again before it is searched
    // for. "(100" and "100)" become "(100,100)"; the closing bracket does no harm, since number
    // reading stops at it. 100 units are 100 * 254 / 12 = 2116 micrometres.
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
    const std::size_t open = text.find('('), comma = text.find(',', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && comma != std::string::npos) {
      x = micrometres(text.substr(open + 1, comma - open - 1));
      y = micrometres(text.substr(comma + 1));
    }
  }
  values.clear();
  if (dataMgr->GetOptionKeyword("PaperSize", paper, "PaperDimension", values) != S_OK || values.size() < 2)
    return false;
  const long long w = Decimal(values[0]), l = Decimal(values[1]);
  // The origin is taken off the far sides as well, so a paper 210000 wide with an origin of 2116
  // prints from 2116 to 207884. The check covers all four edges before they are narrowed to LONG.
  const long long edges[] = {x, y, w - x, l - y};
  if (!std::all_of(std::begin(edges), std::end(edges), [](long long v) { return v >= -kMaxArea && v <= kMaxArea; }))
    return false;
  area = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(w - x), static_cast<LONG>(l - y)};
  return true;
}

// Yields the user's margins in pixels of the full-size page, measured from the printable area
// rather than the paper's edge. They are all zero unless "SpecifyMargins" is "On".
bool CBitmapCtrl_WatermarkPreview::GetUserMargins(RECT& margins) {
  margins = {};
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || Setting("SpecifyMargins") != "On") return true;
  // Leaves its target unchanged when the setting cannot be read, so the general margins below fall
  // back to 0 one by one, while a table entry with an unreadable side is dropped whole.
  auto number = [&](const std::string& feature, LONG& out) {
    std::string value;
    if (dataMgr->GetValue(feature, value) != S_OK) return false;
    out = static_cast<LONG>(Decimal(value));
    return true;
  };
  std::map<std::string, RECT> table;
  std::vector<std::string> entries;
  dataMgr->EnumOptions("MarginsEntryList", entries, 0);
  for (std::size_t n = 1; n < entries.size(); ++n) {
    const std::string entry = "MarginsEntry" + std::to_string(n);
    std::string paper;
    RECT m{};
    // An entry the description lacks (a list longer than its entries) is skipped.
    if (dataMgr->GetValue(entry + "_PaperSize", paper) != S_OK || paper == "NotDefined") continue;
    if (!number(entry + "_Left", m.left) || !number(entry + "_Top", m.top) || !number(entry + "_Right", m.right) ||
        !number(entry + "_Bottom", m.bottom))
      continue;
    // When two entries name the same paper, the later one replaces the earlier.
    table[paper] = m;
  }
  RECT other{};
  number("Margins_Left", other.left);
  number("Margins_Top", other.top);
  number("Margins_Right", other.right);
  number("Margins_Bottom", other.bottom);
  RECT chosen = other;
  // The table entry for the previewed paper goes before the general margins unless this setting is
  // "Off"; a paper without an entry keeps the general ones.
  if (Setting("SpecifyMarginsPaperSize") != "Off")
    if (auto it = table.find(Setting("wmPreviewPaperSize")); it != table.end()) chosen = it->second;
  RECT area{};
  GetPrintableArea(Setting("wmPreviewPaperSize"), area);
  const int dpiX = screen_->GetDpiX(), dpiY = screen_->GetDpiY();
  // Margins are kept in tenths of a millimetre, so times 100 gives micrometres. A margin of 100
  // with a printable edge at 2116 leaves 10000 - 2116 = 7884 micrometres, or 186 pixels at 600
  // dpi. A margin narrower than the unprintable border comes out negative, and DecoratePage blanks
  // nothing for it.
  margins.left = MicronsToPixels(chosen.left * 100.0 - area.left, dpiX);
  margins.right = MicronsToPixels(chosen.right * 100.0 - area.left, dpiX);
  margins.top = MicronsToPixels(chosen.top * 100.0 - area.top, dpiY);
  margins.bottom = MicronsToPixels(chosen.bottom * 100.0 - area.top, dpiY);
  return true;
}

// ---- layout

bool CBitmapCtrl_WatermarkPreview::RebuildLayers(HDC screen, const std::string& paper, const std::string& orientation) {
  ReleaseLayers();
  lastPaper_ = paper;
  lastOrientation_ = orientation;
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> size;
  RECT area{};
  if (!dataMgr || dataMgr->GetOptionKeyword("PaperSize", paper, "PaperDimension", size) != S_OK || size.size() < 2 ||
      !GetPrintableArea(paper, area))
    return false;
  PreviewGeometry g;
  if (!LayoutPreviewPage(Decimal(size[0]), Decimal(size[1]), area, orientation == "Landscape", clientWidth_,
                         clientHeight_, screen_->GetDpiX(), screen_->GetDpiY(), g))
    return false;
  pageScale_ = 1.0f;
  HBITMAP bitmap = CreatePageBitmap(screen, g.pageWidth, g.pageHeight);
  if (!bitmap) {
    // A page too large for memory runs at a tenth of its size.
    pageScale_ = 0.1f;
    // Rounds to the nearest tenth, so 4961 becomes 496. The page sides are then held to at least 1
    // because later code divides by them. From here on pageScale_ must be applied to whatever is
    // measured in full-size page pixels, as LayoutPreview does for the margins.
    auto tenth = [](LONG v) { return static_cast<LONG>(v * 0.1f + 0.5f); };
    g.pageWidth = std::max<LONG>(tenth(g.pageWidth), 1);
    g.pageHeight = std::max<LONG>(tenth(g.pageHeight), 1);
    g.printable = {tenth(g.printable.left), tenth(g.printable.top), tenth(g.printable.right),
                   tenth(g.printable.bottom)};
    bitmap = CreateCompatibleBitmap(screen, g.pageWidth, g.pageHeight);
  }
  geometry_ = g;
  // The canvas is three previews wide and high so that the part DragWatermark copies stays inside
  // it at any cursor position. That copy starts between half and one and a half preview widths and
  // is at most one width long, so it ends by two and a half.
  if (!bitmap || !MakeLayer(screen, page_, g.pageWidth, g.pageHeight, bitmap) ||
      !MakeLayer(screen, shadow_, g.width, g.height) || !MakeLayer(screen, white_, g.width, g.height) ||
      !MakeLayer(screen, canvas_, 3 * g.width, 3 * g.height)) {
    if (bitmap && !page_.bitmap) DeleteObject(bitmap);
    ReleaseLayers();
    return false;
  }
  FillWhite(canvas_, 3 * g.width, 3 * g.height);
  // Cleared on full success alone. LayoutPreview sets it again after a failure, so the next paint
  // retries although the paper and orientation have already been remembered.
  layoutNeeded_ = false;
  return true;
}

// Brings the layers, margins and insets up to date with the settings and clears them for drawing.
// It runs before every full paint and every drag step. False means there is nothing to draw on.
bool CBitmapCtrl_WatermarkPreview::LayoutPreview() {
  HWND window = GetCtrlWindow();
  HDC screen = window ? GetDC(window) : nullptr;
  if (!screen || !back_.dc) {
    if (screen) ReleaseDC(window, screen);
    return false;
  }
  const std::string paper = Setting("wmPreviewPaperSize"), orientation = Setting("wmPreviewOrientation");
  // The background is captured once and kept: it is painted on the window itself, then copied back
  // from there. Each layout starts by restoring it to the back buffer, which wipes the previous
  // page and shadow.
  if (!backgroundSaved_) {
    if (MakeLayer(screen, background_, clientWidth_, clientHeight_)) {
      // The control's own face is never drawn (the preview paints instead): what lies behind it is
      // the colour its parent gives a static item.
      HWND parent = GetParent(window);
      auto face =
          reinterpret_cast<HBRUSH>(parent ? SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(screen),
                                                         reinterpret_cast<LPARAM>(window))
                                          : 0);
      const RECT client{0, 0, clientWidth_, clientHeight_};
      FillRect(screen, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));
      BitBlt(background_.dc, 0, 0, clientWidth_, clientHeight_, screen, 0, 0, SRCCOPY);
      backgroundSaved_ = true;
    } else {
      FreeLayer(background_);
    }
  }
  if (background_.dc) BitBlt(back_.dc, 0, 0, clientWidth_, clientHeight_, background_.dc, 0, 0, SRCCOPY);
  // A repeated watermark covers the whole page, so the user's margins are left at zero for it.
  const bool repeat = Setting("wmRepeatOnWholePage") == "On";
  RECT margins{};
  if (!repeat) GetUserMargins(margins);
  bool ready = page_.dc != nullptr;
  // The layers are reused while paper and orientation stay the same, which spares a large bitmap
  // allocation on each mouse move. With repetition on they are rebuilt every time.
  if (layoutNeeded_ || paper != lastPaper_ || orientation != lastOrientation_ || repeat)
    ready = RebuildLayers(screen, paper, orientation);
  if (!ready) {
    layoutNeeded_ = true;
    ReleaseDC(window, screen);
    return false;
  }
  const PreviewGeometry& g = geometry_;
  // Margins are page pixels of the full page: the tenth-size image takes a tenth of them.
  auto scaled = [this](LONG v) { return pageScale_ == 1.0f ? v : static_cast<LONG>(v * pageScale_ + 0.5f); };
  margins_ = {scaled(margins.left), scaled(margins.top), scaled(margins.right), scaled(margins.bottom)};
  // Preview pixels per page pixel. With a preview 200 wide, a page 4961 wide and a margin of 186,
  // the inset is 7.
  const double cw = static_cast<double>(g.width) / g.pageWidth, dh = static_cast<double>(g.height) / g.pageHeight;
  userInsets_ = {static_cast<LONG>(cw * margins_.left), static_cast<LONG>(dh * margins_.top),
                 static_cast<LONG>(cw * margins_.right), static_cast<LONG>(dh * margins_.bottom)};
  // While dragging only the drag canvas is shown: the page image is drawn afresh at the release.
  if (!dragging_) {
    FillWhite(canvas_, 3 * g.width, 3 * g.height);
    FillWhite(page_, g.pageWidth, g.pageHeight);
  }
  const RECT preview{0, 0, g.width, g.height};
  FillRect(shadow_.dc, &preview, shadowBrush_);
  FillRect(white_.dc, &preview, whiteBrush_);
  ReleaseDC(window, screen);
  return true;
}

// ---- drawing

void CBitmapCtrl_WatermarkPreview::WithPainter(const std::function<void(CWatermarkPainter&)>& draw) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !page_.dc) return;
  const PreviewGeometry& g = geometry_;
  CPaintDC paintDc(page_.dc, dataMgr->GetModelMgr());
  CGraphics graphics(paintDc);
  CWatermarkPainter painter(&graphics, page_.dc, g.pageWidth, g.pageHeight, g.printable.left, g.printable.top,
                            g.printable.right, g.printable.bottom, margins_.left, margins_.top, margins_.right,
                            margins_.bottom);
  painter.SetColorFlag(Setting("wmPreviewInColor") == "On");
  painter.SetPatternFlag(false);
  painter.SetFontZoom(pageScale_);
  draw(painter);
}

// Prepares the image that DragWatermark slides about. The page bitmap serves as scratch space and
// is wiped afterwards, so this has to come before the real page is painted.
void CBitmapCtrl_WatermarkPreview::RenderDragImage() {
  const PreviewGeometry& g = geometry_;
  bool drawn = false;
  WithPainter([&](CWatermarkPainter& painter) {
    // The page is stretched onto a canvas three previews wide, so drawing at a third cancels the
    // enlargement and the dragged watermark appears at its true preview size.
    painter.SetDrawingZoom(1.0f / 3.0f);
    CWatermarkInfo info(GetDataMgr()->GetModelMgr());
    drawn = painter.SetWatermark(info) && painter.DrawSample();
  });
  if (!drawn) return;
  SetStretchBltMode(canvas_.dc, HALFTONE);
  StretchBlt(canvas_.dc, 0, 0, 3 * g.width, 3 * g.height, page_.dc, 0, 0, g.pageWidth, g.pageHeight, SRCCOPY);
  FillWhite(page_, g.pageWidth, g.pageHeight);
}

// Covers the margins in white and, in the editor, marks the watermark's box and its anchor. It
// must follow the painting: the strips are meant to hide whatever part of the watermark runs into
// the margins, and the box comes from the painter's bounds.
void CBitmapCtrl_WatermarkPreview::DecoratePage(CWatermarkPainter& painter) {
  const PreviewGeometry& g = geometry_;
  const RECT& p = g.printable;
  const RECT& m = margins_;
  auto blank = [&](LONG left, LONG top, LONG right, LONG bottom) {
    const RECT strip{left, top, right, bottom};
    FillRect(page_.dc, &strip, whiteBrush_);
  };
  if (m.left > 0) blank(p.left, 0, p.left + m.left, g.pageHeight);
  if (m.top > 0) blank(0, p.top, g.pageWidth, p.top + m.top);
  if (m.right > 0) blank(p.right - m.right, 0, p.right, g.pageHeight);
  if (m.bottom > 0) blank(0, g.pageHeight - p.top - m.bottom, g.pageWidth, g.pageHeight);
  if (IsListPreview()) return;
  RECT box{};
  if (!painter.GetBounds(box)) return;
  HPEN dashed = CreatePen(PS_DASH, 1, kMarkColour);
  HGDIOBJ oldPen = SelectObject(page_.dc, dashed);
  HGDIOBJ oldBrush = SelectObject(page_.dc, GetStockObject(NULL_BRUSH));
  Rectangle(page_.dc, box.left, box.top, box.right, box.bottom);
  const int position = CWatermarkInfo::IndexOf(CWatermarkInfo::kPositionNames, Setting("wmPosition"));
  if (position != 4) {
    POINT a{}, b{};
    AnchorLine(position, p, g.pageWidth, g.pageHeight, m, box, a, b);
    MoveToEx(page_.dc, a.x, a.y, nullptr);
    LineTo(page_.dc, b.x, b.y);
    // The dots have a radius of 15 on a full-size page and 2 on the tenth-size one, so they look
    // much alike once shrunk.
    const int r = static_cast<int>(pageScale_ * 15 + 0.5f);
    HBRUSH fill = CreateSolidBrush(kMarkColour);
    HPEN solid = CreatePen(PS_SOLID, 1, kMarkColour);
    SelectObject(page_.dc, fill);
    SelectObject(page_.dc, solid);
    for (const POINT& c : {a, b}) Ellipse(page_.dc, c.x - r, c.y - r, c.x + r, c.y + r);
    // The solid pen is deselected before it is deleted, as GDI requires; the fill brush is treated
    // the same way, and the original pen and brush return at the end.
    SelectObject(page_.dc, dashed);
    DeleteObject(solid);
    SelectObject(page_.dc, GetStockObject(NULL_BRUSH));
    DeleteObject(fill);
  }
  SelectObject(page_.dc, oldBrush);
  SelectObject(page_.dc, oldPen);
  DeleteObject(dashed);
}

// Layers from back to front: shadow, white paper, then the printable part of the page bitmap. What
// was drawn in the unprintable border is not copied, so the paper stays white there.
void CBitmapCtrl_WatermarkPreview::ComposePreview() {
  const PreviewGeometry& g = geometry_;
  const int shadow = GetShadowOffset();
  BitBlt(back_.dc, g.left + shadow, g.top + shadow, g.width, g.height, shadow_.dc, 0, 0, SRCCOPY);
  BitBlt(back_.dc, g.left, g.top, g.width, g.height, white_.dc, 0, 0, SRCCOPY);
  const RECT& p = g.printable;
  SetStretchBltMode(back_.dc, HALFTONE);
  StretchBlt(back_.dc, g.left + g.insetX, g.top + g.insetY, g.width - 2 * g.insetX, g.height - 2 * g.insetY, page_.dc,
             p.left, p.top, p.right - p.left, p.bottom - p.top, SRCCOPY);
  if (!IsListPreview()) return;
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
  const RECT around{g.left, g.top, g.left + g.width, g.top + g.height};
  FrameRect(back_.dc, &around, frame);
  DeleteObject(frame);
}

bool CBitmapCtrl_WatermarkPreview::Paint() {
  HWND window = GetCtrlWindow();
  // A drag step has already composed the back buffer, so a paint during a drag goes straight to
  // the copy. Painting the page here would overwrite the moving image.
  if (!dragging_) {
    if (!LayoutPreview()) {
      // Nothing to show: the update region is still validated, so no paint loops.
      PAINTSTRUCT ps{};
      if (window && BeginPaint(window, &ps)) EndPaint(window, &ps);
      return false;
    }
    IDataMgr_UI* dataMgr = GetDataMgr();
    std::u16string name;
    if (dataMgr && dataMgr->GetCurrentOptionW("wmName", name) == S_OK && !name.empty()) {
      // The order matters: the drag image uses and clears the page bitmap, and the real page is
      // then drawn into it. The extent noted below is what ConvertDrag later uses to get from the
      // watermark's centre to its edges.
      RenderDragImage();
      WithPainter([&](CWatermarkPainter& painter) {
        CWatermarkInfo info(dataMgr->GetModelMgr());
        painter.Paint(info);
        RECT extent{};
        watermark_ = painter.GetExtent(extent) ? SIZE{extent.right, extent.bottom} : SIZE{};
        DecoratePage(painter);
      });
    }
    ComposePreview();
  }
  PAINTSTRUCT ps{};
  HDC dc = window ? BeginPaint(window, &ps) : nullptr;
  if (dc) {
    BitBlt(dc, 0, 0, clientWidth_, clientHeight_, back_.dc, 0, 0, SRCCOPY);
    EndPaint(window, &ps);
  }
  ShowByCurrentState();
  return true;
}

// ---- the mouse

bool CBitmapCtrl_WatermarkPreview::MapCursorToPage(POINT& point, bool hitTest) {
  RECT window{};
  GetWindowRect(GetCtrlWindow(), &window);
  POINT cursor{};
  GetCursorPos(&cursor);
  const PreviewGeometry& g = geometry_;
  point.x = cursor.x - (window.left + g.left + g.insetX + userInsets_.left);
  point.y = cursor.y - (window.top + g.top + g.insetY + userInsets_.top);
  const LONG maxX = g.width - 2 * g.insetX - userInsets_.right - userInsets_.left;
  const LONG maxY = g.height - 2 * g.insetY - userInsets_.bottom - userInsets_.top;
  if (hitTest) {
    pressedOutside_ = point.x < 0 || point.x > maxX || point.y < 0 || point.y > maxY;
    return !pressedOutside_;
  }
  point.x = std::clamp<LONG>(point.x, 0, std::max<LONG>(maxX, 0));
  point.y = std::clamp<LONG>(point.y, 0, std::max<LONG>(maxY, 0));
  return !pressedOutside_;
}

void CBitmapCtrl_WatermarkPreview::DragWatermark(UINT, bool hitTest) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The caller sets dragging_ before this, so the layout leaves the prepared canvas alone instead
  // of whitening it.
  if (!dataMgr || !LayoutPreview()) return;
  POINT point{};
  if (!MapCursorToPage(point, hitTest)) {
    dragging_ = false;
    return;
  }
  const PreviewGeometry& g = geometry_;
  const int position = CWatermarkInfo::IndexOf(CWatermarkInfo::kPositionNames, Setting("wmPosition"));
  const DragResult r = ConvertDrag(g, point, margins_, userInsets_, watermark_, position, pageScale_,
                                   screen_->GetDpiX(), screen_->GetDpiY());
  // The settings get the rounded offsets, while the boxes below show text made from the unrounded
  // ones.
  dataMgr->SetCurrentOptionInt("wmHorizontal", r.horizontal);
  dataMgr->SetCurrentOptionInt("wmVertical", r.vertical);
  const std::string units = Setting("Units");
  if (HWND dialog = GetDlgWindow()) {
    SetDlgItemTextW(dialog, kHorizontalBox, FormatOffset(r.millimetresX, units).c_str());
    SetDlgItemTextW(dialog, kVerticalBox, FormatOffset(r.millimetresY, units).c_str());
  }
  const int shadow = GetShadowOffset();
  BitBlt(back_.dc, g.left + shadow, g.top + shadow, g.width, g.height, shadow_.dc, 0, 0, SRCCOPY);
  BitBlt(back_.dc, g.left, g.top, g.width, g.height, white_.dc, 0, 0, SRCCOPY);
  const int areaWidth = g.width - 2 * g.insetX - userInsets_.right - userInsets_.left;
  const int areaHeight = g.height - 2 * g.insetY - userInsets_.bottom - userInsets_.top;
  // The copy starts so that the middle of the canvas falls on the cursor. With a preview 200 wide
  // and the cursor at 30, it starts at 200 + 100 - 30 = 270, and canvas column 300 lands on 30.
  // The target is the area inside the margins, which clips the watermark there.
  BitBlt(back_.dc, g.left + g.insetX + userInsets_.left, g.top + g.insetY + userInsets_.top, areaWidth, areaHeight,
         canvas_.dc, g.width + g.width / 2 - point.x, g.height + g.height / 2 - point.y, SRCCOPY);
}

LRESULT CBitmapCtrl_WatermarkPreview::OnWindowMessage(CMsgInfo* message) {
  // The list's preview only shows a watermark; dragging belongs to the editor's.
  if (!message || IsListPreview()) return CBitmapCtrl::OnWindowMessage(message);
  std::u16string name;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || dataMgr->GetCurrentOptionW("wmName", name) != S_OK || name.empty())
    return CBitmapCtrl::OnWindowMessage(message);
  HWND window = GetCtrlWindow();
  const bool repeat = Setting("wmRepeatOnWholePage") == "On";
  switch (message->Message()) {
    case WM_LBUTTONDOWN:
      if (repeat) return 0;
      if (g_ignoreNextMouseEvent.exchange(false)) return 0;
      // With the capture held, moves and the release still arrive after the cursor has left the
      // control.
      SetCapture(window);
      dragging_ = true;
      DragWatermark(WM_LBUTTONDOWN, true);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (repeat) return 0;
      if (g_ignoreNextMouseEvent.exchange(false)) return 0;
      if (message->WParam() & MK_LBUTTON) {
        dragging_ = true;
        DragWatermark(WM_MOUSEMOVE, false);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      // The flag has to be down before the refresh is handled, or the next paint would copy the
      // drag image again instead of drawing the page.
      dragging_ = false;
      PostMessageW(GetDlgWindow(), kMsgRefreshControls, 0, 0);
      return 0;
    case WM_CAPTURECHANGED:
      // The mouse went elsewhere mid-drag: the drag ends where it was, and the page shows it.
      if (dragging_) {
        dragging_ = false;
        PostMessageW(GetDlgWindow(), kMsgRefreshControls, 0, 0);
      }
      return CBitmapCtrl::OnWindowMessage(message);
    default: return CBitmapCtrl::OnWindowMessage(message);
  }
}

}  // namespace Qvpf
