// The core's user-interface plug-in host with a stand-in plug-in: DevMode work goes only to a
// plug-in that answered both its signature and its version.
#include "platform/coredriver/ui_plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/spooler/document_events.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Fake UI";

class UiPluginHostTest : public qv::test::MachineTest {
 protected:
  // The sample driver with the fake as its only plug-in.
  void SetUp() override {
    MachineTest::SetUp();
    const fs::path folder = Root() / "driver-source";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver")) {
      const auto name = entry.path().filename();
      if (name != "qvui.dll" && name != "qvrender.dll") fs::copy_file(entry.path(), folder / name);
    }
    fs::copy_file(fs::path(QV_FAKE_UI), folder / "fakeui.dll");
    std::ofstream(folder / "qvsample.ini", std::ios::trunc) << "[OEMFiles]\nOEMConfigFile1=fakeui.dll\n";
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, qv::spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
  }
  void TearDown() override {
    unsetenv("QV_FAKE_UI_FAIL_GETINFO");
    unsetenv("QV_FAKE_UI_EVENT_LOG");
    unsetenv("QV_FAKE_UI_FAIL_EVENT");
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(UiPluginHostTest, DevModeWorkNeedsTheSignatureAndTheVersion) {
  const std::size_t withoutPlugin = qv::coredriver::CoreDriver::ForPrinter(kPrinter)->CurrentDevmode().size();
  struct Row {
    const char* failing;
    bool takesWork;
    const char* line;
  };
  for (const Row& row : {Row{"", true, ""}, Row{"1", false, "no signature: no DevMode requests"},
                         Row{"3", false, "no version: no DevMode requests"}}) {
    SCOPED_TRACE(row.failing);
    setenv("QV_FAKE_UI_FAIL_GETINFO", row.failing, 1);
    auto core = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    ASSERT_TRUE(core->LoadUiPlugin(printer_, false));
    EXPECT_EQ(core->UiPlugin()->TakesDevmodeWork(), row.takesWork);
    // The fake's SIZE asks for 16 bytes: only a plug-in that takes the work gets them.
    EXPECT_EQ(core->CurrentDevmode().size(), withoutPlugin + (row.takesWork ? 16 : 0));
    const auto& log = core->UiPluginLog();
    if (*row.line) {
      EXPECT_NE(std::find(log.begin(), log.end(), row.line), log.end()) << ::testing::PrintToString(log);
    }
    core->UnloadUiPlugin();
  }
}

// An application's calls on a DC of the printer reach the plug-in's document events in GDI's order
// (the filter unanswered: every event); a -1 fails the call that sent it.
TEST_F(UiPluginHostTest, DocumentEventsFollowTheApplicationsCallsAndAFailureStopsTheCall) {
  const fs::path log = Root() / "events.log";
  setenv("QV_FAKE_UI_EVENT_LOG", log.c_str(), 1);
  struct Outcome {
    bool created = false;
    bool reset = false;
    int startDoc = 0;
    DWORD startDocError = 0;
    int escape = 0;
    int endDoc = 0;  // EndDoc's answer, or the application's AbortDoc's
    DWORD endDocError = 0;
    bool jobLeft = false;  // the spooler still knows the job after DeleteDC
    std::vector<std::string> events;
  };
  const auto run = [&](INT failing, bool abort) {
    fs::remove(log);
    setenv("QV_FAKE_UI_FAIL_EVENT", std::to_string(failing).c_str(), 1);
    Outcome out;
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    out.created = dc != nullptr;
    if (dc) {
      out.reset = ResetDCW(dc, nullptr) != nullptr;
      DOCINFOW doc{sizeof(DOCINFOW), u"Letter", nullptr, nullptr, 0};
      out.startDoc = StartDocW(dc, &doc);
      out.startDocError = GetLastError();
      const char in[4] = {1, 2, 3, 4};
      out.escape = ExtEscape(dc, 0x7F01, sizeof in, in, 0, nullptr);
      if (out.startDoc > 0) {
        StartPage(dc);
        EndPage(dc);
        SetLastError(ERROR_SUCCESS);
        out.endDoc = abort ? AbortDoc(dc) : EndDoc(dc);
        out.endDocError = GetLastError();
      }
      DeleteDC(dc);
      if (out.startDoc > 0) {
        DWORD needed = 0;
        GetJobW(printer_, static_cast<DWORD>(out.startDoc), 1, nullptr, 0, &needed);
        out.jobLeft = needed != 0;
      }
    }
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.events.push_back(line);
    return out;
  };
  using V = std::vector<std::string>;
  const V whole{"14", "1", "2", "3", "4", "5 Letter", "13", "11", "6", "7", "8", "12", "10"};
  const struct {
    INT failing;
    bool abort;  // the application calls AbortDoc instead of EndDoc
    bool created, reset, started, escaped, ended;
    V events;
  } rows[] = {
      {0, false, true, true, true, true, true, whole},
      {DOCUMENTEVENT_CREATEDCPRE, false, false, false, false, false, false, {"14", "1", "10"}},
      {DOCUMENTEVENT_RESETDCPRE, false, true, false, true, true, true, {"14", "1", "2", "3", "5 Letter", "13", "11", "6", "7", "8", "12", "10"}},
      {DOCUMENTEVENT_STARTDOCPRE, false, true, true, false, true, false, {"14", "1", "2", "3", "4", "5 Letter", "11", "10"}},
      // A refused STARTDOCPOST aborts the job the spooler had opened.
      {DOCUMENTEVENT_STARTDOCPOST, false, true, true, false, true, false, {"14", "1", "2", "3", "4", "5 Letter", "13", "9", "11", "10"}},
      {DOCUMENTEVENT_ESCAPE, false, true, true, true, false, true, whole},
      // A refused ENDDOCPRE fails EndDoc before the driver ends the job; the DC's end aborts it.
      {DOCUMENTEVENT_ENDDOCPRE, false, true, true, true, true, false, {"14", "1", "2", "3", "4", "5 Letter", "13", "11", "6", "7", "8", "9", "10"}},
      // A refused ENDDOCPOST fails EndDoc after the job went to the spooler.
      {DOCUMENTEVENT_ENDDOCPOST, false, true, true, true, true, false, whole},
      // The application's AbortDoc: ABORTDOC instead of the end of the document, and no job left.
      {0, true, true, true, true, true, true, {"14", "1", "2", "3", "4", "5 Letter", "13", "11", "6", "7", "9", "10"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.failing) + (row.abort ? " abort" : ""));
    const Outcome out = run(row.failing, row.abort);
    EXPECT_EQ(out.created, row.created);
    EXPECT_EQ(out.reset, row.reset);
    EXPECT_EQ(out.startDoc > 0, row.started) << out.startDoc;
    if (!row.started && row.created) {
      EXPECT_EQ(out.startDoc, SP_ERROR);
      EXPECT_EQ(out.startDocError, ERROR_CANCELLED);  // the event's own error
    }
    if (row.created) {
      EXPECT_EQ(out.escape != DOCUMENTEVENT_FAILURE, row.escaped) << out.escape;
    }
    if (row.started) {
      EXPECT_EQ(out.endDoc > 0, row.ended) << out.endDoc;
      if (!row.ended) {
        EXPECT_EQ(out.endDoc, SP_ERROR);
        EXPECT_EQ(out.endDocError, ERROR_CANCELLED);
      }
    }
    if (row.abort || row.failing == DOCUMENTEVENT_ENDDOCPRE) {
      EXPECT_FALSE(out.jobLeft) << "the job is aborted";
    } else if (row.started) {
      EXPECT_TRUE(out.jobLeft) << "a finished job stays queued";
    }
    EXPECT_EQ(out.events, row.events);
  }
}

}  // namespace
