// The render engine's record as the sample printer's DrvEnablePDEV makes it through the plug-in:
// GDIINFO and DEVINFO for its A4 page at 600 dpi, the papers, the palette and the resource-string
// library given back at disable, and a device-data open that fails.
#include "render/plugin/entry/render_pdev_enable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/files.h"
#include "render/engine/gdi_info_builder.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/paper_utility.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/resource_string_library.h"
#include "platform/kernel/modules.h"

namespace qv::test {
namespace {

using RenderPdevEnableTest = RenderSampleTest;

// The sample's current paper is Letter (215.9 x 279.4 mm); its device-data paper has 4.2 mm margins.
TEST_F(RenderPdevEnableTest, TheSamplesLetterAt600DpiGivesItsGdiAnswers) {
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  const GDIINFO& gdi = pdev.gdiInfo;
  EXPECT_EQ(gdi.ulVersion, 0x400u);
  EXPECT_EQ(gdi.szlPhysSize.cx, 5100);
  EXPECT_EQ(gdi.szlPhysSize.cy, 6600);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 99);
  EXPECT_EQ(gdi.ptlPhysOffset.y, 99);
  EXPECT_EQ(gdi.ulHorzRes, 4902u);
  EXPECT_EQ(gdi.ulVertRes, 6402u);
  EXPECT_EQ(gdi.ulHorzSize, 208u);
  EXPECT_EQ(gdi.ulAspectXY, 848u);
  EXPECT_EQ(gdi.denStyleStep, 24);
  EXPECT_EQ(gdi.ulHTPatternSize, 7u);
  EXPECT_EQ(gdi.flTextCaps, 0x19F7u);
  EXPECT_EQ(gdi.flHTFlags, 2u);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  EXPECT_EQ(record->logicalDpi, 600u);

  const DEVINFO& dev = pdev.devInfo;
  const FLONG journal = GetDeviceAttributeLong(record, 1333) == 0 ? kGraphicsCapsDontJournal : 0;
  EXPECT_EQ(dev.flGraphicsCaps, 0x11Fu | journal);
  EXPECT_EQ(dev.iDitherFormat, 5u);
  EXPECT_EQ(dev.cFonts, 0u);
  EXPECT_NE(dev.hpalDefault, 0u);
  EXPECT_EQ(dev.hpalDefault, record->palette);

  // The record as the enable left it: tagged, its device data, cache and substitution table.
  EXPECT_TRUE(IsValidRenderPdev(record));
  EXPECT_NE(record->deviceData, nullptr);
  EXPECT_NE(record->fontSubstitution, nullptr);
  EXPECT_TRUE(record->flags & kAttributeCacheLoaded);
  EXPECT_EQ(record->constant256, 256u);
  EXPECT_STREQ(record->pagePaper.keyword, "Letter");
  EXPECT_EQ(record->pagePaper.width, MicronsToInternalUnits(215900));
  EXPECT_EQ(record->outputPaper.height, MicronsToInternalUnits(279400));
  for (ULONG i = 0; i < HS_DDI_MAX; ++i) EXPECT_EQ(pdev.patterns[i], 0u);

  // The surface size agrees with GDIINFO.
  LONG a = 0, b = 0, pair[2] = {};
  ASSERT_TRUE(GetSurfaceSizeImpl(pdev.devobj.hEngine, printer_, record->owner, &a, &b, pair));
  EXPECT_EQ(a, 4902);
  EXPECT_EQ(b, 6402);
  EXPECT_EQ(pair[0], 5100);
  EXPECT_EQ(pair[1], 6600);
  EXPECT_FALSE(GetSurfaceSizeImpl(pdev.devobj.hEngine, printer_, nullptr, &a, &b, pair));
}

// The paper services over the printer's own device model, not a scripted one: sizes, printable area
// and form name are there under the model's names and in its order.
TEST_F(RenderPdevEnableTest, ThePaperServicesAnswerOverTheSamplesModel) {
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  RenderPdevOwner* owner = record->owner;
  LONG width = 0, height = 0;
  ASSERT_TRUE(GetPaperSizeDimension(owner, "A4", &width, &height));
  EXPECT_NEAR(width, 210000, 20);
  EXPECT_NEAR(height, 297000, 20);
  LONG a = 0, b = 0, c = 0, d = 0;
  ASSERT_TRUE(GetImageableArea(owner, "Letter", &a, &b, &c, &d));
  EXPECT_NEAR(a, 4233, 5);            // left
  EXPECT_NEAR(b, 279400 - 4233, 5);   // bottom edge
  EXPECT_NEAR(c, 215900 - 4233, 5);   // right edge
  EXPECT_NEAR(d, 4233, 5);            // top
  ASSERT_TRUE(GetOutputPaperDimension(owner, "Letter", &width, &height));
  EXPECT_EQ(width, 215900);
  EXPECT_EQ(GetPaperIdForSize(owner, 215900 + 999, 279400 - 999), 1);
  WCHAR name[32] = {};
  ASSERT_TRUE(GetPaperFormName(owner, "A4", name));
  EXPECT_EQ(std::u16string(name), u"A4");
}

TEST_F(RenderPdevEnableTest, GdiAndDevInfoWriteOnlyTheBytesAsked) {
  TestPdev& pdev = NewPdev();
  RenderPdev* record = EnableSample(pdev);
  ASSERT_NE(record, nullptr);
  GDIINFO gdi;
  std::memset(&gdi, 0xAB, sizeof gdi);
  ASSERT_TRUE(FillGdiInfo(record, nullptr, 100, &gdi));
  EXPECT_EQ(std::memcmp(&gdi, &pdev.gdiInfo, 100), 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&gdi);
  for (std::size_t i = 100; i < sizeof gdi; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  std::memset(&gdi, 0xAB, sizeof gdi);
  ASSERT_TRUE(FillGdiInfo(record, nullptr, 0, &gdi));
  EXPECT_EQ(gdi.ulVersion, 0xABABABABu);
  EXPECT_FALSE(FillGdiInfo(record, nullptr, 100, nullptr));

  // A second DEVINFO deletes the palette of the first.
  DEVINFO dev;
  std::memset(&dev, 0xAB, sizeof dev);
  const std::size_t palettes = gdi::LivePaletteCount();
  ASSERT_TRUE(FillDevInfo(record, 0, &dev));
  EXPECT_EQ(dev.flGraphicsCaps, 0xABABABABu);
  EXPECT_EQ(gdi::LivePaletteCount(), palettes);
  EXPECT_FALSE(FillDevInfo(nullptr, sizeof dev, &dev));
}

TEST_F(RenderPdevEnableTest, DisableGivesBackThePaletteAndTheLibraryLoad) {
  const DWORD loads = GetResourceStringLibraryLoads();
  const std::size_t palettes = gdi::LivePaletteCount();
  TestPdev& pdev = NewPdev();
  ASSERT_NE(EnableSample(pdev), nullptr);
  EXPECT_EQ(GetResourceStringLibraryLoads(), loads + 1);
  EXPECT_EQ(gdi::LivePaletteCount(), palettes + 1);
  // A disable without a record takes no one's load away.
  SetLastError(0);
  DrvDisablePDEVImpl(nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetResourceStringLibraryLoads(), loads + 1);
  EXPECT_EQ(oem_->DisablePDEV(&pdev.devobj), S_OK);
  pdev.devobj.pdevOEM = nullptr;
  EXPECT_EQ(GetResourceStringLibraryLoads(), loads);
  EXPECT_EQ(gdi::LivePaletteCount(), palettes);
}

TEST_F(RenderPdevEnableTest, AResetInsideAJobMovesTheOutputPaperToTheNewRecordOnce) {
  TestPdev& olderPdev = NewPdev();
  TestPdev& newerPdev = NewPdev();
  RenderPdev* older = EnableSample(olderPdev);
  RenderPdev* newer = EnableSample(newerPdev);
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  // The older record's page and output share one paper object, as when the page's range holds it.
  auto* output = static_cast<DddObject*>(older->outputPaper.paperObject);
  ASSERT_NE(output, nullptr);
  DddFreeObject(&output, kDddOwnType);
  void* shared = older->pagePaper.paperObject;
  older->outputPaper.paperObject = shared;
  ASSERT_TRUE(DrvStartDocImpl(&olderPdev.surface, nullptr, 4));

  ASSERT_TRUE(DrvResetPDEVImpl(older, newer));
  EXPECT_EQ(newer->outputPaper.paperObject, shared);
  EXPECT_EQ(older->outputPaper.paperObject, nullptr);
  EXPECT_EQ(older->pagePaper.paperObject, nullptr);
  EXPECT_NE(newer->pagePaper.paperObject, shared);
  EXPECT_TRUE(older->flags & kRecordHandedOver);
  // Both are disabled by the fixture: the shared object is freed once, by the new record.
}

TEST_F(RenderPdevEnableTest, AFailingDeviceDataOpenLeavesTheLibraryLoadCountAsItWas) {
  LPWSTR path = FindDeviceDataFileName(printer_);
  ASSERT_NE(path, nullptr);
  ASSERT_TRUE(DeleteFileW(path));
  GlobalFree(path);
  const DWORD loads = GetResourceStringLibraryLoads();
  const std::size_t palettes = gdi::LivePaletteCount();
  TestPdev& pdev = NewPdev();
  EXPECT_EQ(Enable(pdev), S_OK);  // the plug-in keeps the PDEV without an engine record
  EXPECT_EQ(Pdev(pdev)->Record(), nullptr);
  EXPECT_EQ(GetResourceStringLibraryLoads(), loads);
  EXPECT_EQ(gdi::LivePaletteCount(), palettes);
  LONG a = 0, b = 0, pair[2] = {};
  EXPECT_FALSE(GetSurfaceSizeImpl(pdev.devobj.hEngine, printer_, Pdev(pdev), &a, &b, pair));
}

// Only a value the administrator enforces counts as the pre-configured colour: a preset default
// leaves the user free to choose.
TEST_F(RenderPdevEnableTest, ThePreConfiguredOutputColorIsAnEnforcedOne) {
  LPWSTR path = FindDeviceDataFileName(printer_);
  ASSERT_NE(path, nullptr);
  std::u16string cfg(path);
  GlobalFree(path);
  cfg.replace(cfg.rfind(u'.'), std::u16string::npos, u".cfg");
  struct Case {
    const char* lines;
    DWORD answer;
  } cases[] = {{"ColorMode.default=gray\r\n", 0},
               {"ColorMode.enforced=color\r\n", 1},
               {"Duplex.enforced=duplex_long\r\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string text = std::string("[DEFAULT]\r\n") + c.lines;
    HANDLE file = CreateFileW(cfg.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(GetPreConfiguredOutputColor(printer_), static_cast<BOOL>(c.answer));
    TestPdev& pdev = NewPdev();
    RenderPdev* record = EnableSample(pdev);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->preConfiguredOutputColor, c.answer);
  }
  EXPECT_FALSE(GetPreConfiguredOutputColor(nullptr));
}

}  // namespace
}  // namespace qv::test
