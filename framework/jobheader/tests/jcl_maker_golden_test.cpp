// Whole headers and trailers of the sample printer: its description gives the names' length rules
// ("*MaxLength:"), their character rules ("*CodeRange:" blocks whose values name texts of the
// resource library) and the code page; the test chooses the current options and the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/jobheader/job_info.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

// The sample printer's model, with the current options a test gives laid over it.
class CSampleWithOptions : public CDeviceModelMgr {
 public:
  explicit CSampleWithOptions(CDeviceModelMgr& sample) : sample_(sample) {}
  std::map<std::string, std::string> current;

  HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) override {
    auto it = current.find(feature ? feature : "");
    if (it == current.end()) return sample_.GetCurrentOptionA(feature, option);
    if (!option) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return sample_.GetFeatureAttributeValues(feature, attribute, values);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    return sample_.GetOptionAttributeValues(feature, option, attribute, values);
  }

 private:
  CDeviceModelMgr& sample_;
};

class JclMakerGoldenTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    ASSERT_EQ(
        qv::spooler::InstallPrinter({u"Office", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
        ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, nullptr));
    core_ = qv::coredriver::CoreDriver::ForPrinter(u"Office");
    ASSERT_TRUE(core_->SetCurrentDevmode(core_->DefaultDevmode()));
    helper_ = core_->CreateHelper();
    opened_ = COpenedPrinter::Open(printer_, helper_, core_->MutableCurrentDevmode());
    manager_ = std::make_unique<CSampleWithOptions>(opened_->Manager());

    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 12;
    now.wHour = 10;
    now.wMinute = 30;
    now.wSecond = 15;
    qv::SetFixedClock(now);

    manager_->current = {{"pfsst_FeatureSet", "QV"},
                         {"AccountingSystem", "UseDevice"},
                         {"AccountIDSelection", "UseAll"},
                         {"BannerSheet", "StartPage"},
                         {"JobID", "J-0042"},
                         {"DelayedPrintTime", std::to_string(9 * 256 + 45)},
                         {"FaxResolution", "Fine"},
                         {"FaxPrintReport", "OnError"},
                         {"FaxSendMarker", "On"},
                         // Paper, finishing and image-quality features of the sample, with the option
                         // names of its description.
                         // Kept in the DEVMODE's private part, which this core's DEVMODE (no plug-in) lacks.
                         {"PageLayout", "Normal"},
                         {"InputBin", "Tray1"},
                         {"PaperType", "Plain"},
                         {"Orientation", "Portrait"},
                         {"Duplex", "DuplexLongEdge"},
                         {"OutputColor", "Auto"},
                         {"TonerSave", "On"},
                         {"Finisher", "Installed"},
                         {"StapleInMenu", "Staple1"},
                         {"1Staple", "P_TL_L_TL"},
                         {"2Staple", "P_L_L_T"},
                         {"PunchHoleInMenu", "2Hole"},
                         // Kept in the plug-in's private DEVMODE part, which the core's default
                         // DEVMODE here lacks (no plug-in fills it): set as a job would carry it, at
                         // their defaults.
                         {"LeafsavePrint", "Off"},
                         {"Margins", "Standard"},
                         {"BypassPaperType", "Plain"},
                         {"OffsetStacking", "None"},
                         {"NumberInSequence", "1"},
                         {"InterposerPaperType", "Others"},
                         {"SeparatorOptions", "None"},
                         {"OHPPaperTray", "Auto"},
                         {"PaperColor", "NotSpecified"}};
    ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Quarterly Report"));
    ASSERT_TRUE(record_.SetString(kJobInfoUserName, "jdoe"));
    ASSERT_TRUE(record_.SetString(kJobInfoHostName, "QVPC"));
    ASSERT_TRUE(record_.SetString(kJobInfoHostAddress, "@HOAD=192.168.10.20"));
    ASSERT_TRUE(record_.SetString(kJobInfoSecureUserId, "jdoe"));
    ASSERT_TRUE(record_.SetString(kJobInfoSecurePasscode, "4711"));
    ASSERT_TRUE(record_.SetString(kJobInfoFaxLines, "@PJL SET FAXNUMBER=\"0301234567\"\n"));
    AccountBlock block;
    block.flags = 0x1;
    block.sets[0] = {u"Jo Doe", u"D-100", u"pw", u"A-77", u"apw"};
    const auto bytes = block.Serialize();
    ASSERT_TRUE(record_.SetBlock(kJobInfoAccountBlock, bytes.data(), bytes.size()));
  }
  void TearDown() override {
    manager_.reset();
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ModelStateTest::TearDown();
  }

  std::string Build(const char* kind, const char* jobType) {
    manager_->current["PDLKind"] = kind;
    EXPECT_TRUE(record_.SetString(kJobInfoJobType, jobType));
    CJclMaker maker(manager_.get(), &record_);
    std::string text;
    EXPECT_TRUE(maker.MakeHeader(text));
    EXPECT_TRUE(maker.MakeTrailer(text));
    return text;
  }
  static std::string Golden(const std::string& name) {
    const fs::path path = SourceFileDir(__FILE__) / "data" / name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Writes the text where QV_JOBHEADER_GOLDEN_OUT names a folder, to refresh a golden file.
  static void Offer(const std::string& name, const std::string& text) {
    if (const char* folder = std::getenv("QV_JOBHEADER_GOLDEN_OUT"))
      std::ofstream(fs::path(folder) / name, std::ios::binary) << text;
  }

  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  IPrintCoreHelper* helper_ = nullptr;
  std::unique_ptr<COpenedPrinter> opened_;
  std::unique_ptr<CSampleWithOptions> manager_;
  CJobInfo record_;
};

TEST_F(JclMakerGoldenTest, HeadersAndTrailersOfEachLanguageMatchTheGoldenFiles) {
  const struct {
    const char* kind;
    const char* jobType;
    const char* golden;
  } rows[] = {
      {"PS", "SecurePrint", "header_ps_secure.pjl"},
      {"PCL", "DelayedPrint", "header_pcl_delayed.pjl"},
      {"QNT", "Fax", "header_qnt_fax.pjl"},
      {"QNT", "NormalPrint", "header_qnt_normal.pjl"},
  };
  for (const auto& r : rows) {
    const std::string text = Build(r.kind, r.jobType);
    Offer(r.golden, text);
    EXPECT_EQ(text, Golden(r.golden)) << r.golden;
  }
}

TEST_F(JclMakerGoldenTest, ADocumentNameWithALineBreakSendsNoNameAndChangesNothingElse) {
  const std::string golden = Golden("header_pcl_delayed.pjl");
  ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Quarterly\r\n@PJL SET HOLD=STORE"));
  const std::string text = Build("PCL", "DelayedPrint");
  // The golden header less its three name lines.
  std::string expected = golden;
  for (const char* line : {"@PJL COMMENT DNAME=Quarterly Report\n", "@PJL SET JOBNAME=\"Quarterly Report\"\n",
                           "@PJL SET JOBATTR=\"@ACNA=Quarterly Report\"\n"}) {
    const auto at = expected.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    expected.erase(at, std::string(line).size());
  }
  EXPECT_EQ(text, expected);
}

// What `qvhost header PRINTER --set Duplex=DuplexLongEdge --set StapleInMenu=Staple1` is to show once
// the sample's own features can be set through its model.
TEST_F(JclMakerGoldenTest, DuplexAndStapleSettingsChangeOnlyTheirLines) {
  manager_->current["Duplex"] = "None";
  manager_->current["StapleInMenu"] = "Off";
  const std::string before = Build("QNT", "NormalPrint");
  manager_->current["Duplex"] = "DuplexLongEdge";
  manager_->current["StapleInMenu"] = "Staple1";
  const std::string after = Build("QNT", "NormalPrint");
  std::string expected = before;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"@PJL SET DUPLEX=OFF\n", "@PJL SET DUPLEX=ON\n"},
                                 {"@PJL SET STAPLE=NONE\n", "@PJL SET STAPLE=TOPLEFT\n"}}) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  }
  EXPECT_NE(expected.find("@PJL SET BINDING=LONGEDGE\n"), std::string::npos);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(after, Golden("header_qnt_normal.pjl"));
}

// Every group of attributes at once: settings (most of them for features the sample's description
// does not have) under which each paper, tray, output, finishing and image-quality maker sends its
// lines, so that the golden headers show each list's makers in their order, each under its own code.
TEST_F(JclMakerGoldenTest, EveryAttributeGroupInTheOrderOfEachList) {
  const std::map<std::string, std::string> every = {
      {"InputBin", "Tray1"},
      {"pfsst_DeviceType", "Printer"},
      {"SubstituteTray", "Nearest"},
      {"TabMarginShift", "NoShift"},
      {"BypassPaperType", "Thick1"},
      {"BypassFeedOrientation", "Portrait"},
      {"ImageEnhancement", "On"},
      {"AdjustColorBalance", "On"},
      {"ColorSwitch", "Mono"},
      {"HighDensity_Black", "1"},
      {"LowDensity_Black", "-3"},
      {"BitmapSmoothing", "On"},
      {"Trapping", "Off"},
      {"Margins", "Standard"},
      {"MTFCorrection", "On"},
      {"TextSmoothing", "On"},
      {"LineSmoothing", "Off"},
      {"SkipBlankPages", "Off"},
      {"PageLayout", "Booklet"},
      {"BookletFinishing", "Fold"},
      {"Divide", "AutoSubsets"},
      {"MaxBookletNumber", "Max_15"},
      {"BindEdge", "LeftTop"},
      {"FoldingType", "BiFoldMutiple"},
      {"Separators", "Tray2"},
      {"BarcodeMode", "Off"},
      {"PJLOutputBin", "SIDETRAY"},
      {"PageOrder", "BackToFront"},
      {"Copies", "2"},
      {"PJLCollate", "On"},
      {"DeviceCollate", "True"},
      // The sample's paper sizes answer no "PaperDimension" yet, so a trim value cannot be worked out.
      {"BookletTrim", "Off"},
      {"SquareFold", "On"},
      {"Strength", "Strong"},
      {"OffsetStacking", "OffsetPerJob"},
      {"pfsst_ImagerType", "OrrinV2"},
      {"GraphicsMode", "General"},
      {"ImageAdjustmentMode", "Recommended"},
      {"ImageQuality", "Standard"},
      {"ImageType", "Photo"},
      {"Screen", "Standard"},
      {"GuaranteePrint", "Off"},
      {"HalftonePrint", "On"},
      {"PrintAsGray", "Off"},
      {"LeafsavePrint", "Off"},
      {"GrayGuaranteed", "TextOnly"},
      {"GradationCorrection", "On"},
      {"TransparentProcessing", "ROP"},
      {"PaperColor", "Blue"},
      {"pfsst_MixSizeSettingPattern", "Second"},
      {"FitToOrientation", "On"},
      {"EnableMixSizePrint", "False"},
      {"BindPosition", "Pattern1"},
      {"OutputOption", "FaceDown"},
      {"InterposerPaperType", "TabStock"},
  };
  for (const auto& [feature, option] : every) manager_->current[feature] = option;
  // The codes of a list's places that send something for this job, in the order the header must
  // show them: each place is named by its first code.
  auto placesShown = [](const std::string& text, std::span<const JclMakerSlot> list) {
    std::vector<std::string> shown;
    std::size_t from = 0;
    for (const JclMakerSlot& slot : list) {
      const std::string name = slot.name;
      std::size_t at = std::string::npos;
      for (const std::string& key : {"\"@" + name + "=", "@PJL SET " + name + "="}) at = std::min(at, text.find(key));
      if (at == std::string::npos) continue;
      EXPECT_GE(at, from) << name << " out of order";
      from = at;
      shown.push_back(name);
    }
    return shown;
  };
  // Of the identity and job makers only those with a value for a normal job show; a printer-only
  // device takes the document name's limits from "MFPJLInfo_Ponly", which the sample lacks, so no ACNA.
  const std::vector<std::string> pclQnt = {
      "LUNA", "TRCH",      "DUPLEX",         "SPSE",       "MSIP",       "APSP",   "RENDERMODE", "ECONOMODE",
      "RET",  "IREC",      "TRAP",           "IEXT",       "JCID",       "JOEP",   "DAID",       "ACID",
      "DSHP", "TGRT",      "GGRT",           "SBKP",       "BANR",       "BKTP",   "NLPP",       "JOAU",
      "CNAM", "SPRT",      "AOTB",           "OUTBIN",     "FINISH",     "STAPLE", "PUNCH",      "PNHN",
      "FOLD", "COPIES",    "BKSG",           "BKLT",       "BKDN",       "TRMR",   "SQFD",       "JOBOFFSET",
      "INPT", "SLIPSHEET", "PAPERDIRECTION", "RESOLUTION", "PBLK",       "EMOD",   "TSCR",       "TCPR",
      "GRGU", "TABS",      "MDOC",           "FSCM",       "GREN",       "MEDIACOLOR", "MSDA",   "FACE",
      "TABD"};
  std::int32_t booklet = 3;
  for (const char* kind : {"QNT", "PCL"}) {
    SCOPED_TRACE(kind);
    manager_->current["PDLKind"] = kind;
    ASSERT_TRUE(record_.SetString(kJobInfoJobType, "NormalPrint"));
    CJclMaker maker(manager_.get(), &record_, &booklet);
    std::string text;
    ASSERT_TRUE(maker.MakeHeader(text));
    ASSERT_TRUE(maker.MakeTrailer(text));
    const std::string golden = std::string("header_") + (kind == std::string("QNT") ? "qnt" : "pcl") + "_every.pjl";
    Offer(golden, text);
    EXPECT_EQ(text, Golden(golden));
    // The colour balance place sends from AJKH on ("ColorSwitch" Mono): AJCH itself does not show.
    EXPECT_NE(text.find("@AJKH=4"), std::string::npos);
    std::vector<std::string> expected = pclQnt;
    if (kind == std::string("PCL"))
      std::erase_if(expected, [](const std::string& n) { return n == "PBLK" || n == "EMOD"; });
    EXPECT_EQ(placesShown(text, PclQntMakerList()), expected);
  }
  const std::string text = Build("PS", "NormalPrint");
  Offer("header_ps_every.pjl", text);
  EXPECT_EQ(text, Golden("header_ps_every.pjl"));
  EXPECT_EQ(placesShown(text, PostScriptMakerList()),
            (std::vector<std::string>{"JCID", "CNAM", "NLPP", "JOAU", "JOEP", "DAID", "ACID", "BANR", "TABS", "LUNA",
                                      "JOBOFFSET", "MDOC", "TRMR", "SQFD", "MSDA", "FACE"}));
}

// The sample's character rules: printable ASCII for every name, no double quote in a job name. A
// name that breaks them is left out (or replaced, for the host name and the block's owner) and
// nothing else in the header changes.
TEST_F(JclMakerGoldenTest, TheSamplesCharacterRulesHoldTheNames) {
  const std::string golden = Golden("header_pcl_delayed.pjl");
  auto without = [&](std::vector<std::pair<std::string, std::string>> changes) {
    std::string expected = golden;
    for (const auto& [from, to] : changes) {
      const auto at = expected.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) expected.replace(at, from.size(), to);
    }
    return expected;
  };
  // A double quote is allowed in the comment and account names but not in the job name.
  ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Quarterly \"Q4\""));
  EXPECT_EQ(Build("PCL", "DelayedPrint"),
            without({{"DNAME=Quarterly Report", "DNAME=Quarterly \"Q4\""},
                     {"@PJL SET JOBNAME=\"Quarterly Report\"\n", ""},
                     {"@ACNA=Quarterly Report", "@ACNA=Quarterly \"Q4\""}}));
  // A tab breaks every name's rule.
  ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, "Quarterly\tReport"));
  ASSERT_TRUE(record_.SetString(kJobInfoHostName, "QV\tPC"));
  AccountBlock block;
  block.flags = 0x1;
  block.sets[0] = {u"Jo\tDoe", u"D-100", u"pw", u"A-77", u"apw"};
  const auto bytes = block.Serialize();
  ASSERT_TRUE(record_.SetBlock(kJobInfoAccountBlock, bytes.data(), bytes.size()));
  EXPECT_EQ(Build("PCL", "DelayedPrint"),
            without({{"@PJL COMMENT DNAME=Quarterly Report\n", ""},
                     {"@PJL SET JOBNAME=\"Quarterly Report\"\n", ""},
                     {"@PJL SET JOBATTR=\"@ACNA=Quarterly Report\"\n", ""},
                     {"@JOAU=Jo Doe", "@JOAU=UnknownUser"},
                     {"@CNAM=QVPC", "@CNAM=UnknownHost"}}));
}

TEST_F(JclMakerGoldenTest, DocumentNamesAreCutToEachLimitOfTheDescription) {
  ASSERT_TRUE(record_.SetString(kJobInfoDocumentName, std::string(260, 'R')));
  const std::string text = Build("PCL", "SecurePrint");
  EXPECT_NE(text.find("@PJL COMMENT DNAME=" + std::string(260, 'R') + "\n"), std::string::npos);
  // The sample's "*MaxLength:" of ACNA and JOBNAME is 64.
  EXPECT_NE(text.find("@PJL SET JOBNAME=\"" + std::string(64, 'R') + "\"\n"), std::string::npos);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@ACNA=" + std::string(64, 'R') + "\"\n"), std::string::npos);
}

}  // namespace
}  // namespace Qvpf
