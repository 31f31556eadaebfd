// The job services the render engine reaches through its record's back pointer, and the job-control
// block the placeholder engine writes at the first page and at the end of the document.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/scrambler.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/spool_files.h"
#include "render/engine/render_engine.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/entry/ddi_hooks.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"

namespace qv::test {
namespace {

constexpr char kUel[] = "\x1b%-12345X";

class JobServicesTest : public RenderEntryTest {
 protected:
  // An enabled device inside a document (job 3): its per-PDEV object's back pointer.
  RenderPdevOwner* StartDocument(TestPdev& pdev) {
    EXPECT_EQ(Enable(pdev), S_OK);
    EXPECT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), 3));
    return Pdev(pdev)->Record()->owner;
  }
  static std::string Block(RenderPdevOwner* owner, BOOL header) {
    BYTE* buffer = nullptr;
    DWORD size = 0;
    if (!BuildJobHeaderBlock(owner, &buffer, &size, header, 0)) return {};
    std::string text(reinterpret_cast<const char*>(buffer), size);
    EXPECT_TRUE(FreeJobHeaderBlock(buffer));
    return text;
  }
  static Qvpf::CDeviceModelMgrDdm* Model(TestPdev& pdev) { return Pdev(pdev)->GetDeviceModel(); }
};

// The block is exactly the text: the header from the universal exit on, the trailer its own
// lines, no terminator.
TEST_F(JobServicesTest, TheBlockHoldsExactlyTheHeaderOrTrailerText) {
  auto& pdev = NewPdev();
  RenderPdevOwner* owner = StartDocument(pdev);
  BYTE* buffer = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(BuildJobHeaderBlock(owner, &buffer, &size, TRUE, 0));
  const std::string header(reinterpret_cast<const char*>(buffer), size);
  EXPECT_EQ(header.rfind(kUel, 0), 0u) << header;
  EXPECT_EQ(header.find('\0'), std::string::npos);
  EXPECT_NE(header.find("@PJL ENTER LANGUAGE=QNT\n"), std::string::npos) << header;
  EXPECT_EQ(header.back(), '\n');
  EXPECT_TRUE(FreeJobHeaderBlock(buffer));
  EXPECT_FALSE(FreeJobHeaderBlock(nullptr));
  EXPECT_EQ(Block(owner, FALSE), std::string(kUel) + "@PJL EOJ\n");
  // Without a blob the record takes the job type from the settings.
  char type[16] = {};
  EXPECT_TRUE(GetJobPrintTypeText(owner, sizeof type, type));
  EXPECT_STREQ(type, "NormalPrint");
  EXPECT_FALSE(GetJobPrintTypeText(owner, 5, type));
}

TEST_F(JobServicesTest, NoDocumentInformationGivesNoBlock) {
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  RenderPdevOwner* owner = Pdev(pdev)->Record()->owner;
  BYTE* buffer = reinterpret_cast<BYTE*>(&pdev);
  DWORD size = 7;
  EXPECT_FALSE(BuildJobHeaderBlock(owner, &buffer, &size, TRUE, 0));
  EXPECT_EQ(buffer, reinterpret_cast<BYTE*>(&pdev));
  EXPECT_EQ(size, 7u);
  EXPECT_FALSE(BuildJobHeaderBlock(nullptr, &buffer, &size, TRUE, 0));
  char type[16] = {};
  EXPECT_FALSE(GetJobPrintTypeText(owner, sizeof type, type));
}

// While the ticket is asked for, the summary's ticket comes first; an empty summary gives none and
// the block starts with the job-control text. The trailer never carries a ticket.
TEST_F(JobServicesTest, TheTicketGoesInFrontOfTheHeaderOnly) {
  auto& pdev = NewPdev();
  RenderPdevOwner* owner = StartDocument(pdev);
  ASSERT_EQ(Model(pdev)->SetCurrentOption("pfsst_QPIF_SpecialPages", "ON"), S_OK);
  EXPECT_EQ(Block(owner, TRUE).rfind(kUel, 0), 0u);

  const auto summary = Qvpf::sp::SummaryBuilder().Cover(Qvpf::kSpecialPageFrontCover, 0, 1, {9, 2, 3}).Bytes();
  ASSERT_EQ(Model(pdev)->SetFeatureData("SpecialPagesSummary", summary.data(), static_cast<DWORD>(summary.size())),
            S_OK);
  const std::string header = Block(owner, TRUE);
  EXPECT_EQ(header.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qpif ", 0), 0u) << header.substr(0, 80);
  EXPECT_NE(header.find("</qpif>" + std::string(kUel) + "@PJL"), std::string::npos);
  EXPECT_EQ(header.find('\0'), std::string::npos);
  EXPECT_EQ(Block(owner, FALSE), std::string(kUel) + "@PJL EOJ\n");
  ASSERT_EQ(Model(pdev)->SetCurrentOption("pfsst_QPIF_SpecialPages", "OFF"), S_OK);
  EXPECT_EQ(Block(owner, TRUE).rfind(kUel, 0), 0u);
}

// A text an application gave by escape replaces its pop-up item: the owner reaches the header while
// accounting is on, and a passcode only as its digest.
TEST_F(JobServicesTest, JobTextsGivenByEscapeReachTheHeader) {
  auto& pdev = NewPdev();
  RenderPdevOwner* owner = StartDocument(pdev);
  ASSERT_EQ(Model(pdev)->SetCurrentOption("AccountingSystem", "UseDevice"), S_OK);
  RenderPdev* record = owner->renderPdev;
  BYTE enable[8] = {8, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(HandleEscapeCapabilityQuery(record, sizeof enable, enable, 0, nullptr, FALSE), 1u);
  char name[] = "Alice";
  ASSERT_EQ(HandleJobOwnerNameEscape(record, sizeof name, name, 0, nullptr, FALSE), 1u);
  char secret[] = "Zq7Wq";
  ASSERT_EQ(HandleOwnerSecretEscape(record, sizeof secret, secret, 0, nullptr, FALSE), 1u);
  const std::string header = Block(owner, TRUE);
  EXPECT_NE(header.find("@JOAU=Alice\""), std::string::npos) << header;
  EXPECT_EQ(header.find("Zq7Wq"), std::string::npos) << header;
  std::u16string digest;
  ASSERT_TRUE(Pdev(pdev)->GetDocumentInfo()->JobInfo().GetStringW(Qvpf::kJobInfoPopupOwnerPassword, digest, 64));
  EXPECT_EQ(digest, u"20A460AED5670E9F");
  EXPECT_NE(header.find("@JOEP=20A460AED5670E9F\""), std::string::npos) << header;
}

// Without the document events' job information the record is filled from the spooler job, this
// process and the settings: the header names the document, the user and the computer, and counts
// the pages per sheet. Job information that arrived is left as it came.
class FourUpJobTest : public JobServicesTest {
 protected:
  // PCL's header names the document in a comment line of its own. The renderer starts only QNT
  // jobs; the header's language is switched once the device is up.
  FourUpJobTest() { defaults_["MultipleUp"] = "4Up", defaults_["PDLKind"] = "QNT"; }
};

TEST_F(FourUpJobTest, WithoutJobInformationTheRecordComesFromTheSpoolerJobAndThisProcess) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Quarterly report"), nullptr, const_cast<LPWSTR>(u"RAW")};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  std::u16string user, host;
  Qvpf::GetUserNameOrUnknown(user);
  Qvpf::GetComputerNameOrUnknown(host);
  ASSERT_NE(host, u"UnknownHost");
  auto& pdev = NewPdev();
  ASSERT_EQ(Enable(pdev), S_OK);
  ASSERT_EQ(Model(pdev)->SetCurrentOption("PDLKind", "PCL"), S_OK);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
  RenderPdevOwner* owner = Pdev(pdev)->Record()->owner;
  const std::string header = Block(owner, TRUE);
  for (const std::string& line :
       {std::string("@PJL COMMENT DNAME=Quarterly report\n"), "@PJL SET JOBATTR=\"@LUNA=" + qv::Utf16ToUtf8(user) + "\"\n",
        "@PJL SET JOBATTR=\"@CNAM=" + qv::Utf16ToUtf8(host) + "\"\n", std::string("@PJL SET JOBATTR=\"@NLPP=N4\"\n")})
    EXPECT_NE(header.find(line), std::string::npos) << line << header;
  Qvpf::OEMEndDoc(&pdev.surface, 0);
  EndDocPrinter(printer_);

  // A document whose events sent their job information keeps it.
  auto& announced = NewPdev();
  ASSERT_EQ(Enable(announced), S_OK);
  ASSERT_TRUE(Qvpf::OEMStartDoc(&announced.surface, const_cast<LPWSTR>(u"doc"), job));
  Qvpf::DocumentInfoUni* info = Pdev(announced)->GetDocumentInfo();
  ASSERT_TRUE(info->JobInfo().SetString(Qvpf::kJobInfoUserName, "Someone"));
  ASSERT_TRUE(info->JobInfo().SetString(Qvpf::kJobInfoHostName, "ELSEWHERE"));
  info->SetJobInfoReceived();
  const std::string given = Block(Pdev(announced)->Record()->owner, TRUE);
  EXPECT_NE(given.find("\"@LUNA=Someone\""), std::string::npos) << given;
  EXPECT_NE(given.find("\"@CNAM=ELSEWHERE\""), std::string::npos) << given;
  EXPECT_EQ(given.find("DNAME="), std::string::npos) << given;
}

class MailboxJobTest : public JobServicesTest {
 protected:
  MailboxJobTest() {
    defaults_["OutputMethod"] = "MailBin1";
    defaults_["OffsetStacking"] = "OffsetPerPage";
  }
};

// A mailbox output method turns offset stacking off, except for PostScript.
TEST_F(MailboxJobTest, AMailboxTurnsOffsetStackingOffExceptForPostScript) {
  for (const char* kind : {"PCL", "PS"}) {
    SCOPED_TRACE(kind);
    auto& pdev = NewPdev();
    RenderPdevOwner* owner = StartDocument(pdev);
    ASSERT_EQ(Model(pdev)->SetCurrentOption("PDLKind", kind), S_OK);
    ASSERT_FALSE(Block(owner, TRUE).empty());
    EXPECT_EQ(Option(pdev, "OffsetStacking"), std::string(kind) == "PS" ? "OffsetPerPage" : "None");
    Qvpf::OEMEndDoc(&pdev.surface, 0);
  }
}

TEST_F(JobServicesTest, SecretTextIsScrambledIntoTheCallersBuffer) {
  char buffer[17] = {};
  ASSERT_TRUE(ScrambleJobSecretText("123456789012", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), Qvpf::ScrambleSettingValue("123456789012"));
  EXPECT_EQ(std::strlen(buffer), 16u);
  EXPECT_FALSE(ScrambleJobSecretText("123456789012", buffer, 16));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(ScrambleJobSecretText("", buffer, sizeof buffer));
  EXPECT_FALSE(ScrambleJobSecretText(nullptr, buffer, sizeof buffer));
}

// Blocks C and D go into the caller's buffers; the two values of block 0x2007 only when a buffer
// was given.
TEST_F(JobServicesTest, DocumentBlocksAreCopiedIntoTheCallersBuffers) {
  auto& pdev = NewPdev();
  RenderPdevOwner* owner = StartDocument(pdev);
  Qvpf::DocumentInfoUni* info = Pdev(pdev)->GetDocumentInfo();
  const BYTE c[3] = {1, 2, 3};
  const BYTE d[5] = {4, 5, 6, 7, 8};
  ASSERT_TRUE(info->SetBlockC(sizeof c, c));
  ASSERT_TRUE(info->SetBlockD(sizeof d, d));
  info->SetBlock2007(11, 22);

  DWORD sizeC = 0, sizeD = 0;
  ASSERT_TRUE(GetDocumentBlockSizes(owner, &sizeC, &sizeD));
  EXPECT_EQ(sizeC, 3u);
  EXPECT_EQ(sizeD, 5u);

  DWORD pair[2] = {0xAA, 0xBB};
  DocumentBlocksRequest none{0, nullptr, 0, nullptr};
  EXPECT_TRUE(CopyDocumentBlocks(owner, &none, pair));
  EXPECT_EQ(pair[0], 0xAAu);
  EXPECT_EQ(pair[1], 0xBBu);

  std::vector<BYTE> bufferC(sizeC), bufferD(4);
  DocumentBlocksRequest request{sizeC, bufferC.data(), 4, bufferD.data()};
  EXPECT_TRUE(CopyDocumentBlocks(owner, &request, pair));
  EXPECT_EQ(bufferC, std::vector<BYTE>(c, c + 3));
  EXPECT_EQ(request.sizeC, 3u);
  // A buffer too small for its block is left alone.
  EXPECT_EQ(bufferD, std::vector<BYTE>(4, 0));
  EXPECT_EQ(request.sizeD, 4u);
  EXPECT_EQ(pair[0], 11u);
  EXPECT_EQ(pair[1], 22u);

  ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, 0));
  DWORD untouched[2] = {1, 2};
  EXPECT_TRUE(CopyDocumentBlocks(owner, &request, untouched));
  EXPECT_EQ(untouched[0], 1u);
}

// The placeholder engine writes the header at the job's first page and the trailer at its end, on
// the record's printer; an aborted job gets no trailer.
TEST_F(JobServicesTest, TheEngineWritesTheHeaderAtTheFirstPageAndTheTrailerAtTheEnd) {
  // The header's comment lines carry the time: it stands still.
  SetFixedClock(SYSTEMTIME{2026, 3, 0, 14, 9, 30, 0, 0}, 0);
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    auto& pdev = NewPdev();
    ASSERT_EQ(Enable(pdev), S_OK);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(Qvpf::OEMStartDoc(&pdev.surface, const_cast<LPWSTR>(u"doc"), job));
    const std::string header = Block(Pdev(pdev)->Record()->owner, TRUE);
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(Qvpf::OEMStartPage(&pdev.surface));
      ASSERT_TRUE(Qvpf::OEMSendPage(&pdev.surface));
    }
    ASSERT_TRUE(Qvpf::OEMEndDoc(&pdev.surface, abort ? ED_ABORTDOC : 0));
    ASSERT_TRUE(EndDocPrinter(printer_));
    std::ifstream in(spooler::SpoolFilePath(job), std::ios::binary);
    const std::string spooled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(spooled.rfind(header + "%QVQNT-", 0), 0u);
    // An aborted job ends with its last page, without the trailer.
    const std::string trailer = "@PJL COMMENT QVJOBINFO END\n@PJL EOJ\n";
    if (abort) EXPECT_EQ(spooled.find("QVJOBINFO"), std::string::npos);
    else EXPECT_EQ(spooled.rfind(trailer), spooled.size() - trailer.size());
  }
}

}  // namespace
}  // namespace qv::test
