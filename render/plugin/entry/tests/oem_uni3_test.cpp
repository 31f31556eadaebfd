/*
 * Drives the rendering plug-in through the COM calls and DLL entry points its host uses, and pins
 * the exact return codes, sizes and pixel values. The first group works on a ready object from the
 * fixture: information queries, function tables, hook masks, private devmode parts and surface
 * sizes. Several answers depend on state outside the call, such as the running program's name, the
 * device model's current option or a size kept since the last EnablePDEV, so the order of calls
 * inside a test matters. The second group loads no object up front and resets the plug-in around
 * each test, because its object count and locks belong to the whole process.
 */
#include "render/plugin/entry/oem_uni3.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/testing/other_character_locale.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/plugin_locks.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"

namespace {

using qv::test::RenderEntryTest;

class OemUni3Test : public RenderEntryTest {};

// Each row gives the call's mode and buffer, then the expected result, first buffer word, needed
// size and last error. 0xEEEEEEEE in an expected column means the call must leave that output
// untouched. So an unsupported mode reports 0 bytes needed, while an unknown mode such as 99 does
// not write the needed size at all.
TEST_F(OemUni3Test, GetInfoAnswersEachModeWithItsValueOrError) {
  struct Case {
    DWORD mode;
    DWORD size;
    bool buffer;
    HRESULT hr;
    DWORD value;
    DWORD needed;
    DWORD error;
  } cases[] = {
      {OEMGI_GETSIGNATURE, 4, true, S_OK, 0x51565046, 4, 0},
      {OEMGI_GETVERSION, 4, true, S_OK, 0x64130000, 4, 0},
      {OEMGI_GETREQUESTEDHELPERINTERFACES, 4, true, S_OK, 1, 4, 0},
      {OEMGI_GETPUBLISHERINFO, 64, true, E_FAIL, 0xEEEEEEEE, 0, ERROR_NOT_SUPPORTED},
      {OEMGI_GETINTERFACEVERSION, 64, true, E_FAIL, 0xEEEEEEEE, 0xEEEEEEEE, ERROR_INVALID_PARAMETER},
      {OEMGI_GETSIGNATURE, 3, true, E_FAIL, 0xEEEEEEEE, 4, ERROR_INSUFFICIENT_BUFFER},
      {OEMGI_GETVERSION, 4, false, E_FAIL, 0xEEEEEEEE, 4, ERROR_INSUFFICIENT_BUFFER},
      {99, 4, true, E_FAIL, 0xEEEEEEEE, 0xEEEEEEEE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DWORD buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xEEEEEEEE);
    DWORD needed = 0xEEEEEEEE;
    // Clearing the error first lets the rows that succeed prove that they leave no error behind.
    SetLastError(0);
    EXPECT_EQ(oem_->GetInfo(c.mode, c.buffer ? buffer : nullptr, c.size, &needed), c.hr);
    EXPECT_EQ(buffer[0], c.value);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The needed-size pointer is mandatory: without it even a mode and buffer that worked above are
  // refused.
  DWORD value = 0;
  EXPECT_EQ(oem_->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The table handed out depends on the program the plug-in runs in: the spooler gets 21 functions,
// the drawing program 25. Entry order is compared as well as content.
TEST_F(OemUni3Test, EnableDriverHandsTheNormalTableAndTheExtendedOneToItsHosts) {
  const std::vector<ULONG> normal = {
      INDEX_DrvAlphaBlend,   INDEX_DrvBitBlt,         INDEX_DrvCopyBits,     INDEX_DrvFillPath,
      INDEX_DrvGetGlyphMode, INDEX_DrvQueryAdvanceWidths, INDEX_DrvQueryFont, INDEX_DrvQueryFontData,
      INDEX_DrvQueryFontTree, INDEX_DrvRealizeBrush,   INDEX_DrvStretchBlt,   INDEX_DrvStretchBltROP,
      INDEX_DrvStrokeAndFillPath, INDEX_DrvStrokePath, INDEX_DrvTextOut,      INDEX_DrvTransparentBlt,
      INDEX_DrvStartDoc,     INDEX_DrvEndDoc,         INDEX_DrvStartPage,    INDEX_DrvSendPage,
      INDEX_DrvEscape};
  std::vector<ULONG> extended = normal;
  // The second insertion counts from the list as the first one left it. DrvDitherColor goes in at
  // 3, which moves DrvGetGlyphMode to 5, so position 6 lies just behind it and the three further
  // calls land before DrvQueryAdvanceWidths.
  extended.insert(extended.begin() + 3, INDEX_DrvDitherColor);
  extended.insert(extended.begin() + 6, {INDEX_DrvGradientFill, INDEX_DrvLineTo, INDEX_DrvPlgBlt});
  struct Case {
    const char* program;
    const std::vector<ULONG>* table;
  } cases[] = {{"C:\\Windows\\System32\\spoolsv.exe", &normal}, {"C:\\Apps\\qvdraw.exe", &extended}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    SetProgram(c.program);
    DRVENABLEDATA ded{};
    EXPECT_EQ(oem_->EnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded), S_OK);
    EXPECT_EQ(ded.iDriverVersion, 0x10000u);
    // A wrong count ends the test here, before the loop below reads the table by that count.
    ASSERT_EQ(ded.c, c.table->size());
    std::vector<ULONG> indexes;
    for (ULONG i = 0; i < ded.c; ++i) {
      indexes.push_back(ded.pdrvfn[i].iFunc);
      EXPECT_NE(ded.pdrvfn[i].pfn, nullptr);
    }
    EXPECT_EQ(indexes, *c.table);
  }
  EXPECT_EQ(oem_->EnableDriver(DDI_DRIVER_VERSION_NT4, 0, nullptr), S_OK);
}

// The method adds bits to the base mask 0x24EB: Type1 adds 0x10000, Type3 adds 0x8000, Type2 adds
// both (0x24EB + 0x18000 = 0x1A4EB) and Type4 adds none.
TEST_F(OemUni3Test, DriverDmsHooksTheTransparencyCallsTheDescriptionAsksFor) {
  struct Case {
    const char* method;
    DWORD mask;
  } cases[] = {{"Type4", 0x24EB}, {"Type1", 0x124EB}, {"Type2", 0x1A4EB}, {"Type3", 0xA4EB}};
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The option is changed on the live device model with no new EnablePDEV, so the mask has to be
    // worked out from the current option at each call.
    ASSERT_EQ(Pdev(pdev)->GetDeviceModel()->SetCurrentOption("TransparentProcessMethod", c.method), S_OK);
    DWORD mask = 0, needed = 0;
    EXPECT_EQ(oem_->DriverDMS(&pdev.devobj, &mask, sizeof mask, &needed), S_OK);
    EXPECT_EQ(mask, c.mask);
  }
  DWORD mask = 0;
  // With no device there is no option to read, and the base mask is the answer.
  EXPECT_EQ(oem_->DriverDMS(nullptr, &mask, sizeof mask, nullptr), S_OK);
  EXPECT_EQ(mask, 0x24EBu);
  // The program is given here as a quoted path with a space in it and must still be recognised.
  // Its mask outweighs the option: Type3 is still set from the loop and would give 0xA4EB.
  SetProgram("\"C:\\Program Files\\QV\\qvpagemaker.exe\"");
  EXPECT_EQ(oem_->DriverDMS(&pdev.devobj, &mask, sizeof mask, nullptr), S_OK);
  EXPECT_EQ(mask, 0x3A5EFu);

  // The mask takes four bytes. A shorter buffer is left as it was, and the needed size is still
  // reported.
  BYTE small[2] = {0xEE, 0xEE};
  DWORD needed = 0;
  EXPECT_EQ(oem_->DriverDMS(&pdev.devobj, small, sizeof small, &needed), E_NOTIMPL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(small[0], 0xEE);
  EXPECT_EQ(oem_->DriverDMS(&pdev.devobj, nullptr, 4, nullptr), E_NOTIMPL);
}

// The private part is the tail of the devmode, cbBufSize bytes long, so every pointer to it is
// counted back from the end of the buffer.
TEST_F(OemUni3Test, DevModeBuildsAndMergesThePrivatePart) {
  OEMDMPARAM size{};
  size.cbSize = sizeof size;
  size.hPrinter = printer_;
  ASSERT_EQ(oem_->DevMode(OEMDM_SIZE, &size), S_OK);
  // The part must reach past offset 28, because the conversion below changes the byte there.
  ASSERT_GT(size.cbBufSize, 28u);
  for (const auto& devmode : {core_->DefaultDevmode(), *core_->MergeDevmode(core_->DefaultDevmode())}) {
    const BYTE* part = devmode.data() + devmode.size() - size.cbBufSize;
    // The part opens with three little-endian words: its own size, then the same signature and
    // version that GetInfo reports.
    EXPECT_EQ(qv::LoadLE<DWORD>(part), size.cbBufSize);
    EXPECT_EQ(qv::LoadLE<DWORD>(part + 4), 0x51565046u);
    EXPECT_EQ(qv::LoadLE<DWORD>(part + 8), 0x64130000u);
    EXPECT_TRUE(Qvpf::IsValidPrivateDevmode(printer_, part));
  }
  // A conversion takes the settings of a part of this driver over the default in the output area.
  std::vector<BYTE> in = core_->DefaultDevmode();
  std::vector<BYTE> out = in;
  // Only the input is changed, after the output was copied from it. The two parts therefore differ
  // before the call, and their equality afterwards shows that the conversion carried the setting
  // over.
  in[in.size() - size.cbBufSize + 28] ^= 0x0F;
  OEMDMPARAM convert = size;
  convert.pPublicDMIn = reinterpret_cast<DEVMODEW*>(in.data());
  convert.pPublicDMOut = reinterpret_cast<DEVMODEW*>(out.data());
  convert.pOEMDMIn = in.data() + in.size() - size.cbBufSize;
  convert.pOEMDMOut = out.data() + out.size() - size.cbBufSize;
  EXPECT_EQ(oem_->DevMode(OEMDM_CONVERT, &convert), S_OK);
  EXPECT_TRUE(Qvpf::IsValidPrivateDevmode(printer_, static_cast<const BYTE*>(convert.pOEMDMOut)));
  EXPECT_EQ(std::vector<BYTE>(out.end() - size.cbBufSize, out.end()),
            std::vector<BYTE>(in.end() - size.cbBufSize, in.end()));
  // An unknown mode is accepted and does nothing that counts as a failure.
  EXPECT_EQ(oem_->DevMode(77, &size), S_OK);
}

class OemUni3LogTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    // The mask is set ahead of the base SetUp, so the fixture already has it when it starts.
    logMask_ = "0x50004";  // the merge and EnablePDEV traces with the private settings
    RenderEntryTest::SetUp();
  }
};

TEST_F(OemUni3LogTest, MergeAndEnableTracesGoToTheSupportLog) {
  auto merged = core_->MergeDevmode(core_->DefaultDevmode());
  ASSERT_TRUE(merged);
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  std::ifstream in(machine().DriveC() / "DEBUG_LOG" / "DEBUG_LOG.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  std::size_t at = 0;
  // Each private part's settings follow its label (the log's lines end in CR LF).
  for (const char* line : {"<COemUni3::DevMode OEMDM_MERGE> out", "OEMDMIn:\r\n<PrivateDevmode>",
                           "OEMDMOut:\r\n<PrivateDevmode>", "<COemUni3::EnablePDEV> in\r\n<PrivateDevmode>",
                           "<COemUni3::EnablePDEV> out\r\n<PrivateDevmode>"}) {
    // Each search starts at the previous hit, so the labels must appear in this order and not
    // merely somewhere in the log.
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
}

// Type 8 takes four LONGs, 16 bytes, and type 16 takes two, 8 bytes. The refused rows are a type
// that is not handled and sizes below those limits.
TEST_F(OemUni3Test, PdevAdjustmentRefusesOtherTypesAndShortBuffers) {
  auto& pdev = NewPdev();
  LONG buffer[4] = {1, 2, 3, 4};
  BOOL done = FALSE;
  struct Case {
    DWORD type;
    DWORD size;
  } refused[] = {{1, 16}, {8, 12}, {16, 7}, {8, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(oem_->GetPDEVAdjustment(&pdev.devobj, c.type, buffer, c.size, &done), S_FALSE);
  }
  EXPECT_EQ(oem_->GetPDEVAdjustment(nullptr, 8, buffer, 16, &done), S_FALSE);
  EXPECT_EQ(oem_->GetPDEVAdjustment(&pdev.devobj, 8, nullptr, 16, &done), S_FALSE);
  EXPECT_EQ(oem_->GetPDEVAdjustment(&pdev.devobj, 8, buffer, 16, nullptr), S_FALSE);
  // The sample's current paper, Letter, at 600 dpi with its 4.2 mm margins: the printable area in
  // the second pair, the paper in the first, in pixels.
  EXPECT_EQ(oem_->GetPDEVAdjustment(&pdev.devobj, 8, buffer, 16, &done), S_OK);
  EXPECT_TRUE(done);
  // The first element still has its starting value 1, while the second pair is filled. At 600 dpi
  // a 4.2 mm margin is 99 pixels, so the width is 5100 - 2 * 99 = 4902 and the height 6600 - 2 *
  // 99 = 6402.
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 4902);
  EXPECT_EQ(buffer[3], 6402);
  done = FALSE;
  EXPECT_EQ(oem_->GetPDEVAdjustment(&pdev.devobj, 16, buffer, 8, &done), S_OK);
  EXPECT_TRUE(done);
  // Letter is 8.5 by 11 inches: 8.5 * 600 = 5100 and 11 * 600 = 6600.
  EXPECT_EQ(buffer[0], 5100);
  EXPECT_EQ(buffer[1], 6600);
}

// The surface size is computed once and kept until the next EnablePDEV; an answer the buffer
// already holds is not reported as a change.
TEST_F(OemUni3Test, PdevAdjustmentKeepsItsAnswerUntilTheNextEnablePdev) {
  auto& letter = NewPdev();
  auto& a4 = NewPdev();
  // Only the second device's devmode is switched to A4; the first keeps Letter. Any A4 size seen
  // later must come from that second context.
  PRINT_FEATURE_OPTION pair{"PaperSize", "A4"};
  DWORD written = 0, result = 0;
  ASSERT_EQ(helper_->SetOptions(a4.devobj.pPublicDM, static_cast<DWORD>(a4.devmode.size()), TRUE, &pair, 1,
                                &written, &result),
            S_OK);
  LONG paper[2] = {};
  BOOL done = FALSE;
  ASSERT_EQ(oem_->GetPDEVAdjustment(&letter.devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_TRUE(done);
  EXPECT_EQ(paper[0], 5100);
  EXPECT_EQ(paper[1], 6600);
  done = FALSE;
  // The buffer still holds the answer of the first call, so this one succeeds but reports no
  // change.
  EXPECT_EQ(oem_->GetPDEVAdjustment(&letter.devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_FALSE(done);

  // Before an EnablePDEV the kept answer stands, whatever the device context.
  LONG other[2] = {};
  EXPECT_EQ(oem_->GetPDEVAdjustment(&a4.devobj, 16, other, sizeof other, &done), S_OK);
  EXPECT_EQ(other[0], 5100);
  EXPECT_EQ(other[1], 6600);
  // Enabling the Letter device is enough to drop the kept size, although the next question is
  // about the A4 one: the answer is kept by the plug-in object, not by the device.
  ASSERT_EQ(Enable(letter), S_OK);
  done = FALSE;
  EXPECT_EQ(oem_->GetPDEVAdjustment(&a4.devobj, 16, other, sizeof other, &done), S_OK);
  EXPECT_TRUE(done);
  // A4 at 600 dpi.
  EXPECT_EQ(other[0], 4961);
  EXPECT_EQ(other[1], 7016);
}

TEST_F(OemUni3Test, OptionalUnidrvCallbacksAreDeclinedButTheCalledOnesStillWork) {
  // The query answers S_FALSE even for FilterGraphics, which works when called directly below.
  EXPECT_EQ(oem_->GetImplementedMethod(const_cast<LPSTR>("FilterGraphics")), S_FALSE);
  EXPECT_EQ(oem_->GetImplementedMethod(nullptr), S_FALSE);
  // The 7 shows that the callback writes its result instead of leaving it alone.
  INT result = 7;
  EXPECT_EQ(oem_->CommandCallback(nullptr, 1, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(oem_->CommandCallback(nullptr, 1, 0, nullptr, nullptr), S_OK);
  BYTE bytes[] = {'Q', 'N', 'T'};
  EXPECT_EQ(oem_->FilterGraphics(nullptr, bytes, sizeof bytes), S_OK);
  EXPECT_EQ(spooled_, "QNT");
  EXPECT_EQ(oem_->ImageProcessing(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(oem_->TTYGetInfo(nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(oem_->WritePrinter(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(oem_->SetBandSize(nullptr, 0, 0, 0, nullptr, nullptr), E_NOTIMPL);
  void* object = nullptr;
  EXPECT_EQ(oem_->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(oem_->QueryInterface(IID_IPrintOemUni3, nullptr), E_POINTER);
  EXPECT_EQ(oem_->DevMode(OEMDM_SIZE, nullptr), E_INVALIDARG);
  EXPECT_EQ(oem_->PublishDriverInterface(nullptr), E_POINTER);
  // This has to follow the successful FilterGraphics call, since from here on the object has no
  // writer to pass bytes to.
  oem_->DisableDriver();
  // Without the host's writer the buffer cannot be written.
  EXPECT_EQ(oem_->FilterGraphics(nullptr, bytes, sizeof bytes), S_FALSE);
}

// The counts start from a freshly loaded plug-in, before any object.
class DllEntryTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetRenderPluginForTest();
  }
  // The object count never falls back by itself, so without this reset a test that made an object
  // would change what the next one sees.
  void TearDown() override {
    ResetRenderPluginForTest();
    MachineTest::TearDown();
  }
};

TEST_F(DllEntryTest, CanUnloadUntilAnObjectWasMadeAndNeverAfter) {
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // A non-null start value makes it visible that a refused request clears the output pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IPrintOemUni3, &out), E_NOINTERFACE);

  // The factory is held throughout, yet unloading is allowed again once the lock is released: a
  // live factory does not count, only locks and created objects do.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUni3, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Even an object that was refused the interface counts.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object), S_OK);
  // Release returning 0 means the object is gone, and unloading is still refused afterwards.
  EXPECT_EQ(static_cast<IPrintOemUni3*>(object)->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->Release();
}

TEST_F(DllEntryTest, AttachAndDetachMakeAndDropTheLocks) {
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  ASSERT_NE(Qvpf::GlyphSetLock(), nullptr);
  ASSERT_NE(Qvpf::DeviceDataOpenLock(), nullptr);
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(Qvpf::GlyphSetLock(), nullptr);
}

// The host's locale is its own: loading the plug-in, in an environment that names another
// character locale, leaves the process's locale as it was.
TEST_F(DllEntryTest, AttachLeavesTheProcessLocaleAlone) {
  // The other locale must be in the environment before the attach and stay there until the
  // comparison, so this object lives for the whole test.
  const qv::test::OtherCharacterLocale environment;
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), environment.Locale());
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
}

TEST_F(DllEntryTest, DetachFreesTheGlyphSetBuffer) {
  ASSERT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
  // The test fills the global itself, standing in for a glyph set left over when the process
  // detaches. Detach must both free the block and clear the pointer.
  GlyphSetBuffer = GlobalAlloc(GMEM_ZEROINIT, 64);
  ASSERT_NE(GlyphSetBuffer, nullptr);
  // The leak check of the test run fails the test when detach leaves the buffer behind.
  EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(GlyphSetBuffer, nullptr);
}

}  // namespace
