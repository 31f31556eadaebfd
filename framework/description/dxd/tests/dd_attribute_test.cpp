#include "framework/description/dxd/dd_attribute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::ParseResourceRef;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

TEST(ParseResourceRefTest, ResolvesLibraryAndIdThroughTheResdllFeature) {
  CDeviceDescription_PlugIn_bin description{
      qv::test::PackText("*Feature: RESDLL\n{\n*Option: StringRes\n{\n*Name: \"a.dll,b.dll\"\n}\n*Option: Bare\n}\n")};
  struct Case {
    const char* text;
    bool ok;
    std::u16string library;
    UINT id;
  } cases[] = {
      {"RESDLL.StringRes.12", true, u"a.dll,b.dll", 12},
      {"prefix RESDLL.StringRes.7", true, u"a.dll,b.dll", 7},
      {"RESDLL.Bare.5", true, u"kept", 5},  // no "*Name:": the library is left as it was
      {"RESDLL.Missing.5", false, u"kept", 0},
      {"RESDLL.StringRes", false, u"kept", 0},
      {"RESDLL.StringRes.12x", false, u"kept", 0},
      {"RESDLL.StringRes.99999999999", false, u"kept", 0},
      {"STR.12", false, u"kept", 0},
  };
  for (const auto& c : cases) {
    std::u16string library = u"kept";
    UINT id = 0;
    EXPECT_EQ(ParseResourceRef(&description, c.text, library, id), c.ok) << c.text;
    EXPECT_EQ(library, c.library) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
  CDeviceDescription_PlugIn_bin without{qv::test::PackText("*Feature: Other\n")};
  std::u16string library;
  UINT id = 0;
  EXPECT_FALSE(ParseResourceRef(&without, "RESDLL.StringRes.1", library, id));
}

class DDAttributeTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Sample";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_TRUE(std::filesystem::exists(install.driverFolder / "qvres.dll")) << "build the sample driver first";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &printer_, nullptr));
    description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
  }

  void TearDown() override {
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  HANDLE printer_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
};

TEST_F(DDAttributeTest, ReadsValuesChildrenAndResourceStringsOfTheSamplePrinter) {
  DxdNodeHandle node;
  ASSERT_EQ(description_->FindNodeByValue(nullptr, &node, "*Feature:", "Duplex"), S_OK);
  CDDAttribute duplex;
  duplex.Attach(description_, node);

  std::string value;
  ASSERT_EQ(duplex.GetValue("*DefaultOption:", value), S_OK);
  EXPECT_EQ(value, "DuplexLongEdge");  // the site file overrides the main file's default
  std::vector<std::u16string> names;
  ASSERT_EQ(duplex.GetStrings("*rcNameID:", names), S_OK);
  EXPECT_EQ(names, std::vector<std::u16string>{u"Duplex"});
  // Values that are no resource reference are skipped.
  std::vector<std::string> skipped;
  ASSERT_EQ(duplex.GetStringsA("*OEMDataType:", skipped), S_OK);
  EXPECT_TRUE(skipped.empty());

  CDDAttribute option;
  ASSERT_EQ(duplex.GetChild("*Option:", &option), S_OK);
  std::vector<std::string> optionNames;
  ASSERT_EQ(option.GetStringsA("*rcNameID:", optionNames), S_OK);
  EXPECT_EQ(optionNames, std::vector<std::string>{"Off"});
}

TEST_F(DDAttributeTest, FailsWithoutKeywordOrBindingAndLeavesOutputs) {
  DxdNodeHandle node;
  ASSERT_EQ(description_->FindNodeByValue(nullptr, &node, "*Feature:", "Duplex"), S_OK);
  CDDAttribute duplex;
  duplex.Attach(description_, node);
  CDDAttribute unbound;
  std::string value = "kept";
  std::vector<std::u16string> strings;
  EXPECT_EQ(duplex.GetValue(nullptr, value), E_FAIL);
  EXPECT_EQ(unbound.GetValue("*DefaultOption:", value), E_FAIL);
  EXPECT_EQ(unbound.GetStrings("*rcNameID:", strings), E_FAIL);
  EXPECT_EQ(duplex.GetValue("*Missing:", value), E_INVALIDARG);
  EXPECT_EQ(value, "kept");
  CDDAttribute child;
  EXPECT_EQ(duplex.GetChild("*Missing:", &child), E_INVALIDARG);
  EXPECT_EQ(child.Description(), nullptr);
}

}  // namespace
