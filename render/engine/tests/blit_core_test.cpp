// Blits on the device surface as the printer receives them: pattern and solid fills, images and
// the transparency entries.
#include <gtest/gtest.h>

#include "platform/gdi/ddi_objects.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/blit_core.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using qv::render::test::CountOps;
using qv::render::test::DrawingJob;
using Ops = std::vector<std::string>;

class BlitCoreTest : public qv::test::MachineTest {};

TEST_F(BlitCoreTest, Explore) {
  DrawingJob job;
  qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
  RECTL rect{100, 200, 400, 300};
  std::printf("flags %x state %x writer %p\n", job.record->flags, job.record->state.flags, (void*)job.record->output.writer);
  ASSERT_TRUE(DrvBitBltImpl(&job.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush.Get(),
                            nullptr, 0xF0F0));
  for (const std::string& op : job.Ops()) std::printf("%s\n", op.c_str());
}

}  // namespace
