// Any bytes as an application's run of escapes through the rendering plug-in's escape entry on one
// job: the query, the copy count and technology, the page area, sheet drawing and its placement and
// end, the user information, replay and account records and the other record escapes, the private
// escapes, inserted images built from a few fields (so that sheet drawing meets a running image),
// the job's sheet-drawing settings and page ends in between. Every escape reads only its input and writes only the
// output it was given; whatever the run, a job reported printed reads whole.
//
// Input: the set-up byte of the escape job (render/engine/fuzz/escape_job.h), then commands: an
// operation byte, a 16-bit little-endian length and that many bytes; for an escape the first of them
// is the output's size (below 40), the rest its input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/settings/devmode/tests/scripted_ddm_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/testing/fuzz_machine.h"
#include "render/engine/fuzz/escape_job.h"
#include "render/plugin/entry/engine_escape_handler.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"

namespace {

using qv::render::test::EscapeRun;
using qv::render::test::Input;

// The plug-in's object over a device model that answers nothing: the escapes read what they need
// of the job from the engine's device.
class FuzzPdev : public Qvpf::COemPDEVUni {
 public:
  FuzzPdev() : COemPDEVUni(JobBlockServices()) {}
  Qvpf::CDeviceModelMgrDdm* GetDeviceModel() override { return &model; }
  Qvpf::test::CScriptedDdmMgr model;
};

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

constexpr ULONG kCodes[] = {QUERYESCSUPPORT,
                            SETCOPYCOUNT,
                            PASSTHROUGH,
                            GETTECHNOLOGY,
                            kEscapePageArea,
                            kEscapeSheetDraw,
                            kEscapeSheetPlacement,
                            kEscapeReadUserInfo,
                            kEscapeSetUserInfo,
                            kEscapeEndSheetDraw,
                            kEscapeStateValue,
                            kEscapeReadReplay,
                            kEscapeReplay,
                            kEscapeJobSettingsValue,
                            kEscapeVariableBlock,
                            kEscapeStoreAccount,
                            kEscapeReadAccount,
                            kEscapeJobId,
                            kEscapeCountSuppressed,
                            0x1071,
                            0x1073,
                            0x1074,
                            0x1078,
                            0x1080};

void Run(EscapeRun& run, uint8_t operation, Input in) {
  const std::size_t choice = operation % (std::size(kCodes) + 3);
  if (choice == std::size(kCodes)) {
    run.NextPage();
    return;
  }
  if (choice == std::size(kCodes) + 1) {
    const std::vector<BYTE> block = qv::render::test::BuildInsertBlock(in, run.record->privateEscapes);
    run.Escape(0x1072, block, 0);
    return;
  }
  if (choice == std::size(kCodes) + 2) {
    // The sheet-drawing settings a job's data may carry: front and back overlays, the flag that
    // keeps the overlay clipped, the value of its solid colours.
    qv::render::JobSettings& job = run.record->jobSettings;
    job.sheetDrawFront = qv::render::test::Read8(in, 0) & 1;
    job.sheetDrawBack = (qv::render::test::Read8(in, 0) >> 1) & 1;
    job.sheetDrawFlag = (qv::render::test::Read8(in, 0) >> 2) & 1;
    job.sheetDrawValue = static_cast<int32_t>(qv::render::test::Read32(in, 1));
    return;
  }
  const std::size_t outSize = in.empty() ? 0 : in[0] % 40;
  run.Escape(kCodes[choice], in.empty() ? in : in.subspan(1), outSize);
}

}  // namespace

int FuzzEngineEscapes(const uint8_t* data, std::size_t size) {
  FuzzPdev pdev;
  Check(qv::render::test::RunEscapeCommands(data, size, &pdev, Run));
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_engine_escape_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return FuzzEngineEscapes(data, size); }
#endif
