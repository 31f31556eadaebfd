// The private escapes of the document events through the escape hook, the render data package and
// the three roads a job's data takes to the renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/qv_file.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/jobs.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/engine_escape_handler.h"
#include "render/plugin/entry/escape_base.h"
#include "render/plugin/entry/tests/job_data_builders.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"
#include "ui/docevents/jobdata/job_info_file_name.h"

namespace qv::test {
namespace {

constexpr ULONG kMinus1 = static_cast<ULONG>(-1);
constexpr int kUserNameItem = 3;

std::vector<BYTE> Dwords(std::initializer_list<DWORD> values) {
  std::vector<BYTE> bytes;
  for (DWORD v : values) AppendDword(bytes, v);
  return bytes;
}

std::u16string TempPath(const std::u16string& name) {
  std::u16string folder;
  EXPECT_TRUE(Qvpf::GetUserTempFolder(folder));
  return folder + name;
}

// A name of the job-info file form, made of one digit.
std::u16string JobInfoName(char16_t digit) { return std::u16string(166, digit) + u".fif"; }

std::vector<BYTE> ReadWhole(const std::u16string& path) {
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return {};
  std::vector<BYTE> bytes(file.GetSize());
  file.Read(bytes.data(), static_cast<DWORD>(bytes.size()));
  return bytes;
}

void WriteWhole(const std::u16string& path, const std::vector<BYTE>& bytes) {
  CQvFile file;
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
}

// A package with one of every handled kind of block.
std::vector<BYTE> FullPackage() {
  std::vector<BYTE> account(850, 0);
  account[0] = 3;
  std::memcpy(account.data() + 2, "owner", 5);
  std::vector<BYTE> userInfo(768, 0);
  std::memset(userInfo.data() + 16, 0x11, 128);
  return RenderPackageBuilder{}
      .Block(0x1001, BytesOf("ignored"))
      .Block(0x1002, JobInfoBlobBuilder{}.Text(kUserNameItem, "alice").Build())
      .Block(0x2001, SettingsBlock({{"Sigmark", "On"}}))
      .Block(0x2002, BytesOf("ignored too"))
      .Block(0x2003, BytesOf("block A"))
      .Block(0x2004, userInfo)
      .Block(0x2005, BytesOf("block C"))
      .Block(0x2006, BytesOf("block D"))
      .Block(0x2007, Dwords({7, 8}))
      .Block(0x2009, account)
      .Block(0x7777, BytesOf("unknown"))
      .Build();
}

class PrivateEscapeTest : public RenderEntryTest {
 protected:
  ULONG Escape(TestPdev& pdev, ULONG code, std::vector<BYTE> in, ULONG outSize = 0, std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> output(outSize, 0xEE);
    ULONG answer = Qvpf::OEMEscape(&pdev.surface, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                                   outSize, outSize ? output.data() : nullptr);
    if (out) *out = output;
    return answer;
  }
  TestPdev& Enabled() {
    TestPdev& pdev = NewPdev();
    EXPECT_EQ(Enable(pdev), S_OK);
    return pdev;
  }
  // A spooler job of the printer, as StartDoc has one.
  DWORD SpoolerJob() {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job, 0u);
    return job;
  }
  // Where the document events leave the job's package.
  std::u16string JobInfoFile(DWORD job) {
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    EXPECT_TRUE(GetJobW(printer_, job, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
    Qvpf::CJobInfoFileName name;
    name.SetFromJob(*reinterpret_cast<const JOB_INFO_1W*>(buffer.data()));
    std::u16string text;
    EXPECT_EQ(name.GetFileName(text), S_OK);
    return TempPath(text);
  }
  static Qvpf::DocumentInfoUni* Document(TestPdev& pdev) { return Pdev(pdev)->GetDocumentInfo(); }
  static RenderPdev* Record(TestPdev& pdev) { return Pdev(pdev)->Record(); }
};

TEST_F(PrivateEscapeTest, QuerySupportListsThePrivateCodesAndLeavesTheRestToTheEngine) {
  TestPdev& pdev = Enabled();
  for (DWORD code : {Qvpf::kEscapeQvpv, Qvpf::kEscapeSrkj, Qvpf::kEscapeSrkm, Qvpf::kEscapeSrkl, Qvpf::kEscapeSrkn})
    EXPECT_EQ(Escape(pdev, QUERYESCSUPPORT, Dwords({code})), 1u) << std::hex << code;
  // 'SRKo' goes on to the engine, which knows no code 'Ko'.
  EXPECT_EQ(Escape(pdev, QUERYESCSUPPORT, Dwords({Qvpf::kEscapeSrko})), 0u);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrko, Dwords({1, 2})), 0u);
  EXPECT_EQ(Escape(pdev, QUERYESCSUPPORT, Dwords({GETTECHNOLOGY})), 0x1071u);
  // Even when the engine's record is gone the engine answers from its table.
  RenderPdev* record = Record(pdev);
  record->tag = 0;
  EXPECT_EQ(Escape(pdev, QUERYESCSUPPORT, Dwords({0x5043})), 1u);
  record->tag = kRenderPdevTag;
}

TEST_F(PrivateEscapeTest, AnnouncementNeedsEightBytesHoldingOne) {
  TestPdev& pdev = Enabled();
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, Dwords({2, 0})), kMinus1);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, Dwords({1})), kMinus1);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, {}), kMinus1);
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateNone);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, Dwords({1, 0})), 1u);
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateAnnounced);
  // A refused announcement keeps whatever state the job is in.
  Pdev(pdev)->jobState = Qvpf::kJobStateStartedPlain;
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, Dwords({2, 0})), kMinus1);
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedPlain);
}

// The caller's sizes come with null buffers: nothing is read or written, and each escape gives its
// refusal (or its answer for "nothing to do").
TEST_F(PrivateEscapeTest, NullBuffersWithSizesAreRefusedOrIgnored) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  struct Case {
    const char* name;
    ULONG code;
    ULONG inSize;
    ULONG outSize;
    ULONG answer;
  };
  const Case cases[] = {
      {"query", QUERYESCSUPPORT, 4, 0, kMinus1},  // left to the engine, which refuses it
      {"job information", Qvpf::kEscapeQvpv, 64, 0, 1},
      {"package", Qvpf::kEscapeSrkj, 64, 0, kMinus1},
      {"queries", Qvpf::kEscapeSrkm, 8, 8, kMinus1},
      {"announcement", Qvpf::kEscapeSrkl, 8, 0, kMinus1},
      {"job-data file name", Qvpf::kEscapeSrkn, 64, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Qvpf::OEMEscape(&pdev.surface, c.code, c.inSize, nullptr, c.outSize, nullptr), c.answer) << c.name;
  }
  EXPECT_FALSE(Document(pdev)->JobInfoReceived());
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedPlain);
  // A job-data file name counts only for a job the document event made.
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkn, WideName(JobInfoName(u'C'))), 1u);
  EXPECT_EQ(Pdev(pdev)->jobDataFile, nullptr);
  EXPECT_FALSE(Qvpf::PathExists(TempPath(JobInfoName(u'C'))));
}

TEST_F(PrivateEscapeTest, QueriesAnswerTheJobStateTheDevmodeAndTheSettingsBlock) {
  TestPdev& pdev = Enabled();
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({2, 0}), 8, &out), 8u);
  EXPECT_EQ(LoadLE<DWORD>(out.data()), 0u);
  Pdev(pdev)->jobState = Qvpf::kJobStateAnnounced;
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({2, 0}), 8, &out), 8u);
  EXPECT_EQ(LoadLE<DWORD>(out.data()), 2u);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({6, 0}), 8, &out), 8u);
  EXPECT_EQ(LoadLE<DWORD>(out.data()), 0u);
  Pdev(pdev)->jobState = Qvpf::kJobStateStartedPlain;
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({6, 0}), 8, &out), 8u);
  EXPECT_EQ(LoadLE<DWORD>(out.data()), 1u);

  // The public DEVMODE with its core part, then the plug-in's part.
  const DEVMODEW* dm = pdev.devobj.pPublicDM;
  const DWORD privateSize = Pdev(pdev)->GetPrivateDevmodeCopySize();
  ASSERT_GT(privateSize, 0u);
  const WORD core = LoadLE<WORD>(pdev.devmode.data() + dm->dmSize + 8);
  const ULONG full = dm->dmSize + std::min<DWORD>(core, dm->dmDriverExtra) + privateSize;
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({3, 0}), 1, &out), full);
  EXPECT_EQ(out, std::vector<BYTE>(1, 0xEE));
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({3, 0}), full, &out), full);
  EXPECT_EQ(std::memcmp(out.data(), pdev.devmode.data(), full - privateSize), 0);
  EXPECT_EQ(std::memcmp(out.data() + full - privateSize, Pdev(pdev)->GetPrivateDevmodeCopy(), privateSize), 0);

  // A core size beyond the driver-extra area is held to it.
  StoreLE<WORD>(pdev.devmode.data() + dm->dmSize + 8, 0xFFFF);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({3, 0}), 1, &out), dm->dmSize + dm->dmDriverExtra + privateSize);
  StoreLE<WORD>(pdev.devmode.data() + dm->dmSize + 8, core);
  // So is a private size beyond the plug-in's part.
  BYTE* copy = const_cast<BYTE*>(Pdev(pdev)->GetPrivateDevmodeCopy());
  const DWORD ownSize = LoadLE<DWORD>(copy);
  StoreLE<DWORD>(copy, 0xFFFFFFF0);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({3, 0}), 1, &out), full);
  StoreLE<DWORD>(copy, ownSize);
  // Selector 4 takes the core size from the word at 114 and selector 3 from the word at 8, each only
  // when the driver-extra area holds that word.
  std::vector<BYTE> wide(pdev.devmode.begin(), pdev.devmode.begin() + dm->dmSize);
  wide.resize(wide.size() + 120, 0);
  StoreLE<WORD>(wide.data() + dm->dmSize + 8, 30);
  StoreLE<WORD>(wide.data() + dm->dmSize + 114, 20);
  DEVMODEW* wideDm = reinterpret_cast<DEVMODEW*>(wide.data());
  pdev.devobj.pPublicDM = wideDm;
  struct Extra {
    WORD driverExtra;
    DWORD selector;
    DWORD core;
  };
  for (const Extra& e : {Extra{120, 4, 20}, Extra{117, 4, 20}, Extra{116, 4, 0}, Extra{120, 3, 30}, Extra{11, 3, 11},
                         Extra{10, 3, 0}}) {
    wideDm->dmDriverExtra = e.driverExtra;
    EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({e.selector, 0}), 1, &out), dm->dmSize + e.core + privateSize)
        << "selector " << e.selector << ", extra " << e.driverExtra;
  }
  pdev.devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(pdev.devmode.data());

  struct Refused {
    const char* name;
    std::vector<BYTE> in;
    ULONG outSize;
  };
  const Refused refused[] = {{"7-byte input", std::vector<BYTE>(7, 2), 8},
                             {"selector 2, 4-byte output", Dwords({2, 0}), 4},
                             {"selector 6, 16-byte output", Dwords({6, 0}), 16},
                             {"selector 5 without a document", Dwords({5, 0}), 64},
                             {"selector 7", Dwords({7, 0}), 8},
                             {"no input", {}, 8}};
  for (const Refused& r : refused) EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, r.in, r.outSize), kMinus1) << r.name;

  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  const std::vector<BYTE> settings = SettingsBlock({{"Sigmark", "On"}});
  ASSERT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, RenderPackageBuilder{}.Block(0x2001, settings).Build()), 1u);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({5, 0}), 2, &out), settings.size());
  EXPECT_EQ(out, std::vector<BYTE>(2, 0xEE));
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkm, Dwords({5, 0}), static_cast<ULONG>(settings.size()), &out),
            settings.size());
  EXPECT_EQ(out, settings);
}

TEST_F(PrivateEscapeTest, JobInformationIsReadOnlyBehindItsMarkerAndWithinTheInput) {
  TestPdev& pdev = Enabled();
  // Without a document the escape still answers 1.
  std::vector<BYTE> in = Dwords({Qvpf::kJobInfoMarker});
  const std::vector<BYTE> blob = JobInfoBlobBuilder{}.Text(kUserNameItem, "alice").Build();
  in.insert(in.end(), blob.begin(), blob.end());
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeQvpv, in), 1u);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));

  // No marker: nothing is stored.
  std::vector<BYTE> unmarked = Dwords({0x12345678});
  unmarked.insert(unmarked.end(), blob.begin(), blob.end());
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeQvpv, unmarked), 1u);
  EXPECT_FALSE(Document(pdev)->JobInfoReceived());
  // A record that claims more than the input holds is not read past the input's end.
  std::vector<BYTE> cut(in.begin(), in.end() - 2);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeQvpv, cut), 1u);
  EXPECT_FALSE(Document(pdev)->JobInfoReceived());
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeQvpv, Dwords({Qvpf::kJobInfoMarker})), 1u);

  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeQvpv, in), 1u);
  EXPECT_TRUE(Document(pdev)->JobInfoReceived());
  EXPECT_STREQ(Document(pdev)->JobInfo().GetStringA(kUserNameItem), "alice");
}

TEST_F(PrivateEscapeTest, APackageAppliesEveryBlockKind) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, FullPackage()), 1u);
  Qvpf::DocumentInfoUni* doc = Document(pdev);
  EXPECT_TRUE(doc->JobInfoReceived());
  EXPECT_STREQ(doc->JobInfo().GetStringA(kUserNameItem), "alice");
  EXPECT_EQ(Option(pdev, "Sigmark"), "On");
  EXPECT_EQ(doc->BlockA().data, BytesOf("block A"));
  EXPECT_EQ(doc->BlockC().data, BytesOf("block C"));
  EXPECT_EQ(doc->BlockD().data, BytesOf("block D"));
  EXPECT_EQ(doc->Block2007(0), 7u);
  EXPECT_EQ(doc->Block2007(1), 8u);
  // The account record and the user-information record went to the engine's record.
  RenderPdev* record = Record(pdev);
  EXPECT_EQ(record->privateEscapes.jobUser[0], 3);
  EXPECT_EQ(std::memcmp(record->privateEscapes.jobUser + 2, "owner", 5), 0);
  ASSERT_NE(record->userInfo, nullptr);
  ASSERT_NE(record->userInfo->parts[0], nullptr);
  EXPECT_EQ(record->userInfo->parts[0][0], 0x11);
  // The job set-up takes blocks C and D and the two values over through the engine's device.
  ASSERT_EQ(TakeDocumentDataBlocks(record), 0);
  const PrivateEscapeState& s = record->privateEscapes;
  EXPECT_EQ(std::vector<BYTE>(s.firstDataBlock, s.firstDataBlock + s.firstDataBlockSize), BytesOf("block C"));
  EXPECT_EQ(std::vector<BYTE>(s.dataBlock, s.dataBlock + s.dataBlockSize), BytesOf("block D"));
  EXPECT_EQ(record->jobSettings.documentValueA, 7u);
  EXPECT_EQ(record->jobSettings.documentValueB, 8u);
}

// A printer whose description maps a job setting of its own onto attribute 1335, one the engine
// keeps in its attribute cache.
class CachedAttributeTest : public PrivateEscapeTest {
 protected:
  void SetUp() override {
    rootLines_ =
        "*Feature: DeviceTextMode\n{\n    *Name: \"DeviceTextMode\"\n    *OEMDataType: TEMPORARY\n"
        "    *InputType: PickOne\n    *DdmMap: 1335\n    *DefaultOption: Outline\n"
        "    *Option: Outline\n    {\n        *Name: \"Outline\"\n        *DdmMap: 1\n    }\n"
        "    *Option: Bitmap\n    {\n        *Name: \"Bitmap\"\n        *DdmMap: 2\n    }\n}\n\n";
    PrivateEscapeTest::SetUp();
  }
};

// The engine reads cached attributes all through the job: the settings a job's package brings after
// EnablePDEV, or that a reset inside the document takes over, are what its pages must see.
TEST_F(CachedAttributeTest, TheCacheTakesTheJobsSettingsAtTheFirstPageAndAtAReset) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Record(pdev)->flags & kAttributeCacheLoaded);
  ASSERT_EQ(GetDeviceAttributeLong(Record(pdev), 1335), 1);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  ASSERT_EQ(Escape(pdev, Qvpf::kEscapeSrkj,
                   RenderPackageBuilder{}.Block(0x2001, SettingsBlock({{"DeviceTextMode", "Bitmap"}})).Build()),
            1u);
  ASSERT_EQ(Option(pdev, "DeviceTextMode"), "Bitmap");
  ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  EXPECT_EQ(GetDeviceAttributeLong(Record(pdev), 1335), 2);
  ASSERT_TRUE(Qvpf::OEMSendPage(&pdev.surface));

  // A reset between two pages of the document: the new device was enabled with the printer's own
  // settings and takes the job's over.
  TestPdev& newer = Enabled();
  ASSERT_EQ(GetDeviceAttributeLong(Record(newer), 1335), 1);
  ASSERT_EQ(oem_->ResetPDEV(&pdev.devobj, &newer.devobj), S_OK);
  ASSERT_EQ(Option(newer, "DeviceTextMode"), "Bitmap");
  EXPECT_EQ(GetDeviceAttributeLong(Record(newer), 1335), 2);
  EXPECT_TRUE(Record(newer)->flags & kAttributeCacheLoaded);
}

TEST_F(PrivateEscapeTest, AFailingBlockRefusesThePackageButTheOthersAreApplied) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  JobInfoBlobBuilder version1;
  version1.version = 1;
  const std::vector<BYTE> package = RenderPackageBuilder{}
                                        .Block(0x2003, BytesOf("before"))
                                        .Block(0x1002, version1.Text(kUserNameItem, "bob").Build())
                                        .Block(0x2009, std::vector<BYTE>(849, 1))
                                        .Block(0x2005, BytesOf("after"))
                                        .Build();
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, package), kMinus1);
  EXPECT_EQ(Document(pdev)->BlockA().data, BytesOf("before"));
  EXPECT_EQ(Document(pdev)->BlockC().data, BytesOf("after"));
  EXPECT_FALSE(Document(pdev)->JobInfoReceived());
}

TEST_F(PrivateEscapeTest, BrokenPackagesAreRefusedWholeAndNeverReadPastTheirEnd) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  const std::vector<BYTE> good = RenderPackageBuilder{}.Block(0x2003, BytesOf("A")).Build();

  struct Case {
    const char* name;
    std::vector<BYTE> package;
  };
  RenderPackageBuilder badTag, shortStart, oldFormat, noEnd;
  badTag.startTag = 0xFFFFFFFD;
  shortStart.startLength = 11;
  oldFormat.format = 0xFFFF;
  noEnd.withEnd = false;
  // The start block's length field alone says 2 GB; the builder would pad the block to that length.
  std::vector<BYTE> longStart = good;
  StoreLE<DWORD>(longStart.data() + 4, 0x7FFFFFFF);
  std::vector<BYTE> lyingSize = good;
  StoreLE<DWORD>(lyingSize.data() + 24, 0x100);  // the block's size
  std::vector<BYTE> hugeSize = good;
  StoreLE<DWORD>(hugeSize.data() + 24, 0xFFFFFFFC);
  std::vector<BYTE> halfHeader = noEnd.Block(0x2003, BytesOf("A")).Build();
  halfHeader.insert(halfHeader.end(), {0xFF, 0xFF});
  const Case cases[] = {
      {"15 bytes", std::vector<BYTE>(good.begin(), good.begin() + 15)},
      {"start block only, cut", std::vector<BYTE>(good.begin(), good.begin() + 16)},
      {"bad start tag", badTag.Build()},
      {"start length 11", shortStart.Build()},
      {"format below 0x10000", oldFormat.Build()},
      {"start length past the end", longStart},
      {"block size past the end", lyingSize},
      {"block size near 4 GB", hugeSize},
      {"no end block", noEnd.Build()},
      {"half an end block", halfHeader},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, c.package), kMinus1) << c.name;
    EXPECT_TRUE(Document(pdev)->BlockA().Empty()) << c.name;
  }
  // Thousands of blocks are walked to the end.
  RenderPackageBuilder many;
  for (int i = 0; i < 5000; ++i) many.Block(0x2003, std::vector<BYTE>(1, static_cast<BYTE>(i)));
  many.Block(0x2005, BytesOf("last"));
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, many.Build()), 1u);
  EXPECT_EQ(Document(pdev)->BlockC().data, BytesOf("last"));
}

TEST_F(PrivateEscapeTest, TheReplayBlockReachesTheEngineAfterThePackage) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, RenderPackageBuilder{}.Block(0x2008, Dwords({5, 6, 7})).Build()), 1u);
  EXPECT_EQ(Record(pdev)->privateEscapes.replayFirst, 5u);
  EXPECT_EQ(Record(pdev)->privateEscapes.replaySecond, 6u);
  EXPECT_EQ(Record(pdev)->privateEscapes.replayShort, 7u);
  // Once replayed it is no longer pending: a later package without the block leaves the values that
  // were set since.
  ASSERT_EQ(Escape(pdev, 0x5029, {9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}), 1u);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, RenderPackageBuilder{}.Block(0x2003, BytesOf("A")).Build()), 1u);
  EXPECT_EQ(Record(pdev)->privateEscapes.replayFirst, 9u);
  EXPECT_FALSE(Document(pdev)->ReplayPending());
  // A replay the engine refuses refuses the package.
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, RenderPackageBuilder{}.Block(0x2008, Dwords({1, 2})).Build()), kMinus1);

  // A later, larger block takes all its bytes.
  Qvpf::DocumentInfoUni info;
  const std::vector<BYTE> small = RenderPackageBuilder{}.Block(0x2008, Dwords({1})).Build();
  const std::vector<BYTE> large = RenderPackageBuilder{}.Block(0x2008, Dwords({1, 2, 3, 4, 5})).Build();
  EXPECT_EQ(info.ProcessRenderDataPackage(nullptr, static_cast<DWORD>(small.size()), small.data(), nullptr),
            static_cast<LONG>(small.size()));
  EXPECT_EQ(info.ProcessRenderDataPackage(nullptr, static_cast<DWORD>(large.size()), large.data(), nullptr),
            static_cast<LONG>(large.size()));
  EXPECT_TRUE(info.ReplayPending());
  EXPECT_EQ(info.ReplayCode(), 0x5029u);
  EXPECT_EQ(info.ReplayData(), Dwords({1, 2, 3, 4, 5}));
  // The base document information takes block 0x2004 without an escape.
  Qvpf::DocumentInfoBase base;
  const std::vector<BYTE> user = RenderPackageBuilder{}.Block(0x2004, std::vector<BYTE>(768, 1)).Build();
  EXPECT_EQ(base.ProcessRenderDataPackage(nullptr, static_cast<DWORD>(user.size()), user.data(), nullptr),
            static_cast<LONG>(user.size()));
}

// ---- the three roads ------------------------------------------------------------------------------

TEST_F(PrivateEscapeTest, AnAnnouncedJobTakesItsDataByEscapeAndLeavesTheFileAlone) {
  TestPdev& pdev = Enabled();
  const DWORD job = SpoolerJob();
  const std::u16string file = JobInfoFile(job);
  WriteWhole(file, RenderPackageBuilder{}.Block(0x2003, BytesOf("from file")).Build());
  ASSERT_EQ(Escape(pdev, Qvpf::kEscapeSrkl, Dwords({1, 0})), 1u);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedAfterAnnouncement);
  EXPECT_TRUE(Document(pdev)->BlockA().Empty());
  EXPECT_TRUE(Qvpf::PathExists(file));
  ASSERT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, RenderPackageBuilder{}.Block(0x2003, BytesOf("by escape")).Build()), 1u);
  EXPECT_EQ(Document(pdev)->BlockA().data, BytesOf("by escape"));
  // The engine keeps DrvStartDoc's job id and answers it.
  EXPECT_EQ(Record(pdev)->hostCallback, job);
  std::vector<BYTE> out;
  EXPECT_EQ(Escape(pdev, 0x5043, {}, 4, &out), 1u);
  EXPECT_EQ(LoadLE<DWORD>(out.data()), job);
}

TEST_F(PrivateEscapeTest, AJobNotAnnouncedReadsAndDeletesItsJobInformationFile) {
  TestPdev& pdev = Enabled();
  const DWORD job = SpoolerJob();
  const std::u16string file = JobInfoFile(job);
  WriteWhole(file, FullPackage());
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedPlain);
  EXPECT_EQ(Document(pdev)->BlockA().data, BytesOf("block A"));
  EXPECT_STREQ(Document(pdev)->JobInfo().GetStringA(kUserNameItem), "alice");
  EXPECT_FALSE(Qvpf::PathExists(file));
}

TEST_F(PrivateEscapeTest, ABrokenOrLockedJobInformationFileAppliesNothingAndTheJobGoesOn) {
  const std::vector<BYTE> package = RenderPackageBuilder{}.Block(0x2003, BytesOf("block A")).Build();
  struct Case {
    const char* name;
    std::optional<std::vector<BYTE>> content;  // none: no file
    bool locked;
    bool deleted;
  };
  const Case cases[] = {
      {"no file", std::nullopt, false, false},
      {"empty", std::vector<BYTE>{}, false, true},
      {"truncated", std::vector<BYTE>(package.begin(), package.end() - 6), false, true},
      {"locked", package, true, false},
  };
  for (const Case& c : cases) {
    TestPdev& pdev = Enabled();
    const DWORD job = SpoolerJob();
    const std::u16string file = JobInfoFile(job);
    if (c.content) WriteWhole(file, *c.content);
    HANDLE lock = c.locked ? CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    EXPECT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job)) << c.name;
    EXPECT_TRUE(Document(pdev)->BlockA().Empty()) << c.name;
    EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedPlain) << c.name;
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_EQ(Qvpf::PathExists(file), c.content && !c.deleted) << c.name;
    Qvpf::DeleteFilePath(file);
    EXPECT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
    AbortPrinter(printer_);
  }
}

// A job-information file larger than any package is not read into memory, and goes like any other;
// one at the bound is read.
TEST_F(PrivateEscapeTest, AJobInformationFileLargerThanAnyPackageIsNotRead) {
  const DWORD job = SpoolerJob();
  const std::u16string file = JobInfoFile(job);
  constexpr std::uintmax_t kBound = Qvpf::kMaxJobInfoFileSize;
  for (const std::uintmax_t size : {kBound + 1, kBound}) {
    SCOPED_TRACE(size);
    const bool read = size <= Qvpf::kMaxJobInfoFileSize;
    WriteWhole(file, RenderPackageBuilder{}.Block(0x2003, BytesOf("block A")).Build());
    std::filesystem::resize_file(*HostPathFromWindows(file), size);  // the rest is a hole of zeros
    Qvpf::DocumentInfoUni info;
    EXPECT_EQ(Qvpf::CEscapeStreamData().ReadProcessDelete(nullptr, &info, file, nullptr),
              read ? static_cast<LONG>(size) : -1);
    EXPECT_EQ(info.BlockA().Empty(), !read);
    EXPECT_FALSE(Qvpf::PathExists(file));
  }
}

class DocumentEventJobDataTest : public PrivateEscapeTest {
 protected:
  void SetUp() override {
    defaults_["DocEventCreateJobType"] = "1";
    PrivateEscapeTest::SetUp();
  }
};

TEST_F(DocumentEventJobDataTest, TheDocumentEventsJobWritesItsPackageIntoTheJobDataFileAndDrawsNothing) {
  TestPdev& pdev = Enabled();
  const DWORD job = SpoolerJob();
  const std::u16string infoFile = JobInfoFile(job);
  WriteWhole(infoFile, RenderPackageBuilder{}.Block(0x2003, BytesOf("from file")).Build());
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  EXPECT_EQ(Pdev(pdev)->jobMadeByDocumentEvent, 1u);
  EXPECT_EQ(Pdev(pdev)->jobState, Qvpf::kJobStateStartedPlain);
  EXPECT_TRUE(Qvpf::PathExists(infoFile));  // not read for such a job
  EXPECT_TRUE(Document(pdev)->BlockA().Empty());

  // An earlier job-data file is closed when another is named.
  const std::u16string firstName = JobInfoName(u'A'), jobName = JobInfoName(u'B');
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkn, WideName(firstName)), 1u);
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkn, WideName(jobName)), 1u);
  // Nothing holds the first file open any more.
  HANDLE first = CreateFileW(TempPath(firstName).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(first, INVALID_HANDLE_VALUE);
  if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
  const std::vector<BYTE> package = FullPackage();
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkj, package), 1u);
  EXPECT_EQ(ReadWhole(TempPath(jobName)), package);
  EXPECT_TRUE(ReadWhole(TempPath(firstName)).empty());
  EXPECT_EQ(Pdev(pdev)->jobDataFile, nullptr);
  // With the file written, a later package goes to the document information.
  EXPECT_TRUE(Document(pdev)->BlockA().Empty());

  // No page reaches the engine, and the job ends aborted.
  ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
  EXPECT_FALSE(Record(pdev)->state.flags & kLogicalPageOpen);
  ASSERT_TRUE(Qvpf::OEMSendPage(&pdev.surface));
  ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  EXPECT_TRUE(Record(pdev)->state.flags & kJobAborted);
}

// Only a job-info file name is taken: the job cannot write over any other file of the temporary
// folder, another job's pending job-information file aside.
TEST_F(DocumentEventJobDataTest, OnlyAJobInfoFileNameBecomesTheJobDataFile) {
  TestPdev& pdev = Enabled();
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  const std::u16string good = JobInfoName(u'7');
  struct Case {
    const char* name;
    std::u16string file;  // where the name would lead
    std::vector<BYTE> in;
  };
  const Case cases[] = {
      {"backslash", u"up.dat", WideName(u"..\\up.dat")},
      {"slash", u"x.dat", WideName(u"sub/x.dat")},
      {"drive", u"C:x.dat", WideName(u"C:x.dat")},
      {"dots", u"..", WideName(u"..")},
      {"no terminator", good, WideName(good, false)},
      {"empty", u"", WideName(u"")},
      {"odd byte", u"", {'a'}},
      {"another plain name", u"settings.ini", WideName(u"settings.ini")},
      {"lower-case digits", JobInfoName(u'a'), WideName(JobInfoName(u'a'))},
      {"not a digit", JobInfoName(u'G'), WideName(JobInfoName(u'G'))},
      {"a digit short", good.substr(1), WideName(good.substr(1))},
      {"a digit more", u"7" + good, WideName(u"7" + good)},
      {"another extension", good.substr(0, 166) + u".FIF", WideName(good.substr(0, 166) + u".FIF")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkn, c.in), 1u) << c.name;
    EXPECT_EQ(Pdev(pdev)->jobDataFile, nullptr) << c.name;
    if (!c.file.empty()) {
      EXPECT_FALSE(Qvpf::PathExists(TempPath(c.file))) << c.name;
    }
  }
  // The name a relay job sends is taken.
  EXPECT_EQ(Escape(pdev, Qvpf::kEscapeSrkn, WideName(good)), 1u);
  EXPECT_NE(Pdev(pdev)->jobDataFile, nullptr);
  Pdev(pdev)->jobDataFile.reset();
  EXPECT_TRUE(Qvpf::PathExists(TempPath(good)));
  Qvpf::DeleteFilePath(TempPath(good));
}


// On a colour printer the application may choose each page's colour: switched on before the
// document starts, and a page's choice taken while it is on.
TEST_F(PrivateEscapeTest, PerPageColourIsOfferedOnAColourPrinter) {
  TestPdev& pdev = Enabled();
  BYTE enable[8] = {8, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(DrvEscapeImpl(&pdev.surface, 0x1071, sizeof enable, enable, 0, nullptr), 1u);
  BYTE on[2] = {0x01, 0x12}, colour[2] = {0x03, 0x12};
  EXPECT_EQ(DrvEscapeImpl(&pdev.surface, 0x1073, sizeof on, on, 0, nullptr), 1u);
  EXPECT_EQ(DrvEscapeImpl(&pdev.surface, 0x1073, sizeof colour, colour, 0, nullptr), 1u);
  EXPECT_EQ(Record(pdev)->privateEscapes.pageColour, 1);
}

// The application's layout and colour overrides lie over the job that applied them, through a reset
// inside that job, and never over a later one: the next job reads the settings again.
TEST_F(PrivateEscapeTest, EscapeOverridesHoldForTheirJobOnly) {
  TestPdev& pdev = Enabled();
  qv::render::IRenderDevice* device = Pdev(pdev)->device;
  const uint32_t settingsDuplex = device->GetDeviceAttributeByType(16, 3);
  const uint32_t settingsPages = device->GetDeviceAttributeByType(295, 3);
  const SHORT duplex = settingsDuplex == 2 ? 3 : 2;
  Record(pdev)->privateEscapes.duplex = duplex;
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 4));
  ASSERT_EQ(ApplyEscapeOverrides(Record(pdev)), 0);
  EXPECT_EQ(device->GetDeviceAttributeByType(16, 3), static_cast<uint32_t>(duplex));
  // The owner name the application gave goes with the job too: the header may be built after a reset.
  BYTE enable[8] = {8, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(DrvEscapeImpl(&pdev.surface, 0x1071, sizeof enable, enable, 0, nullptr), 1u);
  char owner[] = "Alice";
  ASSERT_EQ(DrvEscapeImpl(&pdev.surface, 0x1080, sizeof owner, owner, 0, nullptr), 1u);

  TestPdev& newer = Enabled();
  ASSERT_EQ(oem_->ResetPDEV(&pdev.devobj, &newer.devobj), S_OK);
  qv::render::IRenderDevice* carried = Pdev(newer)->device;
  EXPECT_EQ(carried->GetDeviceAttributeByType(16, 3), static_cast<uint32_t>(duplex)) << "the job keeps them";
  EXPECT_EQ(carried->GetEffectiveDeviceAttribute(16, 3, 2), duplex);
  EXPECT_TRUE(Record(newer)->jobInfoStrings.present & kJobInfoOwner);
  EXPECT_STREQ(Record(newer)->jobInfoStrings.owner, "Alice");
  Qvpf::OEMEndDoc(&newer.surface, 0);
  EXPECT_EQ(carried->GetDeviceAttributeByType(16, 3), settingsDuplex) << "the job is over";

  // The next job on the device context, its overrides withdrawn: the settings, not the old values.
  Record(newer)->privateEscapes.duplex = -1;
  ASSERT_TRUE(Qvpf::OEMStartDoc(&newer.surface, const_cast<LPWSTR>(u"doc"), 5));
  ASSERT_EQ(ApplyEscapeOverrides(Record(newer)), 0);
  EXPECT_EQ(carried->GetDeviceAttributeByType(16, 3), settingsDuplex);
  EXPECT_EQ(carried->GetDeviceAttributeByType(295, 3), settingsPages);
  Qvpf::OEMEndDoc(&newer.surface, 0);
}

}  // namespace
}  // namespace qv::test
