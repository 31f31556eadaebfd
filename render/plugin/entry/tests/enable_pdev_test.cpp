// EnablePDEV's settings checks, ResetPDEV's hand-over and the job hooks, over the sample printer with
// the features they read.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/constraints/cst_handler.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/registry/registry.h"
#include "platform/spooler/jobs.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"

namespace {

using qv::test::RenderEntryTest;
using qv::test::TestPdev;

// Runs on the fixture's default settings. Tests that need other defaults derive a class of their
// own, because those have to be in place before the base SetUp runs.
class EnablePdevTest : public RenderEntryTest {};

// Walks from the DEVOBJ to the per-PDEV object, its model and the engine's record, and checks that
// each points at the right neighbour. A record linked to the wrong owner or surface would send
// later hooks to another device context's state.
TEST_F(EnablePdevTest, MakesThePerPdevObjectWithItsModelCopyAndEngineRecord) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  Qvpf::COemPDEVUni* object = Pdev(pdev);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->printer, printer_);
  ASSERT_NE(object->GetPrivateDevmodeCopy(), nullptr);
  // Compares the bytes and not the pointers: the object holds its own copy, which has to equal the
  // private part that the DEVOBJ supplied over the full length of the copy.
  EXPECT_EQ(std::memcmp(object->GetPrivateDevmodeCopy(), pdev.devobj.pOEMDM, object->GetPrivateDevmodeCopySize()), 0);
  EXPECT_NE(object->GetDeviceModel()->GetDescription(), nullptr);
  EXPECT_EQ(object->GetDeviceModel()->GetPrinterHandle(), printer_);
  EXPECT_EQ(object->GetDeviceModel()->GetStoreKind(), 4);
  EXPECT_TRUE(IsValidRenderPdev(object->Record()));
  // The record points back to the object as its RenderPdevOwner base. Engine-side calls such as
  // StoreAccountRecord are given just this pointer, so it has to lead to the same object.
  EXPECT_EQ(object->Record()->owner, static_cast<RenderPdevOwner*>(object));
  EXPECT_EQ(GetRenderPdev(&pdev.surface), object->Record());
  EXPECT_EQ(object->applicationColor, "");

  PDEVOEM out = nullptr;
  // Without a DEVOBJ there is nothing to enable, and without an out pointer the object could not
  // be handed back. Both are refused with E_FAIL.
  EXPECT_EQ(oem_->EnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &out), E_FAIL);
  EXPECT_EQ(oem_->EnablePDEV(&pdev.devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr), E_FAIL);
}

TEST_F(EnablePdevTest, AFailedEngineRecordStillGivesAnObjectWhoseDrawingFails) {
  auto& pdev = NewPdev();
  PDEVOEM out = nullptr;
  // Without GDIINFO the engine makes no record.
  ASSERT_EQ(oem_->EnablePDEV(&pdev.devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &out), S_OK);
  // EnablePDEV returns the object through its last argument. The test calls it directly and so has
  // to store the object in pdevOEM itself, where the hooks find it.
  pdev.devobj.pdevOEM = out;
  EXPECT_EQ(Pdev(pdev)->Record(), nullptr);
  // Cleared first, so that the code read after the call comes from this call and not from an
  // earlier one.
  SetLastError(0);
  EXPECT_FALSE(Qvpf::OEMBitBlt(&pdev.surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Spoils one byte of the private part at offset 4, 8 or 0 in turn. Enabling still succeeds in each
// case, but the object is left without a private copy.
TEST_F(EnablePdevTest, APrivatePartThatIsNotOursIsNotCopied) {
  auto& pdev = NewPdev();
  // The first PDEV is not enabled and its part is not altered, so it serves as the good part for
  // each round.
  BYTE* part = static_cast<BYTE*>(pdev.devobj.pOEMDM);
  for (std::size_t offset : {4u, 8u, 0u}) {
    SCOPED_TRACE(offset);
    auto& other = NewPdev();
    BYTE* otherPart = static_cast<BYTE*>(other.devobj.pOEMDM);
    // XOR with a value other than zero changes the byte whatever it held, so the part is certain
    // to differ at this offset.
    otherPart[offset] ^= 0x5A;
    ASSERT_EQ(Enable(other), S_OK);
    EXPECT_EQ(Pdev(other)->GetPrivateDevmodeCopy(), nullptr);
    // A later good part is taken; a bad one after it keeps the good copy.
    EXPECT_TRUE(Pdev(other)->SetPrivateDevmodeCopy(part));
    EXPECT_FALSE(Pdev(other)->SetPrivateDevmodeCopy(otherPart));
    EXPECT_FALSE(Pdev(other)->SetPrivateDevmodeCopy(nullptr));
    // Two refused calls came after the good one, one with a spoiled part and one with null. Equal
    // bytes show that neither cleared or overwrote the copy.
    EXPECT_EQ(std::memcmp(Pdev(other)->GetPrivateDevmodeCopy(), part, Pdev(other)->GetPrivateDevmodeCopySize()), 0);
  }
}

// The program is matched by its whole file name without regard to case. Quotes, a folder and
// arguments around it do not matter, but FrameMaker8.exe is a different name and keeps Substitute
// and Outline.
TEST_F(EnablePdevTest, FrameMakerGetsTrueTypeFontsAsBitmapsOnUnidrv) {
  struct Case {
    const char* program;
    const char* trueTypeFont;
    const char* ttOption;
  } cases[] = {{"\"C:\\Program Files\\Adobe\\FrameMaker.exe\" doc.fm", "UseTrueTypeFont", "Bitmap"},
               {"C:\\Apps\\FRAMEMAKER.EXE", "UseTrueTypeFont", "Bitmap"},
               {"C:\\Apps\\FrameMaker8.exe", "Substitute", "Outline"},
               {"C:\\Windows\\System32\\spoolsv.exe", "Substitute", "Outline"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // The program has to be set before Enable, because the option values read below are the result
    // of what Enable found.
    SetProgram(c.program);
    auto& pdev = NewPdev();
    ASSERT_EQ(Enable(pdev), S_OK);
    EXPECT_EQ(Option(pdev, "TrueTypeFont"), c.trueTypeFont);
    EXPECT_EQ(Option(pdev, "TTOption"), c.ttOption);
  }
}

class ApplicationTrayTest : public RenderEntryTest {
 protected:
  // The defaults are filled in before the base SetUp, which builds the sample printer from them.
  // Set afterwards, they would come too late for the PDEVs made in the test.
  void SetUp() override {
    defaults_["PaperTraySelectionMethod"] = "Application";
    defaults_["InputBin"] = "Auto";
    defaults_["DefaultSource"] = "Tray2";
    RenderEntryTest::SetUp();
  }
};

TEST_F(ApplicationTrayTest, TheRenderSideTakesTheApplicationsTrayIntoInputBin) {
  // The render side checks "InputBin" against "DefaultSource", not the other way round as the
  // settings pages do.
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  // InputBin started as Auto and DefaultSource as Tray2. The application's choice wins, so
  // InputBin becomes Tray2 while DefaultSource keeps its value.
  EXPECT_EQ(Option(pdev, "InputBin"), "Tray2");
  EXPECT_EQ(Option(pdev, "DefaultSource"), "Tray2");
}

// Switches on a single header or footer item, the user name. That one item is enough to need
// metafile spooling under splwow64.
class EnablePdevSplwowTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    defaults_["HFUserNameToPrint"] = "On";
    RenderEntryTest::SetUp();
  }
};

// Both rounds use the same settings and differ only in the program, so the change of MetafileSpool
// can come only from running in splwow64.
TEST_F(EnablePdevSplwowTest, AHeaderOrFooterInSplwow64AsksForMetafileSpooling) {
  struct Case {
    const char* program;
    const char* metafileSpool;
  } cases[] = {{"C:\\Windows\\splwow64.exe", "True"}, {"C:\\Windows\\System32\\spoolsv.exe", "False"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    SetProgram(c.program);
    auto& pdev = NewPdev();
    ASSERT_EQ(Enable(pdev), S_OK);
    EXPECT_EQ(Option(pdev, "MetafileSpool"), c.metafileSpool);
  }
}

// Uses the program and the setting that give "True" in the test above. The raw-only attribute on
// the printer is the one difference, and it has to keep MetafileSpool at "False".
TEST_F(EnablePdevSplwowTest, ARawOnlyPrinterIsLeftAlone) {
  DWORD needed = 0;
  // The first call passes no buffer and serves to learn the size in needed. The second call fills
  // a buffer of that size.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  // Changes the attribute inside the returned buffer, so the other fields, and the strings they
  // point to in the same buffer, go back to the printer as they were read.
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
  SetProgram("C:\\Windows\\splwow64.exe");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  EXPECT_EQ(Option(pdev, "MetafileSpool"), "False");
}

// Combines a watermark with security marking to show which of the two is looked at first.
class EnablePdevWatermarkTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    defaults_["wmName"] = "Confidential";
    // Marking would be asked about only without a watermark.
    defaults_["Sigmark"] = "On";
    defaults_["PDLKind"] = "QNT";
    RenderEntryTest::SetUp();
  }
};

TEST_F(EnablePdevWatermarkTest, AWatermarkInSplwow64AsksForMetafileSpooling) {
  SetProgram("C:\\Windows\\splwow64.exe");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  EXPECT_EQ(Option(pdev, "MetafileSpool"), "True");
  // No marking library is installed here either, and the marking tests below show that this
  // switches Sigmark off. It stays "On" here because the watermark had already decided the
  // question.
  EXPECT_EQ(Option(pdev, "Sigmark"), "On");
}

// Marking without a watermark, so the marking check is reached. No capability line is added to the
// printer description here.
class EnablePdevMarkingTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    defaults_["Sigmark"] = "On";
    defaults_["PDLKind"] = "QNT";
    RenderEntryTest::SetUp();
  }
};

// Adds the capability line to the printer description. It is set before the base SetUp for the
// same reason as the defaults.
class EnablePdevMarkingLibraryTest : public EnablePdevMarkingTest {
 protected:
  void SetUp() override {
    rootLines_ = "*CapSupport_ENABLE_KRW_INTERACTION: True\n";
    EnablePdevMarkingTest::SetUp();
  }
  // Writes one string below the marking product's key, creating the key when it is missing. An
  // ASSERT in a helper leaves only the helper: a failed write marks the test as failed, but the
  // test body goes on.
  static void SetString(const std::u16string& subKey, const std::u16string& name, const std::u16string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\KORVANEL\\Sigmark Basic" + subKey).c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null, as REG_SZ data should. The 20
    // characters of the library path give (20 + 1) * 2 = 42 bytes.
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

// Sets up the three things the check can find: the library file, the registry value with its path,
// and a printer list that names this model. With them in place marking stays on and asks for
// metafile spooling.
TEST_F(EnablePdevMarkingLibraryTest, SecurityMarkingWithItsLibraryAsksForMetafileSpooling) {
  CreateDirectoryW(u"C:\\Sigmark", nullptr);
  // The file is created and closed without content, so the test depends on the file being there
  // and not on its being loadable.
  HANDLE file = CreateFileW(u"C:\\Sigmark\\drvif.dll", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  SetString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\drvif.dll");
  // The model name stands in quotes inside a longer text, so it has to be found within the value
  // and not as the whole value.
  SetString(u"\\PRINTERS", u"TYPE_1", u"list \"QV Office MFP C4500\"");
  SetProgram("C:\\Windows\\splwow64.exe");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  EXPECT_EQ(Option(pdev, "MetafileSpool"), "True");
  EXPECT_EQ(Option(pdev, "Sigmark"), "On");
}

// The printer has the capability, but neither the file nor the registry values exist. Enabling
// still succeeds and turns the option off instead of failing the PDEV.
TEST_F(EnablePdevMarkingLibraryTest, SecurityMarkingWithoutItsLibraryIsSwitchedOff) {
  SetProgram("C:\\Windows\\splwow64.exe");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  EXPECT_EQ(Option(pdev, "Sigmark"), "Off");
}

// The same outcome without the capability line. Since marking is switched off, it no longer gives
// a reason for metafile spooling, and MetafileSpool stays "False".
TEST_F(EnablePdevMarkingTest, SecurityMarkingWithoutItsLibraryIsSwitchedOff) {
  SetProgram("C:\\Windows\\splwow64.exe");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  EXPECT_EQ(Option(pdev, "Sigmark"), "Off");
  EXPECT_EQ(Option(pdev, "MetafileSpool"), "False");
}

// With this setting on, enabling keeps the application's colour choice in applicationColor. The
// first test of the file shows that the member is empty under the default settings.
class ApplicationColorTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    defaults_["ApplicationSpecifyDmColor"] = "On";
    RenderEntryTest::SetUp();
  }
};

// Starts a document on the older PDEV, makes a newer one and resets between them. The document,
// the private copy, the constraint handler and the colour have to end up on the newer side, and
// the older side must give up what it can no longer own.
TEST_F(ApplicationColorTest, ResetInsideADocumentTakesItOverAndReappliesTheApplicationColor) {
  auto& older = NewPdev();
  ASSERT_EQ(Enable(older), S_OK);
  EXPECT_EQ(Pdev(older)->applicationColor, Option(older, "OutputColor"));
  ASSERT_TRUE(Qvpf::OEMStartDoc(&older.surface, const_cast<LPWSTR>(u"doc"), 7));
  Qvpf::DocumentInfoUni* info = Pdev(older)->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(Pdev(older)->GetDeviceModel()->GetCstHandler(), nullptr);
  // The bytes are saved before the reset, so the comparison below does not depend on what the
  // hand-over leaves in the older object.
  const std::vector<BYTE> olderCopy(Pdev(older)->GetPrivateDevmodeCopy(),
                                    Pdev(older)->GetPrivateDevmodeCopy() + Pdev(older)->GetPrivateDevmodeCopySize());

  auto& newer = NewPdev();
  ASSERT_EQ(Enable(newer), S_OK);
  // Gives the newer model a colour of its own, which the reset has to replace with the
  // application's colour.
  ASSERT_EQ(Pdev(newer)->GetDeviceModel()->SetCurrentOption("OutputColor", "Gray"), S_OK);
  ASSERT_EQ(oem_->ResetPDEV(&older.devobj, &newer.devobj), S_OK);

  // The same pointer is expected and not an equal copy: the document information moves to the
  // newer object. The older one must then hold null, or two objects would claim one document.
  EXPECT_EQ(Pdev(newer)->GetDocumentInfo(), info);
  EXPECT_EQ(Pdev(older)->GetDocumentInfo(), nullptr);
  EXPECT_EQ(Pdev(newer)->jobState, Qvpf::kJobStateStartedPlain);
  EXPECT_EQ(std::vector<BYTE>(Pdev(newer)->GetPrivateDevmodeCopy(),
                              Pdev(newer)->GetPrivateDevmodeCopy() + Pdev(newer)->GetPrivateDevmodeCopySize()),
            olderCopy);
  Qvpf::ICstModelHandler* handler = Pdev(newer)->GetDeviceModel()->GetCstHandler();
  ASSERT_NE(handler, nullptr);
  // The handler on the newer side has to work on the newer model. If it still named the older
  // model, constraint checks would go to settings that the reset has left behind.
  EXPECT_EQ(handler->GetCstDMM()->GetDeviceModelMgr(), Pdev(newer)->GetDeviceModel());
  EXPECT_EQ(Pdev(older)->GetDeviceModel()->GetCstHandler(), nullptr);
  EXPECT_EQ(Option(newer, "OutputColor"), Pdev(older)->applicationColor);
  // The engine's record carried the job over.
  EXPECT_TRUE(Pdev(newer)->Record()->state.flags & kJobOpen);
  EXPECT_TRUE(Pdev(older)->Record()->flags & kRecordHandedOver);
}

// No document is open, so there is nothing to hand over. The older side is made different in two
// places, an option and a byte of its private copy, and neither difference may show up in the
// newer object.
TEST_F(EnablePdevTest, ResetBetweenDocumentsLeavesTheNewObjectAsItWas) {
  auto& older = NewPdev();
  auto& newer = NewPdev();
  ASSERT_EQ(Enable(older), S_OK);
  ASSERT_EQ(Enable(newer), S_OK);
  ASSERT_EQ(Pdev(older)->GetDeviceModel()->SetCurrentOption("TTOption", "Bitmap"), S_OK);
  BYTE* copy = const_cast<BYTE*>(Pdev(older)->GetPrivateDevmodeCopy());
  // Both copies come from equal DEVMODEs. Without this flipped byte, a copy taken over by mistake
  // would look the same as one left alone.
  copy[Pdev(older)->GetPrivateDevmodeCopySize() - 1] ^= 0xFF;
  const std::vector<BYTE> newerCopy(Pdev(newer)->GetPrivateDevmodeCopy(),
                                    Pdev(newer)->GetPrivateDevmodeCopy() + Pdev(newer)->GetPrivateDevmodeCopySize());
  ASSERT_EQ(oem_->ResetPDEV(&older.devobj, &newer.devobj), S_OK);
  EXPECT_EQ(Pdev(newer)->GetDocumentInfo(), nullptr);
  EXPECT_EQ(Option(newer, "TTOption"), "Outline");
  EXPECT_EQ(std::vector<BYTE>(Pdev(newer)->GetPrivateDevmodeCopy(),
                              Pdev(newer)->GetPrivateDevmodeCopy() + Pdev(newer)->GetPrivateDevmodeCopySize()),
            newerCopy);
}

// The new record's attribute cache was read before the hand-over reloaded its model: the reset
// reads it again, inside a document and between documents alike.
TEST_F(EnablePdevTest, ResetReadsTheNewRecordsAttributeCacheAgain) {
  for (bool insideDocument : {true, false}) {
    SCOPED_TRACE(insideDocument);
    auto& older = NewPdev();
    auto& newer = NewPdev();
    ASSERT_EQ(Enable(older), S_OK);
    // The document is opened before the newer PDEV is enabled, the order in which a reset during a
    // document arrives.
    if (insideDocument) {
      ASSERT_TRUE(Qvpf::OEMStartDoc(&older.surface, const_cast<LPWSTR>(u"doc"), 7));
    }
    ASSERT_EQ(Enable(newer), S_OK);
    RenderPdev* record = Pdev(newer)->Record();
    // The older record's cache is left untouched by the test, so its value is the correct answer
    // to compare with after the reset.
    const RenderPdev* fresh = Pdev(older)->Record();
    ASSERT_TRUE(IsValidRenderPdev(record));
    // Starts at the entry count, which is not a valid index. If no entry has id 20, it stays there
    // and the ASSERT_LT below stops the test before an index past the table is used.
    std::size_t resolution = kAttributeCacheEntries;
    for (std::size_t i = 0; i < kAttributeCacheEntries; ++i)
      if (record->attributeCache[i].id == 20) resolution = i;
    ASSERT_LT(resolution, kAttributeCacheEntries);
    ASSERT_TRUE(fresh->attributeCache[resolution].valid);
    // A stale answer and a cache marked as not read.
    record->attributeCache[resolution].value = 12345;
    record->flags &= ~kAttributeCacheLoaded;
    ASSERT_EQ(oem_->ResetPDEV(&older.devobj, &newer.devobj), S_OK);
    EXPECT_TRUE(record->flags & kAttributeCacheLoaded);
    EXPECT_TRUE(record->attributeCache[resolution].valid);
    // The planted 12345 has to be gone. A reset that merely set the loaded flag again would pass
    // the two checks above and fail here.
    EXPECT_EQ(record->attributeCache[resolution].value, fresh->attributeCache[resolution].value);
  }
}

// Each device context's model reads and sets the core's features in that context's own DEVMODE:
// not in another context's, not in the core's own settings, and still after the other is gone.
TEST_F(EnablePdevTest, EachPdevsModelWorksOnTheCoreFeaturesOfItsOwnDevmode) {
  // Asks the core helper directly, without going through a model. Without a PDEV it passes a null
  // DEVMODE, which reads the core's own settings. A failed read gives a text that matches no
  // option, so no string is built from a null pointer.
  const auto coreColor = [this](TestPdev* pdev) {
    LPCSTR option = nullptr;
    const HRESULT hr = pdev ? helper_->GetOption(pdev->devobj.pPublicDM, static_cast<DWORD>(pdev->devmode.size()),
                                                 "ColorMode", &option)
                            : helper_->GetOption(nullptr, 0, "ColorMode", &option);
    return hr == S_OK && option ? std::string(option) : std::string("unreadable");
  };
  auto& grey = NewPdev();
  auto& colour = NewPdev();
  const PRINT_FEATURE_OPTION mono{"ColorMode", "Mono"};
  DWORD written = 0, result = 0;
  // Mono goes into the DEVMODE before Enable, so the model has to pick it up from there by itself.
  ASSERT_EQ(helper_->SetOptions(grey.devobj.pPublicDM, static_cast<DWORD>(grey.devmode.size()), FALSE, &mono, 1,
                                &written, &result),
            S_OK);
  // Remembered now and compared at the end, to show that a write meant for one context did not
  // land in the core's own settings.
  const std::string coreOwn = coreColor(nullptr);
  ASSERT_EQ(coreColor(&colour), "24bpp");
  ASSERT_EQ(Enable(grey), S_OK);
  ASSERT_EQ(Enable(colour), S_OK);
  EXPECT_EQ(Option(grey, "OutputColor"), "Gray");
  EXPECT_NE(Option(colour, "OutputColor"), "Gray");

  // The first context goes away before the second is written to. A model that shared the first
  // one's binding could not carry out the next step.
  ASSERT_EQ(oem_->DisablePDEV(&grey.devobj), S_OK);
  ASSERT_EQ(Pdev(colour)->GetDeviceModel()->SetCurrentOption("OutputColor", "Gray"), S_OK);
  // Setting the driver's OutputColor to Gray shows up as ColorMode "Mono" in this context's own
  // DEVMODE, so the write reached the core's feature and not just the driver's own option.
  EXPECT_EQ(coreColor(&colour), "Mono");
  EXPECT_EQ(Option(colour, "OutputColor"), "Gray");
  EXPECT_EQ(coreColor(nullptr), coreOwn) << "the core's own settings are no context's";
}

// Binding a PDEV's core helper again, to another DEVMODE, takes effect at once: the model reads the
// new DEVMODE and never calls the binding it let go.
TEST_F(EnablePdevTest, ABindingReplacedLeavesTheModelOnTheNewDevmode) {
  auto& pdev = NewPdev();
  auto& other = NewPdev();
  const PRINT_FEATURE_OPTION mono{"ColorMode", "Mono"};
  DWORD written = 0, result = 0;
  ASSERT_EQ(helper_->SetOptions(other.devobj.pPublicDM, static_cast<DWORD>(other.devmode.size()), FALSE, &mono, 1,
                                &written, &result),
            S_OK);
  ASSERT_EQ(Enable(pdev), S_OK);
  ASSERT_NE(Option(pdev, "OutputColor"), "Gray");
  // No option is set and the PDEV is not enabled again. The change from a colour that is not Gray
  // to Gray can come only from reading the newly bound DEVMODE.
  ASSERT_NE(Pdev(pdev)->BindCoreHelper(helper_, other.devobj.pPublicDM), nullptr);
  EXPECT_EQ(Option(pdev, "OutputColor"), "Gray");
}

// The older PDEV was not enabled, so it has no object to hand over. That counts as success, as do
// two null arguments, and the missing carried-over flag shows that the engine's reset did not run.
TEST_F(EnablePdevTest, ResetWithoutAnOldObjectSucceedsWithoutTheEngine) {
  auto& older = NewPdev();
  auto& newer = NewPdev();
  ASSERT_EQ(Enable(newer), S_OK);
  EXPECT_EQ(oem_->ResetPDEV(&older.devobj, &newer.devobj), S_OK);
  EXPECT_EQ(oem_->ResetPDEV(nullptr, nullptr), S_OK);
  EXPECT_FALSE(Pdev(newer)->Record()->flags & kRecordCarriedOver);
  // A failed engine record on either side fails the reset.
  auto& broken = NewPdev();
  // Leaves out GDIINFO once more to get an object without an engine record. Unlike a missing
  // object, this one has to make the reset fail.
  PDEVOEM out = nullptr;
  ASSERT_EQ(oem_->EnablePDEV(&broken.devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &out), S_OK);
  broken.devobj.pdevOEM = out;
  EXPECT_EQ(oem_->ResetPDEV(&broken.devobj, &newer.devobj), E_FAIL);
}

TEST_F(EnablePdevTest, AlphaBlendAndTransparentBltSucceedWhateverTheEngineSays) {
  SURFOBJ orphan{};  // no core PDEV behind it: the engine fails
  // The error code shows that the engine did fail behind the hook that answers TRUE. The BitBlt
  // below, on the same surface, passes the failure on.
  SetLastError(0);
  EXPECT_TRUE(Qvpf::OEMAlphaBlend(&orphan, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Qvpf::OEMTransparentBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(Qvpf::OEMBitBlt(&orphan, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0));
  // A DEVOBJ without a per-PDEV object fails the same way.
  TestPdev bare;
  bare.surface.dhpdev = &bare;
  SetLastError(0);
  EXPECT_FALSE(Qvpf::OEMTextOut(&bare.surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Qvpf::OEMStartPage(&bare.surface));
  EXPECT_FALSE(Qvpf::OEMStartDoc(&bare.surface, nullptr, 9));
  EXPECT_FALSE(Qvpf::OEMEndDoc(nullptr, 0));
  // Disabling has nothing to free here and still reports success, for a DEVOBJ without an object
  // as well as for null.
  EXPECT_EQ(oem_->DisablePDEV(&bare.devobj), S_OK);
  EXPECT_EQ(oem_->DisablePDEV(nullptr), S_OK);
  DWORD mask = 0;
  // The hook mask does not depend on a per-PDEV object, so it is written for the bare DEVOBJ too.
  EXPECT_EQ(oem_->DriverDMS(&bare.devobj, &mask, sizeof mask, nullptr), S_OK);
  EXPECT_EQ(mask, 0x24EBu);
  // The engine answers a query from its table even without a record; a query without input is refused.
  EXPECT_EQ(Qvpf::OEMEscape(&bare.surface, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), static_cast<ULONG>(-1));
  WORD technology = GETTECHNOLOGY;
  EXPECT_EQ(Qvpf::OEMEscape(&bare.surface, QUERYESCSUPPORT, sizeof technology, &technology, 0, nullptr), 0x1071u);
  // The query above reports this escape as supported, but running it needs a valid record, and the
  // bare surface has none.
  EXPECT_EQ(Qvpf::OEMEscape(&bare.surface, GETTECHNOLOGY, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(EnablePdevTest, TheExtendedTableHooksLeaveThoseCallsToTheGdiEngine) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  // Empties the call log, so the exact list compared below holds just the calls made by the three
  // hooks.
  qv::gdi::ClearEngineCalls();
  EXPECT_TRUE(Qvpf::OEMPlgBlt(&pdev.surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0));
  EXPECT_TRUE(Qvpf::OEMLineTo(&pdev.surface, nullptr, nullptr, 0, 0, 1, 1, nullptr, 0));
  EXPECT_TRUE(Qvpf::OEMGradientFill(&pdev.surface, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_EQ(qv::gdi::EngineCalls(), (std::vector<std::string>{"EngPlgBlt", "EngLineTo", "EngGradientFill"}));
  // These two answer with fixed values and need no surface, so they can be called with null
  // arguments.
  EXPECT_EQ(Qvpf::OEMDitherColor(nullptr, 0, 0, nullptr), DCR_SOLID);
  EXPECT_EQ(Qvpf::OEMGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS);
}

// Follows a document from the spooler's job to its end through the hooks in their normal order:
// StartDoc, StartPage, SendPage, EndDoc. On the way it checks who holds the job information and
// when the engine opens and counts a page.
TEST_F(EnablePdevTest, APlainDocumentRunsItsPagesThroughTheEngine) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  RenderPdev* record = Pdev(pdev)->Record();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  // The job id has to be one the spooler gave out. The test then expects to find the same number
  // in the document's job information.
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  EXPECT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 0u);
  ASSERT_NE(Pdev(pdev)->GetDocumentInfo(), nullptr);
  EXPECT_EQ(Pdev(pdev)->GetDocumentInfo()->JobInfo().GetLong(Qvpf::kJobInfoJobId), job);
  // The engine reaches the document's job record through its back pointer.
  std::vector<BYTE> account(850, 0);
  // The rest of the block is zero, so the text ends after its five letters. It is read back as
  // string 33 of the job information and later from the job-user record, at the same offset.
  std::memcpy(account.data() + 588, "Sales", 5);
  EXPECT_EQ(Qvpf::StoreAccountRecord(record->owner, 850, account.data()), 1);
  // One byte short is refused: the record is taken at its exact size of 850 bytes.
  EXPECT_EQ(Qvpf::StoreAccountRecord(record->owner, 849, account.data()), 0);
  EXPECT_STREQ(Pdev(pdev)->GetDocumentInfo()->JobInfo().GetStringA(33), "Sales");
  std::vector<BYTE> strings(Qvpf::kJobStringsBlockSize);
  EXPECT_EQ(Qvpf::CopyJobUserStrings(record->owner, strings.data()), 1);
  ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  EXPECT_TRUE(Pdev(pdev)->GetDocumentInfo()->PageStarted());
  // The engine begins a page with its first drawing; an empty page still prints at its end.
  EXPECT_FALSE(record->state.flags & kLogicalPageOpen);
  ASSERT_TRUE(Qvpf::OEMSendPage(&pdev.surface));
  EXPECT_EQ(record->state.logicalPageCount, 1);
  EXPECT_FALSE(record->state.flags & kLogicalPageOpen);
  // The output start took the document's account record over as the job-user record.
  EXPECT_STREQ(reinterpret_cast<const char*>(record->privateEscapes.jobUser + 588), "Sales");
  ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  // The spooler's document is closed separately, after the hook has finished with the job.
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Pdev(pdev)->GetDocumentInfo(), nullptr);
  EXPECT_EQ(record->state.flags, 0u);
  // The object still exists but its document is gone. The same calls that answered 1 during the
  // document now have to answer 0, as does a null owner.
  EXPECT_EQ(Qvpf::CopyJobUserStrings(record->owner, strings.data()), 0);
  EXPECT_EQ(Qvpf::StoreAccountRecord(record->owner, 850, account.data()), 0);
  EXPECT_EQ(Qvpf::CopyJobUserStrings(nullptr, strings.data()), 0);
}

// Marks documents as made by the document event. StartDoc then sets jobMadeByDocumentEvent, and
// the page hooks report success without drawing.
class DocumentEventJobTest : public RenderEntryTest {
 protected:
  void SetUp() override {
    defaults_["DocEventCreateJobType"] = "1";
    RenderEntryTest::SetUp();
  }
};

TEST_F(DocumentEventJobTest, AJobTheDocumentEventMadeDrawsNoPageAndEndsAborted) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  RenderPdev* record = Pdev(pdev)->Record();
  // The id 5 does not come from StartDocPrinterW. In a document-event job the test starts no job
  // at the spooler.
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 5));
  EXPECT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 1u);
  EXPECT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  EXPECT_TRUE(Qvpf::OEMSendPage(&pdev.surface));
  // Compares the whole flag word: no output was started and no sheet or page was opened, although
  // both page hooks answered TRUE.
  EXPECT_EQ(record->state.flags, kJobOpen);
  EXPECT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  // Ending the job leaves the aborted flag behind on the record. The next StartDoc has to clear
  // it, as the last part of the test shows.
  EXPECT_EQ(record->state.flags, kJobAborted);

  // The next document on the same DC is an ordinary one once the setting says so.
  ASSERT_EQ(Pdev(pdev)->GetDeviceModel()->SetCurrentOption("DocEventCreateJobType", "0"), S_OK);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  EXPECT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 0u);
  ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  ASSERT_TRUE(Qvpf::OEMSendPage(&pdev.surface));
  EXPECT_EQ(record->state.logicalPageCount, 1);
  ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  EXPECT_FALSE(record->state.flags & kJobAborted);
  ASSERT_TRUE(EndDocPrinter(printer_));
}

// Runs a document-event job first, so the member holds 1 from it. The next StartDoc has no job id
// and must still set the member from the current setting, not keep the old value.
TEST_F(DocumentEventJobTest, AStartDocWithoutAJobIdReadsTheSettingAgain) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  RenderPdev* record = Pdev(pdev)->Record();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 5));
  ASSERT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 1u);
  ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));

  // A document that the spooler gives no job id is not one the document event made.
  ASSERT_EQ(Pdev(pdev)->GetDeviceModel()->SetCurrentOption("DocEventCreateJobType", "0"), S_OK);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 0));
  EXPECT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 0u);
  // A job id of 0 gives no job information. The page below then has no header to print and fails
  // in SendPage, while StartPage still succeeds.
  EXPECT_EQ(Pdev(pdev)->GetDocumentInfo(), nullptr);
  // Without the document's job information no job header can be made: its page aborts the job.
  ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  EXPECT_FALSE(Qvpf::OEMSendPage(&pdev.surface));
  EXPECT_TRUE(record->state.flags & kJobAborted);
  // This end reports FALSE because the page aborted the job. The document-event job above is also
  // marked aborted at its end, but its EndDoc answers TRUE.
  EXPECT_FALSE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  ASSERT_TRUE(EndDocPrinter(printer_));
}

TEST_F(DocumentEventJobTest, ResetInsideADocumentEventJobKeepsItOne) {
  auto& older = NewPdev();
  ASSERT_EQ(Enable(older), S_OK);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&older.surface, const_cast<LPWSTR>(u"doc"), 5));
  auto& newer = NewPdev();
  ASSERT_EQ(Enable(newer), S_OK);
  // The newer object starts at 0 although its setting is the same, so the 1 found after the reset
  // has been carried over from the older one.
  ASSERT_EQ(Pdev(newer)->jobMadeByDocumentEvent, 0u);
  ASSERT_EQ(oem_->ResetPDEV(&older.devobj, &newer.devobj), S_OK);
  EXPECT_EQ(Pdev(newer)->jobMadeByDocumentEvent, 1u);
  EXPECT_TRUE(Qvpf::OEMStartPage(&newer.surface));
  // StartPage succeeds on the newer surface without opening a page, so the rest of the job goes on
  // drawing nothing.
  EXPECT_FALSE(Pdev(newer)->Record()->state.flags & kLogicalPageOpen);
}

}  // namespace
