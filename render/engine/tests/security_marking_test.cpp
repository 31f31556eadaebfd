// Security marking at a job's end, run against the built stand-ins of the security-marking and the
// job-monitor libraries on a machine with the sample printer: the job information record, the
// job-monitor fields of an extra output, and the marked outputs with every way the steps fail.
#include "render/engine/security_marking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/machine/call_log.h"
#include "platform/outside/standin_knobs.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/user/recorder.h"
#include "render/engine/fax_jobs.h"
#include "render/engine/job_monitor.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/support/fax_cover_layout.h"
#include "render/plugin/support/plugin_state.h"
#include "ui/docevents/jobdata/tests/marking_registry.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"

namespace qv::render {
namespace {

using Info = MarkingJobInfoLayout;

template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text) {
  std::fill(field, field + N, u'\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

JobUserStrings Strings() {
  JobUserStrings s{};
  Put(s.item5, u"HOST-7");
  Put(s.item2, u"report.txt");
  Put(s.item6, u"192.0.2.7");
  Put(s.item3, u"ann");
  Put(s.item4, u"QV Office");
  return s;
}

std::string Field(const MarkingJobInfo& info, std::size_t offset, std::size_t bytes) {
  const char* at = reinterpret_cast<const char*>(info.data() + offset);
  return std::string(at, strnlen(at, bytes));
}

// What each printer handle was given, in order: the job's own output and every raw job.
std::vector<std::pair<HANDLE, std::string>>& Outputs() {
  static std::vector<std::pair<HANDLE, std::string>> outputs;
  return outputs;
}

BOOL CaptureWrite(HANDLE handle, LPVOID data, DWORD size, LPDWORD written) {
  if (Outputs().empty() || Outputs().back().first != handle) Outputs().emplace_back(handle, "");
  Outputs().back().second.append(static_cast<const char*>(data), size);
  *written = size;
  return TRUE;
}

class SecurityMarkingTest : public Qvpf::test::MonitorLibraryTest {
 protected:
  void SetUp() override {
    MonitorLibraryTest::SetUp();
    ASSERT_EQ(
        qv::spooler::InstallPrinter({u"QV Sample", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
        ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &printer_, nullptr));
    Qvpf::test::InstallMarkingLibrary(machine().DriveC(), SamplesBuildDir(), u"QV Sample");
    InstallMonitor();
    std::filesystem::create_directories(machine().DriveC() / "qv");
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", machine().DriveC() / "qv" / "qvres.dll");
    qvrender::State().stringLibrary = LoadLibraryW(u"C:\\qv\\qvres.dll");
    ASSERT_NE(qvrender::State().stringLibrary, nullptr);
    std::ofstream(machine().DriveC() / "spool.prn", std::ios::binary) << "@PJL JOB\n"
                                                                      << std::string(70000, 'q') << "\n";

    device_.numbers = {{8201, 1}, {1321, 1}, {12, 600}, {13, 7}};
    device_.texts = {{259, u"QV Sample"}};
    device_.capabilities = {kCapSecurityMarking};
    device_.userStrings = Strings();
    device_.externalIds = {{8, 12}, {262, 13}};
    owner_.device = &device_;
    record_ = NewRenderPdev(&owner_);
    ASSERT_NE(record_, nullptr);
    owner_.renderPdev = record_;
    record_->printer = printer_;
    record_->jobUserStrings = Strings();
    record_->jobSettings.documentValueB = 1;
    std::copy_n(u"report", 7, record_->jobSettings.documentName);
    std::copy_n(u"C:\\spool.prn", 13, record_->markingSpoolFile);
    record_->output.sink = CreateOutputSink(nullptr);
    ASSERT_EQ(OpenOutputSink(record_->output.sink, printer_), 0);
    record_->output.sink->printerWrite = CaptureWrite;
    Outputs().clear();
  }
  void TearDown() override {
    CloseOutputSink(record_->output.sink);
    DestroyOutputSink(record_->output.sink);
    record_->output.sink = nullptr;
    record_->markingSpoolFile[0] = 0;
    FreeRenderPdev(record_);
    FreeLibrary(qvrender::State().stringLibrary);
    qvrender::State().stringLibrary = nullptr;
    ClosePrinter(printer_);
    MonitorLibraryTest::TearDown();
  }
  // The library's answers ([marking] of its profile).
  void Answers(const std::string& lines) {
    std::ofstream(machine().DriveC() / "Sigmark" / "krw.ini") << "[marking]\n" << lines;
    machine().SetKnob(qv::outside::kMarkingProfileKnob, "C:\\Sigmark\\krw.ini");
  }
  // The marks the library wrote, in order.
  static std::vector<std::string> Marks() {
    std::vector<std::string> marks;
    for (const std::string& call : CallsOf("QVKRW_AddKR")) {
      const std::size_t at = call.find(" mark=");
      if (at != std::string::npos) marks.push_back(call.substr(at + 6));
    }
    return marks;
  }
  // The temporary files left in the machine's temporary folder.
  std::size_t TemporaryFiles() {
    const std::filesystem::path folder = machine().DriveC() / "Users" / "User" / "AppData" / "Local" / "Temp";
    std::filesystem::create_directories(folder);
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file();
    return count;
  }

  HANDLE printer_ = nullptr;
  test::FakeDevice device_;
  RenderPdevOwner owner_;
  RenderPdev* record_ = nullptr;
};

// Size, time and the four texts at their offsets; a text over its field is cut, and a double-byte
// pair that would be split at the field's end is dropped whole.
TEST_F(SecurityMarkingTest, TheJobInformationRecordCutsEachTextAtACharacter) {
  const MarkingJobInfo info = BuildMarkingJobInfo(Strings(), 1796688000);
  EXPECT_EQ(qv::LoadLE<DWORD>(info.data()), 800u);
  EXPECT_EQ(qv::LoadLE<DWORD>(info.data() + 4), 1796688000u);
  EXPECT_EQ(Field(info, 8, 16), "192.0.2.7");
  EXPECT_EQ(Field(info, 24, 256), "ann");
  EXPECT_EQ(Field(info, 280, 260), "HOST-7");
  EXPECT_EQ(Field(info, 540, 260), "report.txt");

  machine().SetKnob("acp", "932");
  JobUserStrings s = Strings();
  // 15 ASCII characters and a double-byte one: the pair would end at byte 17 of a 16-byte field.
  Put(s.item6, u"123456789012345\u3042");
  Put(s.item2, std::u16string(259, u'd'));
  Put(s.item3, std::u16string(255, u'o') + u"\u3042");
  const MarkingJobInfo cut = BuildMarkingJobInfo(s, 0);
  EXPECT_EQ(Field(cut, 8, 16), "123456789012345");
  EXPECT_EQ(cut[8 + 15], 0);
  EXPECT_EQ(Field(cut, 24, 256), std::string(255, 'o')) << "the pair at bytes 255-256 goes whole";
  EXPECT_EQ(Field(cut, 540, 260), std::string(259, 'd'));
}

// Resource string 0 is a format of exactly one number; anything else gives the number alone.
TEST_F(SecurityMarkingTest, TheDestinationCountTakesOneNumberOnly) {
  struct Case {
    const char* format;
    std::size_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"+%d", 32, "+3"},  {"(%u more)", 32, "(3 more)"},
      {"%%%i", 32, "%3"}, {"%s", 32, "3"},
      {"%d/%d", 32, "3"}, {"%n", 32, "3"},
      {"plain", 32, "3"}, {"+%d others", 4, "+3 o"},
      {"%", 32, "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDestinationCount(c.format, 3, c.bytes), c.expected) << c.format;
}

// The owner by attribute 5127; the destination by attribute 334, or the form of a form registration.
TEST_F(SecurityMarkingTest, TheMonitorFieldsFollowTheDevice) {
  device_.texts[5121] = u"owner-a";
  device_.texts[5150] = u"owner-b";
  device_.texts[338] = u"Invoice";
  device_.texts[435] = u"7";
  device_.features = {{"OutputBin", "Upper\rTray"}, {"MailboxNumber", "Box1"}};
  struct Case {
    std::map<uint16_t, int64_t> numbers;
    const char* owner;
    WORD kind;
    const char* destination;
    DWORD binding;
  };
  const Case cases[] = {
      {{{5127, 1}}, "owner-a", 0, "Upper", 0},
      {{{5127, 4}, {334, 1}, {326, 1}}, "owner-a", 2, "Upper", 1},
      {{{5127, 5}, {334, 2}}, "owner-b", 3, "Upper", 0},
      {{{5127, 6}, {334, 3}, {326, 2}}, "owner-b", 8, "Box1 No. 7", 1},
      {{{5127, 2}, {334, 4}, {451, 8}, {452, 30}}, "ann", 4, "Upper", 0},
      {{{336, 1}, {334, 1}, {326, 1}}, "ann", 7, "Invoice", 0},
  };
  for (const Case& c : cases) {
    for (const auto& [id, value] : c.numbers) device_.numbers[id] = value;
    const OutputMonitorFields f = CollectOutputMonitorFields(record_);
    EXPECT_EQ(f.owner, c.owner);
    EXPECT_EQ(f.kind, c.kind) << c.destination;
    EXPECT_EQ(f.destination, c.destination);
    EXPECT_EQ(f.binding, c.binding) << c.destination;
    EXPECT_EQ(f.fax, 0);
    EXPECT_EQ(f.printer, "QV Sample");
    EXPECT_EQ(f.document, "report.txt");
    for (const auto& [id, value] : c.numbers) device_.numbers.erase(id);
  }
  device_.numbers[334] = 4;
  device_.numbers[451] = 8;
  device_.numbers[452] = 30;
  const OutputMonitorFields delayed = CollectOutputMonitorFields(record_);
  EXPECT_EQ(delayed.delayHour, 8);
  EXPECT_EQ(delayed.delayMinute, 30);
  // Texts that exceed the monitor's limits are cut to them.
  device_.texts[5121] = std::u16string(100, u'o');
  device_.numbers[5127] = 1;
  device_.features["OutputBin"] = std::string(100, 'b');
  const OutputMonitorFields cut = CollectOutputMonitorFields(record_);
  EXPECT_EQ(cut.owner.size(), kMonitorUserLimit);
  EXPECT_EQ(cut.destination.size(), kMonitorBoxTextLimit);
}

// A direct-fax job (its fax data active, whatever its fax mode): the first destination's number and
// name, with the count of the others unless the job goes to each destination on its own.
TEST_F(SecurityMarkingTest, AFaxCountsItsFurtherDestinations) {
  machine().SetKnob("acp", "932");
  struct Case {
    std::u16string number;
    WORD type;
    std::u16string name;
    DWORD count;
    BOOL several;
    const char* expectedNumber;
    const char* expectedName;
  };
  const std::u16string n18 = u"012345678901234567";
  const Case cases[] = {
      {u"0301234567", 2, u"Sales", 4, FALSE, "0301234567+3", "Sales+3"},
      {u"012345678901234567890123", 2, u"Sales", 4, FALSE, "01234567890123456789+3", "Sales+3"},
      {u"01234567890123456789", 2, u"Sales", 4, FALSE, "01234567890123456789+3", "Sales+3"},
      // A double-byte character starting at byte 18: the count at byte 19, no lone first byte left.
      {n18 + u"\u3042", 2, u"Sales", 4, FALSE, "012345678901234567 +3", "Sales+3"},
      {n18 + u"\u3042\u3044", 2, u"Sales", 4, FALSE, "012345678901234567 +3", "Sales+3"},
      // One at bytes 19-20 would be split at byte 20: the count goes at byte 19.
      {n18 + u"8\u3042", 2, u"Sales", 4, FALSE, "0123456789012345678+3", "Sales+3"},
      {u"0301234567", 1, u"Sales", 4, FALSE, "0301234567+3", "+3Sales+3"},
      {u"0301234567", 2, u"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 4, FALSE, "0301234567+3", "NNNNNNNNNNNNNNNNNNNNNNNNN+3"},
      // Sent to each destination as a job of its own: each job is for one destination.
      {u"0301234567", 2, u"Sales", 4, TRUE, "0301234567", "Sales"},
      {u"0301234567", 1, u"Sales", 4, TRUE, "0301234567", "Sales"},
      // A type-1 destination with no further one shows no count, neither wrapped nor "+0".
      {u"0301234567", 1, u"Sales", 1, FALSE, "0301234567", "Sales"},
      {u"0301234567", 1, u"Sales", 0, FALSE, "0301234567", "Sales"},
  };
  record_->directFax.directFax = 1;  // what a direct-fax job sets; its fax mode stays 0
  record_->directFax.deviceMode = 0;
  device_.numbers[1800] = 0;
  for (const Case& c : cases) {
    std::vector<BYTE> table(kFaxTableHeaderSize + 4 * kFaxEntrySize);
    qv::StoreLE<WORD>(table.data() + kFaxTableCountOffset, 4);
    BYTE* entry = table.data() + kFaxTableHeaderSize;
    qv::StoreLE<WORD>(entry, c.type);
    for (std::size_t i = 0; i < c.name.size(); ++i)
      qv::StoreLE<char16_t>(entry + kFaxEntryNameOffset + 2 * i, c.name[i]);
    for (std::size_t i = 0; i < c.number.size(); ++i)
      qv::StoreLE<char16_t>(entry + kFaxEntryNumberOffset + 2 * i, c.number[i]);
    record_->directFax.destinations = table.data();
    record_->directFax.destinationsSize = static_cast<DWORD>(table.size());
    record_->directFax.destinationCount = c.count;
    record_->directFax.severalDestinations = c.several;
    const OutputMonitorFields f = CollectOutputMonitorFields(record_);
    record_->directFax.destinations = nullptr;
    EXPECT_EQ(f.fax, 1) << f.faxNumber;
    EXPECT_EQ(f.kind, 1) << f.faxNumber;
    EXPECT_EQ(f.faxNumber, c.expectedNumber);
    EXPECT_EQ(f.faxName, c.expectedName) << c.expectedNumber;
  }
  device_.numbers[1800] = 1;
  EXPECT_EQ(CollectOutputMonitorFields(record_).kind, 5);
  device_.numbers[381] = 1;  // not a direct fax: an ordinary output
  EXPECT_EQ(CollectOutputMonitorFields(record_).fax, 0);
  device_.numbers.erase(381);
  // A fax mode without active fax data is no direct-fax job.
  record_->directFax.directFax = 0;
  record_->directFax.deviceMode = 1;
  EXPECT_EQ(CollectOutputMonitorFields(record_).fax, 0);
}

// The destination count and the several-destinations flag are taken with the table.
TEST_F(SecurityMarkingTest, TheFaxTableBringsItsCountAndSeveralFlag) {
  struct Case {
    std::string lines;
    DWORD count;
    BOOL several;
  };
  const std::string one = "@PJL SET JOBATTR=\"@DESE=0301234567\"\n";
  const Case cases[] = {{one, 1, FALSE}, {one + one + one, 3, TRUE}};
  record_->directFax.directFax = 1;
  for (const Case& c : cases) {
    device_.faxLines = c.lines;
    ASSERT_EQ(TakeFaxDestinations(record_, nullptr), 0) << c.lines;
    EXPECT_EQ(record_->directFax.destinationCount, c.count) << c.lines;
    EXPECT_EQ(record_->directFax.severalDestinations, c.several) << c.lines;
  }
  FreeFaxDestinations(record_);
  EXPECT_EQ(record_->directFax.destinationCount, 0u);
  EXPECT_FALSE(record_->directFax.severalDestinations);
}

// One output goes into the job's own output, with no monitor record; the temporary file goes.
TEST_F(SecurityMarkingTest, OneOutputGoesIntoTheJobsOwnOutput) {
  const std::size_t before = TemporaryFiles();
  ASSERT_EQ(RunSecurityMarking(record_), 0);
  ASSERT_EQ(Outputs().size(), 1u);
  EXPECT_EQ(Outputs()[0].first, printer_);
  EXPECT_EQ(Outputs()[0].second.substr(0, 9 + 28), "@PJL JOB\n@PJL COMMENT QVKRW OUTPUT=1\n");
  EXPECT_EQ(Outputs()[0].second.size(), 9 + 28 + 70001u) << "every chunk of the marked output";
  EXPECT_TRUE(CallsOf("Dorrik_SetW").empty());
  EXPECT_EQ(TemporaryFiles(), before);
  ASSERT_TRUE(device_.storedUserStrings);
  EXPECT_EQ(std::u16string(device_.storedUserStrings->item2), u"report.txt");
  // The library was given the job's settings: the mapped attributes' values, in its order.
  const std::vector<std::string> settings = CallsOf("QVKRW_SetDriverSettings");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_NE(settings[0].find("8=600 262=7"), std::string::npos) << settings[0];
  EXPECT_EQ(GetModuleHandleW(u"qvkrw.dll"), nullptr) << "the handle's release unloads the library";
}

// Three outputs become three raw jobs; outputs 2 and 3 are announced, their ids handed to the library.
TEST_F(SecurityMarkingTest, ThreeOutputsBecomeThreeRawJobs) {
  Answers("outputs=3\n");
  record_->jobSettings.documentValueB = 3;
  ASSERT_EQ(RunSecurityMarking(record_), 0);
  const std::vector<std::string> marks = Marks();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0], "@PJL COMMENT QVKRW OUTPUT=1");
  EXPECT_EQ(marks[1], "@PJL COMMENT QVKRW OUTPUT=2 ID=QVCLIENT01.J0001");
  EXPECT_EQ(marks[2], "@PJL COMMENT QVKRW OUTPUT=3 ID=QVCLIENT01.J0002");
  ASSERT_EQ(Outputs().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(Outputs()[i].first, printer_) << "a raw job of its own";
    EXPECT_NE(Outputs()[i].second.find("OUTPUT=" + std::to_string(i + 1)), std::string::npos);
  }
  EXPECT_EQ(qv::spooler::ListJobs().size(), 3u);
  EXPECT_EQ(CallsOf("Dorrik_SetW").size(), 2u);
  EXPECT_EQ(CallsOf("Dorrik_Send").size(), 2u);
}

// Ids made before the job are handed over as they are, entry i for output i, and no record is made
// for them; an output beyond the entries gets a record of its own. An id filling its whole field
// reaches the library cut at its last byte.
TEST_F(SecurityMarkingTest, PresetMonitorIdsServeTheirOutputs) {
  Answers("outputs=3\n");
  record_->jobSettings.documentValueB = 3;
  const struct {
    std::string second;  // the id text of entry 1
    std::string mark;
    std::string third;  // the id of the record made for output 3 (the monitor numbers its jobs)
  } cases[] = {
      {"PRESET.J0042", "@PJL COMMENT QVKRW OUTPUT=2 ID=PRESET.J0042", "QVCLIENT01.J0001"},
      {std::string(64, 'K'), "@PJL COMMENT QVKRW OUTPUT=2 ID=" + std::string(63, 'K'), "QVCLIENT01.J0002"},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> entries(2 * kPresetMonitorIdEntryBytes, 0xEE);  // what lies around the ids
    const std::string first = "NEVER.USED";
    std::copy_n(first.c_str(), first.size() + 1, entries.begin() + kPresetMonitorIdOffset);
    std::copy(c.second.begin(), c.second.end(), entries.begin() + kPresetMonitorIdEntryBytes + kPresetMonitorIdOffset);
    if (c.second.size() < 64) entries[kPresetMonitorIdEntryBytes + kPresetMonitorIdOffset + c.second.size()] = 0;
    record_->presetMonitorIds = entries.data();
    record_->presetMonitorIdCount = 2;
    qv::ClearLoggedCalls();
    ASSERT_EQ(RunSecurityMarking(record_), 0) << c.second;
    record_->presetMonitorIds = nullptr;
    EXPECT_EQ(Marks(), (std::vector<std::string>{"@PJL COMMENT QVKRW OUTPUT=1", c.mark,
                                                  "@PJL COMMENT QVKRW OUTPUT=3 ID=" + c.third}));
    EXPECT_EQ(CallsOf("Dorrik_SetW").size(), 1u) << "only the third output's record is made";
    EXPECT_EQ(CallsOf("Dorrik_Send").size(), 1u);
  }
}

// A library announcing two outputs for a job that expected one fails before anything is marked.
TEST_F(SecurityMarkingTest, MoreOutputsThanExpectedFailBeforeAnyMark) {
  Answers("outputs=2\n");
  EXPECT_EQ(RunSecurityMarking(record_), -1);
  EXPECT_TRUE(CallsOf("QVKRW_AddKR").empty());
  EXPECT_TRUE(Outputs().empty());
  EXPECT_EQ(CallsOf("QVKRW_ReleaseHandle").size(), 1u);
}

// The language code handed to the library is the resource library's, read as the driver reads it
// everywhere: decimal or hexadecimal, of at most four characters.
TEST_F(SecurityMarkingTest, TheLanguageCodeIsTheResourceLibrarys) {
  struct Case {
    const char16_t* library;
    const char* number;
  };
  const Case cases[] = {{u"qvres.dll", "number=1033"}, {u"qvrplain.dll", "number=4"}};  // "0x0411" read as "0x04"
  std::filesystem::copy_file(std::filesystem::path(QV_RENDER_PLUGIN_TESTDATA) / "qvrplain.dll",
                             machine().DriveC() / "qv" / "qvrplain.dll");
  for (const Case& c : cases) {
    FreeLibrary(qvrender::State().stringLibrary);
    qvrender::State().stringLibrary = LoadLibraryW((std::u16string(u"C:\\qv\\") + c.library).c_str());
    ASSERT_NE(qvrender::State().stringLibrary, nullptr) << c.number;
    MarkingHolder holder;
    EXPECT_EQ(CreateMarkingHandle(record_, &holder), 0) << c.number;
    ReleaseMarkingHandle(&holder);
    const std::vector<std::string> created = CallsOf("QVKRW_CreateHandle");
    ASSERT_FALSE(created.empty()) << c.number;
    EXPECT_NE(created.back().find(c.number), std::string::npos) << created.back();
  }
}

// Without the job's document information to hand its strings to, the job fails before the library
// is asked for anything.
TEST_F(SecurityMarkingTest, AJobWhoseStringsCannotBeStoredFailsFirst) {
  device_.userStrings.reset();
  EXPECT_EQ(RunSecurityMarking(record_), -1);
  EXPECT_TRUE(CallsOf("QVKRW_CreateHandle").empty());
  EXPECT_TRUE(Outputs().empty());
}

// A failed marking leaves its own last error, never an earlier call's, and names its step on the
// debugger's output for the one who printed.
TEST_F(SecurityMarkingTest, AFailedMarkingSetsALastErrorOfItsOwn) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char16_t* said;
  };
  const Case cases[] = {
      {"strings not stored", [this] { device_.userStrings.reset(); }, u"job user strings (-1)"},
      {"no capability", [this] { device_.capabilities.clear(); }, u"handle (-10)"},
      {"more outputs than expected", [this] { Answers("outputs=2\n"); }, u"settings (-101)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto savedDevice = device_;
    c.arrange();
    qv::user::Recorder::Clear();
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(RunSecurityMarking(record_), -1);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    std::u16string said;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "OutputDebugStringW" && !call.texts.empty()) said = call.texts[0];
    EXPECT_EQ(said, u"qvrender: security marking failed at " + std::u16string(c.said) + u"\n");
    device_ = savedDevice;
    machine().ClearKnob(qv::outside::kMarkingProfileKnob);
  }
}

// Each failure of the steps by its result; the library is released after every one.
TEST_F(SecurityMarkingTest, EachFailureGivesItsResult) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int result;
  };
  const Case cases[] = {
      {"no capability", [this] { device_.capabilities.clear(); }, kMarkingNoHandle},
      {"printer not registered", [this] { device_.texts[259] = u"Other"; }, kMarkingNoHandle},
      {"library not installed",
       [] { Qvpf::test::SetMarkingString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\gone.dll"); }, kMarkingNoHandle},
      // A character the code page lacks becomes its default character; a code page the machine does
      // not know converts nothing.
      {"no conversion", [this] { machine().SetKnob("acp", "9999"); }, kMarkingBadText},
      {"no language code",
       [this] {
         FreeLibrary(qvrender::State().stringLibrary);
         qvrender::State().stringLibrary = nullptr;
       },
       kMarkingNoLanguage},
      {"no handle from the library", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_CreateHandle=0"); },
       kMarkingLibraryFailed},
      {"settings refused", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_SetKRWSettings=0"); },
       kMarkingLibraryFailed},
      {"id count -1", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_GetNumOfIDs=-1"); },
       kMarkingLibraryFailed},
      {"id count past 4096", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_GetNumOfIDs=5000"); },
       kMarkingLibraryFailed},
      {"no ids", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_GetNumOfIDs=0"); }, kMarkingEmptyIdList},
      {"id list refused", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_GetIDList=0"); },
       kMarkingLibraryFailed},
      {"unmapped id", [this] { device_.externalIds.erase(262); }, kMarkingUnmappedId},
      {"unreadable attribute", [this] { device_.unreadable.insert(13); }, kMarkingUnreadableAttribute},
      {"conflict", [this] { Answers("conflict=0\n"); }, kMarkingConflict},
      {"conflict check answers 2", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_CheckConflict=2"); },
       kMarkingLibraryFailed},
      {"driver settings refused", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_SetDriverSettings=0"); },
       kMarkingLibraryFailed},
      {"job information refused", [this] { machine().SetKnob("standin.qvkrw.fail", "QVKRW_SetJobInfo=0"); },
       kMarkingLibraryFailed},
  };
  for (const Case& c : cases) {
    const JobUserStrings saved = record_->jobUserStrings;
    const auto savedDevice = device_;
    const HMODULE strings = qvrender::State().stringLibrary;
    c.arrange();
    MarkingHolder holder;
    int result = CreateMarkingHandle(record_, &holder);
    if (result == 0) {
      result = TransferMarkingSettings(record_, &holder);
      EXPECT_TRUE(ReleaseMarkingHandle(&holder)) << c.name;
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(GetModuleHandleW(u"qvkrw.dll"), nullptr) << c.name;
    EXPECT_TRUE(CallsOf("QVKRW_AddKR").empty()) << c.name;
    machine().ClearKnob("standin.qvkrw.fail");
    machine().ClearKnob(qv::outside::kMarkingProfileKnob);
    machine().ClearKnob("acp");
    record_->jobUserStrings = saved;
    device_ = savedDevice;
    Qvpf::test::SetMarkingString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\qvkrw.dll");
    if (!qvrender::State().stringLibrary && strings)
      qvrender::State().stringLibrary = LoadLibraryW(u"C:\\qv\\qvres.dll");
  }
}

// The only output, cut short by a failed read, goes nowhere: the job it went into is deleted with
// the part already sent, rather than printed as if it were whole.
TEST_F(SecurityMarkingTest, AFailedReadOfTheOnlyOutputDeletesTheJobsOwnOutput) {
  char16_t document[] = u"report";
  DOC_INFO_1W doc{document, nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  record_->docField = job;
  record_->output.sink->printerWrite = &WritePrinter;
  ASSERT_EQ(SinkWrite(record_->output.sink, 9, "@PJL JOB\n"), 9);
  machine().SetKnob(qv::kFaultReadFileKnob, "QVP*:2");
  EXPECT_EQ(RunSecurityMarking(record_), -1);
  machine().ClearKnob(qv::kFaultReadFileKnob);
  CloseOutputSink(record_->output.sink);
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(qv::spooler::ListJobs().empty()) << "the cut output is not left to print";
}

// An output past the announced count, a refused mark and a failed read each fail the output; the
// temporary file goes on every path, and a raw job cut short is deleted rather than printed.
TEST_F(SecurityMarkingTest, AFailedOutputStopsTheOutputsAndLeavesNoTemporaryFile) {
  Answers("outputs=2\n");
  const std::size_t before = TemporaryFiles();
  struct Case {
    const char* name;
    const char* knob;
    const char* value;
    int count;
    int result;
    std::size_t jobs;
  };
  const Case cases[] = {
      {"output past the count", nullptr, nullptr, 3, kMarkingOutputPastCount, 2},
      {"second mark refused", "standin.qvkrw.fail", "QVKRW_AddKR#2=0", 2, kMarkingLibraryFailed, 1},
      {"read fails", qv::kFaultReadFileKnob, "QVP*:2", 2, -1, 0},
  };
  for (const Case& c : cases) {
    if (c.knob) machine().SetKnob(c.knob, c.value);
    Outputs().clear();
    MarkingHolder holder;
    ASSERT_EQ(CreateMarkingHandle(record_, &holder), 0);
    record_->jobSettings.documentValueB = 2;
    ASSERT_EQ(TransferMarkingSettings(record_, &holder), 0);
    EXPECT_EQ(WriteMarkedOutputs(&holder, c.count, record_->markingSpoolFile, record_), c.result) << c.name;
    ReleaseMarkingHandle(&holder);
    if (c.knob) machine().ClearKnob(c.knob);
    EXPECT_EQ(TemporaryFiles(), before) << c.name;
    std::size_t finished = 0;
    for (const auto& job : qv::spooler::ListJobs()) finished += (job.status & JOB_STATUS_DELETING) == 0;
    EXPECT_EQ(finished, c.jobs) << c.name;
    for (const auto& job : qv::spooler::ListJobs()) qv::spooler::FindJob(job.id);
    for (const auto& job : qv::spooler::ListJobs()) SetJobW(printer_, job.id, 0, nullptr, JOB_CONTROL_DELETE);
  }
}

}  // namespace
}  // namespace qv::render
