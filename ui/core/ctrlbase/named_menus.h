// The menu entries the control factory makes by name: each name is a row of the menu maker table
// (named_menus.cpp) that makes its family with the five menu construction arguments.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

// The menu entry of class `className` with the five menu construction arguments; null for a class
// name that is not a named menu class.
std::unique_ptr<CMenuEntry> MakeNamedMenu(std::string_view className, CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                          HWND owner, const std::string& layoutName, UINT firstCommandId);

}  // namespace Qvpf
