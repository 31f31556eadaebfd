// Any bytes as an application's run of private escapes on one job: the function query and the
// identification (0x1071), inserted images (0x1072, as raw blocks and as blocks built from a few
// fields so that the pieces reach the page), per-page colour (0x1073), the duplex and N-up overrides
// (0x1074), the data block (0x1078), the job-information texts and page ends in between. Each
// escape answers a code, reads only its input and writes only the output it was given; whatever
// the run, a job reported printed reads whole (an image cut short is made up to its size).
//
// Input: a set-up byte (page open at the start, interface on, QNT level, colour device), then
// commands: an operation byte, a 16-bit little-endian length and that many bytes of its input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/testing/fuzz_machine.h"
#include "render/engine/escape_image.h"
#include "render/engine/fuzz/escape_job.h"
#include "render/engine/private_escapes.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::test::BuildInsertBlock;
using qv::render::test::EscapeRun;
using qv::render::test::Input;
using qv::render::test::Read16;
using qv::render::test::Read32;
using qv::render::test::Read8;

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

constexpr ApplicationEscapeHandler kTexts[] = {
    HandleJobOwnerNameEscape,  HandleDaidEscape,          HandleOwnerSecretEscape, HandleAccountIdEscape,
    HandleAccountSecretEscape, HandleLoginUserNameEscape, HandleAccountNameEscape};

// An escape's answer: done, not enabled, one of the failures, or an image's id.
void CheckAnswer(ULONG answer) {
  const auto value = static_cast<LONG>(answer);
  Check(value >= -6 && value <= 0x3FFF);
}

// The running image never has more written than it declared. (A piece overshooting the total is
// refused and leaves the count past it, so that no later piece continues the image.)
void CheckRunningImage(const PrivateEscapeState& s) {
  if (s.runningImageId == 0) return;
  Check(s.runningImageTotal <= kInsertTotalLimit);
  Check(s.runningImageWritten <= s.runningImageTotal);
}

void Run(EscapeRun& run, uint8_t operation, Input in) {
  const Input rest = in.empty() ? in : in.subspan(1);
  const std::size_t outSize = in.empty() ? 0 : in[0] % 40;
  switch (operation % 16) {
    case 0: CheckAnswer(run.Call(HandleEscapeCapabilityQuery, rest, outSize)); break;
    case 1: CheckAnswer(run.Call(HandleInsertImageEscape, in)); break;
    case 2: {
      const std::vector<BYTE> block = BuildInsertBlock(in, run.record->privateEscapes);
      CheckAnswer(run.Call(HandleInsertImageEscape, block));
      break;
    }
    case 3: CheckAnswer(run.Call(HandleColourModeEscape, in)); break;
    case 4: CheckAnswer(run.Call(HandleNupLayoutEscape, rest, outSize)); break;
    case 5: CheckAnswer(run.Call(HandleDataBlockEscape, in)); break;
    case 6: run.NextPage(); break;
    case 7: {
      // The block reader alone, over any bytes: a block it accepts has a matrix of finite numbers.
      InsertImageBlock block{};
      const std::vector<BYTE> input(in.begin(), in.end());
      if (ReadInsertImageBlock(input.empty() ? nullptr : input.data(), static_cast<ULONG>(input.size()), &block) == 0) {
        Check(block.data >= input.data() && block.data + block.partSize <= input.data() + input.size());
        float matrix[6];
        InsertImageMatrix(block, matrix);
        for (float v : matrix) Check(std::isfinite(v));
      }
      break;
    }
    case 8: {
      // QUERYESCSUPPORT of any handler.
      constexpr ApplicationEscapeHandler kQueried[] = {HandleInsertImageEscape, HandleColourModeEscape,
                                                       HandleNupLayoutEscape, HandleDataBlockEscape};
      CheckAnswer(run.Call(kQueried[Read8(in, 0) % std::size(kQueried)], rest, 0, TRUE));
      break;
    }
    default: CheckAnswer(run.Call(kTexts[(operation % 16 - 9) % std::size(kTexts)], in)); break;
  }
  CheckRunningImage(run.record->privateEscapes);
}

}  // namespace

int FuzzPrivateEscapes(const uint8_t* data, std::size_t size) {
  Check(qv::render::test::RunEscapeCommands(data, size, nullptr, Run));
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_private_escape_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return FuzzPrivateEscapes(data, size); }
#endif
