// The security-marking handler over the sample printer and the built stand-in of the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/ddm_id_map.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/base/utf.h"
#include "platform/kernel/proc_faults.h"
#include "platform/machine/call_log.h"
#include "platform/machine/knobs.h"
#include "platform/outside/standin_knobs.h"
#include "platform/registry/registry.h"
#include "platform/user/recorder.h"
#include "ui/docevents/jobdata/krw_adapters.h"
#include "ui/docevents/jobdata/krw_handler.h"
#include "ui/docevents/jobdata/tests/marking_registry.h"

namespace Qvpf {
namespace {

class KrwLibraryTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr);
    if (HasFatalFailure()) return;
    Manager().LoadSettings(printer_, 0, true, false);  // "PDLKind" is kept with the printer's data
    test::InstallMarkingLibrary(machine().DriveC(), SamplesBuildDir(), GetPrinterDriverName(printer_));
  }
  static void SetString(const std::u16string& subKey, const std::u16string& name, const std::u16string& data) {
    test::SetMarkingString(subKey, name, data);
  }
  // The library's answers ([marking] of its profile).
  void Answers(const std::string& lines) {
    std::ofstream(machine().DriveC() / "Sigmark" / "krw.ini") << "[marking]\n" << lines;
    machine().SetKnob(qv::outside::kMarkingProfileKnob, "C:\\Sigmark\\krw.ini");
  }
  static int Calls(const std::string& function) {
    int count = 0;
    for (const auto& call : qv::ProcessLoggedCalls()) count += call.function == function;
    return count;
  }
  void SetBlock(const std::vector<BYTE>& bytes) {
    ASSERT_NE(Manager().GetKrwInfo(), nullptr);
    Manager().GetKrwInfo()->SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
  }
};

TEST_F(KrwLibraryTest, TheSampleIsEnabledOnlyWhileItsDriverIsRegistered) {
  CKrwHandler handler(printer_, &Manager());
  EXPECT_TRUE(handler.IsEnabled());
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS");
  EXPECT_FALSE(handler.IsEnabled());
}

// Each library id is sent with the value of its adapter; an id without one goes as 0 and does not
// stop the ids after it.
TEST_F(KrwLibraryTest, AnIdWithoutAnAdapterIsSentAsZero) {
  Answers("ids=8,570,262\n");  // 570 = 0x023A, which no adapter serves
  CKrwHandler handler(printer_, &Manager());
  ASSERT_TRUE(handler.IsEnabled());
  const DWORD handle = handler.CreateHandle();
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(handler.FillIdRecords(handle));
  handler.ReleaseHandle(handle);
  LONG paper = 0;
  CDdmAdpt_PaperSizeForKRW paperAdapter(&Manager());
  ASSERT_EQ(paperAdapter.GetValue(nullptr, 0, kKrwPaperSizeId, &paper), S_OK);
  const auto& records = handler.IdRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].id, 8);
  EXPECT_EQ(records[0].value, static_cast<std::uint32_t>(paper));
  EXPECT_EQ(records[1].id, 570);
  EXPECT_EQ(records[1].value, 0u);
  EXPECT_EQ(records[2].id, 262);
  EXPECT_EQ(records[2].value, 267u);  // the sample's output paper follows the paper
  for (const auto& record : records) EXPECT_EQ(record.size, 12u);
}

// The library serves the QNT and PCL languages only: any other gets no handle, so no operation
// reaches the library.
TEST_F(KrwLibraryTest, OnlyTheQntAndPclLanguagesGetAHandle) {
  SetBlock({'B'});
  const struct {
    const char* pdl;
    INT dialog;
    INT check;
    bool apply;
    int handles;
  } cases[] = {{"QNT", 1, 1, true, 3}, {"PCL", 1, 1, true, 3}, {"PS", 2, -1, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdl);
    Answers("dialog=1\nconflict=1\noutputs=1\n");
    ASSERT_EQ(Manager().SetCurrentOption("PDLKind", c.pdl), S_OK);
    qv::ClearLoggedCalls();
    CKrwHandler handler(printer_, &Manager());
    ASSERT_TRUE(handler.IsEnabled());
    EXPECT_EQ(handler.ShowSettingsDialog(nullptr), c.dialog);
    EXPECT_EQ(handler.CheckConflict(nullptr), c.check);
    EXPECT_EQ(handler.ApplySettings({'B'}, {}, nullptr), c.apply);
    EXPECT_EQ(Calls("QVKRW_CreateHandle"), c.handles);
  }
}

// A model that reads a paper whose "*DdmMap:" is no number, an output paper that follows it, and
// has no description (so no library number either).
class UnreadablePaperModel : public CDeviceModelMgr {
 public:
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR feature, LPCSTR* option) override {
    static const std::map<std::string, std::string> kOptions = {
        {"PaperSize", "A4"}, {"OutputPaperSize", "SameAsPaperSize"}, {"PDLKind", "QNT"}, {"FitToNewPage", "On"}};
    auto it = kOptions.find(feature);
    if (it == kOptions.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    LPCSTR text = nullptr;
    if (GetOptionFromDevmode(nullptr, 0, feature.c_str(), &text) != S_OK) return E_FAIL;
    option = text;
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string&, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (feature != "PaperSize" || attribute != "*DdmMap:") return E_FAIL;
    values = {"A4paper"};
    return S_OK;
  }
};

// The first id whose value cannot be read is told in the debug output, and it and every id after
// it are sent as 0, even one that could be read.
TEST_F(KrwLibraryTest, TheFirstUnreadableValueEndsTheIdList) {
  Answers("ids=262,8,262\n");
  CKrwHandler sample(printer_, &Manager());
  ASSERT_TRUE(sample.IsEnabled());
  const DWORD handle = sample.CreateHandle();
  ASSERT_NE(handle, 0u);
  UnreadablePaperModel model;
  CKrwHandler handler(printer_, &model);
  qv::user::Recorder::Clear();
  EXPECT_TRUE(handler.FillIdRecords(handle));
  sample.ReleaseHandle(handle);
  const auto& records = handler.IdRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].value, 267u);
  EXPECT_EQ(records[1].value, 0u);
  EXPECT_EQ(records[2].value, 0u);
  std::vector<std::u16string> told;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "OutputDebugStringW" && !call.texts.empty()) told.push_back(call.texts[0]);
  char expected[80];
  std::snprintf(expected, sizeof expected, "Fail to access iKRS Devmode from KRW. a_wFuncID = %04x\n",
                MapDdmFunctionId(8));
  EXPECT_EQ(told, std::vector<std::u16string>{qv::Utf8ToUtf16(expected)});
  // Without a description there is no library number to ask a handle for.
  qv::ClearLoggedCalls();
  EXPECT_EQ(handler.CreateHandle(), 0u);
  EXPECT_EQ(Calls("QVKRW_CreateHandle"), 0);
}

TEST_F(KrwLibraryTest, TheDialogsConfirmationSetsTheMarkingByItsFlagAndKeepsTheBlock) {
  Answers("dialog=1\nflag=0\nsize=6\n");
  ASSERT_EQ(Manager().SetCurrentOption("Sigmark", "On"), S_OK);
  SetBlock({'K', 'R', 'W'});
  qv::ClearLoggedCalls();
  CKrwHandler handler(printer_, &Manager());
  ASSERT_TRUE(handler.IsEnabled());
  EXPECT_EQ(handler.ShowSettingsDialog(nullptr), 1);
  std::string sigmark;
  EXPECT_EQ(Manager().GetCurrentOption("Sigmark", sigmark), S_OK);
  EXPECT_EQ(sigmark, "Off");
  EXPECT_EQ(Manager().GetKrwInfo()->GetData(), (std::vector<BYTE>{'K', 'R', 'W', 0, 0, 0}));
  // The library was loaded for the operation and let go at its end.
  EXPECT_EQ(Calls("QVKRW_CreateHandle"), 1);
  EXPECT_EQ(Calls("QVKRW_ReleaseHandle"), 1);
  EXPECT_EQ(KrwLib_LoadedModule(), nullptr);
}

// A settings size the library cannot mean is not allocated: the dialog is not shown.
TEST_F(KrwLibraryTest, AHugeSettingsSizeShowsNoDialog) {
  Answers("size=2147483647\n");
  CKrwHandler handler(printer_, &Manager());
  ASSERT_TRUE(handler.IsEnabled());
  qv::ClearLoggedCalls();
  EXPECT_EQ(handler.ShowSettingsDialog(nullptr), 2);
  EXPECT_EQ(Calls("QVKRW_DisplayUI"), 0);
}

TEST_F(KrwLibraryTest, AnotherAnswerOfTheDialogChangesNothing) {
  Answers("dialog=2\nflag=1\n");
  ASSERT_EQ(Manager().SetCurrentOption("Sigmark", "Off"), S_OK);
  SetBlock({'A'});
  CKrwHandler handler(printer_, &Manager());
  ASSERT_TRUE(handler.IsEnabled());
  EXPECT_EQ(handler.ShowSettingsDialog(nullptr), 2);
  std::string sigmark;
  Manager().GetCurrentOption("Sigmark", sigmark);
  EXPECT_EQ(sigmark, "Off");
  EXPECT_EQ(Manager().GetKrwInfo()->GetData(), std::vector<BYTE>{'A'});
}

TEST_F(KrwLibraryTest, TheConflictCheckAsksTheLibraryOnlyForAStoredBlock) {
  const struct {
    const char* name;
    std::vector<BYTE> block;
    const char* answers;
    INT result;
  } cases[] = {
      {"no block stored", {}, "conflict=0\n", 1},
      {"a conflict", {'B'}, "conflict=0\n", 0},
      {"no conflict", {'B'}, "conflict=1\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(c.answers);
    SetBlock(c.block);
    CKrwHandler handler(printer_, &Manager());
    ASSERT_TRUE(handler.IsEnabled());
    EXPECT_EQ(handler.CheckConflict(nullptr), c.result);
    EXPECT_EQ(KrwLib_LoadedModule(), nullptr);
  }
}

TEST_F(KrwLibraryTest, ApplyingHandsBothBlocksOverAndCountsTheOutputs) {
  Answers("outputs=3\n");
  CKrwHandler handler(printer_, &Manager());
  ASSERT_TRUE(handler.IsEnabled());
  INT outputs = 0;
  EXPECT_TRUE(handler.ApplySettings({'A', 'B'}, {'C'}, &outputs));
  EXPECT_EQ(outputs, 3);
}

// Counts the library cannot mean fail the operation that asked for them: no id list is allocated
// for a negative or huge number of ids, and no negative number of outputs reaches the caller.
TEST_F(KrwLibraryTest, NegativeOrHugeCountsOfTheLibraryFailTheOperation) {
  SetBlock({'B'});
  const struct {
    const char* answer;
    INT dialog;
    INT check;
    bool apply;
  } cases[] = {
      {"QVKRW_GetNumOfIDs=-5", 2, -1, true},
      // More ids than a job can carry to the renderer, which refuses them there.
      {"QVKRW_GetNumOfIDs=4097", 2, -1, true},
      {"QVKRW_GetNumOfIDs=65536", 2, -1, true},
      {"QVKRW_GetNumOfIDs=2147483647", 2, -1, true},
      {"QVKRW_GetNumOfOutputs=-5", 1, 1, false},
      {"QVKRW_GetNumOfOutputs=-2147483648", 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    machine().SetKnob("standin.qvkrw.fail", c.answer);
    CKrwHandler handler(printer_, &Manager());
    ASSERT_TRUE(handler.IsEnabled());
    EXPECT_EQ(handler.ShowSettingsDialog(nullptr), c.dialog);
    EXPECT_EQ(handler.CheckConflict(nullptr), c.check);
    INT outputs = 77;
    EXPECT_EQ(handler.ApplySettings({'B'}, {}, &outputs), c.apply);
    if (!c.apply) {
      EXPECT_EQ(outputs, 77);
    }
    if (c.dialog == 2) {
      EXPECT_TRUE(handler.IdRecords().empty());
    }
  }
}

// Missing exports answer as the library's errors would; the two dialogs' errors warn the user
// when there is a window to warn in, readable whatever the ANSI code page. A negative number of ids
// leaves the list empty.
TEST_F(KrwLibraryTest, MissingExportsFailTheOperationsThatNeedThem) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  SetBlock({'B'});
  const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10024));
  const struct {
    const char* missing;
    INT dialog;
    INT check;
    bool apply;
    int warnings;
  } cases[] = {
      {"qvkrw.dll:QVKRW_DisplayUI", -1, 1, true, 1},
      {"qvkrw.dll:QVKRW_CheckConflict", 1, -1, true, 1},
      {"qvkrw.dll:QVKRW_GetNumOfIDs", 2, -1, true, 0},
      {"qvkrw.dll:QVKRW_GetNumOfOutputs", 1, 1, false, 0},
      {"qvkrw.dll:QVKRW_CreateHandle", 2, -1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    machine().SetKnob(qv::kFaultGetProcAddressKnob, c.missing);
    qv::ClearLoggedCalls();
    CKrwHandler handler(printer_, &Manager());
    ASSERT_TRUE(handler.IsEnabled());
    EXPECT_EQ(handler.ShowSettingsDialog(owner), c.dialog);
    EXPECT_EQ(handler.CheckConflict(owner), c.check);
    INT outputs = 0;
    EXPECT_EQ(handler.ApplySettings({'B'}, {}, &outputs), c.apply);
    std::vector<std::u16string> warnings;
    for (const auto& call : qv::ProcessLoggedCalls())
      if (call.function.starts_with("MessageBox")) warnings.push_back(call.texts.size() > 1 ? call.texts[1] : u"");
    EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
    for (const auto& caption : warnings) EXPECT_EQ(caption, u"警告");
    if (std::string(c.missing).ends_with("GetNumOfIDs")) {
      EXPECT_TRUE(handler.IdRecords().empty());
    }
    EXPECT_EQ(KrwLib_LoadedModule(), nullptr);
  }
}

}  // namespace
}  // namespace Qvpf
