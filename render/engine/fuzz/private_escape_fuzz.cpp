// Any bytes as the input of the application escapes that read blocks and texts: the first byte
// picks the escape (the inserted image's block reader, a job-information text, the data block), the
// rest is its input. Each answers a code and never reads past the input or hangs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/engine/escape_image.h"
#include "render/engine/private_escapes.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

// A device context of the driver's own feature set with the private interface on.
struct Context {
  RenderPdevOwner owner;
  qv::render::test::FakeDevice device{{{8205, 0x01020013}, {1332, 1}}, {}, {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "QNT"}}};
  RenderPdev* record = nullptr;
  Context() {
    owner.device = &device;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    InitPrivateEscapeState(record);
    record->privateEscapes.enabled = 1;
  }
};

constexpr ApplicationEscapeHandler kHandlers[] = {
    HandleJobOwnerNameEscape,  HandleDaidEscape,          HandleOwnerSecretEscape, HandleAccountIdEscape,
    HandleAccountSecretEscape, HandleLoginUserNameEscape, HandleAccountNameEscape, HandleDataBlockEscape};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Context context;
  if (size == 0) return 0;
  const uint8_t pick = data[0] % (std::size(kHandlers) + 1);
  // A copy of exactly the input's bytes, so that a read past them is seen.
  std::vector<BYTE> input(data + 1, data + size);
  BYTE* in = input.empty() ? nullptr : input.data();
  const auto inSize = static_cast<ULONG>(input.size());
  if (pick == std::size(kHandlers)) {
    InsertImageBlock block{};
    if (ReadInsertImageBlock(in, inSize, &block) == 0) {
      float matrix[6];
      InsertImageMatrix(block, matrix);
    }
    return 0;
  }
  kHandlers[pick](context.record, inSize, in, 0, nullptr, FALSE);
  return 0;
}
