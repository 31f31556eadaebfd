// Feeds arbitrary bytes to the packed-image validator, whose quick and step by step checks must
// agree; whatever it accepts must then answer every walk of its runs and strings without reading
// outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_image.h"

// What the walks read, kept so that they are not left out.
std::size_t g_visited = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The quick passes and the step by step check must take and refuse the same images.
  const std::span<const std::uint8_t> bytes(data, size);
  if (CDxdImage::Validate(bytes) != CDxdImage::ValidateStepByStep(bytes)) std::abort();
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
  g_visited += visited;
  return 0;
}
