// The fax tab's tool button, which opens the outside fax library's phone book, and the image-type
// list of the image-settings page, which shows each image type as a large icon beside its name.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/dfax_handler_proxy.h"
#include "ui/controls/list_box.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class CButton_FaxExeTool : public CButton_DOT {
 public:
  // The fax proxy comes with the button; a button without one still does its own handling.
  CButton_FaxExeTool(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     std::string targetLayout, int textId);
  ~CButton_FaxExeTool() override;

  // The phone book owned by the dialog, then the button's own handling.
  LRESULT OnCommand(CMsgInfo* message) override;

  CDFaxHandlerProxy* GetFaxProxy() const { return proxy_.get(); }

 private:
  std::unique_ptr<CDFaxHandlerProxy> proxy_;
};

// The icon shown for an image type without its own "*Icon:" (or with one that does not read).
inline constexpr UINT kDefaultImageTypeIcon = 22142;

class CListBox_ImageType : public CListBox {
 public:
  using CListBox::CListBox;

  // The option's icon, 36 x 36 at x = 18 (96-dpi pixels, scaled).
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  // The entry's text from x = 57.
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  // Items 38 pixels high.
  void SetItemHeights(HDC dc) override;

  // The icon id of option `index`.
  UINT IconIdOf(unsigned index);
};

}  // namespace Qvpf
