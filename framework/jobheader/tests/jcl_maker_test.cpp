#include "framework/jobheader/jcl_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/kernel/clock.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class JclMakerTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 1;
    now.wDay = 2;
    now.wHour = 3;
    now.wMinute = 4;
    now.wSecond = 5;
    qv::SetFixedClock(now);
    manager_.optionAttributes[{"PJLInfo", "CNAM", "*MaxLength:"}] = "32";
    manager_.optionAttributes[{"PJLInfo", "ACNA", "*MaxLength:"}] = "64";
    ASSERT_TRUE(record_.SetString(kJobInfoUserName, "jdoe"));
    ASSERT_TRUE(record_.SetString(kJobInfoHostName, "QVPC"));
    ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Memo"));
  }
  std::string Header() {
    CJclMaker maker(&manager_, &record_);
    std::string out;
    EXPECT_TRUE(maker.MakeHeader(out));
    return out;
  }
  std::string Trailer() {
    CJclMaker maker(&manager_, &record_);
    std::string out;
    EXPECT_TRUE(maker.MakeTrailer(out));
    return out;
  }
  test::CScriptedModelMgr manager_;
  CJobInfo record_;
};

TEST_F(JclMakerTest, HeaderOfEachLanguage) {
  manager_.current["PDLKind"] = "PS";
  EXPECT_EQ(Header(),
            "\x1b%-12345X@PJL JOB MODE=PRINTER\r\n"
            "@PJL SET JOBATTR=\"@CNAM=QVPC\"\r\n"
            "@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
            "@PJL SET JOBATTR=\"@ACNA=Memo\"\r\n"
            "@PJL SET JOBATTR=\"@LUNA=jdoe\"\r\n"
            "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  manager_.current["PDLKind"] = "PCL";
  EXPECT_EQ(Header(),
            "\x1b%-12345X@PJL COMMENT DATE=01/02/2026\n"
            "@PJL COMMENT TIME=03:04:05\n"
            "@PJL COMMENT DNAME=Memo\n"
            "@PJL JOB MODE=PRINTER\n"
            "@PJL SET JOBATTR=\"@LUNA=jdoe\"\n"
            "@PJL SET RENDERMODE=GRAYSCALE\n"  // no "OutputColor": grey
            "@PJL SET JOBATTR=\"@ACNA=Memo\"\n"
            "@PJL SET JOBATTR=\"@NLPP=1\"\n"
            "@PJL SET JOBATTR=\"@CNAM=QVPC\"\n"
            "@PJL ENTER LANGUAGE=PCLXL\n");
  manager_.current["PDLKind"] = "QNT";
  EXPECT_EQ(Header(),
            "\x1b%-12345X@PJL JOB MODE=PRINTER\n"
            "@PJL SET JOBATTR=\"@LUNA=jdoe\"\n"
            "@PJL SET RENDERMODE=GRAYSCALE\n"
            "@PJL SET JOBATTR=\"@ACNA=Memo\"\n"
            "@PJL SET JOBATTR=\"@NLPP=1\"\n"
            "@PJL SET JOBATTR=\"@CNAM=QVPC\"\n"
            "@PJL ENTER LANGUAGE=QNT\n");
}

TEST_F(JclMakerTest, PostScriptWhenTheKindIsMissingOrUnknown) {
  for (const char* kind : {"", "pcl", "PCLXL"}) {
    if (*kind) manager_.current["PDLKind"] = kind;
    CJclMaker maker(&manager_, &record_);
    EXPECT_EQ(maker.GetPdlKind(), kPdlPostScript) << kind;
    EXPECT_EQ(Trailer(), "\x1b%-12345X@PJL EOJ\r\n") << kind;
    const std::string header = Header();
    EXPECT_EQ(header.rfind("\x1b%-12345X@PJL JOB MODE=PRINTER\r\n", 0), 0u) << kind;
    EXPECT_NE(header.find("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"), std::string::npos) << kind;
  }
}

TEST_F(JclMakerTest, TrailerIsTheExitAndEndOfJobOnly) {
  const struct {
    const char* kind;
    const char* trailer;
  } rows[] = {{"PS", "\x1b%-12345X@PJL EOJ\r\n"}, {"PCL", "\x1b%-12345X@PJL EOJ\n"}, {"QNT", "\x1b%-12345X@PJL EOJ\n"}};
  for (const auto& r : rows) {
    manager_.current["PDLKind"] = r.kind;
    EXPECT_EQ(Trailer(), r.trailer) << r.kind;
  }
}

TEST_F(JclMakerTest, FaxJobsUseTheDirectFaxModeInEveryLanguage) {
  ASSERT_TRUE(record_.SetString(kJobInfoJobType, "Fax"));
  for (const char* kind : {"PS", "PCL", "QNT"}) {
    manager_.current["PDLKind"] = kind;
    const std::string header = Header();
    EXPECT_NE(header.find("@PJL JOB MODE=DIRECTFAX"), std::string::npos) << kind;
    EXPECT_EQ(header.find("MODE=PRINTER"), std::string::npos) << kind;
  }
}

TEST_F(JclMakerTest, HeaderIsAppendedAndBuiltAfreshEachTime) {
  manager_.current["PDLKind"] = "QNT";
  CJclMaker maker(&manager_, &record_);
  std::string out = "<ticket/>";
  ASSERT_TRUE(maker.MakeHeader(out));
  const std::string first = out;
  EXPECT_EQ(first.rfind("<ticket/>\x1b%-12345X@PJL JOB MODE=PRINTER\n", 0), 0u);
  out = "<ticket/>";
  ASSERT_TRUE(maker.MakeHeader(out));
  EXPECT_EQ(out, first);
  // A changed setting shows in the next header of the same builder.
  manager_.current["BannerSheet"] = "None";
  out.clear();
  ASSERT_TRUE(maker.MakeHeader(out));
  EXPECT_NE(out.find("@PJL SET JOBATTR=\"@BANR=OFF\"\n"), std::string::npos);
}

TEST_F(JclMakerTest, ADocumentNameWithALineBreakChangesOnlyItsOwnLines) {
  manager_.current["PDLKind"] = "PCL";
  const std::string clean = Header();
  ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Memo\r\n@PJL SET HOLD=STORE"));
  std::string expected = clean;
  for (const std::string line : {"@PJL COMMENT DNAME=Memo\n", "@PJL SET JOBATTR=\"@ACNA=Memo\"\n"})
    expected.erase(expected.find(line), line.size());
  EXPECT_EQ(Header(), expected);
}

TEST_F(JclMakerTest, MakerListsKeepTheirOrder) {
  std::vector<std::string> postScript;
  for (const auto& slot : PostScriptMakerList()) postScript.push_back(slot.name);
  EXPECT_EQ(postScript,
            (std::vector<std::string>{"JCID", "host-address", "CNAM",     "NLPP",    "JOAU", "JOEP", "DAID", "ACID",
                                      "ACNA", "HOLD",         "USERNAME", "JOBNAME", "BANR", "JCRQ", "TABS", "FARE",
                                      "LUNA", "JOBOFFSET",    "MDOC",     "TRMR",    "SQFD", "MSDA", "FACE"}));
  // Every place of the PCL and QNT list has its maker; PBLK and EMOD run for QNT only.
  std::vector<std::string> qnt, pcl;
  for (const auto& slot : PclQntMakerList()) {
    EXPECT_NE(slot.make, nullptr) << slot.name;
    qnt.push_back(slot.name);
    if (JclSlotRunsFor(slot, kPdlPcl)) pcl.push_back(slot.name);
  }
  const std::vector<std::string> expectedQnt = {
      "LUNA",    "TRCH",       "DUPLEX",         "SPSE",       "MSIP",   "APSP",         "HOLD",  "USERNAME",
      "JOBNAME", "RENDERMODE", "ECONOMODE",      "RET",        "AJCH",   "IREC",         "TRAP",  "IEXT",
      "JCID",    "JOEP",       "DAID",           "ACID",       "ACNA",   "DSHP",         "TGRT",  "GGRT",
      "SBKP",    "BANR",       "JCRQ",           "BKTP",       "NLPP",   "host-address", "FARE",  "JOAU",
      "CNAM",    "SPRT",       "AOTB",           "OUTBIN",     "FINISH", "STAPLE",       "PUNCH", "PNHN",
      "FOLD",    "COPIES",     "BKSG",           "BKLT",       "BKDN",   "TRMR",         "SQFD",  "JOBOFFSET",
      "INPT",    "SLIPSHEET",  "PAPERDIRECTION", "RESOLUTION", "PBLK",   "EMOD",         "TSCR",  "TCPR",
      "GRGU",    "TABS",       "MDOC",           "FSCM",       "GREN",   "MEDIACOLOR",   "MSDA",  "FACE",
      "TABD"};
  EXPECT_EQ(qnt, expectedQnt);
  EXPECT_EQ(qnt.size(), 65u);
  std::vector<std::string> expectedPcl = expectedQnt;
  std::erase_if(expectedPcl, [](const std::string& name) { return name == "PBLK" || name == "EMOD"; });
  EXPECT_EQ(pcl, expectedPcl);
  EXPECT_EQ(pcl.size(), 63u);
  for (const auto& slot : PostScriptMakerList()) EXPECT_NE(slot.make, nullptr) << slot.name;
}

TEST_F(JclMakerTest, QntOnlyMakersRunOnlyForQnt) {
  manager_.current["PrintAsGray"] = "Off";
  manager_.current["LeafsavePrint"] = "On";
  manager_.current["PDLKind"] = "PCL";
  std::string header = Header();
  EXPECT_EQ(header.find("@PBLK="), std::string::npos);
  EXPECT_EQ(header.find("@EMOD="), std::string::npos);
  manager_.current["PDLKind"] = "QNT";
  header = Header();
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@PBLK=OFF\"\n"), std::string::npos);
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@EMOD=ON\"\n"), std::string::npos);
}

TEST_F(JclMakerTest, OnlyTheBookletAttributeReadsTheBookletNumber) {
  manager_.current["PDLKind"] = "QNT";
  manager_.current["FoldingType"] = "BiFoldMutiple";
  std::string header = Header();  // no booklet number given
  EXPECT_EQ(header.find("BKTP"), std::string::npos);
  std::int32_t booklet = 7;
  CJclMaker maker(&manager_, &record_, &booklet);
  header.clear();
  ASSERT_TRUE(maker.MakeHeader(header));
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@BKTP=7\"\n"), std::string::npos);
}

TEST_F(JclMakerTest, PblkAndEmodRunForQntOnly) {
  std::vector<std::string> pclOnlySkipped, qntSkipped;
  for (const auto& slot : PclQntMakerList()) {
    if (!JclSlotRunsFor(slot, kPdlPcl)) pclOnlySkipped.push_back(slot.name);
    if (!JclSlotRunsFor(slot, kPdlQnt)) qntSkipped.push_back(slot.name);
  }
  EXPECT_EQ(pclOnlySkipped, (std::vector<std::string>{"PBLK", "EMOD"}));
  EXPECT_TRUE(qntSkipped.empty());
}

TEST_F(JclMakerTest, NoRecordAndNoModelStillGiveAHeader) {
  CJclMaker bare(nullptr, nullptr);
  std::string out;
  EXPECT_TRUE(bare.MakeHeader(out));
  EXPECT_TRUE(bare.MakeTrailer(out));
  // Only NLPP, which needs no feature, has a value: one page per sheet.
  EXPECT_EQ(out,
            "\x1b%-12345X@PJL JOB MODE=PRINTER\r\n@PJL SET JOBATTR=\"@NLPP=1\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"
            "\x1b%-12345X@PJL EOJ\r\n");
  // A model without a record: PCL, every maker reads an empty record; an unreadable "OutputColor"
  // renders in grey.
  manager_.current["PDLKind"] = "PCL";
  manager_.current["AccountingSystem"] = "UseDevice";
  manager_.current["JobID"] = "J-1";
  CJclMaker noRecord(&manager_, nullptr);
  out.clear();
  EXPECT_TRUE(noRecord.MakeHeader(out));
  EXPECT_EQ(out,
            "\x1b%-12345X@PJL COMMENT DATE=01/02/2026\n@PJL COMMENT TIME=03:04:05\n@PJL JOB MODE=PRINTER\n"
            "@PJL SET RENDERMODE=GRAYSCALE\n@PJL SET JOBATTR=\"@JCID=J-1\"\n@PJL SET JOBATTR=\"@JOEP=\"\n"
            "@PJL SET JOBATTR=\"@DAID=\"\n@PJL SET JOBATTR=\"@NLPP=1\"\n@PJL SET JOBATTR=\"@CNAM=UnknownHost\"\n"
            "@PJL ENTER LANGUAGE=PCLXL\n");
}

TEST_F(JclMakerTest, BaseMakesNothing) {
  CJclMakerBase base;
  std::string out = "kept";
  EXPECT_TRUE(base.MakeHeader(out));
  EXPECT_TRUE(base.MakeTrailer(out));
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace Qvpf
