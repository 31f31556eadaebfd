/*
 * Builds what an About dialog shows: it composes the text lines, loads and paints the logo, fits
 * the dialog around it and opens a web page on a click. Texts come from the data manager's
 * keywords and resource strings, and from the version resources of the plug-in and, for PS, the
 * printer driver's configuration file. Each text control fixes its text in its constructor, by
 * layout name, and pushes it to the window on update. The version comment is also painted by the
 * logo control over its picture, using the comment item's rectangle and font.
 */
#include "ui/dialogs/about_dialog.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/base/utf.h"
#include "platform/base/wformat.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/version_info.h"
#include "platform/spooler/drivers.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/shell_execute.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/text_placeholders.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {

namespace {

// Counted in UTF-16 units, without a terminating NUL.
constexpr std::size_t kVersionLineLimit = 127;
constexpr std::size_t kVersionTextLimit = 0x7FFF;

// A null manager, a failed lookup or any value other than exactly "On" counts as the old look.
bool IsNewLook(IDataMgr_UI* dataMgr) {
  std::string value;
  return dataMgr && dataMgr->GetValue("pfsst_NewCI", value) == S_OK && value == "On";
}

std::string Setting(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  // Clearing on failure keeps anything a failed lookup may have written from reaching the caller,
  // so a missing setting reads as empty.
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// A global keyword of the description as wide text; false when it is missing.
bool GlobalText(IDataMgr_UI* dataMgr, const char* keyword, std::u16string& text) {
  // On failure `text` keeps what it held, so callers start from an empty string.
  std::string value;
  if (!dataMgr || dataMgr->GetGlobalKeyword(keyword, value) != S_OK) return false;
  text = qv::Utf8ToUtf16(value);
  return true;
}

std::u16string ResourceString(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (!dataMgr || !dataMgr->GetResourceString(id, text)) text.clear();
  return text;
}

// Empty unless "*PDCTID:" is there and not empty: string 26306, then "*AdditionalVersionComment:"
// with its '&' doubled so that it shows as written.
std::u16string VersionComment(IDataMgr_UI* dataMgr) {
  std::u16string id;
  if (!GlobalText(dataMgr, "*PDCTID:", id) || id.empty()) return u"";
  std::u16string comment = ResourceString(dataMgr, 26306);
  std::u16string extra;
  if (GlobalText(dataMgr, "*AdditionalVersionComment:", extra)) {
    // Only the keyword's text is doubled, not string 26306. "A&B" becomes "A&&B", which DrawTextW
    // and a static control show as "A&B"; a single '&' would vanish and underline the B.
    for (char16_t c : extra) {
      comment.push_back(c);
      if (c == u'&') comment.push_back(u'&');
    }
  }
  return comment;
}

bool HasProductId(IDataMgr_UI* dataMgr) {
  std::u16string id;
  return GlobalText(dataMgr, "*PDCTID:", id) && !id.empty();
}

std::u16string PluginFile() {
  constexpr DWORD kPathLength = 1024;
  HINSTANCE module = GetUiPluginModule();
  if (!module) return u"";  // a null module would name the program, not the plug-in
  WCHAR path[kPathLength] = {};
  // A path that doesn't fit makes the call return the full buffer size, so a length equal to
  // kPathLength means a cut path and gives an empty result.
  const DWORD length = GetModuleFileNameW(module, path, kPathLength);
  return length > 0 && length < kPathLength ? std::u16string(path, length) : std::u16string();
}

// The core driver's configuration file of the sheet's printer (driver information, level 2).
std::u16string CoreConfigFile(CSystemUIInfo* context) {
  HANDLE printer = context ? context->Printer() : nullptr;
  if (!printer) return u"";
  DWORD needed = 0;
  // This first call is expected to fail for want of a buffer; only the size it leaves in `needed`
  // matters, and zero means there is nothing to fetch.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return u"";
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return u"";
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // pConfigFile points into `buffer`, so the name is copied out before the buffer goes away.
  return info->pConfigFile ? std::u16string(info->pConfigFile) : std::u16string();
}

// A text of the version block, taken within the length the block states (without its NUL).
std::u16string BlockText(const std::vector<std::uint8_t>& block, const std::u16string& path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return u"";
  // For string values the length is in characters, not bytes. The text is copied because `value`
  // points into the caller's block, then cut at the first NUL, as the stated length may include
  // it.
  std::u16string text(static_cast<const char16_t*>(value), std::min<std::size_t>(length, kVersionTextLimit));
  const std::size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

// Whether `at` starts an insert of `format` (%d, %u or %s); its conversion letter then.
char16_t InsertAt(const std::u16string& format, std::size_t at) {
  // A '%' as the last character has no letter after it and is ordinary text.
  if (format[at] != u'%' || at + 1 >= format.size()) return 0;
  const char16_t c = format[at + 1];
  return c == u'd' || c == u'u' || c == u's' ? c : 0;
}

}  // namespace

// ---- the version texts

std::u16string FormatVersionLine(const std::u16string& format, const std::vector<VersionInsert>& inserts) {
  // Inserts are used up strictly in order. "%d.%d" with 3 and 7 gives "3.7", while "%%d" gives
  // "%d" and uses none. Once the inserts run out, the remaining placeholders are copied as
  // written.
  std::u16string line;
  std::size_t next = 0;
  // One unit past the limit is read, so that the cut below can tell a character of two units.
  for (std::size_t i = 0; i < format.size() && line.size() <= kVersionLineLimit; ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
      line += u'%';  // a written percent, never the start of an insert
      ++i;
      continue;
    }
    const char16_t conversion = InsertAt(format, i);
    if (!conversion || next >= inserts.size()) {
      line.push_back(format[i]);
      continue;
    }
    // The insert is consumed even when its type doesn't suit the letter, so later placeholders
    // keep their own values.
    const VersionInsert& insert = inserts[next++];
    if (conversion == u's') {
      line += insert.isText ? insert.text : qv::Utf8ToUtf16(std::to_string(insert.number));
    } else if (insert.isText) {
      line += format.substr(i, 2);  // a text is no number: the insert stays as written
    } else {
      // The number is narrowed to 32 bits first, and the letter decides the sign: -1 prints as
      // "-1" for %d and as "4294967295" for %u.
      const long long number = conversion == u'u' ? static_cast<long long>(static_cast<unsigned>(insert.number))
                                                  : static_cast<long long>(static_cast<int>(insert.number));
      line += qv::Utf8ToUtf16(std::to_string(number));
    }
    // Steps over the conversion letter; the loop itself steps over the '%'.
    ++i;
  }
  // The loop can overshoot the limit by a whole insert, since the length is tested only between
  // steps. This cut is what enforces it.
  CutText(line, kVersionLineLimit);
  return line;
}

VersionResource ReadVersionResource(const std::u16string& file) {
  VersionResource out;
  if (file.empty()) return out;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return out;
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoW(file.c_str(), handle, size, block.data())) return out;
  // Set as soon as the block is read: `found` can be true while the version numbers stay at their
  // defaults and the texts stay empty.
  out.found = true;
  LPVOID value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), u"\\", &value, &length) && value && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    out.productVersionMS = fixed->dwProductVersionMS;
    out.productVersionLS = fixed->dwProductVersionLS;
  }
  // The value is a list of language and code page pairs, four bytes each. Only the first pair is
  // used, so under four bytes there is no string table to look up.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || !value || length < 4)
    return out;
  const auto* words = static_cast<const std::uint8_t*>(value);
  // Both words are stored low byte first: bytes 09 04 B0 04 give language 0x0409 and code page
  // 0x04B0, so the prefix is "\StringFileInfo\040904b0\". That is 25 characters and a NUL, which
  // fits the 32 of `table`.
  const unsigned language = words[0] | (words[1] << 8);
  const unsigned codePage = words[2] | (words[3] << 8);
  char16_t table[32];
  swprintf_s(table, std::size(table), u"\\StringFileInfo\\%04x%04x\\", language, codePage);
  out.productVersion = BlockText(block, table + std::u16string(u"ProductVersion"));
  out.legalCopyRight = BlockText(block, table + std::u16string(u"LegalCopyRight"));
  return out;
}

// ---- the dialog

LRESULT CDlgAbout::ActivateControls(CMsgInfo* message) {
  if (!IsNewLook(GetDataMgr())) {
    // The frame is hidden, not destroyed: the logo's page activation still measures its rectangle
    // and gives up the resizing if the item is gone.
    if (HWND frame = GetDlgItem(GetWindow(), kAboutFrameItem)) ShowWindow(frame, SW_HIDE);
  }
  return CDspDlg::ActivateControls(message);
}

// ---- the texts

CStaticText_VersionInfo::CStaticText_VersionInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                 std::string layoutName, std::string targetLayout)
    : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {
  // Heights here are points, not pixels; UpdateFromDspInfo converts them when it makes the font.
  // 10 is the default that the named layouts below replace.
  logFont_.lfHeight = 10;
  logFont_.lfWeight = 400;
  std::u16string_view face = u"Arial";
  std::copy(face.begin(), face.end(), logFont_.lfFaceName);

  const std::string& name = GetLayoutName();
  const std::string kind = Setting(dataMgr, "PDLKind");
  if (name == "TXT_D029_AboutModelName") {
    logFont_.lfHeight = 18;
    logFont_.lfWeight = 700;
    // Without a model name the text stays empty, and no bare " PCL" or " PS" is shown.
    if (GlobalText(dataMgr, "*ModelName:", text_)) {
      if (kind == "PCL") text_ += u" PCL";
      else if (kind == "PS") text_ += u" PS";
    }
  } else if (name == "TXT_D029_VersionInfo") {
    logFont_.lfHeight = 14;
    const VersionResource own = ReadVersionResource(PluginFile());
    int hostDetail = 0;
    // The dialog's own window is preferred and the parent is the fallback. Without a context,
    // hostDetail stays 0 and is printed as such.
    if (context) context->GetHostKind(context->Window() ? context->Window() : parent, &hostDetail);
    // The order must match the placeholders in string 8303: four version numbers, a text, then the
    // host detail. Each version word holds two numbers, so 0x00030002 gives 3 and 2.
    const std::vector<VersionInsert> inserts = {
        {false, HIWORD(own.productVersionMS), {}}, {false, LOWORD(own.productVersionMS), {}},
        {false, HIWORD(own.productVersionLS), {}}, {false, LOWORD(own.productVersionLS), {}},
        {true, 0, ResourceString(dataMgr, 8308)},  {false, hostDetail, {}},
    };
    text_ = ResourceString(dataMgr, 8307) + u"\n" + FormatVersionLine(ResourceString(dataMgr, 8303), inserts) + u" " +
            ResourceString(dataMgr, 8304);
    if (HasProductId(dataMgr)) text_ += u" " + ResourceString(dataMgr, 26305);
  } else if (name == "TXT_D029_CommentInfo") {
    logFont_.lfHeight = 14;
    face = u"MS Shell Dlg";
    // The whole name is cleared first, so nothing of the earlier face can follow the new one and
    // it ends in a NUL.
    std::fill(std::begin(logFont_.lfFaceName), std::end(logFont_.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), logFont_.lfFaceName);
    text_ = VersionComment(dataMgr);
  } else if (name == "TXT_D029_CopyRightInfo") {
    const VersionResource own = ReadVersionResource(PluginFile());
    if (kind != "PS") {
      text_ = u"\n\n" + own.legalCopyRight;
    } else {
      const VersionResource core = ReadVersionResource(CoreConfigFile(context));
      text_ = own.legalCopyRight + u"\n" + ResourceString(dataMgr, 8309) + core.productVersion + u"\n" +
              core.legalCopyRight;
    }
  }
}

CStaticText_VersionInfo::~CStaticText_VersionInfo() {
  // WM_SETFONT doesn't hand the font over to the static, so it is freed here.
  if (font_) DeleteObject(font_);
}

LRESULT CStaticText_VersionInfo::UpdateFromDspInfo(CMsgInfo*) {
  const UINT flags = GetStateFlags();
  HWND item = GetCtrlWindow();
  // Without state flags or a window, font and text are left alone, but the visibility below is
  // still refreshed.
  if (flags != 0 && item) {
    if (!font_) {
      // The old look uses a fixed 96 dpi; only the new look asks the screen.
      int dpi = 96;
      if (IsNewLook(GetDataMgr())) {
        HDC dc = GetDC(GetDlgWindow());
        if (dc) {
          dpi = GetDeviceCaps(dc, LOGPIXELSY);
          ReleaseDC(GetDlgWindow(), dc);
        }
      }
      // The size stays in points until a font is made, so a refresh after a failure scales it once.
      LOGFONTW wanted = logFont_;
      // A negative height asks for character height without internal leading. At 96 dpi, 14 points
      // give 14 * 96 / 72 = 18.67, rounded to -19.
      wanted.lfHeight = -MulDiv(logFont_.lfHeight, dpi, 72);
      font_ = CreateFontIndirectW(&wanted);
      if (font_) logFont_ = wanted;
    }
    if (font_) SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    SetWindowTextW(item, text_.c_str());
  }
  ShowByCurrentState();
  return 0;
}

LRESULT CStaticText_VersionInfo::OnCtlColorStatic(CMsgInfo* message) {
  // Zero means not handled, which leaves the colours to the default processing.
  if (!message || !IsNewLook(GetDataMgr())) return 0;
  auto dc = reinterpret_cast<HDC>(message->WParam());
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  // The hollow brush and the transparent mode together leave the static's background unpainted, so
  // what lies beneath shows through. A stock brush needs no freeing.
  return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
}

// ---- the logo

CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                         std::string layoutName)
    : CBitmapCtrl(context, dataMgr, parent, std::move(layoutName)), comment_(VersionComment(dataMgr)) {}

CBitmapCtrl_CorporationLogo::~CBitmapCtrl_CorporationLogo() {
  HWND item = GetCtrlWindow();
  // The dialog usually ends before its controls: the static's image is then ours alone to free.
  if (!IsWindow(item)) {
    if (shown_) DeleteObject(shown_);
    return;
  }
  // With the static still alive, setting a null image takes the current one back from it, so it is
  // no longer in use when deleted.
  auto picture = reinterpret_cast<HGDIOBJ>(SendMessageW(item, STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (picture) DeleteObject(picture);
}

LRESULT CBitmapCtrl_CorporationLogo::OnPageActivate(CMsgInfo* message) {
  const LRESULT result = CBitmapCtrl::OnPageActivate(message);
  HWND logo = GetCtrlWindow();
  HWND dialog = GetDlgWindow();
  if (!logo || !dialog) return result;
  // "*FontColor:" is read, but the texts stay black whatever it says.
  std::vector<std::string> colour;
  if (GetDataMgr()) GetDataMgr()->GetFeatureKeyword("CorporateLogo", "*FontColor:", colour);

  const int id = GetBitmapId();
  HBITMAP picture = LoadBitmapImage(FindBitmapModule(id), id);
  auto previous =
      reinterpret_cast<HGDIOBJ>(SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
  // A static doesn't free the image it is relieved of, so it is deleted here, unless it is the
  // very one just set.
  if (previous && previous != picture) DeleteObject(previous);
  shown_ = picture;

  HWND frame = GetDlgItem(dialog, kAboutFrameItem);
  RECT logoRect{};
  RECT frameRect{};
  RECT client{};
  RECT window{};
  // The logo is measured only after its picture is set, as a bitmap static may take on the size of
  // its picture. If one rectangle can't be had, the dialog keeps its layout.
  if (!frame || !GetItemRect(logo, logoRect) || !GetItemRect(frame, frameRect) || !GetClientRect(dialog, &client) ||
      !GetWindowRect(dialog, &window))
    return result;
  // dx is how far the logo reaches past the client area, dy how far past the frame's bottom;
  // negative values shrink the dialog. With client right 384, logo right 424 and a window 400
  // wide, dx is 40, the window becomes 440 wide and sx is 1.1.
  const int dx = std::max(logoRect.left, logoRect.right) - client.right;
  const int dy = logoRect.bottom - frameRect.bottom;
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  SetWindowPos(dialog, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const double sx = width > 0 ? static_cast<double>(width + dx) / width : 1.0;
  const double sy = height > 0 ? static_cast<double>(height + dy) / height : 1.0;
  // Texts stretch with the dialog, while the web site item and the OK button keep their size and
  // shift by the same dx and dy, holding their distance to the bottom right corner.
  for (int item : {kAboutModelNameItem, kAboutVersionItem, kAboutCommentItem, kAboutCopyRightItem})
    ScaleItem(item, sx, sy);
  MoveItemBy(kAboutWebSiteItem, dx, dy);
  MoveItemBy(IDOK, dx, dy);
  return result;
}

// Gives the rectangle in the parent's client coordinates, which SetWindowPos expects for a child.
// A window without a parent fails.
bool CBitmapCtrl_CorporationLogo::GetItemRect(HWND window, RECT& rect) {
  HWND parent = window ? GetParent(window) : nullptr;
  if (!parent || !GetWindowRect(window, &rect)) return false;
  auto* corners = reinterpret_cast<POINT*>(&rect);
  return ScreenToClient(parent, &corners[0]) && ScreenToClient(parent, &corners[1]);
}

bool CBitmapCtrl_CorporationLogo::MoveItemBy(int itemId, int dx, int dy) {
  HWND item = GetDlgItem(GetDlgWindow(), itemId);
  RECT rect{};
  if (!item || !GetItemRect(item, rect)) return false;
  return SetWindowPos(item, nullptr, rect.left + dx, rect.top + dy, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW) != FALSE;
}

bool CBitmapCtrl_CorporationLogo::ScaleItem(int itemId, double xFactor, double yFactor) {
  HWND item = GetDlgItem(GetDlgWindow(), itemId);
  RECT rect{};
  if (!item || !GetItemRect(item, rect)) return false;
  // Both edges are rounded and the size is taken from their difference, so items that share an
  // edge still share it. At factor 1.1, edges 13 and 27 become 14 and 30: a width of 16, where
  // scaling the width 14 alone would give 15.
  const auto x = [xFactor](LONG v) { return static_cast<int>(std::lround(v * xFactor)); };
  const auto y = [yFactor](LONG v) { return static_cast<int>(std::lround(v * yFactor)); };
  return SetWindowPos(item, nullptr, x(rect.left), y(rect.top), x(rect.right) - x(rect.left),
                      y(rect.bottom) - y(rect.top), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW) != FALSE;
}

void CBitmapCtrl_CorporationLogo::DrawBitmap(HDC dc) {
  // STM_GETIMAGE only lends the handle, so it must not be deleted here.
  auto picture = reinterpret_cast<HBITMAP>(SendMessageW(GetCtrlWindow(), STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (!picture || !GetObjectW(picture, sizeof info, &info)) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, picture);
  if (old) {
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before the DC goes: a bitmap still selected into a DC
    // can't be deleted or selected elsewhere.
    SelectObject(memory, old);
  }
  DeleteDC(memory);
}

bool CBitmapCtrl_CorporationLogo::Paint() {
  HWND logo = GetCtrlWindow();
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(logo, &paint);
  if (!dc) return false;
  // The picture goes first, since the comment is drawn on top of it.
  DrawBitmap(dc);
  HWND comment = GetDlgItem(GetDlgWindow(), kAboutCommentItem);
  RECT rect{};
  if (comment && !comment_.empty() && GetWindowRect(comment, &rect)) {
    // The comment item is a separate window, so its screen rectangle is converted to the logo's
    // client coordinates, in which this DC draws.
    MapWindowPoints(nullptr, logo, reinterpret_cast<POINT*>(&rect), 2);
    // The font belongs to the comment item and is only borrowed. If it has none, the DC's current
    // font is used.
    auto font = reinterpret_cast<HFONT>(SendMessageW(comment, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // There is no DT_NOPREFIX here, so '&' is read as a prefix; the doubling in VersionComment
    // relies on that.
    DrawTextW(dc, comment_.c_str(), static_cast<int>(comment_.size()), &rect,
              DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont) SelectObject(dc, oldFont);
  }
  EndPaint(logo, &paint);
  return true;
}

// ---- the web page

bool OpenMakerWebSite(IDataMgr_UI* dataMgr, HWND owner) {
  const std::u16string address = ResourceString(dataMgr, 8311);
  if (address.empty()) return false;
  HINSTANCE answer = ShellExecuteW(owner, u"open", address.c_str(), nullptr, nullptr, SW_SHOW);
  // ShellExecuteW reports success by a value above 32; the handle is really a number, and 2, for
  // example, means the file was not found.
  return reinterpret_cast<INT_PTR>(answer) > 32;
}

LRESULT CButton_ExecuteWebSite::OnCommand(CMsgInfo*) {
  // The result is dropped: the click counts as handled even when no page opens.
  OpenMakerWebSite(GetDataMgr(), GetDlgWindow());
  return 1;
}

LRESULT CActionBitmap_Corporation::OnPageActivate(CMsgInfo* message) {
  // The base class runs first, and only then is the bitmap's size asked for.
  const LRESULT answer = CActionBitmap::OnPageActivate(message);
  RECT size{};
  HWND window = GetCtrlWindow();
  if (window && GetBitmapSize(&size))
    SetWindowPos(window, nullptr, 0, 0, size.right, size.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return answer;
}

LRESULT CActionBitmap_Corporation::OnBitmapClick(CMsgInfo*) {
  OpenMakerWebSite(GetDataMgr(), GetDlgWindow());
  return 1;
}

}  // namespace Qvpf
