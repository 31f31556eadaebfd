// libFuzzer target: arbitrary bytes as DEVMODEs and private parts, as applications hand them in.
// Locating the part, converting one part into another and reading feature values from a found part
// must stay inside the buffers (each held in a vector of exactly its size) whatever the sizes say.
//
// Input: byte 0 chooses the host and the path; bytes 1-2 the length of the first piece; byte 3 the
// feature-byte size the description would give; the rest is split into two pieces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/settings/stores/devmode_handler.h"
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

void ConvertThroughParam(CDevmodeHandler& handler, Bytes& devmode, std::size_t inOffset, Bytes& out) {
  // The public DEVMODE's own sizes must describe its buffer; the part pointer may lie anywhere in it.
  const qv::DevmodeView view(devmode);
  if (!view.IsValid() || view.TotalSize() != devmode.size()) return;
  Bytes publicOut(sizeof(DEVMODEW), 0);
  std::memcpy(publicOut.data(), devmode.data(), std::min(publicOut.size(), devmode.size()));
  qv::StoreLE<WORD>(publicOut.data() + offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  qv::StoreLE<WORD>(publicOut.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(devmode.data());
  param.pPublicDMOut = reinterpret_cast<PDEVMODEW>(publicOut.data());
  param.pOEMDMIn = devmode.data() + inOffset % devmode.size();
  param.pOEMDMOut = out.empty() ? nullptr : out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  handler.ConvertDevmode(&param);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const BYTE mode = data[0];
  const std::size_t split = qv::LoadLE<WORD>(data + 1);
  const DWORD featureBytes = data[3];
  const std::span<const BYTE> rest(data + 4, size - 4);
  const std::size_t first = std::min(split, rest.size());
  Bytes one(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(first));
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

  // Convert the first piece into the second, directly and through the core's request record.
  CDevmodeHandler handler(nullptr, CDevmodeHandler::kRenderer, host, [featureBytes] { return featureBytes; });
  Bytes out = two;
  handler.ConvertPart(one, out, nullptr, nullptr);
  if (mode & 2) {
    Bytes in = one;
    Bytes target = two;
    ConvertThroughParam(handler, in, split, target);
  }
  return 0;
}
