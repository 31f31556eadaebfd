#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/support/qv_file.h"
#include "platform/kernel/system_folders.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::CPreConfigInfo;

namespace {

// A data manager that answers current values from a table; every other request fails.
class ValueTableDataMgr : public Qvpf::IDataMgr {
 public:
  std::map<std::string, std::string> values;

  Qvpf::CDeviceModelMgr* GetModelMgr() override { return nullptr; }
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    const auto found = values.find(feature);
    value = found == values.end() ? "" : found->second;
    return found == values.end() ? E_FAIL : S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string&, std::u16string&) override { return E_NOTIMPL; }
  bool GetFeatureDisplayName(const std::string&, std::u16string&) override { return false; }
  bool GetOptionDisplayName(const std::string&, const std::string&, std::u16string&) override { return false; }
  HRESULT GetFeatureKeyword(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_NOTIMPL;
  }
  HRESULT GetGlobalKeyword(const std::string&, std::string&) override { return E_NOTIMPL; }
  HANDLE GetPrinterHandle() override { return nullptr; }
  HRESULT GetResourceDllName(const std::u16string&, std::u16string&) override { return E_NOTIMPL; }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&) override { return false; }
  HRESULT EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_NOTIMPL;
  }
  HRESULT WhyConstrained(const std::string&, const std::string&, Qvpf::CWhyCstInfo&) override { return E_NOTIMPL; }
  HRESULT ResolveAndCheckLocks(const std::string&, const std::string&, Qvpf::CFinalSolutionsInfo&) override {
    return E_NOTIMPL;
  }
};

class PreConfigMatchTest : public qv::test::MachineTest {
 protected:
  // A ".cfg" in the temporary folder, read without a printer (so from its "DEFAULT" section).
  CPreConfigInfo Read(std::string_view text) {
    std::vector<char16_t> folder(8192);
    const DWORD length = GetTempPathW(8192, folder.data());
    const std::u16string path = std::u16string(folder.data(), length) + u"admin.cfg";
    CQvFile file;
    EXPECT_TRUE(file.Open(path, CQvFile::kModeWrite));
    EXPECT_EQ(file.Write(text.data(), static_cast<DWORD>(text.size())), text.size());
    file.Close();
    return CPreConfigInfo(nullptr, path);
  }
};

TEST_F(PreConfigMatchTest, TheTextMustEqualTheAdministratorsValueAndTheCurrentOne) {
  const CPreConfigInfo info = Read("[DEFAULT]\nDuplex.default=1\nJobType.enforced=secure_print\n");
  ValueTableDataMgr dataMgr;
  dataMgr.values = {{"Duplex", "DuplexLongEdge"}, {"JobType", "SecurePrint"}};

  EXPECT_TRUE(info.MatchesDefault("Duplex", "DuplexLongEdge", &dataMgr));
  EXPECT_TRUE(info.MatchesEnforced("JobType", "SecurePrint", &dataMgr));
  // Each map answers only for its own kind.
  EXPECT_FALSE(info.MatchesEnforced("Duplex", "DuplexLongEdge", &dataMgr));
  EXPECT_FALSE(info.MatchesDefault("JobType", "SecurePrint", &dataMgr));
  // The text differs from the administrator's value, though it is the current one.
  dataMgr.values["Duplex"] = "None";
  EXPECT_FALSE(info.MatchesDefault("Duplex", "None", &dataMgr));
  // The administrator's value, but the current value differs.
  EXPECT_FALSE(info.MatchesDefault("Duplex", "DuplexLongEdge", &dataMgr));
  // No current value to read, or no data manager.
  dataMgr.values.erase("JobType");
  EXPECT_FALSE(info.MatchesEnforced("JobType", "SecurePrint", &dataMgr));
  EXPECT_FALSE(info.MatchesEnforced("JobType", "SecurePrint", nullptr));
}

}  // namespace
