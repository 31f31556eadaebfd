// The children of a description node in one pass, each with its keyword, value and node: for callers
// that want the children of several keywords at once, where asking keyword by keyword would read
// the whole block once per keyword.
#pragma once

#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"

// One child of a node; the texts live as long as the description.
struct DxdChildEntry {
  const char* keyword;
  const char* value;
  DxdNodeHandle node;
};

// Appends every child of `parent` (the top level when null), in their order. False, with nothing
// appended, when the description is not a packed image and cannot list its children so.
bool EnumDxdChildren(CDeviceDescription_PlugIn* description, const DxdNodeHandle* parent,
                     std::vector<DxdChildEntry>& children);
