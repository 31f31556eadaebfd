#include "render/engine/render_pdev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

// A core PDEV as the host lays it out (DEVOBJ first) with the plug-in's part behind pdevOEM.
struct Device {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX] = {1, 2, 3, 4, 5, 6};
  qv::render::test::FakeDevice device{{{16, 1}, {12, 1}}};

  Device() {
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
  }
  ~Device() {
    if (owner.renderPdev) DrvDisablePDEVImpl(owner.renderPdev);
  }
  // A record as the enable leaves it, without the plug-in's answers: its own heap, the tags, the
  // back pointer and the work buffer.
  bool Enable() {
    RenderPdev* record = NewRenderPdev(&owner);
    if (!record) return false;
    record->hdev = 0x0D000001;
    record->printer = reinterpret_cast<HANDLE>(0x5A);  // never written to: no page is printed
    owner.renderPdev = record;
    owner.device = &device;
    return true;
  }
};

class RenderPdevTest : public qv::test::MachineTest {};

TEST_F(RenderPdevTest, ARecordWithABrokenTagFailsEveryEntryWithError87) {
  Device device;
  ASSERT_TRUE(device.Enable());
  device.owner.renderPdev->tailTag = 0;
  struct Call {
    const char* name;
    BOOL (*call)(SURFOBJ*);
  } calls[] = {
      {"BitBlt", [](SURFOBJ* s) { return DrvBitBltImpl(s, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"TextOut", [](SURFOBJ* s) { return DrvTextOutImpl(s, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"AlphaBlend", [](SURFOBJ* s) { return DrvAlphaBlendImpl(s, 0, 0, 0, 0, 0, 0); }},
      {"StartDoc", [](SURFOBJ* s) { return DrvStartDocImpl(s, nullptr, 1); }},
      {"StartPage", [](SURFOBJ* s) { return DrvStartPageImpl(s); }},
      {"EndDoc", [](SURFOBJ* s) { return DrvEndDocImpl(s, 0); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call(&device.surface));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(c.call(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  device.owner.renderPdev->tailTag = kRenderPdevTag;
}

TEST_F(RenderPdevTest, JobEntriesKeepTheStateFlags) {
  Device device;
  ASSERT_TRUE(device.Enable());
  const DWORD& flags = device.owner.renderPdev->state.flags;
  ASSERT_TRUE(DrvStartDocImpl(&device.surface, nullptr, 4));
  EXPECT_EQ(flags, kJobOpen);
  // The page starts with its first drawing, not at StartPage.
  ASSERT_TRUE(DrvStartPageImpl(&device.surface));
  EXPECT_EQ(flags, kJobOpen);
  // An owner without job services cannot give the job its header: the output start aborts the job.
  RECTL rect{0, 0, 1, 1};
  EXPECT_FALSE(DrvBitBltImpl(&device.surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xAAAA));
  EXPECT_EQ(flags & (kJobAborted | kJobOpen), kJobAborted);
  EXPECT_FALSE(DrvSendPageImpl(&device.surface));
  EXPECT_FALSE(DrvEndDocImpl(&device.surface, 0));
  EXPECT_EQ(flags, kJobAborted);
}

TEST_F(RenderPdevTest, ResetCarriesAJobOverAndMarksTheOldRecordHandedOver) {
  Device older, newer;
  ASSERT_TRUE(older.Enable());
  ASSERT_TRUE(newer.Enable());
  // Between documents nothing but the DEVMODE copy moves.
  older.owner.renderPdev->devmodeCopy[0] = 0x42;
  older.owner.renderPdev->docField = 7;
  older.owner.renderPdev->jobSettings.copies = 9;
  OutputSink* sink = CreateOutputSink(nullptr);
  older.owner.renderPdev->output.sink = sink;
  ASSERT_TRUE(DrvResetPDEVImpl(older.owner.renderPdev, newer.owner.renderPdev));
  EXPECT_EQ(newer.owner.renderPdev->devmodeCopy[0], 0x42);
  EXPECT_EQ(newer.owner.renderPdev->flags, 0u);
  EXPECT_EQ(newer.owner.renderPdev->docField, 0u);
  EXPECT_EQ(newer.owner.renderPdev->jobSettings.copies, 0);
  EXPECT_EQ(newer.owner.renderPdev->output.sink, nullptr);
  EXPECT_EQ(older.owner.renderPdev->output.sink, sink);
  EXPECT_FALSE(older.owner.renderPdev->flags & kRecordHandedOver);

  // Inside a document (record flag 0x4) the document fields move, and the carried record keeps the
  // flags under the carry mask.
  older.owner.renderPdev->flags = kRecordInsideDocument | 0x1000000 | 0x2;
  ASSERT_TRUE(DrvResetPDEVImpl(older.owner.renderPdev, newer.owner.renderPdev));
  EXPECT_EQ(newer.owner.renderPdev->docField, 7u);
  EXPECT_EQ(newer.owner.renderPdev->jobSettings.copies, 9);
  EXPECT_EQ(newer.owner.renderPdev->flags, kRecordCarriedOver | kRecordInsideDocument | 0x1000000);
  EXPECT_TRUE(older.owner.renderPdev->flags & kRecordHandedOver);
  older.owner.renderPdev->flags = 0;
  newer.owner.renderPdev->flags = 0;
  newer.owner.renderPdev->state.flags = 0;

  // The document's sink went with the first reset; the new document makes its own.
  EXPECT_EQ(newer.owner.renderPdev->output.sink, sink);
  ASSERT_TRUE(DrvStartDocImpl(&older.surface, nullptr, 4));
  OutputSink* second = older.owner.renderPdev->output.sink;
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(DrvResetPDEVImpl(older.owner.renderPdev, newer.owner.renderPdev));
  EXPECT_EQ(newer.owner.renderPdev->state.flags, kJobOpen | kSetupPendingAfterReset);
  EXPECT_TRUE(newer.owner.renderPdev->flags & kRecordCarriedOver);
  EXPECT_TRUE(older.owner.renderPdev->flags & kRecordHandedOver);
  // The carried-over output replaces the one the new record had, which the reset gave back (a sink
  // left over would show as a leak).
  EXPECT_EQ(newer.owner.renderPdev->output.sink, second);
  EXPECT_EQ(older.owner.renderPdev->output.sink, nullptr);

  // An aborted job is not carried over.
  Device third;
  ASSERT_TRUE(third.Enable());
  newer.owner.renderPdev->state.flags |= kJobAborted;
  EXPECT_FALSE(DrvResetPDEVImpl(newer.owner.renderPdev, third.owner.renderPdev));
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEVImpl(nullptr, third.owner.renderPdev));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The job's own data goes with it to the new record, which gives back only what it held itself: the
// fax destinations, the document's blocks and the job user strings are still there for the job's end.
TEST_F(RenderPdevTest, AResetHandsTheJobsOwnDataToTheNewRecord) {
  Device older, newer;
  ASSERT_TRUE(older.Enable());
  ASSERT_TRUE(newer.Enable());
  RenderPdev* from = older.owner.renderPdev;
  RenderPdev* to = newer.owner.renderPdev;
  auto block = [](SIZE_T size) { return static_cast<BYTE*>(GlobalAlloc(GPTR, size)); };
  from->flags = kRecordInsideDocument;
  from->state.flags = kJobOpen;
  BYTE* destinations = block(64);
  from->directFax.destinations = destinations;
  from->directFax.destinationsSize = 64;
  from->directFax.destinationCount = 2;
  BYTE* marking = block(16);
  from->privateEscapes.dataBlock = marking;
  from->privateEscapes.dataBlockSize = 16;
  std::copy_n(u"payroll", 8, from->jobUserStrings.item2);
  // What the new record held of its own is freed (a leak would show).
  to->directFax.destinations = block(8);
  to->privateEscapes.firstDataBlock = block(8);
  std::copy_n(u"other", 6, to->jobUserStrings.item4);

  ASSERT_TRUE(DrvResetPDEVImpl(from, to));
  EXPECT_EQ(to->directFax.destinations, destinations);
  EXPECT_EQ(to->directFax.destinationCount, 2);
  EXPECT_EQ(to->privateEscapes.dataBlock, marking);
  EXPECT_EQ(to->privateEscapes.firstDataBlock, nullptr);
  EXPECT_EQ(std::u16string(to->jobUserStrings.item2), u"payroll");
  EXPECT_EQ(std::u16string(to->jobUserStrings.item4), u"");
  EXPECT_EQ(from->directFax.destinations, nullptr);
  EXPECT_EQ(from->privateEscapes.dataBlock, nullptr);
}

// The reset marks the record the job goes to, never the one it leaves, and refuses to carry over an
// aborted job or into a record with a logical page open.
TEST_F(RenderPdevTest, TheCarriedOverStateIsMarkedOnTheNewRecordOnly) {
  struct Case {
    const char* name;
    DWORD oldFlags, newFlags;
    int answer;
  };
  const Case cases[] = {
      {"a running job", kJobOpen, 0, 0},
      {"the old job aborted", kJobOpen | kJobAborted, 0, -1},
      {"the new record aborted", kJobOpen, kJobAborted, -1},
      {"the new record inside a logical page", kJobOpen, kLogicalPageOpen, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device older, newer;
    ASSERT_TRUE(older.Enable());
    ASSERT_TRUE(newer.Enable());
    older.owner.renderPdev->state.flags = c.oldFlags;
    newer.owner.renderPdev->state.flags = c.newFlags;
    EXPECT_EQ(FlagStateCarriedOver(older.owner.renderPdev, newer.owner.renderPdev), c.answer);
    EXPECT_EQ(older.owner.renderPdev->state.flags, c.oldFlags);
    EXPECT_EQ(newer.owner.renderPdev->state.flags, c.newFlags | (c.answer == 0 ? kSetupPendingAfterReset : 0));
    older.owner.renderPdev->state.flags = newer.owner.renderPdev->state.flags = 0;
  }
  Device only;
  ASSERT_TRUE(only.Enable());
  EXPECT_EQ(FlagStateCarriedOver(nullptr, only.owner.renderPdev), -1);
  EXPECT_EQ(FlagStateCarriedOver(only.owner.renderPdev, nullptr), -1);
  EXPECT_EQ(only.owner.renderPdev->state.flags, 0u);
}

TEST_F(RenderPdevTest, TheRecordIsFoundFromTheSurfacesDriverDeviceHandle) {
  // The page renderer looks the record up from a surface's dhpdev, as the font and escape calls
  // hand it over without their surface.
  Device device;
  ASSERT_TRUE(device.Enable());
  EXPECT_EQ(GetRenderPdev(device.surface.dhpdev), device.owner.renderPdev);
  EXPECT_EQ(GetRenderPdev(DHPDEV{}), nullptr);
  DEVOBJ bare{};
  EXPECT_EQ(GetRenderPdev(static_cast<DHPDEV>(&bare)), nullptr);
}

TEST_F(RenderPdevTest, DisableOfAnInvalidRecordSetsError87) {
  SetLastError(0);
  DrvDisablePDEVImpl(nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetRenderPdev(static_cast<SURFOBJ*>(nullptr)), nullptr);
  SURFOBJ bare{};
  EXPECT_EQ(GetRenderPdev(&bare), nullptr);
}

TEST_F(RenderPdevTest, HalftonePatternSizeFollowsTheSmallerResolution) {
  struct Case {
    ULONG x, y;
    BOOL smaller;
    ULONG size;
  } cases[] = {{179, 600, FALSE, 3},  {180, 600, FALSE, 5},  {600, 399, FALSE, 5},  {600, 600, FALSE, 7},
               {1200, 1200, FALSE, 11}, {2400, 2400, FALSE, 15}, {1800, 2400, TRUE, 11}, {100, 100, TRUE, 1}};
  for (const Case& c : cases) EXPECT_EQ(PickHalftonePatternSize(c.x, c.y, c.smaller), c.size) << c.x << "x" << c.y;
  EXPECT_EQ(MicronsToInternalUnits(25400), 18432);
  EXPECT_EQ(InternalUnitsToMicrons(18432), 25400);
  EXPECT_EQ(ScaleByInternalUnits(18432, 600), 600);
}

TEST_F(RenderPdevTest, TenthsOfAMillimetreBecomePixelsOfTheirAxis) {
  RenderPageGeometry geometry{};
  geometry.resolutionX = 600;
  geometry.resolutionY = 300;
  struct Case {
    LONG tenthMm;
    int axis;
    float pixels;
  } cases[] = {{2100, 1, 2100.0f * 600 / 254}, {2100, 2, 2100.0f * 300 / 254}, {254, 0, 300.0f},
               {-254, 1, -600.0f}, {0, 1, 0.0f}};
  for (const Case& c : cases) {
    float out = -1.0f;
    EXPECT_EQ(TenthMmToDevice(&geometry, &out, c.tenthMm, c.axis), 0);
    EXPECT_FLOAT_EQ(out, c.pixels) << c.tenthMm << " axis " << c.axis;
  }
  // No resolution on the axis asked: nothing is computed, the output keeps its value.
  geometry.resolutionY = 0;
  float out = 7.5f;
  EXPECT_EQ(TenthMmToDevice(&geometry, &out, 2100, 2), 0);
  EXPECT_EQ(out, 7.5f);
  EXPECT_EQ(TenthMmToDevice(&geometry, &out, 254, 1), 0);
  EXPECT_FLOAT_EQ(out, 600.0f);
  EXPECT_EQ(TenthMmToDevice(nullptr, &out, 254, 1), -1);
  EXPECT_EQ(TenthMmToDevice(&geometry, nullptr, 254, 1), -1);
}

}  // namespace
