// The About dialog "DLG_D029_About": the model name, the plug-in's version, a comment, the legal
// notices of the version resources and the maker's logo, with a link to the maker's web page.
//
// - CDlgAbout hides item 30081 (the frame of the newer look) unless "pfsst_NewCI" is "On".
// - CStaticText_VersionInfo: one of the four texts, chosen by its layout name, built once by the
//   constructor from the resource strings, the description's global keywords and the version
//   resources (the plug-in file's own, and on "PDLKind" "PS" the core driver's configuration file's).
//   Each text has its font (Arial, 10 points unless the text names another size), made once at the
//   first refresh that changed something, at the screen's resolution under "pfsst_NewCI" "On", else
//   at 96 dots per inch. Under "pfsst_NewCI" "On" the texts are black on a transparent background.
// - CBitmapCtrl_CorporationLogo shows its picture through the static's image (STM_SETIMAGE), grows
//   or shrinks the dialog by how far the logo reaches past the client area's right edge and below
//   item 30081, scales the four texts and moves the web button and OK with it; it paints the logo
//   1:1 with the version comment drawn over it inside item 3807's rectangle.
// - CButton_ExecuteWebSite and CActionBitmap_Corporation open string 8311 (the maker's address)
//   with the shell.
// - "*FontColor:" of "CorporateLogo" is read, but every text is drawn black.
// Items that are missing (30081, 3807) leave the dialog's size, or the comment, as they are.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/controls/static_text.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

// Dialog items the About dialog arranges.
inline constexpr int kAboutModelNameItem = 3801;
inline constexpr int kAboutVersionItem = 3802;
inline constexpr int kAboutWebSiteItem = 3803;
inline constexpr int kAboutCopyRightItem = 3805;
inline constexpr int kAboutCommentItem = 3807;
inline constexpr int kAboutFrameItem = 30081;

class CDlgAbout : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  // Hides the frame unless "pfsst_NewCI" is "On", then activates the controls.
  LRESULT ActivateControls(CMsgInfo* message) override;
};

// The version line: `format` (resource string 8303) with its inserts filled in their order by
// conversion, %d and %u taking the next number, %s the next text; any other '%' sequence, and one
// past the inserts given, stays as written. At most 127 characters.
struct VersionInsert {
  bool isText = false;
  long long number = 0;
  std::u16string text;
};
std::u16string FormatVersionLine(const std::u16string& format, const std::vector<VersionInsert>& inserts);

// What a version resource answers for the first translation; empty texts when it is missing, has no
// translation or is cut short.
struct VersionResource {
  bool found = false;
  DWORD productVersionMS = 0;
  DWORD productVersionLS = 0;
  std::u16string productVersion;
  std::u16string legalCopyRight;
};
VersionResource ReadVersionResource(const std::u16string& file);

class CStaticText_VersionInfo : public CStaticText {
 public:
  // Builds the text of the layout name and its font description.
  CStaticText_VersionInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout);
  // Deletes the font.
  ~CStaticText_VersionInfo() override;

  // When the state flags are non-zero: the font (made once) and the text into the item. Then the
  // display state. 0.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // Under "pfsst_NewCI" "On": black text, transparent background, the hollow brush; else 0.
  LRESULT OnCtlColorStatic(CMsgInfo* message) override;

  const std::u16string& GetText() const { return text_; }
  const LOGFONTW& GetLogFont() const { return logFont_; }
  HFONT GetFont() const { return font_; }

 private:
  std::u16string text_;
  LOGFONTW logFont_{};
  HFONT font_ = nullptr;
};

class CBitmapCtrl_CorporationLogo : public CBitmapCtrl {
 public:
  // Builds the version comment.
  CBitmapCtrl_CorporationLogo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  // Takes its picture off the item and deletes it.
  ~CBitmapCtrl_CorporationLogo() override;

  // The picture's activation, the picture set on the item, then the dialog fitted to the logo.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The logo 1:1, the version comment over it in item 3807's rectangle.
  bool Paint() override;

  // The window's rectangle in its parent's client coordinates; false when it cannot be had.
  virtual bool GetItemRect(HWND window, RECT& rect);
  virtual bool MoveItemBy(int itemId, int dx, int dy);
  virtual bool ScaleItem(int itemId, double xFactor, double yFactor);
  virtual void DrawBitmap(HDC dc);

  const std::u16string& GetComment() const { return comment_; }

 private:
  std::u16string comment_;
  // The picture handed to the static, freed by the destructor even when the dialog is gone.
  HBITMAP shown_ = nullptr;
};

class CButton_ExecuteWebSite : public CButton {
 public:
  CButton_ExecuteWebSite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

  // Opens the maker's address; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Also takes the size of its picture whenever its page shows, so a logo of any size shows whole.
class CActionBitmap_Corporation : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;

  // The picture's refresh, then the window sized to the "*Bitmap:" picture (place and z-order kept).
  LRESULT OnPageActivate(CMsgInfo* message) override;

  // Opens the maker's address; 1.
  LRESULT OnBitmapClick(CMsgInfo* message) override;
};

// ShellExecuteW "open" of resource string 8311 (the maker's address), SW_SHOW; false when the
// string cannot be loaded or the shell refuses.
bool OpenMakerWebSite(IDataMgr_UI* dataMgr, HWND owner);

}  // namespace Qvpf
