// What the driver finds by name in the system's libraries rather than links: the common controls
// library ("comctl32.dll") with LoadIconWithScaleDown, and the HTML Help library ("hhctrl.ocx")
// with HtmlHelpW (html_help.h). Both are built-in modules, always loaded.
// - LoadIconWithScaleDown: the icon `name` of `instance` (NULL: the system icons of LoadImageW) at
//   cx x cy, a new icon the caller destroys; E_INVALIDARG without an out pointer or for a size that
//   is not positive, else HRESULT_FROM_WIN32 of LoadImageW's error.
#pragma once

#include "platform/base/win_types.h"

HRESULT LoadIconWithScaleDown(HINSTANCE instance, LPCWSTR name, int cx, int cy, HICON* icon);

namespace qv::user {

inline constexpr const char16_t* kCommonControlsModule = u"comctl32.dll";
inline constexpr const char16_t* kHtmlHelpModule = u"hhctrl.ocx";

}  // namespace qv::user
