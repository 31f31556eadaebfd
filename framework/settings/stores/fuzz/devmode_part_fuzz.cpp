// libFuzzer target: arbitrary bytes as DEVMODEs and private parts, as applications hand them in.
// Locating the part and reading feature values from a found part must stay inside the buffers (each
// held in a vector of exactly its size) whatever the sizes say. The DEVMODE handler's conversion and
// merge have their own target in framework/settings/devmode/fuzz.
//
// Input: byte 0 chooses the host; bytes 1-2 the length of the first piece; byte 3 is unused (kept
// so that the seeds stay valid); the rest is split into two pieces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/settings/stores/private_devmode_part.h"
#include "framework/settings/stores/feature_on_devmode.h"
#include "platform/base/byte_order.h"

using Qvpf::GetPrivateDevmodeBlock;
using Qvpf::ReadPrivatePartHeader;

namespace {

using Bytes = std::vector<BYTE>;

void ReadFeatures(std::span<const BYTE> part, std::span<const BYTE> entries) {
  // Every 12 bytes of `entries` make one feature slot over the part's feature bytes.
  if (part.size() < kPrivatePartHeaderSize) return;
  const std::span<const BYTE> area = part.subspan(kPrivatePartHeaderSize);
  Bytes writable(area.begin(), area.end());
  for (std::size_t at = 0; at + 12 <= entries.size() && at < 12 * 8; at += 12) {
    FeatureStoreEntry entry;
    entry.count = qv::LoadLE<WORD>(entries.data() + at + 4);
    entry.offset = qv::LoadLE<WORD>(entries.data() + at + 6);
    entry.elementSize = entries[at + 10];
    entry.type = static_cast<BYTE>(entries[at + 11] & (kFeatureTypeMask | kFeatureEncryptBit));
    CFeatureOnDevmode_any feature(nullptr, entry);
    const char* text = nullptr;
    if (feature.GetValue(area, &text)) feature.SetValue(writable, text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const BYTE mode = data[0];
  const std::size_t split = qv::LoadLE<WORD>(data + 1);
  const std::span<const BYTE> rest(data + 4, size - 4);
  const std::size_t first = std::min(split, rest.size());
  Bytes two(rest.begin() + static_cast<std::ptrdiff_t>(first), rest.end());
  const DWORD host = mode & 1 ? Qvpf::kCoreDriverKindPScript : Qvpf::kCoreDriverKindUnidrv;

  // Locate, over the span and (when the DEVMODE's sizes are honest) over the pointer.
  Bytes devmode(rest.begin(), rest.end());
  const std::span<BYTE> part = GetPrivateDevmodeBlock(std::span<BYTE>(devmode), host);
  if (!part.empty()) {
    ReadPrivatePartHeader(part);
    ReadFeatures(part, two);
  }
  const qv::DevmodeView view(devmode);
  if (view.IsValid() && view.TotalSize() == devmode.size())
    GetPrivateDevmodeBlock(reinterpret_cast<PDEVMODEW>(devmode.data()), host);
  return 0;
}
