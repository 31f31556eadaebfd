// Feeds arbitrary bytes to the packed-image validator; whatever it accepts must then answer every
// walk of its runs and strings without reading outside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDxdImage image = CDxdImage::FromBytes(std::vector<std::uint8_t>(data, data + size));
  if (image.IsEmpty()) return 0;
  // Walk every run from the top, as the queries and the merge do.
  std::vector<std::uint32_t> runs{1};
  std::size_t visited = 0;
  while (!runs.empty()) {
    std::uint32_t index = runs.back();
    runs.pop_back();
    for (DxdImageNode node = image.Node(index); node.keywordId != 0; node = image.Node(++index)) {
      visited += std::strlen(image.Keyword(index)) + std::strlen(image.Value(index));
      if (node.child) runs.push_back(node.child);
    }
  }
  CDeviceDescription_PlugIn_bin description(std::move(image));
  DxdNodeHandle node;
  description.FindNodeByValue(nullptr, &node, "*Feature:", "x");
  const char* const* values = nullptr;
  DWORD count = 0;
  description.GetValueArray(nullptr, &values, &count, "*", true);
  for (DWORD i = 0; i < count; ++i) visited += std::strlen(values[i]);
  return 0;
}
