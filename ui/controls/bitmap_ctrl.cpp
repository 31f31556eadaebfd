/*
 * Draws one picture, or several layers, over the dialog's background by taking over the control
 * window's procedure. A refresh reads the setting, takes the window over if that is still to be
 * done and invalidates its area in the dialog. The WM_PAINT that follows rebuilds images_ from the
 * settings and composes background and layers on an off-screen canvas before one copy to the
 * screen. A single picture is scaled to the screen and may enlarge its window; mixed ones keep the
 * laid-out size. The click variants change a setting or open a dialog, then post an update that
 * leads back to the refresh.
 */
#include "ui/controls/bitmap_ctrl.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/constraints/cst_message_creator.h"
#include "platform/base/utf.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/resources.h"
#include "platform/user/cursor.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kBitmapKeyword[] = "*Bitmap:";
// RDW_UPDATENOW is not among them, so the painting waits for the next WM_PAINT.
constexpr UINT kRedrawFlags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME;  // 0x485

// The leading signed decimal number of a value; 0 when it has none.
int LeadingNumber(const std::string& text) {
  // strtol sets errno only on failure, so an old ERANGE has to be cleared first. Numbers beyond an
  // int are clamped: "99999999999" gives INT_MAX.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
  return static_cast<int>(value);
}

// The first value of an option keyword as a number; 0 when the keyword is missing.
int OptionNumber(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option, const char* keyword) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetOptionKeyword(feature, option, keyword, values) != S_OK || values.empty()) return 0;
  return LeadingNumber(values.front());
}

// The first entry after the current one, wrapping, in state 0 to 3; the current one when no other
// is. (The display info's own walk starts at the current entry, which a click must step past.)
unsigned NextSelectableAfterCurrent(const CDspInfo& info) {
  const unsigned count = info.GetCount();
  const unsigned current = info.GetCurrentIndex();
  // With four entries and the second last (2) current, the order is 3, 0, 1. An empty or
  // single-entry list skips the loop.
  for (unsigned step = 1; step < count; ++step) {
    const unsigned index = (current + step) % count;
    const int state = info.GetOptionState(index);
    if (state >= 0 && state <= 3) return index;
  }
  return current;
}

// The scale is relative to 96 dpi: 144 gives 1.5. Without a screen DC, or with a useless answer,
// it is 1.
double ScreenScale(int axis) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, axis) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

CBitmapCtrl::CBitmapCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
    : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3),
      scaleX_(ScreenScale(LOGPIXELSX)),
      scaleY_(ScreenScale(LOGPIXELSY)) {}

CBitmapCtrl::~CBitmapCtrl() {
  HWND window = GetCtrlWindow();
  // The window may already be gone. If not, its own procedure goes back before the user data is
  // cleared, so that BitmapSubclassProc never runs without its object.
  if (previousProc_ && IsWindow(window)) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  FreeBackground();
  images_.clear();
}

// A bitmap cannot be deleted while a DC holds it, hence the order: the old object back in, the DC,
// the bitmap. The handles are nulled, so a second call does nothing.
void FreeMemoryBitmap(HDC& dc, HBITMAP& bitmap, HGDIOBJ& old) {
  if (dc) {
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (bitmap) DeleteObject(bitmap);
  dc = nullptr;
  bitmap = nullptr;
  old = nullptr;
}

void CBitmapCtrl::FreeBackground() { FreeMemoryBitmap(backgroundDc_, background_, backgroundOld_); }

// ---- refresh

LRESULT CBitmapCtrl::OnPageActivate(CMsgInfo* message) {
  PrepareBitmap();
  return UpdateFromDspInfo(message);
}

LRESULT CBitmapCtrl::UpdateFromDspInfo(CMsgInfo*) {
  // Read before the value is loaded and the window shown, so that NeedsRedraw is given the flags
  // from before this refresh.
  const UINT flags = GetStateFlags();
  CDspInfo* info = GetDspInfo();
  const bool valueChanged = info && info->LoadValue();
  SubclassWindow();
  ShowByCurrentState();
  return NeedsRedraw(flags, valueChanged) ? static_cast<LRESULT>(Redraw()) : 0;
}

// Invalidates the area in the dialog, not in the control, so that the dialog's background is
// erased and drawn again as well.
bool CBitmapCtrl::Redraw() {
  RECT placement{};
  if (!GetPlacement(placement)) return false;
  return RedrawWindow(GetDlgWindow(), &placement, nullptr, kRedrawFlags) != FALSE;
}

// ---- the taken-over window

void CBitmapCtrl::SubclassWindow() {
  HWND window = GetCtrlWindow();
  // previousProc_ also marks the window as taken over. A second pass would store
  // BitmapSubclassProc as its own predecessor, and CallPrevWndProc would then call itself without
  // end.
  if (previousProc_ || !window) return;
  // The user data first: BitmapSubclassProc needs it for the first message.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
  previousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BitmapSubclassProc)));
}

LRESULT CBitmapCtrl::CallPrevWndProc(CMsgInfo* message) {
  if (!previousProc_ || !message) return E_FAIL;
  return CallWindowProcW(previousProc_, GetCtrlWindow(), message->Message(), message->WParam(), message->LParam());
}

LRESULT CBitmapCtrl::OnWindowMessage(CMsgInfo* message) {
  // The former procedure does not see WM_PAINT; Paint draws everything and validates the area
  // itself.
  if (message && message->Message() == WM_PAINT) return Paint();
  return CallPrevWndProc(message);
}

// Called while painting, so SWP_NOREDRAW keeps the move from asking for another paint.
BOOL CBitmapCtrl::MoveToRect(const RECT& rect) {
  return SetWindowPos(GetCtrlWindow(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

bool CBitmapCtrl::GetPlacement(RECT& rect) {
  HWND window = GetCtrlWindow();
  if (!window || !GetWindowRect(window, &rect)) return false;
  MapWindowPoints(nullptr, GetDlgWindow(), reinterpret_cast<POINT*>(&rect), 2);
  // A single picture can only enlarge the rectangle: with left 10, right 110 and a minimum width
  // of 300, right becomes 310. Mixed pictures keep the window's own size.
  if (!IsImageMixed()) {
    rect.right = std::max<LONG>(rect.right, rect.left + minWidth_);
    rect.bottom = std::max<LONG>(rect.bottom, rect.top + minHeight_);
  }
  return true;
}

// Gives, for example, "bitmaps 1 2 3"; entries with id 0 are left out, and without any other the
// note is empty.
std::string CBitmapCtrl::RecordNote() const {
  std::string note;
  for (const BitmapImageEntry& image : images_)
    if (image.bitmapId != 0) note += (note.empty() ? "bitmaps " : " ") + std::to_string(image.bitmapId);
  return note;
}

// ---- painting

bool CBitmapCtrl::Paint() {
  ClearImages();
  bool result = true;
  if (IsImageMixed()) {
    // All layers are collected before the one painting, because BeginPaint validates the area and
    // a second call for the same message would be clipped to nothing.
    result = CollectMixedImages();
    PaintImages(images_);
  } else {
    // Drawing comes first: it sets the minimum size, which GetPlacement then uses to enlarge the
    // window.
    AddImage(GetBitmapId(), 0, 0);
    RECT placement{};
    if (GetPlacement(placement)) MoveToRect(placement);
  }
  ShowByCurrentState();
  return result;
}

void CBitmapCtrl::AddImage(int bitmapId, int x, int y) {
  images_.push_back({bitmapId, x, y, 1});
  PaintImages(images_);
}

void CBitmapCtrl::PaintImages(const std::vector<BitmapImageEntry>& images) {
  HWND window = GetCtrlWindow();
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  DrawImages(dc, images);
  EndPaint(window, &paint);
}

void CBitmapCtrl::DrawImages(HDC dc, const std::vector<BitmapImageEntry>& images) {
  int width = 0;
  int height = 0;
  GetImageSize(width, height);
  const bool mixed = IsImageMixed();
  // A single picture is composed in its own size and stretched at the end: 200 x 150 at 144 dpi
  // goes to 300 x 225.
  const int targetWidth = mixed ? width : ScaleX(width);
  const int targetHeight = mixed ? height : ScaleY(height);
  if (mixed) {
    const SIZE laidOut = GetMixedCanvasSize(width, height);
    width = laidOut.cx;
    height = laidOut.cy;
  }
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (!memory || !canvas) {
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ old = SelectObject(memory, canvas);
  if (CopyBackground(memory, mixed ? width : targetWidth, mixed ? height : targetHeight) != 0) {
    for (const auto& image : images) {
      MaskedImage record;
      if (LoadMaskedImage(FindBitmapModule(image.bitmapId), image.bitmapId, record)) {
        // OR with the mask turns the opaque places white and keeps the background elsewhere; AND
        // with the picture then fills the white places. Background 0x40 under an opaque 0x90: 0x40
        // | 0xFF = 0xFF, & 0x90 = 0x90. Under a transparent pixel: 0x40 | 0 = 0x40, & 0xFF = 0x40.
        BitBlt(memory, image.x, image.y, record.width, record.height, record.maskDc, 0, 0, SRCPAINT);
        BitBlt(memory, image.x, image.y, record.width, record.height, record.pictureDc, 0, 0, SRCAND);
        if (!mixed) {
          // A picture that fails to load does not get here, so the minimum size from an earlier
          // paint stays.
          minWidth_ = ScaleX(record.width);
          minHeight_ = ScaleY(record.height);
        }
      }
      // Also needed after a failed load, which can leave the record partly filled.
      FreeMaskedImage(record);
    }
    BlitToScreen(dc, targetWidth, targetHeight, memory, width, height);
  }
  // The canvas has to leave the DC before it can be deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(canvas);
}

void CBitmapCtrl::BlitToScreen(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight) {
  if (IsImageMixed()) BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
  else StretchBlt(dc, 0, 0, width, height, source, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
}

int CBitmapCtrl::CopyBackground(HDC memory, int cx, int cy) {
  // An empty size counts as done; 0 is returned only when the window gives no DC.
  if (cx == 0 || cy == 0) return 1;
  HWND window = GetCtrlWindow();
  HDC screen = GetDC(window);
  if (!screen) return 0;
  if (!IsImageMixed()) {
    RECT placement{};
    GetPlacement(placement);
    int a = placement.right - placement.left;
    int b = placement.bottom - placement.top;
    // The captured background is kept between paints, because the screen later shows the control's
    // own picture. A placement 200 wide with 300 asked for is captured 300 wide.
    if (!backgroundDc_ || a < cx || b < cy) {
      a = std::max(a, cx);
      b = std::max(b, cy);
      CaptureBackground(screen, a, b, a, b);
    }
  } else if (!backgroundDc_) {
    // For mixed pictures the capture is made once, with a bitmap of the client area's size.
    RECT client{};
    GetClientRect(window, &client);
    CaptureBackground(screen, client.right, client.bottom, cx, cy);
  }
  if (backgroundDc_ && background_) BitBlt(memory, 0, 0, cx, cy, backgroundDc_, 0, 0, SRCCOPY);
  ReleaseDC(window, screen);
  return 1;
}

void CBitmapCtrl::CaptureBackground(HDC screen, int width, int height, int copyWidth, int copyHeight) {
  // The old capture goes first. Afterwards DC and bitmap either both exist or are both null, and a
  // null DC makes the next paint try again.
  FreeBackground();
  backgroundDc_ = CreateCompatibleDC(screen);
  background_ = backgroundDc_ ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  if (!background_) {
    FreeBackground();
    return;
  }
  backgroundOld_ = SelectObject(backgroundDc_, background_);
  BitBlt(backgroundDc_, 0, 0, copyWidth, copyHeight, screen, 0, 0, SRCCOPY);
}

// ---- transparency

bool CBitmapCtrl::LoadMaskedImage(HMODULE module, int bitmapId, MaskedImage& record) {
  // The record owns the picture from here on, whether or not the masking succeeds.
  record.picture = LoadBitmapImage(module, bitmapId);
  return MaskPicture(record);
}

void CBitmapCtrl::FreeMaskedImage(MaskedImage& record) { FreeMaskedPicture(record); }

// Expects the picture in the record and adds its DC and its mask. The caller frees the record on
// false too, since the steps done up to then stay in it.
bool MaskPicture(MaskedImage& record) {
  if (!record.picture) return false;
  BITMAP info{};
  if (!GetObjectW(record.picture, sizeof info, &info)) return false;
  record.width = info.bmWidth;
  record.height = info.bmHeight;
  record.pictureDc = CreateCompatibleDC(nullptr);
  if (!record.pictureDc || !SelectObject(record.pictureDc, record.picture)) return false;

  // Transparent pixels 1, all others 0, through the picture's background colour.
  HBITMAP mono = CreateBitmap(record.width, record.height, 1, 1, nullptr);
  HDC monoDc = mono ? CreateCompatibleDC(record.pictureDc) : nullptr;
  HGDIOBJ monoOld = monoDc ? SelectObject(monoDc, mono) : nullptr;
  bool made = monoOld != nullptr;
  if (made) {
    // A copy from colour to monochrome gives 1 where the source pixel equals the source DC's
    // background colour and 0 elsewhere.
    const COLORREF oldBackground = SetBkColor(record.pictureDc, kTransparentColour);
    made = BitBlt(monoDc, 0, 0, record.width, record.height, record.pictureDc, 0, 0, SRCCOPY) != FALSE;
    SetBkColor(record.pictureDc, oldBackground);
  }
  // The mask: transparent pixels black, all others white.
  if (made) {
    // Made compatible with the DC that holds the picture, which gives a colour bitmap; a fresh
    // memory DC would give a monochrome one.
    record.mask = CreateCompatibleBitmap(record.pictureDc, record.width, record.height);
    record.maskDc = record.mask ? CreateCompatibleDC(record.pictureDc) : nullptr;
    made = record.maskDc && SelectObject(record.maskDc, record.mask) &&
           BitBlt(record.maskDc, 0, 0, record.width, record.height, monoDc, 0, 0, NOTSRCCOPY);
  }
  // The helper objects are released on failure as well, the bitmap after it has left its DC.
  if (monoDc) {
    if (monoOld) SelectObject(monoDc, monoOld);
    DeleteDC(monoDc);
  }
  if (mono) DeleteObject(mono);
  if (!made) return false;
  // The transparent pixels of the picture turn white.
  return BitBlt(record.pictureDc, 0, 0, record.width, record.height, record.maskDc, 0, 0, MERGEPAINT) != FALSE;
}

void FreeMaskedPicture(MaskedImage& record) {
  // A DC is deleted before its bitmap, which it keeps selected until then.
  if (record.pictureDc) DeleteDC(record.pictureDc);
  if (record.maskDc) DeleteDC(record.maskDc);
  if (record.picture) DeleteObject(record.picture);
  if (record.mask) DeleteObject(record.mask);
  record = MaskedImage{};
}

HBITMAP CBitmapCtrl::LoadBitmapImage(HMODULE module, int bitmapId) {
  // A resource id has 16 bits, and 0 stands for "no picture" in this class. The bitmap is loaded
  // unshared, so the caller deletes it.
  if (!module || bitmapId <= 0 || bitmapId > 0xFFFF) return nullptr;
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(bitmapId)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// ---- the pictures of the settings

HRESULT CBitmapCtrl::ReadBitmapKeyword(std::vector<std::string>& values) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  if (!dataMgr) return E_FAIL;
  // A control with options shows the picture of the current one; without options the feature's own
  // keyword is used.
  if (info && info->GetCount() > 0)
    return dataMgr->GetOptionKeyword(GetFeatureName(), info->GetOptionName(info->GetCurrentIndex()), kBitmapKeyword,
                                     values);
  return dataMgr->GetFeatureKeyword(GetFeatureName(), kBitmapKeyword, values);
}

int CBitmapCtrl::GetBitmapId() {
  std::vector<std::string> values;
  // The keyword holds a library and an id: "P.dll" and "1" give 1. Any other count of values gives
  // 0, which LoadBitmapImage refuses.
  if (FAILED(ReadBitmapKeyword(values)) || values.size() != 2) return 0;
  return LeadingNumber(values[1]);
}

HMODULE CBitmapCtrl::FindBitmapModule(int bitmapId) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return nullptr;
  const auto id = static_cast<UINT>(bitmapId);
  std::vector<std::string> values;
  // The result needs no check: without values the search goes on in the "Layout" library.
  ReadBitmapKeyword(values);
  if (!values.empty()) {
    if (HMODULE module = dataMgr->LoadResourceDll(qv::Utf8ToUtf16(values.front()), id, RT_BITMAP)) return module;
  }
  std::u16string layout;
  if (FAILED(dataMgr->GetResourceDllName(u"Layout", layout))) return nullptr;
  return dataMgr->LoadResourceDll(layout, id, RT_BITMAP);
}

bool CBitmapCtrl::CollectMixedImages() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  if (!dataMgr || !info) return true;
  const std::string& feature = GetFeatureName();
  for (unsigned i = 0; i < info->GetCount(); ++i) {
    // Only options in state 7 become layers. Their order is the stacking order, as DrawImages lays
    // later entries over earlier ones.
    if (info->GetOptionState(i) != 7) continue;
    const std::string& option = info->GetOptionName(i);
    std::vector<std::string> values;
    // An option without a usable keyword still gets an entry, with id 0, which draws nothing.
    const int id = dataMgr->GetOptionKeyword(feature, option, kBitmapKeyword, values) == S_OK && values.size() == 2
                       ? LeadingNumber(values[1])
                       : 0;
    images_.push_back({id, OptionNumber(dataMgr, feature, option, "*XOffset:"),
                       OptionNumber(dataMgr, feature, option, "*YOffset:"), 1});
  }
  return true;
}

bool CBitmapCtrl::IsImageMixed() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> values;
  // The comparison is exact, so "true" or "TRUE" does not switch mixing on.
  return dataMgr && dataMgr->GetFeatureKeyword(GetFeatureName(), "*ImageMixed:", values) == S_OK && !values.empty() &&
         values.front() == "True";
}

bool CBitmapCtrl::GetImageSize(int& width, int& height) {
  if (IsImageMixed()) {
    RECT client{};
    GetClientRect(GetCtrlWindow(), &client);
    width = client.right;
    height = client.bottom;
    return true;
  }
  RECT size{};
  // When no picture can be measured the caller's values stay; DrawImages starts them at 0.
  if (GetBitmapSize(&size)) {
    width = size.right;
    height = size.bottom;
  }
  return false;
}

bool CBitmapCtrl::GetBitmapSize(RECT* size) {
  if (!size) return false;
  *size = RECT{};
  const int id = GetBitmapId();
  // The picture is loaded just to be measured and is deleted before returning; on failure the size
  // stays empty.
  HBITMAP bitmap = LoadBitmapImage(FindBitmapModule(id), id);
  if (!bitmap) return false;
  BITMAP info{};
  const bool measured = GetObjectW(bitmap, sizeof info, &info) != 0;
  DeleteObject(bitmap);
  if (!measured) return false;
  size->right = info.bmWidth;
  size->bottom = info.bmHeight;
  return true;
}

// ---- clicks

LRESULT CClickBitmap::OnPageActivate(CMsgInfo* message) {
  if (HWND window = GetCtrlWindow()) {
    const ULONG_PTR style = GetClassLongPtrW(window, GCL_STYLE);
    // A quick second click then comes as a second button-down, not as a double click.
    if (style & CS_DBLCLKS) SetClassLongPtrW(window, GCL_STYLE, static_cast<LONG_PTR>(style & ~ULONG_PTR{CS_DBLCLKS}));
  }
  return UpdateFromDspInfo(message);
}

LRESULT CClickBitmap::OnWindowMessage(CMsgInfo* message) {
  // The answer 1 ends the handling of the message, so the default handling cannot set another
  // cursor.
  if (message && message->Message() == WM_SETCURSOR) {
    OnSetCursor();
    return 1;
  }
  // A click handler that answers 0 lets the button-down go on to the window's former procedure.
  if (message && message->Message() == WM_LBUTTONDOWN && OnBitmapClick(message) != 0) return 1;
  return CBitmapCtrl::OnWindowMessage(message);
}

LRESULT CClickBitmap::OnSetCursor() {
  HWND window = GetCtrlWindow();
  // A disabled or hidden control leaves the cursor as it is.
  if (IsWindowEnabled(window) && IsWindowVisible(window)) SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

bool CSelectOptionBitmap::NeedsRedraw(UINT stateFlags, bool valueChanged) {
  // The click has already put the new choice into the display info, so the refresh that follows
  // may find no changed value; this mark makes it redraw all the same.
  return clickChanged_ != 0 || CClickBitmap::NeedsRedraw(stateFlags, valueChanged);
}

bool CSelectOptionBitmap::Redraw() {
  // Cleared here, so that one click forces one redraw.
  clickChanged_ = 0;
  return CClickBitmap::Redraw();
}

LRESULT CSelectOptionBitmap::OnBitmapClick(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  const unsigned next = NextSelectableAfterCurrent(*info);
  // SelectIndex takes a position among the visible entries, so the option index is converted
  // first. When it answers false, nothing is marked or posted.
  if (info->SelectIndex(&creator, info->GetVisiblePosition(next))) {
    clickChanged_ = 1;
    if (message) message->PostUpdate();
  }
  return 1;
}

LRESULT CActionBitmap::OnBitmapClick(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> action;
  // A feature without "*Action:" still uses up the click, but posts no update.
  if (!dataMgr || dataMgr->GetFeatureKeyword(GetFeatureName(), "*Action:", action) != S_OK) return 1;
  if (action.size() >= 2 && action[0] == "OpenDialog") OpenDialog(action[1]);
  // Posted after OpenDialog returns, so that the page is refreshed with whatever the dialog
  // changed.
  if (message) message->PostUpdate();
  return 1;
}

}  // namespace Qvpf
