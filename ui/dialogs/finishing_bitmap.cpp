/*
 * Draws the finishing preview, supplies the tip texts of its hot spots and keeps the output-bin
 * caption in step with the rules. A refresh reads a new preview state and redraws when it differs
 * from the stored one, then has the tips rebuilt from the settings. For painting, DrawBackground
 * fills with a key colour, PaintComposite lays the builder's layers, and BlitComposite puts the
 * backdrop wherever the key colour still shows. RegisterTools must run before UpdateTools, which
 * does nothing until the text buffer exists. The caption is separate from all this: it lets its
 * handler resolve the bin before it refreshes.
 */
#include "ui/dialogs/finishing_bitmap.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/support/text_format.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kSeparatorText = 26300;  // between a name and its value
constexpr UINT kItemGapText = 26301;    // between two items of one area
constexpr UINT kOnText = 26302;
constexpr UINT kHeaderFooterName = 20510;
constexpr std::size_t kAreaUnits = 255;  // and the terminator
constexpr UINT kPreviewRedrawFlags = RDW_FRAME | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE;
// Used when the checker bitmap or a brush made from it cannot be had.
constexpr COLORREF kPlainBackdrop = 0x00C0C0C0;

}  // namespace

// ---- the hot spots' texts

// One area's record as it is built: fragments go through the preview's text format and lose their
// accelerator marks; an item that does not fit is left out whole, so that no name is shown without
// its value.
class CFinishingBitmapTT::AreaText {
 public:
  // The record is a reference into the shared buffer and is cleared at once, so an area that
  // receives no item keeps nothing from the build before.
  AreaText(FinishingTipRecord& record, CFinishingBitmap* preview, IDataMgr_UI* dataMgr)
      : record_(record), preview_(preview), dataMgr_(dataMgr) {
    Clear();
  }

  void Clear() {
    record_ = FinishingTipRecord{};
    items_ = 0;
    length_ = 0;
  }
  // The record shown when it received an item.
  bool Finish() {
    // An area without items is a success too: it is not shown, and the building goes on with the
    // next one.
    record_.shown = items_ > 0 ? 1 : 0;
    return true;
  }
  // Clears the area; false, which ends the building.
  bool Fail() {
    Clear();
    return false;
  }

  // Adds the feature's display name with that of its current option. False when either name is
  // missing or empty, which the callers turn into a failed area.
  bool Item(const std::string& feature) {
    std::u16string name, option;
    const std::string current = ReadFinishingSetting(dataMgr_, feature);
    if (!dataMgr_ || !dataMgr_->GetFeatureDisplayName(feature, name) || name.empty() ||
        !dataMgr_->GetOptionDisplayName(feature, current, option) || option.empty())
      return false;
    return Line(name, option);
  }
  // "NAME: VALUE" after the gap text when it is not the first.
  bool Line(const std::u16string& name, const std::u16string& value) {
    std::u16string separator, gap;
    // The gap text is needed from the second item on, so a missing one does not harm an area with
    // a single item.
    if (!Resource(kSeparatorText, separator) || (items_ > 0 && !Resource(kItemGapText, gap))) return false;
    const std::u16string item = (items_ > 0 ? Fragment(gap) : u"") + Fragment(name) + Fragment(separator) +
                                Fragment(value);
    // The length is measured after formatting, on the text as it will be stored. An item left out
    // is no failure: at 240 units an item of 20 is skipped, and a later one of 10 still goes in.
    if (length_ + item.size() > kAreaUnits) return true;
    std::copy(item.begin(), item.end(), record_.text + length_);
    length_ += item.size();
    // length_ can reach 255 here, so the terminator needs one unit more in the record.
    record_.text[length_] = u'\0';
    ++items_;
    return true;
  }
  // An empty string counts as missing.
  bool Resource(UINT id, std::u16string& text) {
    return dataMgr_ && dataMgr_->GetResourceString(id, text) && !text.empty();
  }

 private:
  std::u16string Fragment(const std::u16string& text) const {
    return StripAccelerator(preview_ ? preview_->FormatText(text) : text);
  }

  FinishingTipRecord& record_;
  CFinishingBitmap* preview_;
  IDataMgr_UI* dataMgr_;
  int items_ = 0;
  std::size_t length_ = 0;
};

// Registers the tools with empty rectangles, so they cover nothing until UpdateTools places them.
// The buffer is made once and kept, also when there is no tool tip.
void CFinishingBitmapTT::RegisterTools() {
  if (!buffer_) buffer_ = std::make_unique<FinishingTipBuffer>(FinishingTipBuffer{});
  if (!toolTip_) return;
  for (int i = 0; i < kFinishingAreas; ++i) toolTip_->AddToolRect(kFinishingFirstTool + i, RECT{}, Text(i));
}

std::u16string CFinishingBitmapTT::Text(int area) const {
  if (!buffer_ || area < 0 || area >= kFinishingAreas) return {};
  return std::u16string((*buffer_)[static_cast<std::size_t>(area)].text);
}

// The areas lie in columns of four, 32 pixels square, with the columns 34 pixels apart. For a
// preview at (10, 20), area 5 is column 1, row 1: left 10 + 2 + 34 = 46, top 20 + 32 = 52, right
// 78, bottom 84.
RECT CFinishingBitmapTT::AreaRect(const RECT& preview, int area, bool shown) {
  if (!shown) return RECT{};
  const LONG left = preview.left + 2 + 34 * (area / 4);
  const LONG top = preview.top + 32 * (area % 4);
  return RECT{left, top, left + 32, top + 32};
}

void CFinishingBitmapTT::UpdateTools(HWND parent, UINT controlId) {
  if (!parent || !buffer_) return;
  BuildTexts();
  RECT preview{};
  HWND item = GetDlgItem(parent, static_cast<int>(controlId));
  // GetWindowRect answers in screen coordinates while the tools lie in the parent's client area;
  // the count of 2 converts both corners of the rectangle.
  if (item && GetWindowRect(item, &preview)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&preview), 2);
  if (!toolTip_) return;
  for (int i = 0; i < kFinishingAreas; ++i) {
    const FinishingTipRecord& record = (*buffer_)[static_cast<std::size_t>(i)];
    toolTip_->SetToolRect(kFinishingFirstTool + i, AreaRect(preview, i, record.shown == 1));
    toolTip_->UpdateToolText(kFinishingFirstTool + i, Text(i));
  }
}

void CFinishingBitmapTT::BuildTexts() {
  if (!buffer_) return;
  // The first area that fails stops the loop, so the order of the areas matters.
  for (int area = 0; area < kFinishingAreas; ++area)
    if (!BuildArea(area)) return;
}

// Builds one area's text from the settings that belong to it. A setting at its "off" value is left
// out, whereas orientation and collation are listed whatever their value. A name that cannot be
// had fails the whole area.
bool CFinishingBitmapTT::BuildArea(int area) {
  AreaText text((*buffer_)[static_cast<std::size_t>(area)], preview_, dataMgr_);
  auto is = [this](const char* feature, const char* option) {
    return ReadFinishingSetting(dataMgr_, feature) == option;
  };
  switch (area) {
    case 0:
      if (!text.Item("Orientation")) return text.Fail();
      if (!is("ImageRotation", "Off") && !text.Item("ImageRotation")) return text.Fail();
      break;
    case 1:
      if (!text.Item("Collate")) return text.Fail();
      break;
    case 2:
      // Each pair names the option at which its feature is worth listing. Several can apply at
      // once, and their items then follow one another in this order.
      for (const auto& [feature, option] :
           {std::pair{"OHPInsertEnabled", "On"}, std::pair{"AddFrontCover", "On"}, std::pair{"AddBackCover", "On"},
            std::pair{"InsertSeparators", "On"}, std::pair{"BannerSheet", "StartPage"}})
        if (is(feature, option) && !text.Item(feature)) return text.Fail();
      break;
    case 3: {
      std::u16string watermark;
      // The watermark's value is its own name, not an option with a display name, so it goes
      // through Line instead of Item.
      if (dataMgr_ && dataMgr_->GetCurrentOptionW("wmName", watermark) == S_OK && !watermark.empty()) {
        std::u16string name;
        if (!dataMgr_->GetFeatureDisplayName("Watermark", name) || name.empty() || !text.Line(name, watermark))
          return text.Fail();
      }
      std::vector<std::string> items;
      if (dataMgr_ && dataMgr_->EnumOptions("HFPrintedItems", items, 0) == S_OK) {
        for (const std::string& item : items) {
          // The setting's name is built from the item, so an item "X" is looked up as
          // "HFXToPrint". The temporary string lives until the condition has been evaluated, which
          // keeps the pointer valid.
          if (!is(("HF" + item + "ToPrint").c_str(), "On")) continue;
          std::u16string name, on;
          if (!text.Resource(kHeaderFooterName, name) || !text.Resource(kOnText, on) || !text.Line(name, on))
            return text.Fail();
          // One line stands for the header and footer however many of their items are printed.
          break;
        }
      }
      if (is("FormOverlay", "On") && !text.Item("FormOverlay")) return text.Fail();
      break;
    }
    case 4:
      if (!is("StapleInMenu", "Off") && !text.Item("StapleInMenu")) return text.Fail();
      if (!is("PunchHoleInMenu", "None") && !text.Item("PunchHoleInMenu")) return text.Fail();
      // The value shown is the general "on" text, not the display name of the option "True".
      if (is("EnableMixSizePrint", "True")) {
        std::u16string name, on;
        if (!dataMgr_->GetFeatureDisplayName("EnableMixSizePrint", name) || name.empty() ||
            !text.Resource(kOnText, on) || !text.Line(name, on))
          return text.Fail();
      }
      break;
    case 5:
      // The half-sheet Z-fold is mentioned when no other folding is set, the same precedence as in
      // the summary picture.
      if (!is("FoldingType", "Off")) {
        if (!text.Item("FoldingType")) return text.Fail();
      } else if (is("ZFoldHalfSheet", "On") && !text.Item("ZFoldHalfSheet")) {
        return text.Fail();
      }
      break;
    // An index without a case ends the building as well; its record was already cleared when the
    // text object was made.
    default: return false;
  }
  return text.Finish();
}

// ---- the preview

CFinishingBitmap::CFinishingBitmap(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
    : CBitmapCtrl(context, dataMgr, parent, std::move(layoutName)) {
  // Read once, at construction; an unreadable value leaves the text empty.
  if (!dataMgr || dataMgr->GetValue("PDLKind", pdlKind_) != S_OK) pdlKind_.clear();
}

CFinishingBitmap::~CFinishingBitmap() = default;

bool CFinishingBitmap::Initialize(CToolTip* toolTip) {
  // A repeated call must not replace the display info and the tips that are already in use.
  if (HasDspInfo()) return true;
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(GetDataMgr(), LayoutFeature(), nullptr)));
  if (toolTip) toolTips_ = std::make_unique<CFinishingBitmapTT>(toolTip, GetDataMgr(), this);
  if (!IsFeatureAvailable()) ShowByCurrentState();
  return true;
}

LRESULT CFinishingBitmap::OnPageActivate(CMsgInfo* message) {
  // This comes before the base class's activation so that the text buffer exists by the time an
  // update asks for the tips.
  if (toolTips_) toolTips_->RegisterTools();
  return CBitmapCtrl::OnPageActivate(message);
}

LRESULT CFinishingBitmap::UpdateFromDspInfo(CMsgInfo*) {
  // Until this first refresh there is no state, and Layers answers with an empty set.
  if (!state_) state_ = std::make_unique<FinishingPreviewState>();
  // Takes the window over once; a second take would chain the procedure to itself.
  SubclassWindow();
  ShowByCurrentState();
  const FinishingPreviewState fresh = ReadFinishingPreviewState(GetDataMgr());
  // A refresh that changes nothing in the preview causes no redraw. The tips below are rebuilt in
  // either case.
  if (!(fresh == *state_)) {
    *state_ = fresh;
    RedrawWindow(GetCtrlWindow(), nullptr, nullptr, kPreviewRedrawFlags);
  }
  if (toolTips_) toolTips_->UpdateTools(GetDlgWindow(), GetCtrlID());
  return 1;
}

void CFinishingBitmap::LoadBitmap() {
  HWND window = GetCtrlWindow();
  if (!window) return;
  // No picture is loaded here, since the preview is composed of layers. The window gets a sunken
  // edge, added to its other extended styles, and the frame change below makes the new style take
  // effect.
  SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  // The control keeps its place among its siblings: in a dialog that place is the tab order.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  UpdateWindow(window);
}

PreviewLayers CFinishingBitmap::Layers() const {
  if (!state_) return {};
  return CFinishingLayerBuilder(*state_, IsQnt()).Build();
}

bool CFinishingBitmap::BuildLayers() {
  if (!state_) return false;
  const PreviewLayers built = Layers();
  // The layers are appended in the builder's order and stay appended even when the result is
  // false. PaintComposite ignores that result and draws what there is.
  for (const PreviewLayer& layer : built.layers)
    AppendImage({layer.layer.id, layer.layer.x, layer.layer.y, layer.layer.layerClass});
  return built.modeSetOk && built.setDOk;
}

void CFinishingBitmap::PaintComposite(HDC dc) {
  // Without this, each paint would append the layers once more to those of the paint before.
  ClearImages();
  BuildLayers();
  DrawImages(dc, Images());
}

// Fills the canvas with the key colour that BlitComposite later takes for "no layer here". Returns
// 0 when the brush cannot be made.
int CFinishingBitmap::DrawBackground(HDC dc, int width, int height) {
  HBRUSH key = CreateSolidBrush(kTransparentColour);
  if (!key) return 0;
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, key);
  DeleteObject(key);
  return 1;
}

// Makes a pattern brush from the layout library's checker bitmap, or a plain grey one when that
// fails. The caller owns the brush and deletes it.
HBRUSH CFinishingBitmap::MakeBackdropBrush() {
  std::u16string layout;
  IDataMgr_UI* dataMgr = GetDataMgr();
  HMODULE module = dataMgr && SUCCEEDED(dataMgr->GetResourceDllName(u"Layout", layout))
                       ? dataMgr->LoadResourceDll(layout, kFinishingCheckerBitmap, RT_BITMAP)
                       : nullptr;
  if (HBITMAP checker = LoadBitmapImage(module, kFinishingCheckerBitmap)) {
    HBRUSH brush = CreatePatternBrush(checker);
    DeleteObject(checker);  // the brush keeps its own copy
    if (brush) return brush;
  }
  return CreateSolidBrush(kPlainBackdrop);
}

// Lays the canvas over the backdrop through a mask and copies the result to `dc`, stretched from
// the canvas size to the target size. The canvas is changed on the way: its key-coloured pixels
// turn black, so it must be filled and drawn again before another use.
void CFinishingBitmap::BlitComposite(HDC dc, int width, int height, HDC canvas, int canvasWidth, int canvasHeight) {
  if (!dc || !canvas || width <= 0 || height <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return;
  // Each object is created only if the one before it was, so a brush at the end proves that all of
  // them exist. The cleanup tests them one by one because the chain may break anywhere.
  HDC backdropDc = CreateCompatibleDC(dc);
  HBITMAP backdrop = backdropDc ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  HDC maskDc = backdrop ? CreateCompatibleDC(dc) : nullptr;
  HBITMAP mask = maskDc ? CreateBitmap(canvasWidth, canvasHeight, 1, 1, nullptr) : nullptr;
  HBRUSH brush = mask ? MakeBackdropBrush() : nullptr;
  if (brush) {
    HGDIOBJ oldBackdrop = SelectObject(backdropDc, backdrop);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    const RECT all{0, 0, width, height};
    FillRect(backdropDc, &all, brush);
    // The mask: 1 where the canvas still shows the key colour.
    const COLORREF oldKey = SetBkColor(canvas, kTransparentColour);
    // A copy from colour to monochrome sets the bits whose pixel equals the source's background
    // colour and clears the others, which is why the key was made the canvas's background first.
    BitBlt(maskDc, 0, 0, canvasWidth, canvasHeight, canvas, 0, 0, SRCCOPY);
    // The canvas black there, so that OR lays only the layers over the backdrop.
    SetBkColor(canvas, RGB(0, 0, 0));
    const COLORREF oldText = SetTextColor(canvas, RGB(255, 255, 255));
    // Going back to colour, set bits take the background colour and clear bits the text colour. A
    // key pixel is thus ANDed with black and becomes 0, while a layer pixel is ANDed with white
    // and keeps its value.
    BitBlt(canvas, 0, 0, canvasWidth, canvasHeight, maskDc, 0, 0, SRCAND);
    SetTextColor(canvas, oldText);
    SetBkColor(canvas, oldKey);
    // The backdrop kept where the mask is set, black under the layers.
    SetBkColor(backdropDc, RGB(255, 255, 255));
    SetTextColor(backdropDc, RGB(0, 0, 0));
    StretchBlt(backdropDc, 0, 0, width, height, maskDc, 0, 0, canvasWidth, canvasHeight, SRCAND);
    // One side of this OR is black at every unstretched pixel: backdrop grey C0C0C0 with canvas
    // 000000 stays grey, and 000000 under a layer takes the layer's colour.
    StretchBlt(backdropDc, 0, 0, width, height, canvas, 0, 0, canvasWidth, canvasHeight, SRCPAINT);
    // The target receives just the finished picture, so no intermediate step is seen on the
    // screen.
    BitBlt(dc, 0, 0, width, height, backdropDc, 0, 0, SRCCOPY);
    // The bitmaps are selected out first, because GDI does not delete one that is still selected
    // into a device context.
    SelectObject(maskDc, oldMask);
    SelectObject(backdropDc, oldBackdrop);
    DeleteObject(brush);
  }
  if (maskDc) DeleteDC(maskDc);
  if (mask) DeleteObject(mask);
  if (backdropDc) DeleteDC(backdropDc);
  if (backdrop) DeleteObject(backdrop);
}

// ---- the output-bin caption

CStaticText_OutputBin::CStaticText_OutputBin(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName, std::string targetLayout)
    : CStaticTextDescription(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout)) {}

CStaticText_OutputBin::~CStaticText_OutputBin() = default;

bool CStaticText_OutputBin::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Without a data manager no handler is made; ResolveOutputBin then leaves the solutions empty
  // and the setting stays as it is.
  if (!handler_ && dataMgr)
    handler_ = std::make_unique<CCstHandler_OutputBin>(dataMgr->GetCstHandler(), dataMgr->GetModelMgr());
  return CStaticTextDescription::Initialize(toolTip);
}

void CStaticText_OutputBin::ResolveOutputBin(CFinalSolutionsInfo& solutions) {
  if (handler_) handler_->ResolveChange(0, 0, "", "", solutions);
}

LRESULT CStaticText_OutputBin::UpdateFromDspInfo(CMsgInfo* message) {
  // The bin is settled before the base class refreshes, so the caption is updated after the
  // setting has moved.
  if (IDataMgr_UI* dataMgr = GetDataMgr()) {
    CFinalSolutionsInfo solutions;
    ResolveOutputBin(solutions);
    // Only a rule that points at one bin moves the setting; none or several leave it to the user.
    if (solutions.GetEntries().size() == 1 && solutions.GetEntries().front())
      dataMgr->SetValue(solutions.GetEntries().front()->feature, solutions.GetEntries().front()->option);
  }
  return CStaticTextDescription::UpdateFromDspInfo(message);
}

void RegisterFinishingPreviewClasses() {
  RegisterControlMaker("CFinishingBitmap", &MakePlain<CFinishingBitmap>);
  // The caption needs the maker that passes a page layout, as its constructor takes a target
  // layout besides the usual arguments.
  RegisterControlMaker("CStaticText_OutputBin", &MakeWithPageLayout<CStaticText_OutputBin>);
}

}  // namespace Qvpf
