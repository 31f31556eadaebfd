// Whole headers and trailers of the sample printer: its description gives the names' length rules
// ("*MaxLength:") and the code page; the test chooses the current options and the job. The names'
// character rules sit in "*CodeRange:" blocks, which the device model cannot read yet, so no
// character rule applies here (the makers' tests give them through a scripted model).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/jobheader/job_info.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/drivers.h"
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

class JclMakerGoldenTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDeviceModelMgrStateForTest();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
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
                         {"FaxSendMarker", "On"}};
    ASSERT_TRUE(record_.SetStringA(kJobInfoDocumentName, "Quarterly Report"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoUserName, "jdoe"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoHostName, "QVPC"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoHostAddress, "@HOAD=192.168.10.20"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoSecureUserId, "jdoe"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoSecurePasscode, "4711"));
    ASSERT_TRUE(record_.SetStringA(kJobInfoFaxLines, "@PJL SET FAXNUMBER=\"0301234567\"\n"));
    AccountBlock block;
    block.flags = 0x1;
    block.sets[0] = {u"Jo Doe", u"D-100", u"pw", u"A-77", u"apw"};
    const auto bytes = block.Serialize();
    ASSERT_TRUE(record_.SetBytes(kJobInfoAccountBlock, bytes.data(), bytes.size()));
  }
  void TearDown() override {
    manager_.reset();
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  std::string Build(const char* kind, const char* jobType) {
    manager_->current["PDLKind"] = kind;
    EXPECT_TRUE(record_.SetStringA(kJobInfoJobType, jobType));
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
  };
  for (const auto& r : rows) {
    const std::string text = Build(r.kind, r.jobType);
    Offer(r.golden, text);
    EXPECT_EQ(text, Golden(r.golden)) << r.golden;
  }
}

TEST_F(JclMakerGoldenTest, ADocumentNameWithALineBreakSendsNoNameAndChangesNothingElse) {
  const std::string golden = Golden("header_pcl_delayed.pjl");
  ASSERT_TRUE(record_.SetStringA(kJobInfoDocumentName, "Quarterly\r\n@PJL SET HOLD=STORE"));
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

TEST_F(JclMakerGoldenTest, DocumentNamesAreCutToEachLimitOfTheDescription) {
  ASSERT_TRUE(record_.SetStringA(kJobInfoDocumentName, std::string(300, 'R')));
  const std::string text = Build("PCL", "SecurePrint");
  EXPECT_NE(text.find("@PJL COMMENT DNAME=" + std::string(260, 'R') + "\n"), std::string::npos);
  // The sample's "*MaxLength:" of ACNA and JOBNAME is 64.
  EXPECT_NE(text.find("@PJL SET JOBNAME=\"" + std::string(64, 'R') + "\"\n"), std::string::npos);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@ACNA=" + std::string(64, 'R') + "\"\n"), std::string::npos);
}

}  // namespace
}  // namespace Qvpf
