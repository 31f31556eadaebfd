// The menu entries the control factory makes by name: each class name is a row of the maker table
// (ctrl_makers.h) that ui/controls fills, making its class with the five menu construction
// arguments; nothing while no library registered it.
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
