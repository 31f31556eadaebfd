#include "framework/description/dxd/dxd_children.h"

bool EnumDxdChildren(CDeviceDescription_PlugIn* description, const DxdNodeHandle* parent,
                     std::vector<DxdChildEntry>& children) {
  auto* packed = dynamic_cast<CDeviceDescription_PlugIn_bin*>(description);
  if (!packed) return false;
  const CDxdImage& image = packed->Image();
  DWORD index = packed->GetFirstChildIndex(parent);
  if (index == 0) return true;
  // A validated image ends every run of children with a terminator inside the table.
  for (DxdImageNode node = image.Node(index); node.keywordId != 0; node = image.Node(++index))
    children.push_back({image.String(node.keywordId), image.String(node.valueId), DxdNodeHandle{0, index}});
  return true;
}
