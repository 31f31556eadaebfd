// The finishing preview on the property pages and the captions beside it.
//
// CFinishingBitmap: a picture that shows what the job will look like (sheet, pages, duplex,
// staples, punching, posters, booklets, covers, overlays, folding), stacked from many small
// pictures of the "Layout" resource library. Each refresh reads the preview state; the control is
// redrawn only when the state changed, and every paint builds the layers from the stored state
// (CFinishingLayerBuilder), on the transparent magenta, and shows the checker picture 24257
// wherever no layer covers the client (the key colour never reaches the screen; without the checker
// a plain grey shows there).
//
// CFinishingBitmapTT: six hot spots over the preview, tools 23300 to 23305 of the page's tooltip,
// each naming the settings behind one part of the picture: 0 orientation and rotation, 1
// collation, 2 covers and inserted sheets, 3 watermark, headers or footers and form, 4 stapling,
// punching and mixed sizes, 5 folding. The texts live in one 3096-byte buffer of six records
// {32-bit shown flag, 256 UTF-16 units}. A missing display name or resource text empties its area
// and leaves the later areas as they were; an item that does not fit the 255 units left is dropped
// whole. A spot without text gets the empty rectangle, so its tip never shows.
//
// CStaticText_OutputBin: the output-bin caption; each refresh first moves "OutputBin" to the bin
// the output-bin rule derives, when the rule gives exactly one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/draw_objects.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/static_text.h"
#include "ui/dialogs/finishing_layers.h"

namespace Qvpf {

class CCstHandler_OutputBin;
class CFinalSolutionsInfo;
class CFinishingBitmap;
class CToolTip;

inline constexpr int kFinishingCheckerBitmap = 24257;
inline constexpr UINT kFinishingFirstTool = 23300;
inline constexpr int kFinishingAreas = 6;

struct FinishingTipRecord {
  std::uint32_t shown;
  char16_t text[256];
};
static_assert(sizeof(FinishingTipRecord) == 516);
using FinishingTipBuffer = std::array<FinishingTipRecord, kFinishingAreas>;
static_assert(sizeof(FinishingTipBuffer) == 3096);

class CFinishingBitmapTT {
 public:
  CFinishingBitmapTT(CToolTip* toolTip, IDataMgr_UI* dataMgr, CFinishingBitmap* preview)
      : toolTip_(toolTip), dataMgr_(dataMgr), preview_(preview) {}
  virtual ~CFinishingBitmapTT() = default;

  // The buffer (once), then the six tools with empty rectangles.
  void RegisterTools();
  // Nothing without a parent or before RegisterTools; else the texts and each spot's rectangle
  // around the preview item `controlId` of `parent`.
  void UpdateTools(HWND parent, UINT controlId);
  // The six areas in order, up to the first that fails.
  void BuildTexts();

  const FinishingTipBuffer* Buffer() const { return buffer_.get(); }
  std::u16string Text(int area) const;
  // The spot of `area` around the preview's rectangle `preview` (parent client coordinates).
  static RECT AreaRect(const RECT& preview, int area, bool shown);

 private:
  class AreaText;
  bool BuildArea(int area);

  CToolTip* toolTip_;
  IDataMgr_UI* dataMgr_;
  std::unique_ptr<FinishingTipBuffer> buffer_;
  CFinishingBitmap* preview_;
};

class CFinishingBitmap : public CBitmapCtrl {
 public:
  // Reads "PDLKind" once.
  CFinishingBitmap(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CFinishingBitmap() override;

  // Once: the display info of the layout item's feature and, with a tooltip, the hot spots.
  bool Initialize(CToolTip* toolTip) override;
  // The hot spots' tools, then the base's activation (LoadBitmap, then the refresh).
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // Reads the preview state; a redraw only when it changed; then the hot spots. 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;

  // The base's steps, under their own names.
  void PrepareBitmap() override { LoadBitmap(); }
  bool CollectMixedImages() override { return BuildLayers(); }
  int CopyBackground(HDC memory, int cx, int cy) override { return DrawBackground(memory, cx, cy); }
  void BlitToScreen(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight) override {
    BlitComposite(dc, width, height, source, sourceWidth, sourceHeight);
  }
  bool IsImageMixed() override { return true; }

  virtual void LoadBitmap();
  virtual bool BuildLayers();
  virtual int DrawBackground(HDC dc, int width, int height);
  virtual void BlitComposite(HDC dc, int width, int height, HDC canvas, int canvasWidth, int canvasHeight);

  // The layers of the stored state drawn as a paint draws them, onto `dc` (the client's size).
  void PaintComposite(HDC dc);

  const FinishingPreviewState* State() const { return state_.get(); }
  // The layers the state gives, with the steps that chose them.
  PreviewLayers Layers() const;
  CFinishingBitmapTT* ToolTips() const { return toolTips_.get(); }
  bool IsQnt() const { return pdlKind_ == "QNT"; }

 private:
  // The pattern brush of the checker picture, or a plain grey when it does not load.
  HBRUSH MakeBackdropBrush();

  std::unique_ptr<FinishingPreviewState> state_;
  std::unique_ptr<CFinishingBitmapTT> toolTips_;
  std::string pdlKind_;
};

class CStaticText_OutputBin : public CStaticTextDescription {
 public:
  CStaticText_OutputBin(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout);
  ~CStaticText_OutputBin() override;

  bool Initialize(CToolTip* toolTip) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;

 protected:
  // The output-bin rule's answer to an empty change; nothing before Initialize.
  virtual void ResolveOutputBin(CFinalSolutionsInfo& solutions);

 private:
  std::unique_ptr<CCstHandler_OutputBin> handler_;
};

void RegisterFinishingPreviewClasses();

}  // namespace Qvpf
