// CBitmapCtrl_WatermarkPreview: a page of the preview paper ("wmPreviewPaperSize",
// "wmPreviewOrientation") with a drop shadow and the watermark of the settings on it.
// - Two uses, told apart by the layout name: the list preview ("BMP_T014_wmPreviewBitmap": shadow 3
//   in COLOR_3DDKSHADOW, a frame, shows only) and the editor preview (shadow 5 in COLOR_BTNSHADOW:
//   the watermark's placed box and anchor line in magenta, and the watermark dragged with the left
//   button sets "wmHorizontal" and "wmVertical" in tenths of a millimetre, multiples of 10).
// - The page is drawn at screen resolution into a page image, then stretched (HALFTONE) into the
//   preview page; when a full-size page image cannot be made, one at a tenth of the size is used
//   (page scale 0.1), and the offsets a drag stores are converted back to the full page.
// - A paper whose "PaperDimension" or printable area cannot be read, a side of 0 or less, or a
//   client too small to hold a page of one pixel leaves the preview unpainted, and a drag on it
//   does nothing.
// - The arithmetic lives in free functions (PreviewGeometry and below) so that it can be checked
//   without a window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"
#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

class CWatermarkPainter;
class GDIInfo;

// The preview page inside the control and the page image it shows, in pixels.
struct PreviewGeometry {
  int left = 0, top = 0;              // the preview page in the control
  int width = 0, height = 0;          // its size
  int pageWidth = 0, pageHeight = 0;  // the page image's size
  RECT printable{};                   // in page pixels
  int insetX = 0, insetY = 0;         // the printable inset in preview pixels
};

// Micrometres to pixels as the preview rounds them: value / 1000 × 0.03937008 × dpi + 0.5, truncated.
int MicronsToPixels(double microns, int dpi);

// The layout of a paper (width, length and printable area in micrometres) in a client of cw × ch:
// a paper defined landscape is taken portrait first. False for a side of 0 or less or a client
// too small for a page of at least one pixel each way.
bool LayoutPreviewPage(long width, long length, RECT area, bool landscape, int clientWidth, int clientHeight, int dpiX,
                       int dpiY, PreviewGeometry& out);

// What a drag at `point` (draggable-area coordinates) stores, from the geometry, the user margins
// (page pixels, `margins`) and their insets (preview pixels, `insets`), the watermark size (page
// pixels), the anchor (0-8; another value adds no anchor term) and the page scale.
struct DragResult {
  float millimetresX = 0, millimetresY = 0;
  int horizontal = 0, vertical = 0;  // tenths of a millimetre
};
DragResult ConvertDrag(const PreviewGeometry& page, POINT point, const RECT& margins, const RECT& insets,
                       SIZE watermark, int position, float pageScale, int dpiX, int dpiY);

// The offset box's text: millimetres "%.0f", inches (× 0.03937008) and other units "%.1f", cut at 9
// characters.
std::u16string FormatOffset(float millimetres, const std::string& units);

// The anchor point A and the box point B of the editor's anchor line.
void AnchorLine(int position, const RECT& printable, int pageWidth, int pageHeight, const RECT& margins,
                const RECT& box, POINT& anchor, POINT& boxPoint);

class CBitmapCtrl_WatermarkPreview : public CBitmapCtrl {
 public:
  CBitmapCtrl_WatermarkPreview(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CBitmapCtrl_WatermarkPreview() override;

  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  LRESULT OnWindowMessage(CMsgInfo* message) override;
  bool Paint() override;

  bool IsListPreview() const;
  int GetShadowOffset() const { return IsListPreview() ? 3 : 5; }
  bool LayoutPreview();
  // The paper option's printable area in micrometres; false when it cannot be read.
  bool GetPrintableArea(const std::string& paper, RECT& area);
  // The user margins of the preview paper in page pixels; all 0 unless "SpecifyMargins" is "On".
  bool GetUserMargins(RECT& margins);
  bool MapCursorToPage(POINT& point, bool hitTest);
  void RenderDragImage();
  void DecoratePage(CWatermarkPainter& painter);
  void ComposePreview();
  void DragWatermark(UINT message, bool hitTest);
  void ReleaseLayers();

  const PreviewGeometry& Geometry() const { return geometry_; }
  float PageScale() const { return pageScale_; }
  bool Dragging() const { return dragging_; }
  HDC BackBuffer() const { return back_.dc; }

  // Whether the next mouse message of any editor preview is ignored: set when a file dialog closes,
  // whose last click may land on the preview.
  static void IgnoreNextMouseEvent(bool ignore);
  static bool IgnoringNextMouseEvent();

 protected:
  // The page image's bitmap; a test refuses it to see the tenth-size page.
  virtual HBITMAP CreatePageBitmap(HDC dc, int width, int height);

 private:
  struct Layer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
  };
  static bool MakeLayer(HDC screen, Layer& layer, int width, int height, HBITMAP bitmap = nullptr);
  static void FreeLayer(Layer& layer);
  std::string Setting(const char* feature);
  bool RebuildLayers(HDC screen, const std::string& paper, const std::string& orientation);
  // Runs `draw` with a painter on the page image (the preview's page, printable area and margins,
  // colour per "wmPreviewInColor", solid fills, the font zoomed by the page scale).
  void WithPainter(const std::function<void(CWatermarkPainter&)>& draw);
  void FillWhite(const Layer& layer, int width, int height);

  Layer back_, background_, page_, shadow_, white_, canvas_;
  HBRUSH whiteBrush_ = nullptr;
  HBRUSH shadowBrush_ = nullptr;
  int clientWidth_ = 0, clientHeight_ = 0;
  std::string lastPaper_, lastOrientation_;
  bool layoutNeeded_ = true;
  bool backgroundSaved_ = false;
  std::unique_ptr<GDIInfo> screen_;
  PreviewGeometry geometry_;
  RECT userInsets_{};
  RECT margins_{};
  SIZE watermark_{};
  bool pressedOutside_ = false;
  float pageScale_ = 1.0f;
  bool dragging_ = false;
};

}  // namespace Qvpf
