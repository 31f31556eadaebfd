/*
 * Exercises the driver's debug log end to end: a test writes a config file to the fixture's C:
 * drive, names it to the log, makes log calls and compares the bytes of the resulting text file.
 * The number on the "Log" line is a bit mask choosing which traces and dumps are written. The mask
 * is read once and then kept for the process, so the config must be in place before the first log
 * call and the state must be reset between cases. Settings for the private dump come from a
 * scripted manager or from a small table-backed model.
 */
#include "framework/description/support/log.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/model/device_model.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns, so line endings are part of each comparison. A file that
// does not exist reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Expects text with bare line feeds: "a\n" becomes "a\r\n", while text already holding "\r\n"
// would get a second carriage return.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

// Copies no terminator, so the target must be zeroed beforehand and longer than the text. The
// factor 2 is the byte size of a UTF-16 unit.
void CopyWide(WCHAR* target, const std::u16string& text) { std::memcpy(target, text.data(), text.size() * 2); }

// The golden file depends on these values, so a change here needs a matching change there. The
// negative dmPrintQuality and the largest DWORD in dmDitherType cover signed and unsigned
// printing.
DEVMODEW SampleDevmode() {
  DEVMODEW devmode{};
  CopyWide(devmode.dmDeviceName, u"QV Sample Printer");
  devmode.dmSpecVersion = 0x0401;
  devmode.dmDriverVersion = 0x0600;
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmDriverExtra = 1024;
  devmode.dmFields = 0x0001 | 0x0002 | 0x0100 | 0x1000 | 0x8000 | 0x10000;
  devmode.dmOrientation = 2;
  devmode.dmPaperSize = 9;
  devmode.dmCopies = 3;
  devmode.dmDefaultSource = 15;
  devmode.dmPrintQuality = -4;
  devmode.dmColor = 2;
  devmode.dmDuplex = 2;
  devmode.dmYResolution = 600;
  devmode.dmCollate = 1;
  CopyWide(devmode.dmFormName, u"A4");
  devmode.dmDitherType = 4294967295u;
  return devmode;
}

// The log state belongs to the process rather than to the fixture, so it is reset on both sides of
// each test; otherwise a mask cached by one test would decide what the next one writes.
class LogTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetLogStateForTest();
  }
  void TearDown() override {
    ResetLogStateForTest();
    MachineTest::TearDown();
  }

  // Writes the driver's ".cfg" file with the given "Log" line (none when empty) and names it to the log.
  void UseConfig(const std::string& logLine) {
    std::ofstream(Drive() / "qvdrv.cfg") << "[Log]\r\n" << logLine << "\r\n";
    SetLogConfigPath(u"C:\\qvdrv.cfg");
  }

  // The host folder that stands for the machine's "C:\".
  static fs::path Drive() { return *qv::HostPathFromWindows(u"C:\\"); }

  fs::path LogFile() const { return Drive() / "DEBUG_LOG" / "DEBUG_LOG.txt"; }

  test::CScriptedModelMgr manager_;
};

// What the user-interface plug-in's DocumentPropertySheets entry point writes.
void TraceDocumentPropertySheets(const DEVMODEW* devmode, CDeviceModelMgr* manager) {
  // This guard tests only the entry point's own bit. The dumps inside it also depend on their own
  // mask bits, so both must be set for a dump to appear here.
  if (IsLogOn(kLogUiDocumentPropertySheets)) {
    LogTrace(kLogUiDocumentPropertySheets, "<IOemUI::DocumentPropertySheets> in");
    LogPublicDevmodeDumps(devmode);
    LogPrivateDump(manager);
  }
  if (IsLogOn(kLogUiDocumentPropertySheets)) {
    LogTrace(kLogUiDocumentPropertySheets, "<IOemUI::DocumentPropertySheets> out");
    LogPublicDevmodeDumps(devmode);
    LogPrivateDump(manager);
  }
}

TEST_F(LogTest, DocumentPropertySheetsTraceMatchesGoldenFile) {
  // The low 7 turns on the three dumps (1 public fields, 2 dmFields, 4 private settings); the high
  // bit turns on the entry point's trace.
  UseConfig("Log=0x4000007");
  manager_.current = {{"OutputBin", "Tray2"}, {"OutputMethod", "Staple"}, {"BypassPaperType", "Plain"}};
  manager_.featureAttributes[{"PDLKind", "DefaultOption"}] = "PCL";
  const DEVMODEW devmode = SampleDevmode();

  TraceDocumentPropertySheets(&devmode, &manager_);

  const fs::path golden = SourceFileDir(__FILE__) / "data" / "debug_log_golden.txt";
  EXPECT_EQ(ReadAll(LogFile()), WithCrLf(ReadAll(golden)));
}

TEST_F(LogTest, DumpBitsWithoutTraceBitWriteNoEntryPointLines) {
  UseConfig("Log=7");
  TraceDocumentPropertySheets(nullptr, &manager_);
  EXPECT_FALSE(fs::exists(LogFile()) && !ReadAll(LogFile()).empty());

  // The guards themselves still write when an entry point reaches them.
  LogPublicDevmodeDumps(nullptr);
  // Bits 1 and 2 each write their own NULL notice, hence two; with a mask of 1 there is just one.
  EXPECT_EQ(ReadAll(LogFile()), WithCrLf("lpDevmode = NULL\n\nlpDevmode = NULL\n\n"));
}

TEST_F(LogTest, UnusableMaskWritesNothing) {
  for (const char* line : {"Log=abc", "Log=0", "Log=", "Other=7", "Log=-0x"}) {
    SCOPED_TRACE(line);
    // Without this reset the mask read for the first line would answer for the rest of the list.
    ResetLogStateForTest();
    UseConfig(line);
    EXPECT_EQ(GetLogMask(), 0u);
    { CLog() << "dropped" << std::endl; }
    LogTrace(0xFFFFFFFF, "dropped");
    EXPECT_FALSE(fs::exists(LogFile()));
    EXPECT_FALSE(fs::exists(Drive() / "DEBUG_LOG"));
  }
}

TEST_F(LogTest, MaskTextReadsLikeStrtol) {
  // Leading blanks and trailing letters are skipped, -1 wraps to all bits, and a value beyond 32
  // bits stops at 0x7FFFFFFF. Unlike strtol with base 0, a leading zero does not mean octal: "010"
  // is 10.
  const struct {
    const char* line;
    DWORD mask;
  } cases[] = {
      {"Log=0X10", 0x10}, {"Log=  12abc", 12}, {"Log=+5", 5}, {"Log=-1", 0xFFFFFFFF}, {"Log=0x7fffffffff", 0x7FFFFFFF},
      {"Log=010", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ResetLogStateForTest();
    UseConfig(c.line);
    EXPECT_EQ(GetLogMask(), c.mask);
  }
}

TEST_F(LogTest, SwitchIsReadOnceAndFirstPathStays) {
  UseConfig("Log=4");
  // No file is written at this second path, so a mask of 4 can only come from the first one.
  SetLogConfigPath(u"C:\\other.cfg");
  EXPECT_EQ(GetLogMask(), 4u);
  std::ofstream(Drive() / "qvdrv.cfg") << "[Log]\r\nLog=0\r\n";
  { CLog() << "still on" << std::endl; }
  EXPECT_EQ(GetLogMask(), 4u);
  EXPECT_EQ(ReadAll(LogFile()), "still on\r\n");
}

TEST_F(LogTest, LogBeforeConfigPathStaysOffForTheProcess) {
  { CLog() << "early" << std::endl; }
  // The early statement has already fixed the mask at 0, so a valid config arriving now changes
  // nothing.
  UseConfig("Log=7");
  EXPECT_EQ(GetLogMask(), 0u);
  EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(LogTest, PlainFileNamedLikeTheFolderPutsTheLogInTheDriveRoot) {
  std::ofstream(Drive() / "DEBUG_LOG") << "not a folder";
  UseConfig("Log=1");
  EXPECT_EQ(GetDebugLogFolder(), u"C:\\DEBUG_LOG");
  LogPublicDevmodeDumps(nullptr);
  // The folder name and file name are joined without a separator here, which puts the log beside
  // the plain file and leaves that file untouched.
  EXPECT_EQ(ReadAll(Drive() / "DEBUG_LOGDEBUG_LOG.txt"), "lpDevmode = NULL\r\n\r\n");
  EXPECT_EQ(ReadAll(Drive() / "DEBUG_LOG"), "not a folder");
}

TEST_F(LogTest, LogAppendsToAnExistingFile) {
  fs::create_directories(Drive() / "DEBUG_LOG");
  std::ofstream(LogFile(), std::ios::binary) << "earlier\r\n";
  // Only the StartDoc bit is set, so the StartPage trace below must leave no line.
  UseConfig("Log=0x100000");
  LogTrace(kLogUniStartDoc, "<UNI::OEMStartDoc> in");
  LogTrace(kLogUniStartPage, "<UNI::OEMStartPage>\tin");
  EXPECT_EQ(ReadAll(LogFile()), "earlier\r\n<UNI::OEMStartDoc> in\r\n");
}

TEST_F(LogTest, LinesOfAnotherWriterBetweenStatementsAreKept) {
  UseConfig("Log=0x100000");
  LogTrace(kLogUniStartDoc, "<UNI::OEMStartDoc> in");
  // The other plug-in's process appends to the same file meanwhile.
  std::ofstream(LogFile(), std::ios::binary | std::ios::app) << "<IOemUI::DevMode OEMDM_MERGE> out\r\n";
  // This must land at the file's current end; writing at a remembered position would overwrite the
  // other process's line.
  LogTrace(kLogUniStartDoc, "<UNI::OEMStartDoc> out");
  EXPECT_EQ(ReadAll(LogFile()),
            "<UNI::OEMStartDoc> in\r\n<IOemUI::DevMode OEMDM_MERGE> out\r\n<UNI::OEMStartDoc> out\r\n");
}

TEST_F(LogTest, PrivateDumpSkipsBypassPaperTypeOnPostScriptAndNamesUnreadableSettings) {
  UseConfig("Log=4");
  manager_.current = {{"OutputBin", "Auto"}, {"BypassPaperType", "Plain"}};
  // With "PS" as the default, BypassPaperType is left out although the manager has a value for it.
  // OutputMethod and OutputColor have none and get a failure line instead of ending the dump.
  manager_.featureAttributes[{"PDLKind", "DefaultOption"}] = "PS";
  LogPrivateDump(&manager_);
  EXPECT_EQ(ReadAll(LogFile()), WithCrLf("<PrivateDevmode>\n"
                                         "OutputBin                =  Auto\n"
                                         "Failed to get the setting of OutputMethod\n"
                                         "Failed to get the setting of OutputColor\n"
                                         "\n"));
}

// A plug-in model that answers current options from a table.
class TableModel : public CDeviceModel {
 public:
  std::map<std::string, std::string> options;
  std::string pdlDefault;
  // The returned pointer refers to the string inside the map, so it holds only while that entry is
  // unchanged.
  HRESULT GetOption(LPCSTR feature, LPCSTR* option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  // An empty pdlDefault makes the query fail, which lets a test dump a model whose PDL kind is
  // unknown.
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    if (pdlDefault.empty() || std::string(feature) != "PDLKind" || std::string(attribute) != "DefaultOption") {
      return E_FAIL;
    }
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(pdlDefault.data());
    *size = static_cast<DWORD>(pdlDefault.size());  // no terminator counted: read no further
    return S_OK;
  }
};

TEST_F(LogTest, PrivateDumpReadsThePlugInModelDirectly) {
  UseConfig("Log=4");
  TableModel model;
  model.options = {
      {"OutputBin", "Tray1"}, {"OutputMethod", "Sort"}, {"OutputColor", "Mono"}, {"BypassPaperType", "Thick"}};
  LogPrivateDump(&model);
  model.pdlDefault = "PS";
  LogPrivateDump(&model);
  // A null model adds nothing to the file: the expected text ends with the second dump.
  LogPrivateDump(static_cast<CDeviceModel*>(nullptr));
  const std::string dump =
      "<PrivateDevmode>\n"
      "OutputBin                =  Tray1\n"
      "OutputMethod             =  Sort\n"
      "OutputColor              =  Mono\n";
  EXPECT_EQ(ReadAll(LogFile()), WithCrLf(dump + "BypassPaperType          =  Thick\n\n" + dump + "\n"));
}

TEST_F(LogTest, PublicDumpStopsAtTheDevmodeSize) {
  UseConfig("Log=1");
  DEVMODEW devmode = SampleDevmode();
  // dmDeviceName takes 64 bytes, four WORDs bring the offset to 72, dmFields to 76, and
  // dmOrientation and dmPaperSize to 80.
  devmode.dmSize = 80;  // ends after dmPaperSize
  LogPublicDevmodeDumps(&devmode);
  const std::string text = ReadAll(LogFile());
  EXPECT_NE(text.find("dmPaperSize              =  9\r\n"), std::string::npos);
  EXPECT_EQ(text.find("dmPaperLength"), std::string::npos);
  EXPECT_EQ(text.find("dmFormName"), std::string::npos);
}

TEST_F(LogTest, FieldBitsAreNotReadPastTheDevmodeSize) {
  UseConfig("Log=3");
  // A DEVMODE that ends before dmFields: neither dump reads beyond what it announces.
  const DEVMODEW sample = SampleDevmode();
  // The buffer is exactly 72 bytes long, so reading dmFields would run past the allocation and not
  // merely past the announced size.
  std::vector<BYTE> bytes(offsetof(DEVMODEW, dmFields));
  std::memcpy(bytes.data(), &sample, bytes.size());
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  devmode->dmSize = static_cast<WORD>(bytes.size());
  LogPublicDevmodeDumps(devmode);
  const std::string text = ReadAll(LogFile());
  EXPECT_NE(text.find("dmDriverExtra            =  1024\r\n"), std::string::npos);
  // The trailing space matters: it matches the padded field name but not the "<dmFields>" heading,
  // which is still written.
  EXPECT_EQ(text.find("dmFields "), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n<dmFields>\r\n\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("dmOrientation"), std::string::npos);
}

TEST_F(LogTest, ThreadsLoggingAtOnceWriteWholeStatements) {
  UseConfig("Log=0x4000002");
  const DEVMODEW devmode = SampleDevmode();
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop variable changes; the shared DEVMODE
    // is only read and outlives the threads, which are joined below.
    threads.emplace_back([t, &devmode] {
      for (int i = 0; i < kRounds; ++i) {
        // One CLog object spans all three writes, and they must stay together in the file even
        // while other threads log.
        CLog log;
        log << "thread " << t << " begin" << std::endl;
        log.DumpDmFields(&devmode);
        log << "thread " << t << " end" << std::endl;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // Every statement is its begin line, the 31 dmFields lines and its end line, unbroken.
  std::istringstream in(ReadAll(LogFile()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    // getline removes only the line feed, so the carriage return must still be there.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    lines.push_back(line);
  }
  constexpr std::size_t kStatementLines = 33;
  // 4 threads times 50 rounds times 33 lines gives 6600; a lost or extra line fails here before
  // the blocks are indexed.
  ASSERT_EQ(lines.size(), kThreads * kRounds * kStatementLines);
  for (std::size_t at = 0; at < lines.size(); at += kStatementLines) {
    const std::string begin = lines[at];
    ASSERT_EQ(begin.rfind("thread ", 0), 0u);
    // "thread 2 begin" yields "thread 2", so the block's last line must name the same thread.
    const std::string thread = begin.substr(0, begin.size() - std::string(" begin").size());
    EXPECT_EQ(begin, thread + " begin");
    EXPECT_EQ(lines[at + 1], "<dmFields>");
    EXPECT_EQ(lines[at + 2], "dmOrientation            =  ON");
    EXPECT_EQ(lines[at + kStatementLines - 1], thread + " end");
  }
}

}  // namespace
}  // namespace Qvpf
