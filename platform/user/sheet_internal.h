// What the property sheets and the common property-sheet UI share inside the window stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/dialog_script.h"
#include "platform/user/property_sheet_handles.h"

namespace qv::user::detail {

// A classic DLGTEMPLATE built in memory: the dialog and its items (class names as texts).
struct TemplateItem {
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  std::u16string cls;
  std::u16string text;
};
std::vector<std::uint8_t> BuildTemplate(DWORD style, SHORT cx, SHORT cy, const std::u16string& title,
                                        const std::vector<TemplateItem>& items);

// A page made from a template of this stand-in's own (the option tree page); `describe` is what
// dumps and records say of its template.
HPROPSHEETPAGE CreateOwnPage(const PROPSHEETPAGEW& record, std::vector<std::uint8_t> tpl, std::u16string describe);

// The option tree pages (com_prop_sheet.cpp): a step on such a page ("tree:", "ecb:", "push:"),
// false for any other page; and the page's items as dump lines, empty for any other page.
bool RunOptionTreeStep(HWND page, const DialogStep& step);
std::string DumpOptionTree(HWND page, const std::string& indent);

// "qvres.dll:100": the module's file name and the resource id or name.
std::u16string TemplateName(HINSTANCE instance, LPCWSTR name);
// A text argument that may be a string id of `instance` (MAKEINTRESOURCE); empty for null.
std::u16string TextOrString(HINSTANCE instance, LPCWSTR text);
// Records a call of the property sheet services (recorder.h), never throwing.
void RecordSheetCall(std::string function, std::vector<std::u16string> texts, std::int64_t flags, std::int64_t result);

}  // namespace qv::user::detail
