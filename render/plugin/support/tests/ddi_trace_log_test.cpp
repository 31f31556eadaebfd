/*
 * Tests the DDI trace: its switch file, the IN and OUT lines, the debugger output and the devmode
 * blocks. The usual path is to write a switch file into the driver folder, load it, make trace
 * calls and compare the whole log, so a line that should have been refused shows up too. The trace
 * keeps what it read from the switch, so a changed file counts only after another load.
 */
#include "render/plugin/support/ddi_trace_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/kernel/files.h"
#include "platform/machine/knobs.h"
#include "platform/user/recorder.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

using qv::test::kDriverFolder;
using qv::test::ReadMachineFile;
using qv::test::WriteMachineFile;

const std::u16string kLogPath = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
const std::string kRule(69, '-');

class DdiTraceLogTest : public qv::test::RenderPluginTest {
 protected:
  void SetUp() override {
    RenderPluginTest::SetUp();
    // Installed after the base set-up: the trace finds its switch file through the plug-in's
    // folder, and without the module it stays off.
    InstallPluginModule();
  }

  // Writes the switch file and reads it again, as DrvEnablePDEV does.
  void UseSwitch(const std::string& text) {
    WriteMachineFile(kDriverFolder + u"TRQBMVK.CFG", text);
    LoadDdiTraceSwitch();
  }

  // What one traced DrvStartPage leaves in the log.
  void TraceStartPage() {
    DdiTraceIn(u"DrvStartPage");
    DdiTraceOut(u"DrvStartPage RetValue = %d", 1);
  }

  static std::vector<std::u16string> DebuggerLines() {
    std::vector<std::u16string> lines;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "OutputDebugStringW") lines.push_back(call.texts.empty() ? u"" : call.texts[0]);
    return lines;
  }
};

TEST_F(DdiTraceLogTest, TraceWordFromTheSwitchFile) {
  // The value may have up to 10 characters: 0xFFFFFFFF just fits and 0x123456789 does not.
  // 4294967296 has 10 characters but is one more than 32 bits hold. Section and key match in
  // either case, and a value that cannot be read gives 0.
  struct Case {
    const char* file;
    DWORD word;
  } cases[] = {
      {"[LOG]\nLog=0x3\n", 0x3},
      {"[LOG]\nLog=3\n", 3},
      {"[log]\nlog=0X1f\n", 0x1F},
      {"[LOG]\nLog=0xFFFFFFFF\n", 0xFFFFFFFF},
      {"[LOG]\nLog=0x123456789\n", 0},  // 11 characters
      {"[LOG]\nLog=12345678901\n", 0},
      {"[LOG]\nLog=4294967296\n", 0},  // does not fit 32 bits
      {"[LOG]\nLog=3x\n", 0},
      {"[LOG]\nLog=\n", 0},
      {"[LOG]\nLog=-1\n", 0},
      {"[OTHER]\nLog=3\n", 0},
      {"\x01\x02\xff garbage \n[[[\n=\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    UseSwitch(c.file);
    EXPECT_EQ(GetDdiTraceWord(), c.word);
  }
}

TEST_F(DdiTraceLogTest, InAndOutLinesGoToTheLogFile) {
  UseSwitch("[LOG]\nLog=0x3\n");
  TraceStartPage();
  EXPECT_EQ(ReadMachineFile(kLogPath), "IN <<DrvStartPage\nOUT>>DrvStartPage RetValue = 1\n\n");
  TraceStartPage();  // appended, one line at a time
  EXPECT_EQ(
      ReadMachineFile(kLogPath),
      "IN <<DrvStartPage\nOUT>>DrvStartPage RetValue = 1\n\nIN <<DrvStartPage\nOUT>>DrvStartPage RetValue = 1\n\n");
}

TEST_F(DdiTraceLogTest, LinesNeedBothLowBits) {
  // Bits 0x1 and 0x2 are needed together, and each of these words lacks at least one. Arguments
  // are checked even with the trace off, so a null or over-long name fails while a good one
  // answers TRUE.
  for (const char* word : {"2", "1", "0", "0x10"}) {
    SCOPED_TRACE(word);
    UseSwitch(std::string("[LOG]\nLog=") + word + "\n");
    TraceStartPage();
    EXPECT_EQ(ReadMachineFile(kLogPath), std::nullopt);
    EXPECT_TRUE(DdiTraceIn(u"DrvBitBlt"));  // off is not a failure
    EXPECT_TRUE(DdiTraceOut(u"DrvBitBlt RetValue = %d", 0));
    EXPECT_FALSE(DdiTraceIn(std::u16string(509, u'n').c_str()));  // an over-long name still is
    EXPECT_FALSE(DdiTraceIn(nullptr));
  }
}

TEST_F(DdiTraceLogTest, NegativeWordSendsLinesToTheDebuggerAndMakesNoFile) {
  // The top bit makes the word negative as a signed number and sends the lines to the debugger;
  // the low 3 still switches them on.
  UseSwitch("[LOG]\nLog=0x80000003\n");
  TraceStartPage();
  EXPECT_EQ(DebuggerLines(),
            (std::vector<std::u16string>{u"IN <<DrvStartPage\n", u"OUT>>DrvStartPage RetValue = 1\n\n"}));
  EXPECT_EQ(ReadMachineFile(kLogPath), std::nullopt);
  EXPECT_EQ(GetFileAttributesW(u"C:\\DEBUG_LOG"), INVALID_FILE_ATTRIBUTES);  // no log folder either
}

TEST_F(DdiTraceLogTest, LinesAreWrittenInTheAnsiCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  UseSwitch("[LOG]\nLog=3\n");
  DdiTraceIn(u"Drv\u3042");
  EXPECT_EQ(ReadMachineFile(kLogPath), "IN <<Drv\x82\xa0\n");
}

TEST_F(DdiTraceLogTest, OverLongTextIsRefusedWhole) {
  UseSwitch("[LOG]\nLog=3\n");
  // A line may have 513 characters before the writer adds its line feed. "IN <<" takes 5 and
  // leaves 508; "OUT>>" and its extra line feed take 6 and leave 507.
  const std::u16string name508(508, u'n');
  const std::u16string name509(509, u'n');
  EXPECT_TRUE(DdiTraceIn(name508.c_str()));
  EXPECT_FALSE(DdiTraceIn(name509.c_str()));
  // "OUT>>", the text and its line feed must stay under 514 characters.
  EXPECT_TRUE(DdiTraceOut(u"%s", name508.substr(1).c_str()));
  EXPECT_FALSE(DdiTraceOut(u"%s", name508.c_str()));
  EXPECT_FALSE(DdiTraceOut(u"%s", name509.c_str()));
  const std::u16string huge(5000, u'h');
  EXPECT_FALSE(DdiTraceOut(u"%s%s", huge.c_str(), huge.c_str()));
  EXPECT_FALSE(DdiTraceWriteLine(std::u16string(514, u'x').c_str()));
  EXPECT_TRUE(DdiTraceWriteLine(std::u16string(513, u'x').c_str()));
  EXPECT_EQ(ReadMachineFile(kLogPath), "IN <<" + std::string(508, 'n') + "\n" + "OUT>>" + std::string(507, 'n') +
                                           "\n\n" + std::string(513, 'x') + "\n");
}

TEST_F(DdiTraceLogTest, RepeatedIdsCountOnceAndTheListStopsAt256) {
  UseSwitch("[LOG]\nLog=1\nLOGOUT.DDMID=5\nLOGOUT.DDMID=5\nLOGOUT.DDMID=0x5\n");
  EXPECT_EQ(GetDdiTraceIds(), std::vector<WORD>{5});

  std::string file = "[LOG]\nLog=1\n";
  for (int i = 0; i < 300; ++i) file += "LOGOUT.DDMID=" + std::to_string(i) + "\n";
  UseSwitch(file);
  const std::vector<WORD> ids = GetDdiTraceIds();
  ASSERT_EQ(ids.size(), 256u);
  EXPECT_EQ(ids.front(), 0);
  EXPECT_EQ(ids.back(), 255);

  // The low 16 bits of 0x10007 are also 7, yet the list holds 7 just once; the malformed lines and
  // the other key add nothing.
  UseSwitch("[LOG]\nLog=1\nLOGOUT.DDMID=0x10007\nLOGOUT.DDMID=7\nLOGOUT.DDMID=bad\nLOGOUT.DDMID=\nOTHER=9\n");
  EXPECT_EQ(GetDdiTraceIds(), std::vector<WORD>{7});
}

TEST_F(DdiTraceLogTest, DevmodeLabelBlockFollowsTheEntryFilter) {
  DEVMODEW devmode{};
  // With bit 0x10000 set, the EnablePdev entry gets through and ResetPdev is held back.
  UseSwitch("[LOG]\nLog=0x10011\n");
  EXPECT_TRUE(DdiTraceDevmode(kDdiTraceEnablePdev, u"<INPUT  DEVMODE>", &devmode, FALSE));
  EXPECT_FALSE(DdiTraceDevmode(kDdiTraceResetPdev, u"<OLD DEVMODE>", &devmode, FALSE));
  EXPECT_EQ(ReadMachineFile(kLogPath), "<INPUT  DEVMODE>\n" + kRule + "\n" + kRule + "\n");
}

TEST_F(DdiTraceLogTest, DevmodeLabelBlockNeedsItsBitsOrIds) {
  DEVMODEW devmode{};
  // A block needs bit 0x1 and also 0x10, 0x20 or a listed id. A null devmode is written only when
  // forced. Bit 0x100000 admits the start-page entry, while 0x80000 alone shuts it out.
  struct Case {
    const char* file;
    bool withDevmode;
    BOOL force;
    bool written;
  } cases[] = {
      {"[LOG]\nLog=0x11\n", true, FALSE, true},     {"[LOG]\nLog=0x21\n", true, FALSE, true},
      {"[LOG]\nLog=0x1\n", true, FALSE, false},     {"[LOG]\nLog=0x1\nLOGOUT.DDMID=3\n", true, FALSE, true},
      {"[LOG]\nLog=0x10\n", true, FALSE, false},  // trace off
      {"[LOG]\nLog=0x11\n", false, FALSE, false},   {"[LOG]\nLog=0x11\n", false, TRUE, true},
      {"[LOG]\nLog=0x100011\n", true, FALSE, true},  // the entry's own filter bit
      {"[LOG]\nLog=0x80011\n", true, FALSE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The reset drops the state of the previous case and the module with it, so the module is set
    // again before the switch is loaded.
    ResetRenderPluginForTest();
    SetPluginModule(module_);
    // An empty log makes a refused block read as "" and not as a missing file, and clears the
    // previous case's text.
    WriteMachineFile(kLogPath, "");
    UseSwitch(c.file);
    EXPECT_EQ(DdiTraceDevmode(kDdiTraceStartPage, nullptr, c.withDevmode ? &devmode : nullptr, c.force) != FALSE,
              c.written);
    EXPECT_EQ(ReadMachineFile(kLogPath), c.written ? kRule + "\n" + kRule + "\n" : "");
  }
}

TEST_F(DdiTraceLogTest, PeekedLogPathMakesNoFolder) {
  std::u16string path;
  // The peek has to come first, as GetDdiTraceLogPath creates the folder whose absence is checked
  // here.
  ASSERT_TRUE(PeekDdiTraceLogPath(path));
  EXPECT_EQ(path, kLogPath);
  EXPECT_EQ(GetFileAttributesW(u"C:\\DEBUG_LOG"), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(GetDdiTraceLogPath(path));
  EXPECT_EQ(path, kLogPath);
  EXPECT_NE(GetFileAttributesW(u"C:\\DEBUG_LOG\\WIN2000"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DdiTraceLogTest, LogFolderThatCannotBeMadeLeavesTheTraceSilent) {
  // A file with the folder's name keeps the folder from being made. The trace calls then answer
  // FALSE, unlike those of a trace switched off.
  WriteMachineFile(u"C:\\DEBUG_LOG", "a file in the way");
  UseSwitch("[LOG]\nLog=3\n");
  EXPECT_FALSE(DdiTraceIn(u"DrvStartPage"));
  EXPECT_FALSE(DdiTraceOut(u"DrvStartPage RetValue = %d", 1));
  std::u16string path;
  EXPECT_FALSE(GetDdiTraceLogPath(path));
  EXPECT_EQ(ReadMachineFile(u"C:\\DEBUG_LOG"), "a file in the way");
}

TEST_F(DdiTraceLogTest, SwitchIsReadOnFirstUseAndAgainOnlyWhenAsked) {
  // No load is asked for here: the first GetDdiTraceWord reads the file by itself.
  WriteMachineFile(kDriverFolder + u"TRQBMVK.CFG", "[LOG]\nLog=3\n");
  EXPECT_EQ(GetDdiTraceWord(), 3u);
  WriteMachineFile(kDriverFolder + u"TRQBMVK.CFG", "[LOG]\nLog=0\n");
  EXPECT_EQ(GetDdiTraceWord(), 3u);
  LoadDdiTraceSwitch();
  EXPECT_EQ(GetDdiTraceWord(), 0u);
}

TEST_F(DdiTraceLogTest, WithoutThePluginFolderTheTraceIsOff) {
  // The reset forgets the module that SetUp installed, so no switch file is found and the word is
  // 0; a trace call then counts as switched off and answers TRUE.
  ResetRenderPluginForTest();
  EXPECT_EQ(GetDdiTraceWord(), 0u);
  EXPECT_TRUE(DdiTraceIn(u"DrvStartPage"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\DEBUG_LOG"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
