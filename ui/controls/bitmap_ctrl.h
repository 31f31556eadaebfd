// The bitmap controls, suffix string 3: a picture that follows the settings, drawn over a static item
// of the page that the control takes over on its first refresh (its window procedure and user data;
// the destructor gives the procedure back).
//
// CBitmapCtrl shows either one picture, the one of "*Bitmap:" (library list, id) of the feature's
// current option (of the feature when it has no options), or, when the feature's "*ImageMixed:" is
// "True", the pictures of every option in state 7 laid over one another at their "*XOffset:" and
// "*YOffset:", later ones on top.
// - Painting is double-buffered: one memory DC and one final blit to the control per paint. The
//   background behind the control is captured from the screen at the first paint and kept until a
//   larger size is needed, so the transparent colour RGB(255, 0, 255) shows what lay behind.
// - A single picture is drawn at the screen's scale (logical pixels per inch / 96, each size + 0.5,
//   truncated) and makes the control at least that size; a mixed picture is drawn 1:1 and never
//   resizes the control.
// - A "*Bitmap:" that does not hold exactly two values shows nothing (id 0); a bitmap found in none
//   of its libraries is looked up in the "Layout" library; one that does not load is skipped.
//   Messages that reach the control before it took its window over get E_FAIL.
//
// The click variants (CClickBitmap) take single clicks only (CS_DBLCLKS off their window class)
// and show the hand cursor while enabled and visible. CSelectOptionBitmap steps the feature to its
// next selectable option (states 0 to 3, wrapping) and posts the page's refresh once when that
// changed it; CActionBitmap runs the feature's "*Action:" ("OpenDialog" opens its dialog) and posts
// the refresh whenever the feature has an action.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

// The transparent colour of every picture.
inline constexpr COLORREF kTransparentColour = 0x00FF00FF;  // RGB(255, 0, 255)

struct BitmapImageEntry {
  int bitmapId = 0;
  int x = 0;  // pixels of the unscaled picture
  int y = 0;
  int flag = 1;
};

// The working record of one masked picture: the picture with its transparent pixels made white, and
// its mask (transparent pixels black, all others white).
struct MaskedImage {
  HDC pictureDc = nullptr;
  HBITMAP picture = nullptr;
  HDC maskDc = nullptr;
  HBITMAP mask = nullptr;
  int width = 0;
  int height = 0;
};

// Makes the working record of `record.picture` (which it then owns); false when the picture is null
// or the record cannot be made (free it all the same).
bool MaskPicture(MaskedImage& record);
void FreeMaskedPicture(MaskedImage& record);

// Frees a memory DC that holds a bitmap of its own: the DC's first object goes back in before either is
// deleted; all three are left empty.
void FreeMemoryBitmap(HDC& dc, HBITMAP& bitmap, HGDIOBJ& old);

class CBitmapCtrl : public CCtrlBase, public CSubclassedBitmap {
 public:
  // Reads the screen's scale once.
  CBitmapCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  // Gives the window its procedure back and frees the background cache.
  ~CBitmapCtrl() override;

  // PrepareBitmap, then UpdateFromDspInfo.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The state flags and value reload, the window taken over (once), the display state; Redraw's
  // answer when NeedsRedraw, else 0.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  LRESULT BitmapWindowProc(CMsgInfo* message) override { return OnWindowMessage(message); }

  // Moves and sizes the control window (dialog client coordinates) without repainting.
  virtual BOOL MoveToRect(const RECT& rect);
  // WM_PAINT paints; every other message goes to the previous procedure.
  virtual LRESULT OnWindowMessage(CMsgInfo* message);
  virtual bool Paint();
  // The control's rectangle in dialog client coordinates; a single picture's at least its scaled
  // size. False when the window cannot be measured.
  virtual bool GetPlacement(RECT& rect);
  // Invalidates the placement in the dialog (RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN |
  // RDW_FRAME); true when that succeeded.
  virtual bool Redraw();
  virtual bool NeedsRedraw(UINT stateFlags, bool valueChanged) { return stateFlags != 0 || valueChanged; }
  virtual bool LoadMaskedImage(HMODULE module, int bitmapId, MaskedImage& record);
  virtual void FreeMaskedImage(MaskedImage& record);
  virtual void SubclassWindow();
  // The previous procedure's answer; E_FAIL before the window was taken over.
  virtual LRESULT CallPrevWndProc(CMsgInfo* message);
  virtual void PaintImages(const std::vector<BitmapImageEntry>& images);
  virtual void AddImage(int bitmapId, int x, int y);
  virtual void DrawImages(HDC dc, const std::vector<BitmapImageEntry>& images);
  virtual HBITMAP LoadBitmapImage(HMODULE module, int bitmapId);
  virtual void PrepareBitmap() {}
  virtual int GetBitmapId();
  virtual bool CollectMixedImages();
  // 0 only when the control window's DC cannot be had.
  virtual int CopyBackground(HDC memory, int cx, int cy);
  virtual HMODULE FindBitmapModule(int bitmapId);
  virtual void ClearImages() { images_.clear(); }
  virtual bool IsImageMixed();
  // A mixed picture's size is the control's client size (true); else the bitmap's (false, the
  // outputs untouched when it cannot be had).
  virtual bool GetImageSize(int& width, int& height);
  // The canvas a mixed picture's layers are laid out on; the paint stretches it onto the client
  // (`width` x `height`). By default the client itself.
  virtual SIZE GetMixedCanvasSize(int width, int height) { return SIZE{width, height}; }
  virtual int ScaleX(int value) const { return static_cast<int>(value * scaleX_ + 0.5); }
  virtual int ScaleY(int value) const { return static_cast<int>(value * scaleY_ + 0.5); }
  virtual bool GetBitmapSize(RECT* size);
  virtual void BlitToScreen(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight);

  const std::vector<BitmapImageEntry>& Images() const { return images_; }
  // "bitmaps ID ..." of the pictures the last paint drew; empty when it drew none.
  std::string RecordNote() const override;
  int MinWidth() const { return minWidth_; }
  int MinHeight() const { return minHeight_; }

 protected:
  // "*Bitmap:" of the current option, or of the feature when it has no options.
  HRESULT ReadBitmapKeyword(std::vector<std::string>& values);
  // Adds a layer to the list the paint draws, without painting (AddImage paints at once).
  void AppendImage(const BitmapImageEntry& image) { images_.push_back(image); }

 private:
  void FreeBackground();
  // A new cache of width x height holding the window's first copyWidth x copyHeight pixels; none
  // when it cannot be made, so that the next paint tries again.
  void CaptureBackground(HDC screen, int width, int height, int copyWidth, int copyHeight);

  std::vector<BitmapImageEntry> images_;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  HDC backgroundDc_ = nullptr;
  HBITMAP background_ = nullptr;
  HGDIOBJ backgroundOld_ = nullptr;
  WNDPROC previousProc_ = nullptr;
  int minWidth_ = 0;
  int minHeight_ = 0;
};

class CClickBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  // CS_DBLCLKS off the window's class, then UpdateFromDspInfo (no PrepareBitmap).
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // WM_SETCURSOR sets the cursor (1); a button-down whose click answers non-zero is consumed (1);
  // the rest is the picture's.
  LRESULT OnWindowMessage(CMsgInfo* message) override;

  // The hand cursor while the window is enabled and visible; 1.
  virtual LRESULT OnSetCursor();
  virtual LRESULT OnBitmapClick(CMsgInfo*) { return 1; }
};

class CSelectOptionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;

  // Clears the click-change flag, then redraws.
  bool Redraw() override;
  bool NeedsRedraw(UINT stateFlags, bool valueChanged) override;
  LRESULT OnBitmapClick(CMsgInfo* message) override;

  bool ClickChanged() const { return clickChanged_ != 0; }

 private:
  BYTE clickChanged_ = 0;
};

class CActionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;

  LRESULT OnBitmapClick(CMsgInfo* message) override;
};

}  // namespace Qvpf
